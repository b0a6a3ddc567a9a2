/*
 * Places a button in the row's share of the line and runs the item's callback on a press, handing
 * it the row.
 */
#include "setting_window/rows/effect_item_button_control.h"

#include "system/setting_service.h"

namespace Component {

EffectItemButtonControl::EffectItemButtonControl(Window::WindowControlContainer& parent,
                                                 ItemRowBlock& rowBlock,
                                                 Effect::EffectItem& buttonItem)
    : EffectItemControl(parent, rowBlock, Setting::Style::settingItemHeightPlus2, buttonItem),
      button(layout, 0, 0, 0, 0, Control::TextButtonControl::kCentred) {
  leftFraction = item->start;
  rightFraction = item->end;
  // A button that starts part-way along the line drops its left margin: one from 0.5 to 1.0 gets
  // 0, one from 0.0 to 0.5 keeps marginWidth.
  if (leftFraction > 0.0f) layout.layoutX = 0;
  button.text = translatedName(*item);
  button.clickCallback = [this](Control::ButtonControl&) { runAction(); };
}

void EffectItemButtonControl::runAction() {
  // A copy: the action may rebuild the block and with it this row.
  Effect::EffectItemButton::Callback action = item->callback;
  // An item without a callback leaves the press without effect.
  if (action) action(*this);
}

}  // namespace Component
