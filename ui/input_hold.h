#pragma once
// The waits that hold the user's input back: an edit that waits for the edit data runs an
// event loop of its own that leaves the pointer and the keys for later, and then shows a box
// while the input to every other window is kept for later too. Controls that act on their
// own (a held button's repeat) ask here so that none of them acts while the user cannot be
// heard: a release made meanwhile would only come after the wait. UI thread.
#include <cstddef>
#include <cstdint>

class QWidget;
class QWindow;

namespace Window::InputHold {

// Whether a wait holds the user's input back right now.
bool isHeld();
// Counts the holds begun since the start: a control that sees it change across its own
// action knows that input may have waited meanwhile.
uint64_t holdsBegun();

// One hold, for its scope's life; holds nest. Input kept meanwhile is handed on once the
// last hold ends.
class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

// While it lives, `box` takes the user's input as any window does, and so does a modal box
// that opens meanwhile (the question a quit asks); what the user does in the other windows
// (clicks, the wheel, keys, shortcuts, an input method's text) is kept in order instead of
// acting, or being dropped as a modal box's blocked input would be. Once no hold or keep
// remains, the kept input is handed on to its windows one event at a time through the event
// loop, as the window system gave it, before any input that came later; what a modal box
// then blocks is dropped as the window system's own would be. Pointer motions in a row are
// kept as their last; past a bound of kept events the later ones are dropped, and logged.
// Files dragged onto the other windows cannot wait: those windows refuse them meanwhile.
class KeepFromOthers {
 public:
  explicit KeepFromOthers(QWidget& box);
  ~KeepFromOthers();
  KeepFromOthers(const KeepFromOthers&) = delete;
  KeepFromOthers& operator=(const KeepFromOthers&) = delete;
};

// The window manager's close of `window` (its title bar's close button), given while input to
// that window is kept: it is kept with that input and handed on in its turn, so that it comes
// after the waiting edit as it came after it for the user (and the quit's question can then
// ask about that edit). True when it was kept; false when it may act now. The toolkit knows
// no close from the window manager apart from the program's own, so the window asks here
// when the window system's message comes.
bool keepWindowManagerClose(QWindow& window);

// How many input events are kept now, not handed on yet (for tests).
std::size_t keptCount();

}  // namespace Window::InputHold
