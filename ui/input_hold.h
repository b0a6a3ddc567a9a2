#pragma once
// The waits that hold the user's input back: an edit that waits for the edit data runs an
// event loop of its own that leaves the pointer and the keys for later, and then shows a box
// that keeps them from the other windows. Controls that act on their own (a held button's
// repeat) ask here so that none of them acts while the user cannot be heard: a release made
// meanwhile would only come after the wait. UI thread.
#include <cstdint>

namespace Window::InputHold {

// Whether a wait holds the user's input back right now.
bool isHeld();
// Counts the holds begun since the start: a control that sees it change across its own
// action knows that input may have waited meanwhile.
uint64_t holdsBegun();

// One hold, for its scope's life; holds nest.
class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace Window::InputHold
