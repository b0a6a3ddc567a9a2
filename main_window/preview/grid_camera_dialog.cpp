/*
 * Asks for the grid's step and range in two bounded number fields, and writes them back to the
 * caller's floats only after the dialog was accepted.
 */
#include "main_window/preview/grid_camera_dialog.h"

#include "ui/dialogs/dialog_template.h"

namespace Dialog {

bool GridCameraDialog::open(float& step, float& range) {
  DialogTemplate dialog(kTitle);
  const DialogItemNumber* stepField = dialog.addNumber("表示間隔", step, kMinimumStep, kMaximumStep);
  const DialogItemNumber* rangeField =
      dialog.addNumber("表示範囲", range, kMinimumRange, kMaximumRange);
  if (!dialog.create(0)) return false;
  step = static_cast<float>(stepField->value);
  range = static_cast<float>(rangeField->value);
  return true;
}

}  // namespace Dialog
