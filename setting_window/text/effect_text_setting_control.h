#pragma once
// The edit of the text window: a multi-line edit attached to the text item of the focused
// text object. Every change of its text is written into the item at once as one undo step;
// a menu inserts the inline tags, Ctrl+Space offers the preset colours or the fonts for the
// tag parameter under the caret, and the undo keys step through this item's text edits.
#include <cstdint>
#include <memory>
#include <string_view>

#include "edit/edit_service.h"
#include "ui/controls/edit_control.h"

namespace Edit {
class Object;
}  // namespace Edit

namespace Effect {
class EffectBase;
class EffectItemText;
}  // namespace Effect

namespace Window {
class BaseMenu;
class PopupMenu;
}  // namespace Window

namespace Component {

class EffectTextSettingComponent;

class EffectTextSettingControl : public Control::EditControl, public Edit::EditInstance {
 public:
  EffectTextSettingControl(Window::WindowControl& parent, EffectTextSettingComponent& window,
                           int32_t x, int32_t w);

  // Attaches the edit to the item of the object's effect and shows its text; false when it
  // is attached to exactly these already.
  bool setTarget(const std::shared_ptr<Edit::Object>& object,
                 const std::shared_ptr<Effect::EffectBase>& effect, Effect::EffectItemText* item);
  // Detaches the edit, empties and disables it; false when nothing was attached.
  bool clearTarget();
  bool isAttached() const { return item_ != nullptr; }
  Effect::EffectItemText* targetItem() const { return item_; }
  const std::shared_ptr<Edit::Object>& targetObject() const { return object_; }

  // Shows the item's text again after the model changed it elsewhere (the text row, undo),
  // or detaches when the object left its layer or the effect left its chain.
  void reloadFromModel();
  // Writes the edit's text into the item: one edit scope with its own undo step.
  void commitText();
  // Inserts `open` at the caret, or `open` before and `close` after the selection; then
  // selects the tag's parameter (or the inserted text) and commits.
  void insertTag(std::u16string_view open, std::u16string_view close);

  // The menus, filled into a popup the caller shows.
  void fillTagMenu(Window::BaseMenu& menu);
  void showTagMenu();
  // Ctrl+Space: the preset colours in a colour tag's first two fields, the fonts in a font
  // tag's field or a size tag's second field, otherwise the tag menu.
  void showCaretMenu();
  // The undo and redo keys and Ctrl+Space; true takes the key.
  bool procEditKey(int32_t key);

  EffectTextSettingComponent* window;

 private:
  // Puts `replacement` in place of [from, to) and selects it; nothing for an empty range.
  void replaceRange(int32_t from, int32_t to, std::u16string_view replacement);
  bool isControlHeld() const;
  void showKeepingFocus(Window::PopupMenu& menu);

  std::shared_ptr<Edit::Object> object_;
  std::shared_ptr<Effect::EffectBase> effect_;
  Effect::EffectItemText* item_ = nullptr;
};

}  // namespace Component
