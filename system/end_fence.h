#pragma once
// The fence the program's end raises around its other threads. The end keeps the user's work
// while threads that draw (an export's render workers, the preview's player, a script run, a
// long filter) may still run: they are asked to stop, but a call inside the graphics driver or
// a library does not stop at once, and one that faults then (a driver that finds its display
// gone, a library whose state an exit() has begun to tear down) would end the process before
// the work is kept. Once the fence is raised, a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL) or an
// abort (SIGABRT) on any thread but the one that raised it stops that thread where it is, for
// good: its frames and its locks stay as they were, nothing it was doing goes on, and the end
// goes on to keep the work and end the process itself (its bound, app/quit_bound.h, ends it
// when the end waits for that thread). Standard error says which thread stopped and why. A
// fault on the ending thread itself ends the program as it would have (the handler that was
// there before gets it: a sanitizer's report, the default action).
//
// The fence stays up until the process ends. Signals sent by another process (kill -SEGV)
// are treated as a fault of the thread that takes them.
namespace System::EndFence {

// Raises the fence for the calling thread, the one that ends the program: the ending thread
// calls it first of all. A later call hands the end over to its own thread (the bound's forced
// end, which takes over from an end that is held): the thread spared before is fenced from
// then on. Not async-signal-safe (it installs the handlers).
void raise() noexcept;
// Whether it is raised.
bool raised() noexcept;
// How many threads the fence has stopped so far. Async-signal-safe.
int stoppedThreads() noexcept;

}  // namespace System::EndFence
