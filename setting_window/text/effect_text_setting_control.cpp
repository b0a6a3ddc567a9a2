/*
 * Edits one text item in place: setTarget copies the item's value into the edit, and commitText
 * writes the edit's text back through an edit scope. Tag insertion and the colour and font choices
 * change the text directly, then go through insertTag to the same commit. A non-null item_ means
 * that the object and effect are held too, so the methods test it first and do nothing when
 * detached. Menus can outlast a change of target, which is why that test is repeated after they
 * close.
 */
#include "setting_window/text/effect_text_setting_control.h"

#include <algorithm>
#include <string>

#include "edit/object.h"
#include "edit/undo_service.h"
#include "edit/update_section.h"
#include "effect/effect_base.h"
#include "effect/effect_item_text.h"
#include "effect/palette_preset_color.h"
#include "gpu/draw2d/font_manager.h"
#include "gpu/image/color.h"
#include "popup_menu/popup_menu_builders.h"
#include "setting_window/rows/effect_item_base_control.h"
#include "setting_window/rows/effect_item_text_controls.h"
#include "setting_window/text/effect_text_tags.h"
#include "system/setting_service.h"
#include "system/text.h"
#include "ui/controls/control_paint.h"
#include "ui/menu_base.h"
#include "ui/menu_popup.h"
#include "ui/virtual_key.h"

