#include "system/crash_keep.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>
#include <utility>

#include "system/standard_error_writer.h"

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
  std::string stood;      // the time the copy was read, as the user reads a clock
  uint64_t edits = 0;     // the edits begun that it holds
};

// Two slots: the one the handler would write (gCurrent) is never changed; a new copy goes to
// the other and is then made the current one. -1: nothing to write.
Copy gSlots[2];
std::atomic<int> gCurrent{-1};
// The slot handed over last, dropped or not: the next copy goes to the other one. Only under
// gHandMutex.
int gLastPrepared = 1;
// Hands over and drops one at a time (never taken by the handler).
std::mutex gHandMutex;
// Set once a crash began, before it reads gCurrent: a copy handed over later is not taken,
// and a drop no longer frees the slots (the handler may be reading one).
std::atomic<bool> gCrashing{false};
// The thread that writes the copy (its kernel thread id), 0 before a crash; and whether it is
// done with it.
std::atomic<pid_t> gWriter{0};
std::atomic<bool> gWritten{false};
// The edits begun, the edits begun at the last drop (all saved then), and the drops so far.
std::atomic<uint64_t> gEditsBegun{0};
std::atomic<uint64_t> gSavedEdits{0};
std::atomic<uint64_t> gDrops{0};
// No folder could take the copy.
std::atomic<bool> gNoPlace{false};
// Where the automatic backups are, as two slots as the copies (-1: not known).
char gFolders[2][1024];
std::atomic<int> gFolder{-1};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free &&
                  std::atomic<uint64_t>::is_always_lock_free,
              "read inside a signal handler");

struct sigaction gPrevious[kFatalCount];
std::mutex gInstallMutex;
bool gInstalled = false;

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

// A standard error nobody reads (a full pipe) holds the crash a moment at most.
void say(const char* text) noexcept { StandardErrorWriter::writeNow(text); }

// Ends a line of standard error with where the automatic backups are, when that is known.
void sayBackupFolder() noexcept {
  const int folder = gFolder.load();
  if (folder >= 0) {
    say(". The last automatic backup is in ");
    say(gFolders[folder]);
  }
  say("\n");
}

// Says that the unsaved edits could not be kept at all, and why.
void sayNothingKept(const char* why) noexcept {
  say("velumo2: the program crashed; its unsaved edits could not be kept: ");
  say(why);
  sayBackupFolder();
}

