// The toolkit's input events of the manager window, turned into the dispatcher's operations.
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "ui/virtual_key.h"
#include "ui/window_mouse.h"

namespace Window {
namespace {

// The files of a drag. A source that cannot copy (it offers only a move or a link) brings
// none: the files are taken as copies or not at all, so a drop never removes them.
DropData dropDataOf(const QDropEvent& event) {
  DropData data;
  const QMimeData* mime = event.mimeData();
  if (!mime || !(event.possibleActions() & Qt::CopyAction)) return data;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) data.files.push_back(url.toLocalFile().toStdString());
  }
  return data;
}

// Gives `at` a value for as long as it lives: marks a key press or a pointer event as being
// handled. One handled inside another (a dialog's own loop) leaves the outer one as it was.
template <class T>
class Handling {
 public:
  Handling(T& at, T value) : at_(at), outer_(std::exchange(at, std::move(value))) {}
  ~Handling() { at_ = std::move(outer_); }
  Handling(const Handling&) = delete;
  Handling& operator=(const Handling&) = delete;

 private:
  T& at_;
  T outer_;
};

}  // namespace

bool WindowMouseService::procEvent(QEvent* event) {
  std::optional<Handling<std::optional<HandledPointer>>> pointer;
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel: {
      const auto& input = *static_cast<QInputEvent*>(event);
      pointer.emplace(handledPointer_, HandledPointer{input.timestamp(), input.modifiers()});
      break;
    }
    default:
      break;
  }
  switch (event->type()) {
    case QEvent::MouseMove: {
      const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
      return mouseMove(p.x(), p.y());
    }
    // Double clicks are told apart here, by time and place: the toolkit's second press
    // counts as a press.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint p = mouse->position().toPoint();
      if (mouse->button() == Qt::LeftButton) return lButtonDown(p.x(), p.y());
      if (mouse->button() == Qt::RightButton) return rButtonDown(p.x(), p.y());
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint p = mouse->position().toPoint();
      if (mouse->button() == Qt::LeftButton) return lButtonUp(p.x(), p.y());
      if (mouse->button() == Qt::RightButton) {
        // An unhandled right release asks for the context menu at its point.
        if (!rButtonUp(p.x(), p.y())) contextMenu(p.x(), p.y());
        return true;
      }
      return false;
    }
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      const QPoint p = wheel->position().toPoint();
      const QPoint angle = wheel->angleDelta();
      const int32_t delta = angle.y() != 0 ? angle.y() : angle.x();
      if (delta == 0) return true;
      return mouseWheel(p.x(), p.y(), delta);
    }
    case QEvent::Leave: return mouseLeave();
    case QEvent::ContextMenu: {
      auto* menu = static_cast<QContextMenuEvent*>(event);
      // Right releases ask for the menu themselves (above); the keyboard's menu key here.
      if (menu->reason() != QContextMenuEvent::Mouse) contextMenu(menu->pos().x(), menu->pos().y());
      return true;
    }
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      const int32_t code = VirtualKey::fromKeyEvent(*key);
      // A held key whose repeats came faster than their handling: the repeats made while the
      // last press was being handled are dropped, so that the work stops when the key does.
      if (key->isAutoRepeat() && code == repeatKey_ &&
          key->timestamp() < repeatStamp_ + static_cast<uint64_t>(repeatBusy_))
        return false;
      const int64_t start = now();
      keyModifiers_ = key->modifiers();
      std::u32string typed = key->text().toStdU32String();
      // Shift+Tab arrives as a key of its own that types nothing: it types the Tab of the
      // plain key, with Shift held, so that a focus group steps backward on it.
      if (key->key() == Qt::Key_Backtab) {
        keyModifiers_ |= Qt::ShiftModifier;
        if (typed.empty()) typed = U"\t";
      }
      const Handling<bool> handling(handlingKey_, true);
      bool handled = false;
      discardCharacters_ = false;
      if (code != 0) {
        const bool system = (key->modifiers() & Qt::AltModifier) || code == VirtualKey::kF1 + 9;
        handled = system ? sysKeyDown(code) : keyDown(code);
      }
      // The characters of the key follow its press, as typed text.
      if (!(key->modifiers() & Qt::AltModifier) && !discardCharacters_) {
        for (char32_t character32 : typed) {
          if (character32 == 0x7f) continue;  // the delete key types nothing
          handled = character(character32) || handled;
        }
      }
      repeatKey_ = code;
      repeatStamp_ = key->timestamp();
      repeatBusy_ = std::max<int64_t>(now() - start, 0);
      return handled;
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (!key->isAutoRepeat()) keyUp(VirtualKey::fromKeyEvent(*key));
      return false;
    }
    case QEvent::FocusOut:
      // A menu opening takes the toolkit's focus for a while; the target keeps the focus it
      // has (a field being edited goes on after the menu closes).
      if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) killFocus();
      return false;  // the window's own focus handling goes on
    case QEvent::WindowActivate: activate(true); return false;
    case QEvent::WindowDeactivate: activate(false); return false;
    case QEvent::InputMethod: {
      auto* ime = static_cast<QInputMethodEvent*>(event);
      if (!composing_ && (!ime->preeditString().isEmpty() || !ime->commitString().isEmpty())) {
        composing_ = true;
        if (!imeStartComposition()) {
          composing_ = false;
          return true;
        }
      }
      if (!ime->commitString().isEmpty()) imeResult(ime->commitString().toStdU32String());
      // The composition still open is shown by the field; its caret is where the input
      // method puts it (by default after the composed text).
      const QString preedit = ime->preeditString();
      int32_t cursor = static_cast<int32_t>(preedit.size());
      for (const QInputMethodEvent::Attribute& attribute : ime->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
          cursor = attribute.length > 0 ? std::clamp<int32_t>(attribute.start, 0, cursor) : -1;
      }
      imeComposition(preedit.toStdU16String(), cursor);
      if (preedit.isEmpty()) composing_ = false;
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* move = static_cast<QDragMoveEvent*>(event);
      DropData data = dropDataOf(*move);
      const QPoint p = move->position().toPoint();
      dragOver(p.x(), p.y(), data);
      // The first notice is taken whenever files come, so that the moves that follow arrive.
      // Always a copy: a move would let the file manager delete the user's files.
      if (data.accepted || (event->type() == QEvent::DragEnter && !data.files.empty())) {
        move->setDropAction(Qt::CopyAction);
        move->accept();
      } else
        move->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* dropEvent = static_cast<QDropEvent*>(event);
      DropData data = dropDataOf(*dropEvent);
      const QPoint p = dropEvent->position().toPoint();
      drop(p.x(), p.y(), data);
      if (data.accepted) {
        dropEvent->setDropAction(Qt::CopyAction);
        dropEvent->accept();
      } else {
        dropEvent->ignore();
      }
      return true;
    }
    case QEvent::DragLeave: return dragLeave();
    default: return false;
  }
}

}  // namespace Window
