#pragma once
// What a handle that a script declared carries to its drag: the values it is bound to (the
// script's tracks, or one of its table variables), the point's index among the points of
// its declaration, whether it moves in 3-D, its group and how many numbers the bound list
// holds. The handle's id only tells the handles of a run apart: the declarations of one
// script number their handles on from each other, so that the preview, which follows the
// hovered handle from frame to frame by its id, never takes one for another.
//
// The binding travels in the four numbers of the anchor item that come back with every
// event, so the preview needs to know nothing of scripts. The table variable is named by
// its place in the effect's list of script variables, which never changes after the effect
// is made; every number fits a float exactly (they stay far below 2^24).
#include <array>
#include <cmath>

namespace Effect {

struct ScriptAnchorBinding {
  static constexpr int kTracks = -1;      // track0, track1 and track2
  static constexpr int kNoVariable = -2;  // a name that names no script variable

  int variable = kNoVariable;  // kTracks, kNoVariable or a script variable's index
  int point = 0;               // the point's index in its declaration
  int dimension = 2;           // 2 (x, y) or 3 (x, y, z)
  int group = 0;               // 0 a single group, 1 the "in" group, 2 the "out" group
  int valueCount = 0;          // the numbers of the bound list: dimension × points

  // The dimension and the group share one number: group × 4 + dimension.
  std::array<float, 4> toExtra() const {
    return {static_cast<float>(variable), static_cast<float>(point),
            static_cast<float>(group * 4 + dimension), static_cast<float>(valueCount)};
  }
  // Numbers that did not come from toExtra (not whole, out of range) read as a binding
  // that changes nothing.
  static ScriptAnchorBinding fromExtra(const std::array<float, 4>& extra) {
    const auto whole = [](float value, float low, float high) {
      return std::isfinite(value) && value >= low && value <= high && std::floor(value) == value;
    };
    ScriptAnchorBinding binding;
    if (!whole(extra[0], kNoVariable, 1 << 24) || !whole(extra[1], 0, 1 << 24) ||
        !whole(extra[2], 2, 11) || !whole(extra[3], 0, 1 << 24))
      return binding;
    const int shape = static_cast<int>(extra[2]);
    if (shape % 4 < 2) return binding;
    binding.variable = static_cast<int>(extra[0]);
    binding.point = static_cast<int>(extra[1]);
    binding.dimension = shape % 4;
    binding.group = shape / 4;
    binding.valueCount = static_cast<int>(extra[3]);
    return binding;
  }
};

}  // namespace Effect
