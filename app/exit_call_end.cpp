#include "app/exit_call_end.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <exception>

#include "system/log.h"

namespace App {
namespace {

std::atomic<ExitCallEnd*> installed{nullptr};
std::atomic<bool> registered{false};

}  // namespace

// The exit handler. Registered once the program's services exist, it runs before the exit
// handlers registered earlier (the toolkit's, the libraries'), which never run.
void runExitCallEnd(int status, void*) {
  // Only the first call: a second exit() meanwhile, or the program's own, finds none.
  ExitCallEnd* const end = installed.exchange(nullptr);
  if (!end) return;
  int ended = status;
  try {
    ended = end->end_(status);
  } catch (const std::exception& failure) {
    System::Log::error("App::ExitCallEnd", "the end was cut short.\n%s", failure.what());
    if (ended == 0) ended = 1;
  }
  // Standard output may hold lines; only when no stuck thread holds it.
  if (::ftrylockfile(stdout) == 0) {
    ::fflush_unlocked(stdout);
    ::funlockfile(stdout);
  }
  ::_exit(ended);
}

ExitCallEnd::ExitCallEnd(std::function<int(int)> end) : end_(std::move(end)) {
  if (!registered.exchange(true)) ::on_exit(runExitCallEnd, nullptr);
  installed.store(this);
}

ExitCallEnd::~ExitCallEnd() {
  ExitCallEnd* self = this;
  installed.compare_exchange_strong(self, nullptr);
}

}  // namespace App
