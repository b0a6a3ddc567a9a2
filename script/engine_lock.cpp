#include "script/engine_lock.h"

#include <algorithm>
#include <atomic>

#include "gpu/direct3d_service.h"
#include "script/script_confinement.h"
#include "system/exception.h"
#include "system/exception_text.h"
#include "system/log.h"
#include "system/object_run_budget.h"

namespace Plugin {

namespace {

constexpr const char* kTakePlace = "Plugin::EngineLock::take";

// How often a waiter looks whether runs are being stopped or its work was given up: the
// quit's signal handler sets a flag and cannot wake it, nor can an edit that gives up the
// preview's frame, which waits for the waiter to let the edit data go (an edit a key: a
// look every 50 ms held each key that long, more than keys typed at 25 a second leave).
constexpr std::chrono::milliseconds kStopPoll{5};

// The bound of this thread's waits (none: while the holder is within its time), and the
// last hold it gave up on for its bound, which it then gives up on at once.
struct ThreadWaits {
  std::optional<std::chrono::milliseconds> bound;
  uint64_t hold = 0;
};
thread_local ThreadWaits threadWaits;

// The holds of every engine are numbered in one sequence, from 1.
std::atomic<uint64_t> holdCount{0};

}  // namespace

void EngineLock::setThreadWaitBound(std::optional<std::chrono::milliseconds> bound) {
  threadWaits.bound = bound;
}

EngineLock::Held EngineLock::take(std::string_view run) {
  std::unique_lock guard(mutex_);
  const std::thread::id self = std::this_thread::get_id();
  if (depth_ > 0 && holder_ == self) {
    ++depth_;
    return Held(this);
  }
  const std::optional<std::chrono::milliseconds> bound = threadWaits.bound;
  const Clock::time_point waitBegan = Clock::now();
  const Clock::time_point giveUpAt = bound ? waitBegan + *bound : Clock::time_point::max();
  // The time waited for another thread's hold, however the wait ends: whoever times the run
  // tells it from the run's own time.
  const struct WaitNote {
    Clock::time_point began;
    bool waited = false;
    ~WaitNote() {
      if (waited) System::ObjectRunBudget::noteWaitedElsewhere(Clock::now() - began);
    }
  } note{waitBegan, depth_ > 0};
  while (depth_ > 0) {
    if (ScriptRunBudget::stopping()) giveUp("script runs are being stopped.", run, false);
    // A run that waits for another engine inside its own run (a nested run) ends when its
    // time is up, as it would have without the wait.
    if (ScriptRunBudget::expired()) giveUp(ScriptRunBudget::kExceeded, run, false);
    // The work the run is for was given up (the preview moved on): nothing waits for it.
    if (System::ObjectRunBudget::cancelled())
      giveUp("the work of the run was given up.", run, false, false);
    if (holderHeld_ && holderHeld_->load(std::memory_order_acquire))
      giveUpOnHolder("script engine held by a run stuck in a call.", run, true);
    if (bound && threadWaits.hold == hold_)
      giveUp("script engine still held by the run this thread gave up on.", run, false);
    const Clock::time_point now = Clock::now();
    const Clock::time_point holderEnd =
        deadline_ < Clock::time_point::max() - kGrace ? deadline_ + kGrace : deadline_;
    if (now >= holderEnd) giveUpOnHolder("script engine held by a run past its time.", run, false);
    if (now >= giveUpAt) giveUp("script engine busy past this thread's wait.", run, true);
    released_.wait_until(guard, std::min({holderEnd, giveUpAt, now + kStopPoll}));
  }
  holder_ = self;
  depth_ = 1;
  hold_ = ++holdCount;
  // Before its first run starts the holder prepares it, which is bounded like a run.
  deadline_ = Clock::now() + ScriptRunBudget::limit();
  holderRun_ = run;
  holderHeld_ = Media::Direct3DService::threadHeldMark();
  return Held(this);
}

std::string EngineLock::holdNote(std::string_view run) const {
  return engine_ + ": held by " + holderRun_ + ", wanted by " + std::string(run);
}

void EngineLock::giveUp(const char* why, std::string_view run, bool remember, bool logged) {
  if (remember) threadWaits.hold = hold_;
  // Whoever asked for the run takes its result from elsewhere, as for a run cut short.
  System::ObjectRunBudget::noteRunCutShort();
  const std::string note = holdNote(run);
  if (!logged) throw System::makeUnloggedException(kTakePlace, why, std::string_view(note));
  throw System::makeException(kTakePlace, why, std::string_view(note));
}

void EngineLock::giveUpOnHolder(const char* why, std::string_view run, bool stuck) {
  const std::string note = holdNote(run);
  // A holder known stuck in a call fails every run of its engine in every frame until it
  // returns: a warning each, not an error (the lane set aside was the error's news).
  if (stuck) {
    System::Log::warn(kTakePlace, "%s [%s]", why, note.c_str());
    throw EngineHeld(System::makeUnloggedException(kTakePlace, why, std::string_view(note)).what());
  }
  throw EngineHeld(System::makeException(kTakePlace, why, std::string_view(note)).what());
}

void EngineLock::release() {
  {
    const std::lock_guard guard(mutex_);
    if (--depth_ > 0) return;
    holder_ = {};
    holderRun_.clear();
    holderHeld_.reset();
  }
  released_.notify_all();
}

void EngineLock::Held::release() {
  if (!lock_) return;
  lock_->release();
  lock_ = nullptr;
}

void EngineLock::Held::runsUntil(Clock::time_point deadline) {
  if (!lock_) return;
  const std::lock_guard guard(lock_->mutex_);
  lock_->deadline_ = std::max(lock_->deadline_, deadline);
}

}  // namespace Plugin
