#include "system/crash_keep.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace System::CrashKeep {
namespace {

constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kFatalCount = sizeof kFatal / sizeof kFatal[0];

// One copy of the work, with every text the handler writes made beforehand.
struct Copy {
  std::string bytes;
  std::string path;
  std::string temporary;  // written first, renamed to `path` once whole
  std::string mark;       // the start's offer mark
  std::string told;       // the line for standard error
};

// Two slots: the one the handler would write (gCurrent) is never changed; a new copy goes to
// the other and is then made the current one. -1: nothing to write.
Copy gSlots[2];
std::atomic<int> gCurrent{-1};
// The slot handed over last, dropped or not: the next copy goes to the other one. Only the
// preparing thread uses it.
int gLastPrepared = 1;
// Set once a crash began writing: a copy handed over later is not taken (the slot may be read).
std::atomic<bool> gCrashing{false};
// The thread that writes the copy (its kernel thread id), 0 before a crash.
std::atomic<pid_t> gWriter{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "read inside a signal handler");

struct sigaction gPrevious[kFatalCount];
std::mutex gInstallMutex;
bool gInstalled = false;
// The alternate stacks of the threads that asked for one; they live as long as the process.
thread_local std::unique_ptr<char[]> tAlternateStack;

pid_t threadId() noexcept { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void writeAll(int fd, const char* data, std::size_t size, bool& sound) noexcept {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      sound = false;
      return;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void say(const char* text) noexcept {
  bool ignored = true;
  writeAll(STDERR_FILENO, text, std::strlen(text), ignored);
}

// Writes the current copy whole beside its place, then renames it there and marks it. Only
// async-signal-safe calls. False when there was nothing to write or it could not be written.
bool writeCurrent() noexcept {
  const int current = gCurrent.load();
  if (current < 0) return false;
  const Copy& copy = gSlots[current];
  const int fd = ::open(copy.temporary.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    say("velumo2: the program crashed; its unsaved work could not be written to ");
    say(copy.path.c_str());
    say("\n");
    return false;
  }
  bool sound = true;
  writeAll(fd, copy.bytes.data(), copy.bytes.size(), sound);
  if (::fsync(fd) != 0) sound = false;
  if (::close(fd) != 0) sound = false;
  if (!sound || ::rename(copy.temporary.c_str(), copy.path.c_str()) != 0) {
    ::unlink(copy.temporary.c_str());
    say("velumo2: the program crashed; its unsaved work could not be written to ");
    say(copy.path.c_str());
    say("\n");
    return false;
  }
  const int mark = ::open(copy.mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (mark >= 0) ::close(mark);
  say(copy.told.c_str());
  return true;
}

// Puts the handler that was there before back in place for `signal`.
void restorePrevious(int signal) noexcept {
  for (int i = 0; i < kFatalCount; ++i)
    if (kFatal[i] == signal) ::sigaction(signal, &gPrevious[i], nullptr);
}

void onFatalSignal(int signal, siginfo_t* info, void*) {
  const pid_t self = threadId();
  pid_t none = 0;
  if (gWriter.compare_exchange_strong(none, self)) {
    gCrashing.store(true);
    writeCurrent();
  } else if (none != self) {
    // Another thread writes the copy and then ends the process; a bounded wait, in case it
    // was itself stopped (the end's fence).
    for (int i = 0; i < 600; ++i) {
      const struct timespec pause {0, 50'000'000};
      ::nanosleep(&pause, nullptr);
    }
  }
  // The crash goes on as it would have: with the handler that was there before, or the
  // default action. A fault happens again as its instruction runs again once this returns;
  // a signal that was sent (an abort, a kill) is raised anew and taken then.
  restorePrevious(signal);
  if (!info || info->si_code <= 0 || signal == SIGABRT) ::raise(signal);
}

}  // namespace

void install() {
  if (!tAlternateStack) {
    // Large enough for the handler's calls however the faulting thread's stack stands.
    const std::size_t size = std::max<std::size_t>(SIGSTKSZ, 64 * 1024);
    tAlternateStack = std::make_unique<char[]>(size);
    stack_t stack{};
    stack.ss_sp = tAlternateStack.get();
    stack.ss_size = size;
    if (::sigaltstack(&stack, nullptr) != 0) tAlternateStack.reset();
  }
  const std::lock_guard lock(gInstallMutex);
  if (gInstalled) return;
  struct sigaction action {};
  action.sa_sigaction = onFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // A second fatal signal on the writing thread waits until the handler is done; a fault
  // while it is blocked ends the process at once (the kernel's default), never a loop.
  sigemptyset(&action.sa_mask);
  for (int signal : kFatal) sigaddset(&action.sa_mask, signal);
  for (int i = 0; i < kFatalCount; ++i) ::sigaction(kFatal[i], &action, &gPrevious[i]);
  gInstalled = true;
}

void prepare(std::string bytes, std::string path) noexcept {
  if (gCrashing.load()) return;
  try {
    const int slot = 1 - gLastPrepared;
    Copy& next = gSlots[slot];
    next.bytes = std::move(bytes);
    next.temporary = path + ".crash-part";
    next.mark = path + ".offer";
    next.told = "velumo2: the program crashed; its unsaved work was kept in " + path + "\n";
    next.path = std::move(path);
    gLastPrepared = slot;
    if (!gCrashing.load()) gCurrent.store(slot);
  } catch (...) {
    // Out of memory: the earlier copy stays the one a crash writes.
  }
}

void drop() noexcept { gCurrent.store(-1); }

bool prepared() noexcept { return gCurrent.load() >= 0; }

bool writeForTest(int) noexcept { return writeCurrent(); }

}  // namespace System::CrashKeep
