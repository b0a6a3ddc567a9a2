#include "system/crash_keep.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string_view>
#include <utility>

#include "system/descriptor.h"
#include "system/file.h"
#include "system/log.h"
#include "system/standard_error_writer.h"

namespace System::CrashKeep {
namespace {

constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kFatalCount = sizeof kFatal / sizeof kFatal[0];

// One place of a copy, with every path the handler uses made beforehand.
struct Target {
  std::string path;
  std::string temporary;  // written first (made new), renamed to `path` once whole
  std::string mark;       // the start's offer mark; empty where no start looks
};

// One copy of the work, with every text the handler writes made beforehand.
struct Copy {
  std::string bytes;
  std::vector<Target> targets;  // tried in this order
  std::string stood;            // the time the copy was read, as the user reads a clock
  uint64_t edits = 0;           // the edits begun that it holds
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
// Why no copy could be made (NoCopy).
std::atomic<int> gNoCopy{0};
// What a crash says of the last automatic backup, as two slots as the copies (-1: nothing).
char gAutomatic[2][1200];
std::atomic<int> gAutomaticSlot{-1};
// For the tests: how many places' writes are cut, and whether by a kill.
std::atomic<int> gCutPlaces{0};
std::atomic<bool> gCutByAKill{false};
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

// Ends a line of standard error with the last automatic backup, or that there is none, when
// that is known.
void sayAutomaticBackup() noexcept {
  const int slot = gAutomaticSlot.load();
  if (slot >= 0) say(gAutomatic[slot]);
  say("\n");
}

// Says that the unsaved edits could not be kept at all, and why.
void sayNothingKept(const char* why) noexcept {
  say("velumo2: the program crashed; its unsaved edits could not be kept: ");
  say(why);
  sayAutomaticBackup();
}

// Why a place refused the copy, in a few words (strerror is not safe in a signal handler).
const char* refusal(int error) noexcept {
  switch (error) {
    case EACCES:
    case EPERM:
      return "permission denied";
    case EROFS:
      return "read-only file system";
    case ENOSPC:
    case EDQUOT:
      return "no space left";
    case EFBIG:
      return "file too large";
    case ENOENT:
    case ENOTDIR:
      return "no such folder";
    case EEXIST:
    case ELOOP:
      return "something else is in the way";
    default:
      return "it failed";
  }
}

// Writes the copy to one place: its temporary made new, whole, sent to disk and renamed to
// the place. The temporary never stays behind a failure. 0, or the error that stopped it.
int writeTo(const Copy& copy, const Target& target, bool failing) noexcept {
  const int fd = ::open(target.temporary.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  bool sound = true;
  int error = 0;
  const std::size_t size = failing ? copy.bytes.size() / 2 : copy.bytes.size();
  writeAll(fd, copy.bytes.data(), size, sound);
  if (!sound) error = errno;
  if (failing && gCutByAKill.load()) ::kill(::getpid(), SIGKILL);
  if (sound && failing) {
    sound = false;
    error = ENOSPC;
  }
  if (sound && ::fsync(fd) != 0) {
    sound = false;
    error = errno;
  }
  if (::close(fd) != 0 && sound) {
    sound = false;
    error = errno;
  }
  if (sound && ::rename(target.temporary.c_str(), target.path.c_str()) != 0) {
    sound = false;
    error = errno;
  }
  if (!sound) ::unlink(target.temporary.c_str());
  return sound ? 0 : (error != 0 ? error : EIO);
}

// Writes the current copy whole to the first of its places that takes it, marks it there for
// the next start when a start looks there, and says on standard error what was kept and what
// was not. Only async-signal-safe calls. False when there was nothing to write or no place
// took it.
bool keepWork() noexcept {
  const uint64_t begun = gEditsBegun.load();
  const bool unsaved = begun > gSavedEdits.load();
  const int current = gCurrent.load();
  if (current < 0) {
    if (unsaved) {
      switch (static_cast<NoCopy>(gNoCopy.load())) {
        case NoCopy::NoPlace:
          sayNothingKept("no folder could take a copy of them");
          break;
        case NoCopy::TooLarge:
          sayNothingKept("the project is too large to be written");
          break;
        case NoCopy::Unknown:
          sayNothingKept("no copy of them was ready yet (one is made a moment after the edits)");
          break;
      }
    }
    return false;
  }
  const Copy& copy = gSlots[current];
  // Each place's refusal, said if none takes it.
  constexpr std::size_t kMostPlaces = 8;
  int refused[kMostPlaces] = {};
  const Target* kept = nullptr;
  std::size_t keptAt = 0;
  const int failing = gCutPlaces.load();
  for (std::size_t i = 0; i < copy.targets.size() && !kept; ++i) {
    const int error = writeTo(copy, copy.targets[i], static_cast<int>(i) < failing);
    if (error == 0) {
      kept = &copy.targets[i];
      keptAt = i;
    } else if (i < kMostPlaces) {
      refused[i] = error;
    }
  }
  if (!kept) {
    say("velumo2: the program crashed; its unsaved work could not be written to ");
    for (std::size_t i = 0; i < copy.targets.size(); ++i) {
      if (i > 0) say(", nor to ");
      say(copy.targets[i].path.c_str());
      if (i < kMostPlaces) {
        say(" (");
        say(refusal(refused[i]));
        say(")");
      }
    }
    sayAutomaticBackup();
    return false;
  }
  if (!kept->mark.empty()) {
    const int mark =
        ::open(kept->mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (mark >= 0) {
      ::close(mark);
    } else {
      say("velumo2: the next start will not offer the work a crash kept: its mark could not "
          "be made: ");
      say(kept->mark.c_str());
      say("\n");
    }
  }
  if (begun > copy.edits) {
    say("velumo2: the program crashed; its work as it stood at ");
    say(copy.stood.c_str());
    say(" was kept in ");
    say(kept->path.c_str());
    say("; the edits made after ");
    say(copy.stood.c_str());
    say(" could not be kept");
  } else {
    say("velumo2: the program crashed; its unsaved work was kept in ");
    say(kept->path.c_str());
  }
  // Outside the backup folder: the next start does not offer it, and the user must know
  // where it went and why each place before did not take it.
  if (kept->mark.empty()) {
    say(" (the backup folder could not take it");
    for (std::size_t i = 0; i < keptAt && i < kMostPlaces; ++i) {
      say(i == 0 ? ": " : "; ");
      say(copy.targets[i].path.c_str());
      say(", ");
      say(refusal(refused[i]));
    }
    say(")");
  }
  say("\n");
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

// Where a copy for `path` is written first: a save's temporary of kCutCopyTarget in the same
// folder, named for this process (its id and start time), with its last characters drawn at
// random here rather than by the handler.
std::string cutCopyPath(const std::string& path) {
  static std::mt19937 random{std::random_device{}()};
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string temporary = SafeFileWriter::temporaryPattern(folder + kCutCopyTarget);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  for (std::size_t i = temporary.size(); i > 0 && temporary[i - 1] == 'X'; --i)
    temporary[i - 1] = kLetters[pick(random)];
  return temporary;
}

// The cut copies earlier versions of the program left in the backup folder,
// "CrashBackup_<time stamp>-<pid>.vlp2.crash-part": removed once no process of that id runs
// (a process of that id, whichever it is, keeps it), and only the running user's regular
// files.
std::size_t removeEarlierCutCopies(const std::string& folder) {
  constexpr std::string_view kPrefix = "CrashBackup_";
  constexpr std::string_view kSuffix = ".vlp2.crash-part";
  constexpr int kListingLimit = 4096;
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
  if (!directory) return 0;
  std::size_t removed = 0;
  for (int listed = 0; listed < kListingLimit; ++listed) {
    const dirent* entry = ::readdir(directory.get());
    if (!entry) break;
    const std::string_view name = entry->d_name;
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) continue;
    const std::string_view stem = name.substr(0, name.size() - kSuffix.size());
    const std::size_t dash = stem.rfind('-');
    if (dash == std::string_view::npos) continue;
    pid_t pid = 0;
    const std::string_view digits = stem.substr(dash + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) continue;
    struct stat info {};
    if (::fstatat(::dirfd(directory.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
      continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    if (::unlinkat(::dirfd(directory.get()), entry->d_name, 0) == 0) {
      ++removed;
      Log::info("System::CrashKeep::removeCutCopies",
                "removed a crash's copy that was cut off : %s/%s", folder.c_str(), entry->d_name);
    }
  }
  return removed;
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

bool prepare(std::string bytes, std::vector<Place> places, Held held) noexcept {
  try {
    const std::lock_guard lock(gHandMutex);
    // A crash began, or the work was saved since this copy was asked for: it is not taken.
    if (gCrashing.load() || held.drops != gDrops.load()) return false;
    const int slot = 1 - gLastPrepared;
    Copy& next = gSlots[slot];
    next.bytes = std::move(bytes);
    next.targets.clear();
    for (Place& place : places) {
      Target target;
      target.temporary = cutCopyPath(place.path);
      if (place.offered) target.mark = place.path + ".offer";
      target.path = std::move(place.path);
      next.targets.push_back(std::move(target));
    }
    next.stood = clockTime(held.at);
    next.edits = held.edits;
    gLastPrepared = slot;
    if (gCrashing.load()) return false;
    gCurrent.store(slot);
    gNoCopy.store(static_cast<int>(NoCopy::Unknown));
    return true;
  } catch (...) {
    // Out of memory: the earlier copy stays the one a crash writes.
    return false;
  }
}

bool prepare(std::string bytes, std::string path, Held held) noexcept {
  try {
    std::vector<Place> places;
    places.push_back({std::move(path), true});
    return prepare(std::move(bytes), std::move(places), held);
  } catch (...) {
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

void setLastAutomaticBackup(const std::string& path) noexcept {
  const std::lock_guard lock(gHandMutex);
  const int slot = gAutomaticSlot.load() == 0 ? 1 : 0;
  char* text = gAutomatic[slot];
  const std::size_t room = sizeof gAutomatic[slot];
  if (path.empty()) {
    std::snprintf(text, room, ". No automatic backup exists");
  } else {
    std::snprintf(text, room, ". The last automatic backup is in %s", path.c_str());
  }
  gAutomaticSlot.store(slot);
}

void setNoCopy(NoCopy why) noexcept { gNoCopy.store(static_cast<int>(why)); }

void cutWritesForTest(int places, bool byAKill) noexcept {
  gCutByAKill.store(byAKill);
  gCutPlaces.store(places);
}

namespace {

// Whether the file ends as a whole project file does: its end record, the count of objects.
bool endsWhole(int folderFd, const char* name) {
  const UniqueDescriptor file(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file) return false;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || info.st_size < 32) return false;
  char tail[64] = {};
  const off_t from = std::max<off_t>(0, info.st_size - static_cast<off_t>(sizeof tail));
  const ssize_t got = ::pread(file.get(), tail, sizeof tail, from);
  if (got <= 0) return false;
  const std::string_view text(tail, static_cast<std::size_t>(got));
  constexpr std::string_view kEnd = "\r\n[end]\r\nobjects=";
  const std::size_t at = text.rfind(kEnd);
  if (at == std::string_view::npos || !text.ends_with("\r\n")) return false;
  const std::string_view count = text.substr(at + kEnd.size(), text.size() - at - kEnd.size() - 2);
  return !count.empty() && count.find_first_not_of("0123456789") == std::string_view::npos;
}

// A crash's copy written whole, whose writer was killed before it took its name (the rename
// comes after the file is synced): it becomes a recovery backup under a name of its own, and
// the next start offers it from the backup folder. The user is told where it is.
bool keepAWholeCopy(const std::string& folder, bool offered, int folderFd, const char* name) {
  if (!endsWhole(folderFd, name)) return false;
  const std::string kept = FileName::makeTimeStampName(
      folder + "/", offered ? "CrashBackup" : "velumo2-CrashBackup", "vlp2");
  const std::string keptName = kept.substr(kept.find_last_of('/') + 1);
  if (::renameat(folderFd, name, folderFd, keptName.c_str()) != 0) return false;
  if (offered) {
    const UniqueDescriptor mark(::openat(folderFd, (keptName + ".offer").c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  }
  Log::warn("System::CrashKeep::removeCutCopies",
            "a crash's copy of unsaved work was written whole before its program was killed; "
            "it is kept as %s",
            kept.c_str());
  return true;
}

}  // namespace

std::size_t removeCutCopies(const std::string& backupFolder,
                            const std::vector<std::string>& otherFolders) {
  std::size_t removed = SafeFileWriter::removeLeftovers(
      backupFolder, kCutCopyTarget, [&backupFolder](int folderFd, const char* name) {
        return keepAWholeCopy(backupFolder, true, folderFd, name);
      });
  for (const std::string& folder : otherFolders)
    removed += SafeFileWriter::removeLeftovers(
        folder, kCutCopyTarget, [&folder](int folderFd, const char* name) {
          return keepAWholeCopy(folder, false, folderFd, name);
        });
  removed += removeEarlierCutCopies(backupFolder);
  return removed;
}

bool writeForTest(int) noexcept { return keepWork(); }

}  // namespace System::CrashKeep
