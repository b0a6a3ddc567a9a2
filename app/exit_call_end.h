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
