/*
 * Shows the value of a choice item by its entry's name and writes a picked entry back, either from
 * a drop-down list beside a label or from a popup menu on a single button. Both setters leave an
 * empty list alone and replace an unlisted value before storing it. The labelled row also notifies
 * the effect of the change, while the button row only stores the value and refreshes its text.
 */
#include "setting_window/rows/effect_item_select_controls.h"

#include "setting_window/rows/choice_list.h"
#include "system/setting_service.h"
#include "ui/menu_popup.h"

namespace Component {

EffectItemSelectControl::EffectItemSelectControl(Window::WindowControlContainer& parent,
                                                 ItemRowBlock& rowBlock,
                                                 Effect::EffectItem& selectItem)
    : EffectItemControl(parent, rowBlock, Setting::Style::settingItemHeightPlus2, selectItem),
      label(layout, 0, 0, headerWidth, 0, translatedName(*item), Control::TextControl::kLeft),
      valueButton(layout, headerWidth + marginWidth, 0, 0, 0,
                  Control::TextButtonControl::kDropDown) {
  attachChoiceList(
      *this, valueButton, [this]() -> const ChoiceEntries& { return item->list->entries; },
      [this] { return item->value; });
  updateValue();
}

void EffectItemSelectControl::showList() {
  showChoiceList(*this, valueButton, item->list->entries, item->value);
}

void EffectItemSelectControl::selectIndex(int32_t value) {
  // The test comes before runEdit, so an empty list does not start an edit at all.
  if (item->list->entries.empty()) return;  // nothing to choose: the value stays
  runEdit(true, [&](Edit::UpdateSection& scope) {
    // With 0, 2 and 5 listed in that order, 2 is stored as it is and 3 becomes 0.
    item->value = listedOrFirst(item->list->entries, value);
    notifyItemChange(*block->effect, scope, *item);
    updateValue();
  });
}

void EffectItemSelectControl::updateValue() {
  valueButton.text = shownChoiceName(item->list->entries, item->value);
}

EffectItemSelectButtonControl::EffectItemSelectButtonControl(
    Window::WindowControlContainer& parent, ItemRowBlock& rowBlock, Effect::EffectItem& selectItem)
    : EffectItemControl(parent, rowBlock, Setting::Style::settingItemHeightPlus2, selectItem),
      button(layout, 0, 0, 0, 0, Control::TextButtonControl::kCentred) {
  // The two fractions give the part of the line the button takes: 0.5 to 1.0 is the right half.
  leftFraction = item->start;
  rightFraction = item->end;
  // A row that starts inside the line takes no margin on its left.
  if (leftFraction > 0.0f) layout.layoutX = 0;
  button.clickCallback = [this](Control::ButtonControl&) { showChoiceMenu(); };
  updateValue();
}

void EffectItemSelectButtonControl::buildChoiceMenu(Window::BaseMenu& menu) {
  // `value = value` copies the structured binding into each callback, which then no longer depends
  // on the loop. Names go through shownChoiceName as in updateValue, so menu and button show the
  // same text.
  for (const auto& [value, name] : item->list->entries) {
    menu.insertItem(shownChoiceName(item->list->entries, value),
                     [this, value = value] { selectValue(value); })
        .setRadioCheck()
        .setCheck([this, value = value] { return item->value == value; });
  }
}

void EffectItemSelectButtonControl::showChoiceMenu() {
  Window::PopupMenu menu;
  buildChoiceMenu(menu);
  menu.show();
}

void EffectItemSelectButtonControl::selectValue(int32_t value) {
  if (item->list->entries.empty()) return;  // nothing to choose: the value stays
  runEdit(true, [&](Edit::UpdateSection&) {
    item->value = listedOrFirst(item->list->entries, value);
    updateValue();
  });
}

void EffectItemSelectButtonControl::updateValue() {
  button.text = shownChoiceName(item->list->entries, item->value);
}

}  // namespace Component
