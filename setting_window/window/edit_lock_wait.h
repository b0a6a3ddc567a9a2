#pragma once
// The window an edit waits in when the edit data stay held by work that cannot be given up
// (a script run stuck inside a call of a library: a read of a pipe that nothing writes).
// It names the script runs in progress, takes the lock as soon as it is free and then closes
// by itself; its button quits the program, as closing the main window does. Everything else
// of the program goes on answering meanwhile: the window waits in an event loop of its own.
#include <functional>

namespace Component {

// Waits in the window until `tryTake` took the lock (true) or the program is quitting
// (false). UI thread.
bool waitForEditLockInWindow(const std::function<bool()>& tryTake);

}  // namespace Component
