/*
 * Carries text between edit controls and text items in both directions. Typing fires the change
 * callback, and applyText stores the text in the item under runEdit; showText brings the item's
 * text back into the edit. The multi-line row also remembers the text last exchanged, so that
 * painting can notice a change made elsewhere, and it sends undo and redo keys to the undo service
 * for its own item.
 */
#include "setting_window/rows/effect_item_text_controls.h"

#include "edit/undo_service.h"
#include "system/setting_service.h"
#include "system/text.h"
#include "ui/keyboard_code.h"
#include "ui/keyboard_shortcut.h"
#include "ui/virtual_key.h"

namespace Component {
namespace {

// The edit shows `text`, laid out and scrolled anew.
void showText(Control::EditControl& edit, const std::string& text) {
  // The order matters: the layout is computed from the new text, and the scroll state from the new
  // layout.
  edit.setTextUtf8(text);
  edit.updateTextLayout();
  edit.updateScroll();
}

}  // namespace

EffectItemStringControl::EffectItemStringControl(Window::WindowControlContainer& parent,
                                                 ItemRowBlock& rowBlock,
                                                 Effect::EffectItem& stringItem)
    : EffectItemControl(parent, rowBlock, Setting::Style::settingItemHeightPlus2, stringItem),
      label(layout, 0, 0, headerWidth, 0, translatedName(*item), Control::TextControl::kLeft),
      edit(layout, headerWidth + marginWidth, 0) {
  // One line: every character but the line breaks may be typed.
  edit.inputPattern = std::wregex(L"[^\r\n]");
  edit.changeCallback = [this](Control::EditControl&) { applyText(); };
  updateValue();
}

void EffectItemStringControl::applyText() {
  std::string text = edit.textUtf8();
  // The text is moved into the item, so the callback must run no more than once per call.
  runEdit(true, [&](Edit::UpdateSection&) { item->value = std::move(text); });
}

void EffectItemStringControl::updateValue() { showText(edit, item->value); }

EffectItemTextControl::EffectItemTextControl(Window::WindowControlContainer& parent,
                                             ItemRowBlock& rowBlock, Effect::EffectItem& textItem)
    : EffectItemControl(parent, rowBlock, 4 * Setting::Style::settingItemHeightPlus2, textItem),
      edit(layout, 0, -Setting::Style::scrollBarSize),
      scrollBar(layout, edit, -Setting::Style::scrollBarSize, Setting::Style::scrollBarSize) {
  // Variation selectors are not typed.
  edit.inputPattern = std::wregex(L"[^\uFE00-\uFE0F]");
  edit.changeCallback = [this](Control::EditControl&) { applyText(); };
  edit.keyHook = [this](int32_t key) { return procEditKey(key); };
  showText(edit, item->value);
  // Recording the text shown just now keeps the first paint from setting and laying it out a
  // second time.
  shownValue_ = item->value;
}

void EffectItemTextControl::applyText() {
  // An edit that is refused leaves the item's text as it was: the next paint shows it again.
  shownValue_ = edit.textUtf8();
  runEdit(true, [&](Edit::UpdateSection& scope) {
    scope.updateTextSetting = true;
    // Item and remembered text are now equal, so the paint after a keystroke leaves the edit as it
    // is.
    item->value = shownValue_;
    notifyItemChange(*block->effect, scope, *item);
  });
}

bool EffectItemTextControl::procEditKey(int32_t key) {
  return runTextUndoKey(mouseService, undoService, *item, key);
}

bool runTextUndoKey(Window::WindowMouseService* mouse, Undo::UndoService* undo,
                    const Effect::EffectItem& item, int32_t key) {
  const Window::Shortcut* shortcuts = Window::Shortcut::instance();
  // Without the shortcut table or the undo service the key is not taken and goes on to the edit.
  if (!shortcuts || !undo) return false;
  int modifiers = 0;
  // Without a mouse service no modifier counts as held, and the key is looked up on its own.
  if (mouse && mouse->isKeyDown(Window::VirtualKey::kControl)) modifiers |= Window::KeyCode::kCtrl;
  if (mouse && mouse->isKeyDown(Window::VirtualKey::kShift)) modifiers |= Window::KeyCode::kShift;
  if (mouse && mouse->isKeyDown(Window::VirtualKey::kMenu)) modifiers |= Window::KeyCode::kAlt;
  // The lookup yields the default code of the command the keys are bound to. If undo has been
  // moved to F5, pressing F5 still gives kTextUndoCode.
  const int code = shortcuts->getDefaultCode(key, modifiers);
  if (code == kTextUndoCode) {
    undo->undoText(item);
    return true;
  }
  if (code == kTextRedoCode) {
    undo->redoText(item);
    return true;
  }
  return false;
}

void EffectItemTextControl::procPaint() {
  // A comparison, not a conversion of the whole text: a paint follows every key.
  if (item->value != shownValue_) {
    // The refresh comes before the base class paints, so the new text appears in this same paint.
    showText(edit, item->value);
    shownValue_ = item->value;
  }
  EffectItemBaseControl::procPaint();
}

}  // namespace Component
