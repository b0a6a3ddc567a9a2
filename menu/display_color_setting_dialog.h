#pragma once
// The screen and colour settings of the graphics device: the high-DPI display (read at
// start only) and the YUV matrices a decoded picture is read with and an exported one is
// written with.
#include <string>

#include "ui/dialogs/dialog_template.h"

namespace Dialog {

class DislpayColorSettingDialog : public DialogTemplate {
 public:
  struct Values {
    int32_t highDpiMode;          // 0 fixed size, 1 enlarged
    int32_t inputYUVColorSpace;   // 0 automatic, 1 BT.601, 2 BT.709
    int32_t outputYUVColorSpace;  // as the input
  };

  explicit DislpayColorSettingDialog(std::string caption) : DialogTemplate(std::move(caption)) {}

  // Shows the device's [Direct3D] values; on OK writes them back (away from the renderers)
  // and has the cursor frame announced again, so that the preview is drawn with the new
  // matrices. False (nothing written) on Cancel or without the device.
  bool open();
  // The dialog on the values alone: true with the chosen values on OK.
  bool edit(Values& values);
};

}  // namespace Dialog
