#pragma once
// The wait of an edit whose edit data are still held: by work it gave up that has not ended
// yet (a frame's piece of device work), or by work that cannot be given up (a script run
// stuck inside a call of a library: a read of a pipe that nothing writes). For a while
// nothing is shown: the event loop answers the window manager and draws, and the user's
// input waits until the edit is made. Then a window says what holds the edit (the script runs
// in progress by name, or a frame's drawing when no script runs), takes the lock as soon as
// it is free and closes by itself; its button quits the program, as closing the main window
// does. Everything else of the program goes on answering meanwhile.
#include <chrono>
#include <functional>
#include <optional>

namespace Component {

// Waits, for `quiet` with nothing shown and then in the window, until `tryTake` took the lock
// (true) or the program is quitting (false). UI thread.
bool waitForEditLockInWindow(const std::function<bool()>& tryTake,
                             std::chrono::milliseconds quiet);
// The quiet part alone: at most `wait`, nothing shown; true once `tryTake` took the lock.
// Nothing without the windows or once the program is quitting: the caller waits itself.
std::optional<bool> waitForEditLockQuietly(const std::function<bool()>& tryTake,
                                           std::chrono::milliseconds wait);

}  // namespace Component
