#include "app/exit_call_end.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <exception>

#include "system/log.h"
#include "system/standard_error_writer.h"

namespace App {
namespace {

std::atomic<ExitCallEnd*> installed{nullptr};
std::atomic<bool> registered{false};
// The process that installed it: a child a library forked ends as its own.
std::atomic<pid_t> installer{0};
// Set once an end of an exit() call has begun: it ends the process.
std::atomic<bool> ending{false};

}  // namespace

// The end of an exit() call: the program's exit() runs it first of all, and the exit handler,
// registered once the program's services exist, for a call that did not come through it.
void runExitCallEnd(int status, void*) {
  if (::getpid() != installer.load()) return;
  // Only the first call: a second exit() meanwhile waits for the end the first one runs,
  // which ends the process; the program's own exit() finds none.
  ExitCallEnd* const end = installed.exchange(nullptr);
  if (!end) {
    if (ending.load())
      for (;;) ::pause();
    return;
  }
  ending.store(true);
  int ended = status;
  try {
    ended = end->end_(status);
  } catch (const std::exception& failure) {
    System::Log::error("App::ExitCallEnd", "the end was cut short.\n%s", failure.what());
    if (ended == 0) ended = 1;
  }
  // The process ends without the logger's own end: the lines still waiting for standard
  // error get their moment, none while its reader takes nothing.
  (void)System::StandardErrorWriter::flush(std::chrono::milliseconds(500), true);
  // Standard output may hold lines; only when no stuck thread holds it.
  if (::ftrylockfile(stdout) == 0) {
    ::fflush_unlocked(stdout);
    ::funlockfile(stdout);
  }
  ::_exit(ended);
}

ExitCallEnd::ExitCallEnd(std::function<int(int)> end) : end_(std::move(end)) {
  if (!registered.exchange(true)) ::on_exit(runExitCallEnd, nullptr);
  installer.store(::getpid());
  installed.store(this);
}

ExitCallEnd::~ExitCallEnd() {
  ExitCallEnd* self = this;
  installed.compare_exchange_strong(self, nullptr);
}

}  // namespace App

// The process's exit(), which the libraries' calls reach too (the executable exports it, see
// CMakeLists.txt): the program's end while an ExitCallEnd lives, else the C library's exit().
extern "C" void exit(int status) noexcept {
  App::runExitCallEnd(status, nullptr);
  using Exit = void (*)(int);
  static const Exit libraryExit = reinterpret_cast<Exit>(::dlsym(RTLD_NEXT, "exit"));
  if (libraryExit) libraryExit(status);
  ::_exit(status);
}
