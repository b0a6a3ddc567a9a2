#pragma once
// The dialog of the slider options: the basis of a drag's movement and its sensitivity.
#include "setting_window/rows/item_row_block.h"

namespace Dialog {

class SliderSettingDialog {
 public:
  static constexpr int32_t kMinimumRatio = 1;
  static constexpr int32_t kMaximumRatio = 1000;

  // Shows the two fields preset to the options; true with both written back on OK.
  bool open(Component::SettingRowOptions& options);
};

}  // namespace Dialog
