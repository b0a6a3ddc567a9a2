#pragma once
// The lock that serialises the runs of one script engine. A run takes it for its whole life;
// the thread that holds it may take it again (a script applying a script filter nests a run
// of the same engine). Every run has a time budget, but a run can still be stuck inside one
// C call past its deadline (a long library call, the graphics device), so no thread waits
// for the lock without bound:
// - a thread waits while the holder is within its time: the deadline of its run, and a
//   grace for its orderly end after it; once the holder is past that, the waiter gives up;
// - a thread whose waits are bounded (the UI thread, which must go on answering) gives up
//   after its bound, and at once on a hold it already gave up on;
// - every waiter gives up at once when runs are being stopped (the program's quit), a waiter
//   inside a run of its own once that run's time is up, a waiter whose work was given up
//   (the preview moved on), and every waiter when the holder's thread is known to be held in a
//   call nothing interrupts (the preview drew on without it: render_video_worker.h).
// Giving up throws: the caller fails the run as it fails a script that failed.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "system/exception.h"
#include "system/object_run_budget.h"

namespace Plugin {

// What a thread throws that gave up on an engine held by a run past its time, or stuck in a
// call: the runs it wanted were not made. The preview fails the object for its frame; work
// that is never given up (an exported frame) fails with it instead of going on without the
// script's work (System::ObjectRunBudget::failsWhole).
class EngineHeld : public System::ObjectRunBudget::HeldElsewhere {
 public:
  using HeldElsewhere::HeldElsewhere;
};

class EngineLock {
 public:
  using Clock = std::chrono::steady_clock;

  // How long after its deadline a holder is still waited for: its run unwinds from the error
  // that stopped it, logs the failure and may close a state it discards.
  static constexpr std::chrono::milliseconds kGrace{1000};
  // The bound of the waits of a thread that must stay responsive (the UI thread, installed by
  // the program at its start). Ordinary runs take a few milliseconds and end well within it;
  // a wait of this length is a hitch the user may notice, not a frozen window. Since a hold
  // it gave up on is given up at once afterwards, one stuck run costs such a thread one
  // bound, however many runs its work asks for.
  static constexpr std::chrono::milliseconds kInteractiveWait{150};

  // `engine` names the engine in the log lines.
  explicit EngineLock(std::string engine) : engine_(std::move(engine)) {}
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;

  // The lock held by one thread for one run, released when it goes.
  class Held {
   public:
    Held() = default;
    ~Held() { release(); }
    Held(Held&& other) noexcept : lock_(other.lock_) { other.lock_ = nullptr; }
    Held& operator=(Held&& other) noexcept {
      if (this != &other) {
        release();
        lock_ = other.lock_;
        other.lock_ = nullptr;
      }
      return *this;
    }
    void release();
    // Notes the deadline of a run that starts under the hold: the holder is waited for until
    // the latest deadline of its runs.
    void runsUntil(Clock::time_point deadline);

   private:
    friend class EngineLock;
    explicit Held(EngineLock* lock) : lock_(lock) {}
    EngineLock* lock_ = nullptr;
  };

  // Takes the lock for the run `run` (its name in log lines) on this thread: at once when
  // this thread holds it already, else after the holder released it. Throws, with the
  // reason logged, when it gives up (see above).
  Held take(std::string_view run);

  // Bounds every later wait of this thread for an engine by `bound`; nullopt waits while the
  // holder is within its time (the render workers').
  static void setThreadWaitBound(std::optional<std::chrono::milliseconds> bound);

 private:
  void release();
  // `logged`: the reason goes to the log as an error (not for work that was given up).
  [[noreturn]] void giveUp(const char* why, std::string_view run, bool remember,
                           bool logged = true);
  // "<engine>: held by <holder's run>, wanted by <run>", under the lock.
  std::string holdNote(std::string_view run) const;
  // Throws EngineHeld for the holder past its time, or `stuck` in a call (then logged as a
  // warning).
  [[noreturn]] void giveUpOnHolder(const char* why, std::string_view run, bool stuck);

  const std::string engine_;
  std::mutex mutex_;
  std::condition_variable released_;
  std::thread::id holder_;
  int depth_ = 0;                // takes of the holder not yet released
  uint64_t hold_ = 0;            // the current hold's number, which no other hold has
  Clock::time_point deadline_;   // the latest deadline of the holder's runs
  std::string holderRun_;        // the run that took the lock first in this hold
  // The holder thread's mark of being held in a call (Media::Direct3DService::threadHeldMark).
  std::shared_ptr<const std::atomic<bool>> holderHeld_;
};

}  // namespace Plugin
