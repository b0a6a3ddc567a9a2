#include "system/quit_deadline.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>

#include "system/descriptor.h"
#include "system/log.h"

namespace System {
namespace {

std::atomic<int> userWorkSaves{0};
std::atomic<bool> quitWasAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

int64_t nowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

QuitDeadline::QuitDeadline(std::chrono::milliseconds limit,
                           std::function<void(std::chrono::milliseconds)> expire)
    : limit_(limit), expire_(std::move(expire)), thread_([this] { watch(); }) {}

QuitDeadline::~QuitDeadline() {
  stop_.set();
  thread_.join();
}

void QuitDeadline::arm() noexcept {
  int64_t expected = kNotArmed;
  // The clock is read through clock_gettime, which a signal handler may call.
  if (armedAt_.compare_exchange_strong(expected, nowNanoseconds())) arm_.set();
}

std::chrono::milliseconds QuitDeadline::sinceArmed() const noexcept {
  const int64_t armedAt = armedAt_.load();
  if (armedAt == kNotArmed) return std::chrono::milliseconds(0);
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::nanoseconds(nowNanoseconds() - armedAt));
}

void QuitDeadline::watch() {
  try {
    const std::array<int, 2> events{stop_.descriptor(), arm_.descriptor()};
    if (waitReadable(events, std::nullopt, "System::QuitDeadline::watch") == 0) return;
    const auto armedFor = [this] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::nanoseconds(nowNanoseconds() - armedAt_.load()));
    };
    // The time counts from the arming, however late this thread saw it.
    if (stop_.waitFor(std::max(limit_ - armedFor(), std::chrono::milliseconds(0)))) return;
    expire_(armedFor());
  } catch (const std::exception& failure) {
    // Without the deadline the end goes on unbounded, as it would without this thread.
    Log::error("System::QuitDeadline::watch", "the end of the program is not bounded.\n%s",
               failure.what());
  }
}

UserWorkSave::UserWorkSave() noexcept { userWorkSaves.fetch_add(1); }

UserWorkSave::~UserWorkSave() { userWorkSaves.fetch_sub(1); }

bool UserWorkSave::inProgress() noexcept { return userWorkSaves.load() > 0; }

void setQuitAsked(bool asked) noexcept { quitWasAsked.store(asked, std::memory_order_relaxed); }

bool quitAsked() noexcept { return quitWasAsked.load(std::memory_order_relaxed); }

}  // namespace System
