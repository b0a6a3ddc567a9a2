#pragma once
// An exit() that the program did not call, while it runs: the toolkit calls it when the display
// goes (the X server ended at a logout or crashed, a broken Wayland connection), and so may a
// library's I/O error handler. Left alone, such a call runs every exit handler of the process
// while its threads and windows still run, in an order nobody chose: first the calling
// thread's thread-local objects (its graphics context among them), then the handlers
// registered last (the objects a render worker made when it first needed them), while the
// render workers still use what they destroy. While an ExitCallEnd lives, the first such call
// runs the program's own end instead, on the thread that called exit() and before any of
// that: the program defines exit() itself, and the C library's exit handler is only the net
// for a call that does not come through it. `end` gets the status exit() was given and gives
// the status the process ends with, and the process ends then, without any other exit
// handler. A second exit() while that end runs (another thread's) waits for it.
//
// What `end` may use. Every exit() call of the program and of the libraries it loads comes
// through the program's exit() (the executable exports it), which runs `end` before the C
// library runs any exit handler: so no static has been destroyed yet, whenever it was first
// used. `end` may use the services of the ServiceStack (none is destroyed by an exit handler),
// the settings' stores and their bindings, the log, the timers' table, the text helpers and
// any function-local static, and every file it writes goes through the usual writers. It runs
// on the thread that called exit() while the other threads still run: what they share must be
// stopped or fenced first, and it must not wait for a thread that may be the one held. Only a
// call that does not come through the program's exit() reaches the net, an exit handler
// registered when the first ExitCallEnd is made: there the statics first used after that,
// whose destructors run first, are already gone, and `end` must not rely on them.
#include <functional>

namespace App {

class ExitCallEnd {
 public:
  explicit ExitCallEnd(std::function<int(int status)> end);
  // From here on, an exit() is the program's own (the return from main).
  ~ExitCallEnd();
  ExitCallEnd(const ExitCallEnd&) = delete;
  ExitCallEnd& operator=(const ExitCallEnd&) = delete;

 private:
  friend void runExitCallEnd(int status, void*);
  std::function<int(int)> end_;
};

}  // namespace App
