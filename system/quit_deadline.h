#pragma once
// A bound on the time the program takes to end. Once armed, `expire` runs on a thread of the
// deadline's own when `limit` has passed, unless the deadline is destroyed first (the orderly
// end finished in time). The thread waits on descriptors only: arming works from a signal
// handler, and nothing the deadline waits for depends on the event loop or on the threads
// whose work may be holding the end.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "system/sync_event.h"

namespace System {

// While one lives, the user's work is being written (the exit's resume file, a quit's
// recovery backup): the forced end of the program waits for it to be written before it ends
// the process, since a save cut short keeps nothing, and the time it takes does not count
// against the bound on the end (QuitDeadline). Any thread; nests.
class UserWorkSave {
 public:
  UserWorkSave() noexcept;
  ~UserWorkSave();
  UserWorkSave(const UserWorkSave&) = delete;
  UserWorkSave& operator=(const UserWorkSave&) = delete;
  // Whether a save of the user's work is under way now. Async-signal-safe.
  static bool inProgress() noexcept;
  // How long saves of the user's work have been under way in this process, the one under
  // way now included (overlapping saves count once). Async-signal-safe.
  static std::chrono::nanoseconds timeSpent() noexcept;
};

// Whether the program was asked to end by a quit signal (a logout, a shut-down, a closed
// terminal). A long read of the user's files that the end would otherwise wait for looks at
// it and gives up: the program is ending, and what it read would be dropped again. Setting
// it is async-signal-safe; any thread reads it.
void setQuitAsked(bool asked) noexcept;
bool quitAsked() noexcept;

class QuitDeadline {
 public:
  // `expire` gets how long ago the deadline was armed. The time that saves of the user's work
  // take after the arming (UserWorkSave) is added to `limit`, up to `savesAllowed` in all: an
  // end whose only long step is such a save is not held, and a save is not what the bound
  // cuts short. Failure to make the thread's events: the failed system call "eventfd".
  QuitDeadline(std::chrono::milliseconds limit,
               std::function<void(std::chrono::milliseconds armedFor)> expire)
      : QuitDeadline(limit, std::chrono::milliseconds(0), std::move(expire)) {}
  QuitDeadline(std::chrono::milliseconds limit, std::chrono::milliseconds savesAllowed,
               std::function<void(std::chrono::milliseconds armedFor)> expire);
  // Stops the thread: the deadline never expires after this. When `expire` runs already,
  // waits for it (it is meant to end the process).
  ~QuitDeadline();
  QuitDeadline(const QuitDeadline&) = delete;
  QuitDeadline& operator=(const QuitDeadline&) = delete;

  // Starts the time; a later call changes nothing. Async-signal-safe.
  void arm() noexcept;
  bool armed() const noexcept { return armedAt_.load() != kNotArmed; }
  // How long ago it was armed (0 when it is not). Any thread.
  std::chrono::milliseconds sinceArmed() const noexcept;

 private:
  static constexpr int64_t kNotArmed = INT64_MIN;
  static_assert(std::atomic<int64_t>::is_always_lock_free, "arm runs in a signal handler");

  void watch();

  const std::chrono::milliseconds limit_;
  const std::chrono::milliseconds savesAllowed_;
  const std::function<void(std::chrono::milliseconds)> expire_;
  // When it was armed, in nanoseconds of the steady clock, and the saves' time then.
  std::atomic<int64_t> armedAt_{kNotArmed};
  std::atomic<int64_t> savedBeforeArming_{0};
  Sync::Event arm_;
  Sync::Event stop_;
  std::thread thread_;  // last: started once everything it uses exists
};

}  // namespace System
