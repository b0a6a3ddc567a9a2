#include "system/end_fence.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

#include "system/standard_error_writer.h"

namespace System::EndFence {
namespace {

constexpr int kFenced[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kFencedCount = sizeof kFenced / sizeof kFenced[0];

// The handlers the fence displaced, one per signal of kFenced: the ending thread's own fault
// goes on to them. Written once, under gInstallMutex, before the fence's handler is installed.
struct sigaction gPrevious[kFencedCount];
std::mutex gInstallMutex;
bool gInstalled = false;

// The thread the fence spares (its kernel thread id), 0 before the fence is raised.
std::atomic<pid_t> gEnder{0};
std::atomic<int> gStopped{0};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "read inside a signal handler");

pid_t threadId() noexcept { return static_cast<pid_t>(::syscall(SYS_gettid)); }

int indexOf(int signal) noexcept {
  for (int i = 0; i < kFencedCount; ++i)
    if (kFenced[i] == signal) return i;
  return -1;
}

// Appends `value` in decimal to `text` at `at`; the new end.
std::size_t appendNumber(char* text, std::size_t at, long value) noexcept {
  char digits[24];
  std::size_t count = 0;
  unsigned long rest = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                 : static_cast<unsigned long>(value);
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0 && count < sizeof digits);
  if (value < 0) text[at++] = '-';
  while (count > 0) text[at++] = digits[--count];
  return at;
}

std::size_t appendText(char* text, std::size_t at, const char* added) noexcept {
  const std::size_t length = std::strlen(added);
  std::memcpy(text + at, added, length);
  return at + length;
}

// Stops the calling thread for good: every signal blocked, it waits for the process's end.
[[noreturn]] void stopThisThread(int signal) noexcept {
  // Only async-signal-safe calls: the line is built by hand and written at once, before the
  // thread is counted as stopped, so that an end that waits for the count finds it said.
  char line[200];
  std::size_t at = appendText(line, 0, "velumo2: the thread ");
  at = appendNumber(line, at, threadId());
  at = appendText(line, at, " was stopped by signal ");
  at = appendNumber(line, at, signal);
  at = appendText(line, at, " while the program was ending; the end goes on without it\n");
  StandardErrorWriter::writeNow(std::string_view(line, at));
  gStopped.fetch_add(1);
  sigset_t all;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, nullptr);
  for (;;) ::pause();
}

void onFencedSignal(int signal, siginfo_t* info, void* context) {
  if (threadId() != gEnder.load()) stopThisThread(signal);
  // The ending thread: as without the fence.
  const int saved = errno;
  const int index = indexOf(signal);
  const struct sigaction* previous = index >= 0 ? &gPrevious[index] : nullptr;
  const bool withInfo = previous && (previous->sa_flags & SA_SIGINFO) && previous->sa_sigaction;
  const bool plain = previous && !(previous->sa_flags & SA_SIGINFO) &&
                     previous->sa_handler != SIG_DFL && previous->sa_handler != SIG_IGN;
  if (withInfo) {
    previous->sa_sigaction(signal, info, context);
  } else if (plain) {
    previous->sa_handler(signal);
  } else {
    // The default action once this handler returns: a fault happens again as its instruction
    // runs again, a signal raised anew is taken then.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    if (!info || info->si_code <= 0) ::raise(signal);
  }
  errno = saved;
}

}  // namespace

void raise() noexcept {
  gEnder.store(threadId());
  const std::lock_guard lock(gInstallMutex);
  if (gInstalled) return;
  struct sigaction action {};
  action.sa_sigaction = onFencedSignal;
  // The thread's alternate stack, where it has one, takes a fault of a stack run out.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kFencedCount; ++i) ::sigaction(kFenced[i], &action, &gPrevious[i]);
  gInstalled = true;
}

bool raised() noexcept { return gEnder.load() != 0; }

int stoppedThreads() noexcept { return gStopped.load(); }

}  // namespace System::EndFence
