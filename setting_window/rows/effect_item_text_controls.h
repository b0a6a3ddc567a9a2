#pragma once
// The rows of text items: a one-line edit beside the item's name, and a four-line edit with
// its scroll bar and no name. Every change of the typed text is one undo step of the
// block's effect; the multi-line row tells the effect and the text window of each change,
// and its undo and redo keys undo the text edits of its own item only.
#include "effect/effect_item_string.h"
#include "effect/effect_item_text.h"
#include "setting_window/rows/effect_item_base_control.h"
#include "ui/controls/edit_control.h"
#include "ui/controls/edit_scroll_bar_control.h"
#include "ui/controls/text_control.h"

namespace Effect {
class EffectItem;
}  // namespace Effect

namespace Undo {
class UndoService;
}  // namespace Undo

namespace Window {
class WindowMouseService;
}  // namespace Window

namespace Component {

// The default key codes of the undo and redo commands (Ctrl+Z, Ctrl+Shift+Z).
inline constexpr int kTextUndoCode = 16474;
inline constexpr int kTextRedoCode = 24666;

// A key of a text edit: when the shortcut it is bound to (with the modifiers held now) is by
// default the undo or the redo command, the text edits of `item` are undone or redone and
// the key is taken (true), even when there was nothing to undo.
bool runTextUndoKey(Window::WindowMouseService* mouse, Undo::UndoService* undo,
                    const Effect::EffectItem& item, int32_t key);

class EffectItemStringControl : public EffectItemControl<Effect::EffectItemString> {
 public:
  EffectItemStringControl(Window::WindowControlContainer& parent, ItemRowBlock& block,
                          Effect::EffectItem& item);

  void applyText();
  void updateValue() override;

  Control::TextControl label;
  Control::EditControl edit;
};

class EffectItemTextControl : public EffectItemControl<Effect::EffectItemText> {
 public:
  EffectItemTextControl(Window::WindowControlContainer& parent, ItemRowBlock& block,
                        Effect::EffectItem& item);

  void applyText();
  // The undo and redo keys act on this item's text edits; other keys go on to the edit.
  bool procEditKey(int32_t key);
  // Takes the item's text first when its length changed elsewhere (undo, a script).
  void procPaint() override;

  Control::EditControl edit;
  Control::EditScrollBarControl scrollBar;

 private:
  // The item's text as the edit last showed or stored it: a paint that finds the item's text
  // changed elsewhere (undo, a script) shows it anew.
  std::string shownValue_;
};

}  // namespace Component
