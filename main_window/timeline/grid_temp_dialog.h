#pragma once
// The dialog of the timeline's BPM grid: its tempo, the beats of one bar and the time of
// its origin.
#include <cstdint>

namespace Dialog {

class GridTempDialog {
 public:
  static constexpr const char* kTitle = "グリッド(BPM)の設定";
  static constexpr double kMinimumTempo = 1.0;
  static constexpr double kMaximumTempo = 1000.0;
  static constexpr int32_t kMinimumBeats = 0;
  static constexpr int32_t kMaximumBeats = 100;
  static constexpr double kMinimumOffset = -3600.0;
  static constexpr double kMaximumOffset = 3600.0;

  // Shows the three fields preset to the values; true with all three written back on OK,
  // false with all unchanged on Cancel.
  bool open(float& tempo, int32_t& beats, float& offset);
};

}  // namespace Dialog
