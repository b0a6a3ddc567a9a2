/*
 * Lets the user edit two slider options in a modal form and copies the fields back only once the
 * form is confirmed.
 */
#include "setting_window/window/slider_setting_dialog.h"

#include "ui/dialogs/dialog_template.h"

namespace Dialog {

bool SliderSettingDialog::open(Component::SettingRowOptions& options) {
  DialogTemplate dialog("スライダーの移動量の設定");
  DialogItemListBox* mode = dialog.addListBox("スライダーの移動量の基準", options.sliderMoveMode);
  // The position in the list is the stored value (0, 1, 2), so reordering these items would change
  // what saved settings mean.
  mode->addItem("固定の移動量");
  mode->addItem("数値の範囲とスクリーンの幅");
  mode->addItem("数値の範囲とスライダーの幅");
  DialogItemInteger* ratio = dialog.addInteger("スライダーの移動量の感度", options.sliderMoveRatio,
                                               kMinimumRatio, kMaximumRatio);
  if (!dialog.create(0)) return false;
  options.sliderMoveMode = mode->selected;
  options.sliderMoveRatio = ratio->value;
  return true;
}

}  // namespace Dialog
