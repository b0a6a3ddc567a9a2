#pragma once
// The row of a push button that runs its effect's own action (an effect may open a menu
// from it, for example). It takes its share of the line and opens no edit scope: the
// action does its own work.
#include "effect/effect_item_button.h"
#include "setting_window/rows/effect_item_base_control.h"
#include "ui/controls/text_button_control.h"

namespace Component {

class EffectItemButtonControl : public EffectItemControl<Effect::EffectItemButton> {
 public:
  EffectItemButtonControl(Window::WindowControlContainer& parent, ItemRowBlock& block,
                          Effect::EffectItem& item);

  // Calls the item's action with this row, when it has one.
  void runAction();

  Control::TextButtonControl button;
};

}  // namespace Component
