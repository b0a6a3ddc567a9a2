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
// Since when saves of the user's work have been under way without a break, and how long the
// earlier ones took, in nanoseconds of the steady clock.
std::atomic<int64_t> savingSince{0};
std::atomic<int64_t> savedBefore{0};
std::atomic<bool> quitWasAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

int64_t nowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

QuitDeadline::QuitDeadline(std::chrono::milliseconds limit,
                           std::chrono::milliseconds savesAllowed,
                           std::function<void(std::chrono::milliseconds)> expire)
    : limit_(limit),
      savesAllowed_(savesAllowed),
      expire_(std::move(expire)),
      thread_([this] { watch(); }) {}

QuitDeadline::~QuitDeadline() {
  stop_.set();
  thread_.join();
}

void QuitDeadline::arm() noexcept {
  int64_t expected = kNotArmed;
  // The clock is read through clock_gettime, which a signal handler may call.
  const int64_t saved = UserWorkSave::timeSpent().count();
  if (armedAt_.compare_exchange_strong(expected, nowNanoseconds())) {
    savedBeforeArming_.store(saved);
    arm_.set();
  }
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
    // The time counts from the arming, however late this thread saw it, and the saves of the
    // user's work since then add theirs, which is looked at again as the time runs out.
    const auto savedSinceArming = [this] {
      return std::min(std::chrono::duration_cast<std::chrono::milliseconds>(
                          UserWorkSave::timeSpent() -
                          std::chrono::nanoseconds(savedBeforeArming_.load())),
                      savesAllowed_);
    };
    // A look every so often while a save runs at the very end of the time.
    constexpr std::chrono::milliseconds kSaveLook{20};
    for (;;) {
      const auto left = limit_ + savedSinceArming() - armedFor();
      if (left <= std::chrono::milliseconds(0)) break;
      const auto wait = UserWorkSave::inProgress() ? std::max(left, kSaveLook) : left;
      if (stop_.waitFor(wait)) return;
    }
    expire_(armedFor());
  } catch (const std::exception& failure) {
    // Without the deadline the end goes on unbounded, as it would without this thread.
    Log::error("System::QuitDeadline::watch", "the end of the program is not bounded.\n%s",
               failure.what());
  }
}

UserWorkSave::UserWorkSave() noexcept {
  const int64_t now = nowNanoseconds();
  if (userWorkSaves.fetch_add(1) == 0) savingSince.store(now);
}

UserWorkSave::~UserWorkSave() {
  // The last save that ends adds the time since the first of them began.
  const int64_t now = nowNanoseconds();
  const int64_t since = savingSince.load();
  if (userWorkSaves.fetch_sub(1) == 1) savedBefore.fetch_add(std::max<int64_t>(now - since, 0));
}

bool UserWorkSave::inProgress() noexcept { return userWorkSaves.load() > 0; }

std::chrono::nanoseconds UserWorkSave::timeSpent() noexcept {
  int64_t spent = savedBefore.load();
  if (userWorkSaves.load() > 0)
    spent += std::max<int64_t>(nowNanoseconds() - savingSince.load(), 0);
  return std::chrono::nanoseconds(spent);
}

void setQuitAsked(bool asked) noexcept { quitWasAsked.store(asked, std::memory_order_relaxed); }

bool quitAsked() noexcept { return quitWasAsked.load(std::memory_order_relaxed); }

}  // namespace System
