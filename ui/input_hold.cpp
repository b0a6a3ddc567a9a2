#include "ui/input_hold.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QPointingDevice>
#include <QShortcut>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
// Header only: the one public way to mark an event made again as the window system's own.
#include <QtTest/qtestspontaneevent.h>

#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "system/log.h"

namespace Window::InputHold {
namespace {

int depth = 0;
uint64_t begun = 0;

// Far more than a user types and clicks in any wait (motions in a row are kept as one);
// what comes past it is dropped rather than kept without bound.
constexpr std::size_t kMaxKept = 20000;

enum class Kind { Other, Pointer, Wheel, Key, Shortcut, InputMethod, TouchOrTablet, Drop, Close };

Kind kindOf(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      return Kind::Pointer;
    case QEvent::Wheel:
      return Kind::Wheel;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return Kind::Key;
    case QEvent::Shortcut:
      return Kind::Shortcut;
    case QEvent::InputMethod:
      return Kind::InputMethod;
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      return Kind::TouchOrTablet;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return Kind::Drop;
    default:
      return Kind::Other;
  }
}

// The window system's input reaches a window first, which hands it on to its widgets;
// shortcuts and an input method's text go to their object straight away.
bool entersAtTheWindow(Kind kind) { return kind != Kind::Shortcut && kind != Kind::InputMethod; }

// The top-level window an object's input belongs to: its own, or its widget's.
QWindow* windowOf(QObject* object) {
  for (; object; object = object->parent()) {
    if (object->isWindowType()) return static_cast<QWindow*>(object);
    if (object->isWidgetType()) return static_cast<QWidget*>(object)->window()->windowHandle();
  }
  return nullptr;
}

// Whether `window` is `top` or lies within it (a child window, or one it is transient for).
bool within(const QWindow* window, const QWindow* top) {
  for (const QWindow* at = window; at; at = at->parent() ? at->parent() : at->transientParent())
    if (at == top) return true;
  return false;
}

// A pointer event's values: made again when handed on, since a copy of the event would share
// its point with the device's, which later input moves.
struct PointerValues {
  QEvent::Type type = QEvent::None;
  QPointF position, scenePosition, globalPosition;
  Qt::MouseButton button = Qt::NoButton;
  Qt::MouseButtons buttons;
  Qt::KeyboardModifiers modifiers;
  Qt::MouseEventSource source = Qt::MouseEventNotSynthesized;
  QPoint pixelDelta, angleDelta;
  Qt::ScrollPhase phase = Qt::NoScrollPhase;
  bool inverted = false;
  QPointer<const QPointingDevice> device;
  quint64 timestamp = 0;
  // A press the window system made a double click of: the double click follows it.
  bool doubleClickPress = false;
};

// Such a press made again, with the mark that the toolkit gives it: the window then hands on
// the double click that follows in the press's place, and the widget never hears the press
// (without the mark it heard the press and the double click, two presses for one).
class DoubleClickPress : public QMouseEvent {
 public:
  template <class... Arguments>
  explicit DoubleClickPress(Arguments&&... arguments)
      : QMouseEvent(std::forward<Arguments>(arguments)...) {
    m_doubleClick = true;
  }
};

PointerValues valuesOf(const QSinglePointEvent& event) {
  PointerValues values;
  values.type = event.type();
  values.position = event.position();
  values.scenePosition = event.scenePosition();
  values.globalPosition = event.globalPosition();
  values.button = event.button();
  values.buttons = event.buttons();
  values.modifiers = event.modifiers();
  values.device = event.pointingDevice();
  values.timestamp = event.timestamp();
  if (event.type() == QEvent::Wheel) {
    const auto& wheel = static_cast<const QWheelEvent&>(event);
    values.pixelDelta = wheel.pixelDelta();
    values.angleDelta = wheel.angleDelta();
    values.phase = wheel.phase();
    values.inverted = wheel.inverted();
    values.source = wheel.source();
  } else {
    values.source = static_cast<const QMouseEvent&>(event).source();
  }
  return values;
}

std::unique_ptr<QEvent> madeAgain(const PointerValues& values) {
  const QPointingDevice* device =
      values.device ? values.device.data() : QPointingDevice::primaryPointingDevice();
  std::unique_ptr<QInputEvent> event;
  if (values.type == QEvent::Wheel)
    event = std::make_unique<QWheelEvent>(values.position, values.globalPosition,
                                          values.pixelDelta, values.angleDelta, values.buttons,
                                          values.modifiers, values.phase, values.inverted,
                                          values.source, device);
  else if (values.doubleClickPress)
    event = std::make_unique<DoubleClickPress>(values.type, values.position, values.scenePosition,
                                               values.globalPosition, values.button,
                                               values.buttons, values.modifiers, values.source,
                                               device);
  else
    event = std::make_unique<QMouseEvent>(values.type, values.position, values.scenePosition,
                                          values.globalPosition, values.button, values.buttons,
                                          values.modifiers, values.source, device);
  event->setTimestamp(values.timestamp);
  return event;
}

struct KeptInput {
  QPointer<QObject> receiver;
  Kind kind = Kind::Other;
  std::optional<PointerValues> pointer;
  std::unique_ptr<QEvent> event;  // keys, shortcuts, an input method's text: no points
};

// One keep in progress: its box, and the modal box that was shown when it began (one shown
// later asks something of its own, such as the quit's question, and takes input).
struct Keep {
  const KeepFromOthers* owner;
  QPointer<QWidget> box;
  QPointer<QWindow> modalBefore;
};

// The application's filter of input while something keeps it, and the input kept.
class Keeper : public QObject {
 public:
  // The keeper, made and installed at the first keep.
  static Keeper& get() {
    QPointer<Keeper>& keeper = slot();
    if (!keeper) {
      // Owned by the application, which it watches for as long as both live.
      keeper = new Keeper(QCoreApplication::instance());
      QCoreApplication::instance()->installEventFilter(keeper);
    }
    return *keeper;
  }
  // The keeper if one was made: none keeps nothing.
  static Keeper* existing() { return slot().data(); }

