#include "system/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "descriptor_support.h"
#include "fake_ui_bridge.h"
#include "log_capture.h"
#include "system/descriptor.h"

using namespace std::chrono_literals;
using System::Timer;
using TestSupport::FakeUiBridge;

namespace {

// Turns the fake loop until `done` holds; false when a turn found nothing to run for a
// whole second.
template <class Condition>
bool pumpUntil(FakeUiBridge& bridge, Condition done) {
  while (!done())
    if (!bridge.pumpOnce(1000ms)) return false;
  return true;
}

TEST(TimerTest, APeriodicTimerRunsOnTheLoopUntilCleared) {
  FakeUiBridge bridge;
  Timer timer;
  int runs = 0;
  timer.set(10, [&] { ++runs; });
  ASSERT_TRUE(timer.isSet());
  EXPECT_EQ(bridge.handles.count(timer.descriptor()), 1u);

  ASSERT_TRUE(pumpUntil(bridge, [&] { return runs == 3; }));

  timer.clear();
  EXPECT_FALSE(timer.isSet());
  EXPECT_EQ(timer.identifier(), 0u);
  EXPECT_EQ(timer.descriptor(), -1);
  EXPECT_TRUE(bridge.handles.empty());
  EXPECT_FALSE(bridge.pumpOnce(50ms));
  EXPECT_EQ(runs, 3);
}

// A timer set again after a clear takes its own descriptor back, so that it needs no new
// one; a timer that cannot get a first one (a script kept every descriptor the process may
// open) stays unset and says so in the log, instead of throwing into the UI loop.
TEST(TimerTest, ATimerSetAgainNeedsNoNewDescriptor) {
  if (TestSupport::kSanitized) GTEST_SKIP() << "the sanitizers' checks need descriptors";
  FakeUiBridge bridge;
  TestSupport::LogCapture log;
  Timer timer;
  int runs = 0;
  timer.set(10, [&] { ++runs; });
  timer.clear();
  Timer fresh;
  int freshRuns = 0;
  {
    std::vector<System::UniqueDescriptor> taken;
    TestSupport::takeEveryDescriptor(taken);
    timer.set(10, [&] { ++runs; });
    EXPECT_TRUE(timer.isSet());
    EXPECT_NO_THROW(fresh.set(10, [&] { ++freshRuns; }));
    EXPECT_FALSE(fresh.isSet());
  }
  EXPECT_TRUE(pumpUntil(bridge, [&] { return runs == 2; }));
  // The timer left unset never runs its callable.
  EXPECT_EQ(freshRuns, 0);
  EXPECT_EQ(log.texts("ERROR").size(), 1u);
}

TEST(TimerTest, ATimerThatClearsItselfRunsOnce) {
  FakeUiBridge bridge;
  Timer timer;
  int runs = 0;
  // The callable is destroyed by its own clear while it runs: it must still run to its end.
  timer.set(10, [&] {
    timer.clear();
    ++runs;
  });
  ASSERT_TRUE(bridge.pumpOnce(1000ms));
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(timer.isSet());
  EXPECT_TRUE(bridge.handles.empty());
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(bridge.pumpOnce(0ms));
  EXPECT_EQ(runs, 1);
}

TEST(TimerTest, SettingTwiceReArmsTheSameIdentifierAndReplacesTheCallable) {
  FakeUiBridge bridge;
  Timer timer;
  int first = 0;
  int second = 0;
  timer.set(60000, [&] { ++first; });
  const Timer::Identifier identifier = timer.identifier();
  const int descriptor = timer.descriptor();

  // Only the new, short period can make it run within the test.
  timer.set(10, [&] { ++second; });
  EXPECT_EQ(timer.identifier(), identifier);
  EXPECT_EQ(timer.descriptor(), descriptor);
  EXPECT_EQ(bridge.registrations, 1);

  ASSERT_TRUE(pumpUntil(bridge, [&] { return second == 2; }));
  EXPECT_EQ(first, 0);
}

TEST(TimerTest, ClearingAnUnsetTimerDoesNothingAndDestructionClears) {
  FakeUiBridge bridge;
  Timer idle;
  idle.clear();
  EXPECT_EQ(bridge.registrations, 0);

  Timer::Identifier identifier = 0;
  int runs = 0;
  {
    Timer timer;
    timer.set(10, [&] { ++runs; });
    identifier = timer.identifier();
  }
  EXPECT_TRUE(bridge.handles.empty());
  // A late call for the destroyed timer finds nothing to run.
  Timer::timerProc(identifier);
  EXPECT_EQ(runs, 0);
}

TEST(TimerTest, WithoutABridgeTheCallerDrivesTheTimer) {
  Timer timer;
  int runs = 0;
  timer.set(0, [&] { ++runs; });  // raised to the shortest period, not disarmed
  const int descriptor = timer.descriptor();
  ASSERT_EQ(System::waitReadable({&descriptor, 1}, 1000ms, "test"), 0);
  // Expiries that piled up run the callable once and are all taken. The timer runs on, so
  // the next expiry is due a period after the take: a look that came that late may see it,
  // and only a look within the period tells. A loaded machine gets another try.
  int takes = 0;
  bool looked = false;
  while (!looked && takes < 20) {
    std::this_thread::sleep_for(50ms);  // a few expiries pile up
    const auto taking = std::chrono::steady_clock::now();
    Timer::timerProc(timer.identifier());
    ++takes;
    const bool readable = System::isReadable(descriptor);
    if (std::chrono::steady_clock::now() - taking >= Timer::kMinimumPeriodMs * 1ms) continue;
    EXPECT_FALSE(readable);
    looked = true;
  }
  EXPECT_TRUE(looked) << "no look came within a period of its take";
  EXPECT_EQ(runs, takes);

  Timer::timerProc(timer.identifier() + 1000);  // unknown: ignored
  EXPECT_EQ(runs, takes);
}

TEST(TimerTest, ATimerSetBeforeTheUiCameIsWatchedFromItsNextSet) {
  Timer timer;
  int runs = 0;
  timer.set(60000, [&] { ++runs; });
  FakeUiBridge bridge;
  EXPECT_TRUE(bridge.handles.empty());
  timer.set(10, [&] { ++runs; });
  EXPECT_EQ(bridge.handles.count(timer.descriptor()), 1u);
  ASSERT_TRUE(pumpUntil(bridge, [&] { return runs == 1; }));
  timer.clear();
  EXPECT_TRUE(bridge.handles.empty());
}

}  // namespace
