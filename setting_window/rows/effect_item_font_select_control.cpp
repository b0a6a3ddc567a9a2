#include "setting_window/rows/effect_item_font_select_control.h"

#include "gpu/draw2d/font_manager.h"
#include "popup_menu/popup_menu_builders.h"
#include "setting_window/rows/choice_list.h"
#include "system/setting_service.h"
#include "ui/menu_popup.h"

namespace Component {

EffectItemFontSelectControl::EffectItemFontSelectControl(Window::WindowControlContainer& parent,
                                                         ItemRowBlock& rowBlock,
                                                         Effect::EffectItem& fontItem)
    : EffectItemControl(parent, rowBlock, Setting::Style::settingItemHeightPlus2, fontItem),
      label(layout, 0, 0, headerWidth, 0, Control::TextButtonControl::kCentred),
      valueButton(layout, headerWidth + marginWidth, 0, 0, 0,
                  Control::TextButtonControl::kDropDown) {
  label.text = translatedName(*item);
  label.clickCallback = [this](Control::ButtonControl&) { showFontMenu(); };
  attachChoiceList(
      *this, valueButton, [this]() -> const ChoiceEntries& { return item->list->entries; },
      [this] { return item->value; });
  updateValue();
}

void EffectItemFontSelectControl::buildFontMenu(Window::BaseMenu& menu) {
  // The current font's name; none when the list lacks the value.
  const std::string current(item->list->nameOf(item->value));
  Menu::buildFontMenu(
      menu, [this](const Media::FontDefine& font) { chooseFont(font); }, current);
}

void EffectItemFontSelectControl::showFontMenu() {
  Window::PopupMenu menu;
  buildFontMenu(menu);
  menu.show();
}

void EffectItemFontSelectControl::chooseFont(const Media::FontDefine& font) {
  const std::string name(font.getName());
  const auto& fonts = *Effect::EffectItemFontSelect::getFontList();
  // The menu lists what the drawing layer registered; a family the item's list does not
  // know (it was built before the font came) falls back to the default font, as the text
  // drawing does, instead of failing the choice.
  selectIndex(fonts.contains(name) ? fonts.getValue(name)
                                   : Effect::EffectItemFontSelect::getDefaultFontValue());
}

void EffectItemFontSelectControl::selectIndex(int32_t value) {
  if (item->list->entries.empty()) return;  // nothing to choose: the value stays
  runEdit(true, [&](Edit::UpdateSection& scope) {
    item->value = listedOrFirst(item->list->entries, value);
    notifyItemChange(*block->effect, scope, *item);
    updateValue();
  });
}

void EffectItemFontSelectControl::updateValue() {
  valueButton.text = shownChoiceName(item->list->entries, item->value);
}

}  // namespace Component