  void begin(const KeepFromOthers* owner, QWidget& box) {
    keeps_.push_back({owner, &box, QGuiApplication::modalWindow()});
  }
  void end(const KeepFromOthers* owner) {
    std::erase_if(keeps_, [owner](const Keep& keep) { return keep.owner == owner; });
    handOnLater();
  }
  // Hands the kept input on once nothing holds it any more.
  void handOnLater() {
    if (kept_.empty() || posted_ || isHeld() || !keeps_.empty()) return;
    posted_ = true;
    QMetaObject::invokeMethod(this, [this] { handOnNext(); }, Qt::QueuedConnection);
  }
  std::size_t count() const { return kept_.size(); }

  bool keepClose(QWindow& window) {
    if ((keeps_.empty() && kept_.empty()) || takesInput(&window)) return false;
    // A window a modal box blocks has its close dropped by the toolkit, as its other input.
    if (const QWindow* modal = QGuiApplication::modalWindow(); modal && !within(&window, modal))
      return false;
    QCloseEvent close;
    keep(&window, close, Kind::Close);
    return true;
  }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event == delivering_ || (keeps_.empty() && kept_.empty())) return false;
    const Kind kind = kindOf(event->type());
    if (kind == Kind::Other) return false;
    // Input that a window hands on to its widgets was let through at the window.
    if (entersAtTheWindow(kind) && !receiver->isWindowType()) return false;
    if (takesInput(windowOf(receiver))) return false;
    if (kind == Kind::TouchOrTablet) {
      // Not taken: the window system makes pointer input of it, which is kept.
      event->ignore();
      return true;
    }
    if (kind == Kind::Drop) {
      // Refused, as a window a modal box blocks refuses it: a drop cannot wait (what is
      // dropped is the other program's until the drag ends), and taken now it would act
      // before the waiting edit and the input kept before it.
      static_cast<QDropEvent*>(event)->setDropAction(Qt::IgnoreAction);
      event->ignore();
      return true;
    }
    keep(receiver, *event, kind);
    return true;
  }

 private:
  using QObject::QObject;

  static QPointer<Keeper>& slot() {
    static QPointer<Keeper> keeper;
    return keeper;
  }

  bool takesInput(const QWindow* window) const {
    if (!window) return false;
    const QWindow* modal = QGuiApplication::modalWindow();
    for (const Keep& keep : keeps_) {
      if (keep.box && keep.box->windowHandle() && within(window, keep.box->windowHandle()))
        return true;
      if (modal && modal != keep.modalBefore && within(window, modal)) return true;
    }
    return false;
  }

  void keep(QObject* receiver, const QEvent& event, Kind kind) {
    if (event.type() == QEvent::MouseButtonDblClick && !kept_.empty()) {
      // The window system gives a double click right after the press it made one of: that
      // press carries the mark when it is made again.
      KeptInput& last = kept_.back();
      const auto& doubleClick = static_cast<const QMouseEvent&>(event);
      if (last.receiver == receiver && last.pointer &&
          last.pointer->type == QEvent::MouseButtonPress &&
          last.pointer->button == doubleClick.button())
        last.pointer->doubleClickPress = true;
    }
    if (kind == Kind::Pointer && event.type() == QEvent::MouseMove && !kept_.empty()) {
      // Motions in a row come to where the last one ends, as the window system's own
      // motions are compressed while the program is busy.
      KeptInput& last = kept_.back();
      const auto& motion = static_cast<const QMouseEvent&>(event);
      if (last.receiver == receiver && last.pointer && last.pointer->type == QEvent::MouseMove &&
          last.pointer->buttons == motion.buttons() &&
          last.pointer->modifiers == motion.modifiers()) {
        last.pointer = valuesOf(motion);
        return;
      }
    }
    if (kept_.size() >= kMaxKept) {
      if (!droppedSaid_)
        System::Log::warn("Window::InputHold", "more input came during a wait than is kept: "
                                               "what comes past %zu events is dropped.",
                          kMaxKept);
      droppedSaid_ = true;
      return;
    }
    KeptInput input;
    input.receiver = receiver;
    input.kind = kind;
    if (kind == Kind::Pointer || kind == Kind::Wheel)
      input.pointer = valuesOf(static_cast<const QSinglePointEvent&>(event));
    else
      input.event.reset(event.clone());
    kept_.push_back(std::move(input));
    handOnLater();
  }

  // What a modal box blocks, a window that is gone from the screen, a command that is off
  // now: input the window system would not have delivered either.
  static bool deliverable(QObject* receiver) {
    QWindow* window = windowOf(receiver);
    if (window && !window->isVisible()) return false;
    if (const QWindow* modal = QGuiApplication::modalWindow();
        modal && (!window || !within(window, modal)))
      return false;
    if (const auto* action = qobject_cast<QAction*>(receiver); action && !action->isEnabled())
      return false;
    if (const auto* shortcut = qobject_cast<QShortcut*>(receiver);
        shortcut && !shortcut->isEnabled())
      return false;
    return true;
  }

  // Hands on the oldest kept event that can still be, and asks for the next one to follow
  // through the event loop: a loop the event itself runs (a box it opens) goes on with them.
  void handOnNext() {
    posted_ = false;
    if (isHeld() || !keeps_.empty()) return;
    while (!kept_.empty()) {
      KeptInput input = std::move(kept_.front());
      kept_.pop_front();
      if (kept_.empty()) droppedSaid_ = false;
      QObject* receiver = input.receiver.data();
      if (!receiver || !deliverable(receiver)) continue;
      const std::unique_ptr<QEvent> event =
          input.pointer ? madeAgain(*input.pointer) : std::move(input.event);
      if (!event) continue;
      handOnLater();
      deliver(receiver, *event, input.kind);
      return;
    }
  }

  void deliver(QObject* receiver, QEvent& event, Kind kind) {
    QEvent* const before = delivering_;
    delivering_ = &event;
    struct Restore {
      QEvent*& at;
      QEvent* value;
      ~Restore() { at = value; }
    } restore{delivering_, before};
    if (entersAtTheWindow(kind)) {
      // As the window system delivers it (a click gives the focus only so).
      QSpontaneKeyEvent::setSpontaneous(&event);
      QCoreApplication::instance()->notify(receiver, &event);
    } else {
      QCoreApplication::sendEvent(receiver, &event);
    }
  }

  std::vector<Keep> keeps_;
  std::deque<KeptInput> kept_;
  QEvent* delivering_ = nullptr;
  bool posted_ = false;
  bool droppedSaid_ = false;
};

}  // namespace

bool isHeld() { return depth > 0; }
uint64_t holdsBegun() { return begun; }

Scope::Scope() {
  ++depth;
  ++begun;
}

Scope::~Scope() {
  --depth;
  if (Keeper* keeper = depth == 0 ? Keeper::existing() : nullptr) keeper->handOnLater();
}

KeepFromOthers::KeepFromOthers(QWidget& box) { Keeper::get().begin(this, box); }

KeepFromOthers::~KeepFromOthers() {
  if (Keeper* keeper = Keeper::existing()) keeper->end(this);
}

bool keepWindowManagerClose(QWindow& window) {
  Keeper* keeper = Keeper::existing();
  return keeper && keeper->keepClose(window);
}

std::size_t keptCount() {
  Keeper* keeper = Keeper::existing();
  return keeper ? keeper->count() : 0;
}

}  // namespace Window::InputHold