// Writes the current copy whole beside its place, then renames it there and marks it, and says
// on standard error what was kept and what was not. Only async-signal-safe calls. False when
// there was nothing to write or it could not be written.
bool keepWork() noexcept {
  const uint64_t begun = gEditsBegun.load();
  const bool unsaved = begun > gSavedEdits.load();
  const int current = gCurrent.load();
  if (current < 0) {
    if (unsaved)
      sayNothingKept(gNoPlace.load() ? "no folder could take a copy of them"
                                     : "no copy of them was ready yet (one is made a moment "
                                       "after the edits)");
    return false;
  }
  const Copy& copy = gSlots[current];
  const int fd = ::open(copy.temporary.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  bool sound = fd >= 0;
  if (sound) {
    writeAll(fd, copy.bytes.data(), copy.bytes.size(), sound);
    if (::fsync(fd) != 0) sound = false;
    if (::close(fd) != 0) sound = false;
    if (!sound || ::rename(copy.temporary.c_str(), copy.path.c_str()) != 0) {
      ::unlink(copy.temporary.c_str());
      sound = false;
    }
  }
  if (!sound) {
    say("velumo2: the program crashed; its unsaved work could not be written to ");
    say(copy.path.c_str());
    sayBackupFolder();
    return false;
  }
  const int mark = ::open(copy.mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (mark >= 0) {
    ::close(mark);
  } else {
    say("velumo2: the next start will not offer the work a crash kept: its mark could not be "
        "made: ");
    say(copy.mark.c_str());
    say("\n");
  }
  if (begun > copy.edits) {
    say("velumo2: the program crashed; its work as it stood at ");
    say(copy.stood.c_str());
    say(" was kept in ");
    say(copy.path.c_str());
    say("; the edits made after ");
    say(copy.stood.c_str());
    say(" could not be kept\n");
  } else {
    say("velumo2: the program crashed; its unsaved work was kept in ");
    say(copy.path.c_str());
    say("\n");
  }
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
    // Before the copy is looked at: a drop from now on leaves the slots as they are.
    gCrashing.store(true);
    keepWork();
    gWritten.store(true);
  } else if (none != self) {
    // Another thread writes the copy and then ends the process: wait while it writes, bounded
    // in case it was itself stopped (the end's fence).
    for (int i = 0; i < 600 && !gWritten.load(); ++i) {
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

// ---- alternate stacks --------------------------------------------------------------------

// Large enough for the handler's calls however the faulting thread's stack stands.
std::size_t alternateStackSize() noexcept {
  static const std::size_t size = std::max<std::size_t>(SIGSTKSZ, 64 * 1024);
  return size;
}

// Stacks given back by threads that ended, for the next thread: mapped once, never unmapped,
// so that no stack still registered is ever freed (a fault during the static destruction
// runs on it).
std::mutex gStackMutex;
void* gFreeStacks[64];
int gFreeCount = 0;

// The calling thread's stack. A thread other than the process's first gives it back as it
// ends, once it is no longer registered; the first thread keeps it through the end.
struct StackLease {
  void* stack = nullptr;
  StackLease() = default;
  StackLease(const StackLease&) = delete;
  StackLease& operator=(const StackLease&) = delete;
  ~StackLease() {
    if (!stack || threadId() == ::getpid()) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    if (::sigaltstack(&off, nullptr) != 0) return;
    const std::lock_guard lock(gStackMutex);
    if (gFreeCount < static_cast<int>(std::size(gFreeStacks))) gFreeStacks[gFreeCount++] = stack;
  }
};
thread_local StackLease tStack;

void* takeStack() noexcept {
  {
    const std::lock_guard lock(gStackMutex);
    if (gFreeCount > 0) return gFreeStacks[--gFreeCount];
  }
  void* stack = ::mmap(nullptr, alternateStackSize(), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  return stack == MAP_FAILED ? nullptr : stack;
}

// The clock time `at` stood at, local, as "HH:MM:SS".
std::string clockTime(std::time_t at) {
  struct tm local {};
  char text[16] = "?";
  if (::localtime_r(&at, &local)) std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

}  // namespace

void installThreadStack() noexcept {
  if (tStack.stack) return;
  void* stack = takeStack();
  if (!stack) return;
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = alternateStackSize();
  if (::sigaltstack(&alternate, nullptr) == 0) {
    tStack.stack = stack;
  } else {
    const std::lock_guard lock(gStackMutex);
    if (gFreeCount < static_cast<int>(std::size(gFreeStacks))) gFreeStacks[gFreeCount++] = stack;
  }
}

void install() {
  installThreadStack();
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

void editBegun() noexcept { gEditsBegun.fetch_add(1); }
uint64_t editsBegun() noexcept { return gEditsBegun.load(); }
uint64_t drops() noexcept { return gDrops.load(); }

Held heldNow() noexcept { return {gEditsBegun.load(), gDrops.load(), std::time(nullptr)}; }

bool prepare(std::string bytes, std::string path, Held held) noexcept {
  try {
    const std::lock_guard lock(gHandMutex);
    // A crash began, or the work was saved since this copy was asked for: it is not taken.
    if (gCrashing.load() || held.drops != gDrops.load()) return false;
    const int slot = 1 - gLastPrepared;
    Copy& next = gSlots[slot];
    next.bytes = std::move(bytes);
    next.temporary = path + ".crash-part";
    next.mark = path + ".offer";
    next.stood = clockTime(held.at);
    next.edits = held.edits;
    next.path = std::move(path);
    gLastPrepared = slot;
    if (gCrashing.load()) return false;
    gCurrent.store(slot);
    gNoPlace.store(false);
    return true;
  } catch (...) {
    // Out of memory: the earlier copy stays the one a crash writes.
    return false;
  }
}

void drop() noexcept {
  try {
    const std::lock_guard lock(gHandMutex);
    gDrops.fetch_add(1);
    gSavedEdits.store(gEditsBegun.load());
    gCurrent.store(-1);
    // A crash that began before the store above may be writing a slot: it stays. One that
    // begins after it reads -1.
    if (gCrashing.load()) return;
    // Moved out (an assignment of an empty text would keep the old one's memory) and freed.
    for (Copy& slot : gSlots) const Copy gone(std::move(slot));
  } catch (...) {
    // The lock could not be had (never in practice): nothing is armed all the same.
    gCurrent.store(-1);
  }
}

bool prepared() noexcept { return gCurrent.load() >= 0; }

void setBackupFolder(const std::string& folder) noexcept {
  const std::lock_guard lock(gHandMutex);
  const int slot = gFolder.load() == 0 ? 1 : 0;
  const std::size_t size = std::min(folder.size(), sizeof gFolders[slot] - 1);
  std::memcpy(gFolders[slot], folder.data(), size);
  gFolders[slot][size] = '\0';
  gFolder.store(slot);
}

void setNoPlace(bool none) noexcept { gNoPlace.store(none); }

bool writeForTest(int) noexcept { return keepWork(); }

}  // namespace System::CrashKeep
