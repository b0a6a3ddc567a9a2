// The bound on the program's end: once armed it calls its expiry on a thread of its own when
// its time has passed, counted from the arming; ended first (the orderly end finished in
// time), it never does, and its end waits neither for the time nor for an arming.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "system/quit_deadline.h"
#include "thread_test_support.h"

using namespace std::chrono_literals;

namespace {

TEST(QuitDeadline, ExpiresOnItsOwnThreadOnceArmedAndItsTimeHasPassed) {
  TestSupport::Watchdog watchdog("QuitDeadline expiry");
  std::promise<std::pair<std::chrono::milliseconds, std::thread::id>> expired;
  System::QuitDeadline deadline(100ms, [&](std::chrono::milliseconds armedFor) {
    expired.set_value({armedFor, std::this_thread::get_id()});
  });
  EXPECT_FALSE(deadline.armed());
  // Not armed, it waits for ever.
  auto result = expired.get_future();
  EXPECT_EQ(result.wait_for(300ms), std::future_status::timeout);

  const auto armedAt = std::chrono::steady_clock::now();
  deadline.arm();
  EXPECT_TRUE(deadline.armed());
  // Arming again starts nothing new.
  deadline.arm();
  const auto [armedFor, thread] = result.get();
  EXPECT_GE(std::chrono::steady_clock::now() - armedAt, 100ms);
  EXPECT_GE(armedFor, 100ms);
  EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(QuitDeadline, EndedBeforeItsTimeItNeverExpires) {
  TestSupport::Watchdog watchdog("QuitDeadline end");
  int expiries = 0;
  const auto count = [&](std::chrono::milliseconds) { ++expiries; };
  {
    // Never armed: its end does not wait for an arming.
    System::QuitDeadline deadline(10ms, count);
  }
  {
    // Armed with an hour to go: its end does not wait for the hour.
    System::QuitDeadline deadline(std::chrono::hours(1), count);
    deadline.arm();
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(expiries, 0);
}

// A save of the user's work after the quit (the exit's resume file of a large project) takes
// longer than the whole bound and succeeds: its time is added to the bound, so the end is not
// forced the moment the save ends; the time outside saves still runs out.
TEST(QuitDeadline, TheTimeOfASaveOfTheUsersWorkIsAddedToTheBound) {
  TestSupport::Watchdog watchdog("QuitDeadline save");
  std::promise<std::chrono::milliseconds> expired;
  auto result = expired.get_future();
  constexpr auto kLimit = 1000ms;
  constexpr auto kSave = 1500ms;
  System::QuitDeadline deadline(kLimit, 60s, [&](std::chrono::milliseconds armedFor) {
    expired.set_value(armedFor);
  });
  deadline.arm();
  {
    const System::UserWorkSave saving;
    std::this_thread::sleep_for(kSave);
  }
  EXPECT_EQ(result.wait_for(0ms), std::future_status::timeout) << "expired during the save";
  EXPECT_GE(result.get(), kLimit + kSave);
}

// A save that goes on past what the saves may add does not hold the bound for ever.
TEST(QuitDeadline, SavesAddAtMostTheirAllowance) {
  TestSupport::Watchdog watchdog("QuitDeadline allowance");
  std::promise<std::chrono::milliseconds> expired;
  auto result = expired.get_future();
  System::QuitDeadline deadline(100ms, 200ms, [&](std::chrono::milliseconds armedFor) {
    expired.set_value(armedFor);
  });
  deadline.arm();
  const System::UserWorkSave saving;
  ASSERT_EQ(result.wait_for(30s), std::future_status::ready) << "the save held the bound";
  EXPECT_GE(result.get(), 300ms);
}

}  // namespace