namespace Component {

EffectTextSettingControl::EffectTextSettingControl(Window::WindowControl& parent,
                                                   EffectTextSettingComponent& owner, int32_t x,
                                                   int32_t w)
    : EditControl(parent, x, w), window(&owner) {
  // Variation selectors are not typed.
  inputPattern = std::wregex(L"[^\uFE00-\uFE0F]");
  rightButtonMenu = true;
  // The edit stays disabled until setTarget attaches an item.
  enabled = false;
  changeCallback = [this](Control::EditControl&) { commitText(); };
  keyHook = [this](int32_t key) { return procEditKey(key); };
}

bool EffectTextSettingControl::setTarget(const std::shared_ptr<Edit::Object>& object,
                                         const std::shared_ptr<Effect::EffectBase>& effect,
                                         Effect::EffectItemText* item) {
  // Attaching the same target again leaves the caret, selection and text alone; reloadFromModel is
  // the way to fetch a changed value.
  if (object == object_ && effect == effect_ && item == item_) return false;
  // The item is a raw pointer, so the effect that lists it is held alongside for as long as the
  // edit is attached.
  object_ = object;
  effect_ = effect;
  item_ = item;
  setTextUtf8(item ? item->value : std::string());
  caret = anchor = 0;
  selectStart = selectEnd = 0;
  updateTextLayout();
  updateScroll();
  enabled = item != nullptr;
  Control::repaint(*this);
  return true;
}

bool EffectTextSettingControl::clearTarget() {
  if (!item_) return false;
  object_.reset();
  effect_.reset();
  item_ = nullptr;
  text.clear();
  caret = anchor = 0;
  selectStart = selectEnd = 0;
  updateTextLayout();
  updateScroll();
  enabled = false;
  Control::repaint(*this);
  return true;
}

// Unlike setTarget, this does not reset the caret and selection itself, since the edit stays on
// the same item.
void EffectTextSettingControl::reloadFromModel() {
  if (!item_) return;
  const auto& chain = object_->effects;
  // The object and effect can still be in memory, held by this edit, after leaving the scene, so
  // presence is judged by the layer and the effect chain and not by the pointers.
  const bool present = object_->layer != -1 &&
                       std::find(chain.begin(), chain.end(), effect_) != chain.end();
  if (!present) {
    clearTarget();
    return;
  }
  setTextUtf8(item_->value);
  updateTextLayout();
  updateScroll();
  Control::repaint(*this);
}

void EffectTextSettingControl::commitText() {
  if (!item_ || !editService) return;
  std::string value = textUtf8();
  Edit::UpdateSection scope = editService->beginUpdate();
  scope.notifyObject = true;
  scope.object = object_;
  scope.beginUndo();
  // The effect is handed to the undo service while the item still holds its old value; pushing it
  // after the assignment would record the new text.
  if (Undo::UndoService* undo = Undo::UndoService::instance()) undo->pushEffectUpdate(effect_);
  item_->value = std::move(value);
  // Sent after the assignment, so that the change carries the new value, and before the scope
  // closes.
  sendItemChange(*effect_, scope, effect_, *item_);
  // The window's own text is not reloaded: the scope does not ask for the text window.
  scope.close();
}

// With "abc" and "b" selected, the tags <#ffffff> and <#> give "a<#ffffff>b<#>c". Without a
// selection the closing tag is not used.
void EffectTextSettingControl::insertTag(std::u16string_view open, std::u16string_view close) {
  if (!item_) return;
  int32_t at;
  if (selectStart < selectEnd) {
    const int32_t from = std::clamp(selectStart, 0, length);
    const int32_t to = std::clamp(selectEnd, from, length);
    // The closing tag goes in first: inserting at the later position leaves the offset in from
    // valid.
    if (!close.empty()) text.insert(static_cast<std::size_t>(to), close);
    text.insert(static_cast<std::size_t>(from), open);
    at = from;
  } else {
    at = std::clamp(caret, 0, length);
    text.insert(static_cast<std::size_t>(at), open);
  }
  updateTextLayout();
  const auto size = static_cast<int32_t>(open.size());
  if (isParameterTag(open)) {
    // The tag's parameter, ready to be typed over.
    caret = anchor = at + 2;
    // The selection skips '<' and the letter and stops before '>'. For <#ffffff> inserted at 5 it
    // is [7, 13), the six digits.
    selectStart = at + 2;
    selectEnd = at + size - 1;
  } else {
    caret = anchor = at;
    selectStart = at;
    selectEnd = at + size;
  }
  // A tag such as <s> has no parameter, which would give an empty range, so the selection is
  // reset.
  if (selectStart >= selectEnd) selectStart = selectEnd = 0;
  showChangedCaret();
  commitText();
}

// Erases the range, then lets insertTag put the replacement at the caret. The commit happens
// there, so erasing and inserting form one undo step.
void EffectTextSettingControl::replaceRange(int32_t from, int32_t to,
                                            std::u16string_view replacement) {
  if (!item_ || from >= to) return;
  from = std::clamp(from, 0, length);
  to = std::clamp(to, from, length);
  text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  // The selection is cleared so that insertTag takes its caret branch and inserts at from.
  caret = anchor = from;
  selectStart = selectEnd = 0;
  updateTextLayout();
  insertTag(replacement, u"");
}

// The item text is the label, a tab and the opening tag. The callbacks hold references to entries
// of kTextTags, which has static storage and so outlives the menu.
void EffectTextSettingControl::fillTagMenu(Window::BaseMenu& menu) {
  for (const TextTag& tag : kTextTags) {
    const std::string label = Window::translateMenuText(tag.label) + "\t" +
                              System::utf16ToUtf8(tag.open);
    menu.insertItem(label, [this, &tag] { insertTag(tag.open, tag.close); });
  }
}

void EffectTextSettingControl::showTagMenu() {
  if (!item_) return;
  Window::PopupMenu menu;
  fillTagMenu(menu);
  showKeepingFocus(menu);
}

void EffectTextSettingControl::showKeepingFocus(Window::PopupMenu& menu) {
  // The open menu takes the keyboard from the edit; typing goes on in the edit afterwards.
  const bool hadFocus = focused;
  menu.show();
  // The item is tested again because the edit may have been detached while the menu was open.
  if (hadFocus && !focused && item_) setFocus(true);
}

void EffectTextSettingControl::showCaretMenu() {
  if (!item_) return;
  const std::optional<TagAtCaret> tag = findTagAt(text, caret);
  // Field 0 or 1 of a '#' tag is a colour. In <s40,Foo> with the caret at 6, findTagAt gives field
  // 1 as [5, 8), so the font menu opens and replaces "Foo".
  const bool colour = tag && tag->letter == u'#' && tag->fieldIndex <= 1;
  const bool font = tag && ((tag->letter == u'@' && tag->fieldIndex == 0) ||
                            (tag->letter == u's' && tag->fieldIndex == 1));
  if (!colour && !font) {
    showTagMenu();
    return;
  }
  // The field is selected so that the choice replaces it; an empty field has nothing to
  // replace and a choice then changes nothing.
  anchor = tag->fieldStart;
  caret = tag->fieldEnd;
  selectStart = tag->fieldStart;
  selectEnd = tag->fieldEnd;
  if (selectStart >= selectEnd) selectStart = selectEnd = 0;
  Control::repaint(*this);
  hideMouseCursor();
  // The field is kept apart from the selection, which the open menu may clear (the edit
  // loses the focus to it).
  const int32_t from = tag->fieldStart, to = tag->fieldEnd;
  Window::PopupMenu menu;
  if (colour) {
    Menu::buildPresetColorMenu(menu, [this, from, to](const Effect::PresetColorDefine& preset) {
      const Media::Color::Rgb8 rgb =
          Media::Color::toRgb8(preset.color[0], preset.color[1], preset.color[2]);
      replaceRange(from, to, Media::Color::toHexString(rgb));
    });
  } else {
    Menu::buildFontMenu(
        menu,
        [this, from, to](const Media::FontDefine& define) {
          replaceRange(from, to, System::utf8ToUtf16(define.getName()));
        },
        Setting::Style::defaultFamily);
  }
  showKeepingFocus(menu);
}

bool EffectTextSettingControl::isControlHeld() const {
  return mouseService && mouseService->isKeyDown(Window::VirtualKey::kControl);
}

// Returning true keeps the key from further handling. The shortcut is tested before the undo keys,
// and a detached edit takes neither.
bool EffectTextSettingControl::procEditKey(int32_t key) {
  if (!item_) return false;
  if (key == Window::VirtualKey::kSpace && isControlHeld()) {
    // Pending characters are dropped before the menu opens, so that the shortcut's space is not
    // typed into the text.
    if (mouseService) mouseService->discardCharacters();
    showCaretMenu();
    return true;
  }
  return runTextUndoKey(mouseService, Undo::UndoService::instance(), *item_, key);
}

}  // namespace Component
