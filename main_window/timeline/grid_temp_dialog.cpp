/*
 * Builds a dialog of three bounded fields from the caller's values and copies the entries back
 * once it is confirmed.
 */
#include "main_window/timeline/grid_temp_dialog.h"

#include "ui/dialogs/dialog_template.h"

namespace Dialog {

bool GridTempDialog::open(float& tempo, int32_t& beats, float& offset) {
  DialogTemplate dialog(kTitle);
  const DialogItemNumber* tempoField =
      dialog.addNumber("テンポ", tempo, kMinimumTempo, kMaximumTempo);
  const DialogItemInteger* beatsField =
      dialog.addInteger("拍子", beats, kMinimumBeats, kMaximumBeats);
  const DialogItemNumber* offsetField =
      dialog.addNumber("基準時間", offset, kMinimumOffset, kMaximumOffset);
  if (!dialog.create(0)) return false;
  // The field pointers were taken before the dialog ran, so they are read here while it is still
  // in scope.
  tempo = static_cast<float>(tempoField->value);
  beats = beatsField->value;
  offset = static_cast<float>(offsetField->value);
  return true;
}

}  // namespace Dialog
