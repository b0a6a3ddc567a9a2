#pragma once
// The key-capture field of the keyboard settings: an edit box that never takes text. The
// next key pressed in it, with the modifiers held, becomes its key code and shows as its
// key text ("Ctrl+Shift+S"); a key without a name clears it. While it has the focus and no
// key was pressed yet, it asks for one.
#include <cstdint>
#include <optional>
#include <string>

#include "ui/dialogs/dialog_item.h"

class QKeyEvent;

namespace Dialog {

class DialogItemKeyCode : public DialogItem {
 public:
  // The cue shown while the box is empty.
  static constexpr const char* kCue = "キーを入力してください";

  DialogItemKeyCode() = default;

  void create(QWidget* parent, int x, int y, int width, int height) override;
  bool submit() override { return true; }
  // Shows the key text of the code.
  void update() override;

  // The code a key press gives: its virtual key with the Ctrl, Shift and Alt bits; 0 for a
  // key the key-name table does not name. A modifier alone gives nothing (no value).
  static std::optional<int32_t> codeOfKey(const QKeyEvent& event);

  int32_t code = 0;

 private:
  bool procKey(QWidget* window, QEvent* event);
};

// "Ctrl+", "Shift+", "Alt+" and the key's name for a key code, through the shortcut
// manager's key names; "" for 0 and without a manager.
std::string keyCodeText(int32_t code);

}  // namespace Dialog
