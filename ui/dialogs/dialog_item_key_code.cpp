#include "ui/dialogs/dialog_item_key_code.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "ui/keyboard_code.h"
#include "ui/keyboard_shortcut.h"
#include "ui/virtual_key.h"

namespace Dialog {
namespace {

bool isModifierKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    // Held like the three above on this desktop: alone they are no key either.
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string keyCodeText(int32_t code) {
  if (code == 0) return {};
  const Window::Shortcut* shortcut = Window::Shortcut::instance();
  return shortcut ? shortcut->getCodeName(code) : std::string();
}

std::optional<int32_t> DialogItemKeyCode::codeOfKey(const QKeyEvent& event) {
  if (isModifierKey(event.key())) return std::nullopt;
  const int32_t key = Window::VirtualKey::fromKeyEvent(event);
  if (key == Window::VirtualKey::kShift || key == Window::VirtualKey::kControl ||
      key == Window::VirtualKey::kMenu)
    return std::nullopt;
  const Window::Shortcut* shortcut = Window::Shortcut::instance();
  if (key == 0 || !shortcut || !shortcut->keyNames().find(key)) return 0;
  return key | Window::modifierBitsFromQt(event.modifiers());
}

void DialogItemKeyCode::create(QWidget* parent, int x, int y, int width, int height) {
  hwnd = createControl(parent, "Edit", kStyleBorder | kStyleTabStop, {}, 0, x, y, width, height);
  // No composition: every key is a key, never the start of a text.
  hwnd->setAttribute(Qt::WA_InputMethodEnabled, false);
  if (auto* edit = qobject_cast<QLineEdit*>(hwnd.data()))
    edit->setPlaceholderText(QString::fromStdString(translateDialogText(kCue)));
  subclass.registerProc(hwnd, [this](Window::Subclass&, QWidget* window, QEvent* event) {
    return procKey(window, event);
  });
  update();
}

void DialogItemKeyCode::update() { setControlText(hwnd, keyCodeText(code)); }

bool DialogItemKeyCode::procKey(QWidget*, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
      // Empty, the box shows its cue until a key comes.
      setControlText(hwnd, {});
      return false;
    case QEvent::FocusOut:
      update();
      return false;
    case QEvent::ShortcutOverride:
      // Every key is the box's, Enter, Tab and Escape too: the dialog never sees them.
      event->accept();
      return true;
    case QEvent::KeyPress: {
      if (const auto pressed = codeOfKey(*static_cast<QKeyEvent*>(event))) {
        code = *pressed;
        update();
      }
      return true;
    }
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

}  // namespace Dialog
