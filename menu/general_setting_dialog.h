#pragma once
// The common operation settings of the edit model: whether moving the cursor with Shift
// held selects a frame range, and the four custom cursor moves of the Edit menu.
#include <string>

#include "ui/dialogs/dialog_template.h"

namespace Dialog {

class GeneralSettingDialog : public DialogTemplate {
 public:
  explicit GeneralSettingDialog(std::string caption) : DialogTemplate(std::move(caption)) {}

  // Shows the [Edit] values; on OK writes the mode and the four moves back, which the
  // commands read when they next run. False (nothing written) on Cancel or without the
  // edit service.
  bool open();
};

}  // namespace Dialog
