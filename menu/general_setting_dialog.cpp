/*
 * Builds a dialog from the current edit settings, runs it, and copies the fields back only after
 * it was confirmed.
 */
#include "menu/general_setting_dialog.h"

#include "edit/edit_service.h"

namespace Dialog {

bool GeneralSettingDialog::open() {
  Edit::EditService* edit = Edit::EditService::instance();
  if (!edit) return false;
  Edit::EditSettings& settings = edit->settings;
  DialogItemListBox* mode =
      addListBox("フレーム移動時の範囲選択", settings.moveFrameSelectRangeMode);
  // The position in the list is the stored mode, 0 for off and 1 for Shift, so reordering these
  // items would change the meaning of saved settings.
  mode->addItem("しない");
  mode->addItem("Shiftキーを押しながらフレーム移動した時");
  const DialogItemMoveFrameText* moveA =
      addMoveFrameText("カスタムフレーム移動A", settings.customMoveFrameA);
  const DialogItemMoveFrameText* moveB =
      addMoveFrameText("カスタムフレーム移動B", settings.customMoveFrameB);
  const DialogItemMoveFrameText* moveC =
      addMoveFrameText("カスタムフレーム移動C", settings.customMoveFrameC);
  const DialogItemMoveFrameText* moveD =
      addMoveFrameText("カスタムフレーム移動D", settings.customMoveFrameD);
  addStatic("移動量は秒数もしくはフレーム数(\"5f\")で指定出来ます");
  // The item pointers are kept from above because the entered values can be read only once create
  // has returned true.
  if (!create(0)) return false;
  settings.moveFrameSelectRangeMode = mode->selected;
  settings.customMoveFrameA = moveA->text;
  settings.customMoveFrameB = moveB->text;
  settings.customMoveFrameC = moveC->text;
  settings.customMoveFrameD = moveD->text;
  return true;
}

}  // namespace Dialog
