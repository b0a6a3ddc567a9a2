/*
 * Turns a script effect's anchor request into draggable handles and joining lines in the preview's
 * anchor list. addScriptAnchors uses context.anchorList without testing it, so it needs a context
 * for which showsScriptAnchors holds. Handles and lines both read their points from one flat array
 * of numbers, and handle ids run on from the request's first id.
 */
#include "script/script_anchors.h"

#include <algorithm>

#include "effect/anchor_effect_base.h"
#include "effect/effect_item_number.h"
#include "effect/render_access.h"
#include "effect/script_anchor_binding.h"
#include "effect/setting_window_access.h"
#include "system/object_run_budget.h"
#include "system/setting_keys.h"

namespace Plugin {

namespace {

// The style colours of the two groups when style.conf holds none.
constexpr Anchor::Color kInFallback{0x4a / 255.0f, 0xa3 / 255.0f, 1.0f, 1.0f};
constexpr Anchor::Color kOutFallback{0x80 / 255.0f, 0x80 / 255.0f, 0x80 / 255.0f, 1.0f};

// The name matters only for a table variable: tracks bind through a constant. A name that finds no
// variable yields kNoVariable, and the handles are still added.
int bindingVariable(const Effect::ScriptEffect& effect, const AnchorRequest& request) {
  if (request.source == AnchorSource::Tracks) return Effect::ScriptAnchorBinding::kTracks;
  const int index = effect.findTableVariable(request.name);
  return index >= 0 ? index : Effect::ScriptAnchorBinding::kNoVariable;
}

}  // namespace

bool showsScriptAnchors(const Effect::ScriptEffect& effect, const Effect::EffectContext& context) {
  // These null tests must come first, since the focus test below dereferences the object.
  if (!context.anchorList || !context.object || effect.lock) return false;
  // A frame given up collects no handles: its thread may have been held so long that the
  // preview draws on without it, into the list of the lane that serves now.
  if (System::ObjectRunBudget::cancelled()) return false;
  const Effect::SettingWindowAccess& edit = Effect::settingWindowAccess();
  return !edit.isLayerLocked(context.scene, context.layerIndex) &&
         edit.isFocusObject(context.scene, *context.object);
}

int nextScriptAnchorId(int firstId, int pointCount) {
  // Added in 64 bits, because the int sum could overflow before the remainder is taken. Starting
  // one below kCurrentPositionId, two points lead to id 1.
  return static_cast<int>((int64_t{firstId} + pointCount) % Anchor::kCurrentPositionId);
}

int trackAnchorCount(const Effect::ScriptEffect& effect, int dimension) {
  std::size_t most = 0;
  for (int index = 0; index < dimension; ++index)
    if (const Effect::EffectItemNumber* track = effect.getTrackItem(index))
      most = std::max(most, track->values.size());
  // Capped before the cast, so the result fits an int. Tracks of 3 and 5 values give 5; with no
  // track found it is 0.
  return static_cast<int>(std::min<std::size_t>(most, kMaxScriptAnchorPoints));
}

void addScriptAnchors(const Effect::ScriptEffect& effect, Effect::EffectContext& context,
                      const std::shared_ptr<Effect::EffectBase>& entry,
                      const AnchorRequest& request, const std::vector<float>& values) {
  Anchor::AnchorList& list = *context.anchorList;
  const int dimension = request.dimension();
  const int count = request.pointCount;
  const XMath::Matrix matrix =
      Effect::getWorldViewMatrix(Effect::renderAccess().getOutputView(context));
  // Points lie one after another in values: with depth, point 2 reads indices 6, 7 and 8. Numbers
  // past the end read as 0, so a short array still gives every point.
  const auto point = [&](int k) {
    const auto at = [&](int offset) {
      const std::size_t index = static_cast<std::size_t>(dimension) * k + offset;
      return index < values.size() ? values[index] : 0.0f;
    };
    return XMath::Vector{at(0), at(1), request.depth ? at(2) : 0.0f, 1.0f};
  };

  if (request.source != AnchorSource::Positions) {
    Effect::ScriptAnchorBinding binding;
    binding.variable = bindingVariable(effect, request);
    binding.dimension = dimension;
    binding.valueCount = dimension * count;
    for (int k = 0; k < count; ++k) {
      binding.point = k;
      // Group 0 means ungrouped. With inOut and 4 points, points 0 and 1 get group 1, points 2 and
      // 3 get group 2.
      binding.group = request.inOut ? (2 * k < count ? 1 : 2) : 0;
      const XMath::Vector position = point(k);
      Anchor::AnchorItem& item = list.addMediumCircle(
          context.object, entry, nextScriptAnchorId(request.firstId, k), position, matrix, 0);
      item.sourceMatrix = matrix;
      item.startPoint = item.currentPoint = position;
      item.extra = binding.toExtra();
    }
  }

  if (request.shape == AnchorShape::None) return;
  // Lines are given points already transformed, whereas the handles above take raw positions with
  // the matrix beside them.
  const auto projected = [&](int k) { return XMath::transform3(point(k), matrix); };
  const XMath::Vector origin = XMath::transform3({0.0f, 0.0f, 0.0f, 1.0f}, matrix);
  const int groups = request.inOut ? 2 : 1;
  // Zero when there are fewer points than groups, which the loop condition turns into no lines.
  const int perGroup = count / groups;
  for (int group = 0; group < groups && perGroup > 0; ++group) {
    Anchor::Color color = request.color;
    if (request.inOut)
      color = group == 0 ? Effect::getStyleColor(Setting::Keys::Color::AnchorIn, kInFallback)
                         : Effect::getStyleColor(Setting::Keys::Color::AnchorOut, kOutFallback);
    const int first = group * perGroup;
    const int last = first + perGroup - 1;
    for (int k = first; k <= last; ++k) {
      XMath::Vector end;
      // Each continue here moves on to the next point without adding a line. Three points give two
      // segments as Line, and three as Loop, Star or Arm, where Arm's last one runs to the origin.
      switch (request.shape) {
        case AnchorShape::Line:
          if (k == last) continue;
          end = projected(k + 1);
          break;
        case AnchorShape::Loop:
          end = projected(k == last ? first : k + 1);
          break;
        case AnchorShape::Star:
          end = origin;
          break;
        case AnchorShape::Arm:
          end = k == last ? origin : projected(k + 1);
          break;
        case AnchorShape::None:
          continue;
      }
      list.addPolyline(entry, {projected(k), end}, color);
    }
  }
}

}  // namespace Plugin
