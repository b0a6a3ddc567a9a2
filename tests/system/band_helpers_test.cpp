#include "system/band_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "system/hand_over.h"
#include "thread_test_support.h"

namespace {

struct BandCase {
  uint32_t bands;
  unsigned threads;
};

// How often each band ran.
std::vector<int> runCounted(uint32_t bands, unsigned threads) {
  std::vector<std::atomic<int>> runs(bands);
  System::runBands(bands, threads, [&](uint32_t band) { runs.at(band).fetch_add(1); });
  std::vector<int> counts;
  for (const auto& count : runs) counts.push_back(count.load());
  return counts;
}

// Two bands that each wait (at most 20 s) for the other to have begun: on one thread the
// first would wait in vain, so both meeting shows that they ran side by side.
class Meeting {
 public:
  // True once both bands have arrived.
  bool arrive() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return arrived_ == 2; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
};

}  // namespace

TEST(BandHelpers, EveryBandRunsOnceWhateverTheThreads) {
  const BandCase cases[] = {{0, 4}, {1, 4}, {3, 0}, {3, 1}, {2, 8}, {4, 4}, {100, 4}, {17, 3}};
  for (const BandCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bands << " bands on " << c.threads << " threads");
    EXPECT_EQ(runCounted(c.bands, c.threads), std::vector<int>(c.bands, 1));
  }
}

TEST(BandHelpers, BandsRunSideBySide) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no helper threads";
  TestSupport::Watchdog watchdog("two bands waiting for each other");
  Meeting meeting;
  std::atomic<int> sawBoth{0};
  System::runBands(2, 2, [&](uint32_t) {
    if (meeting.arrive()) sawBoth.fetch_add(1);
  });
  EXPECT_EQ(sawBoth.load(), 2);
}

TEST(BandHelpers, CallersOnSeveralThreadsEachGetTheirOwnBands) {
  TestSupport::Watchdog watchdog("callers sharing the helpers");
  constexpr int kCallers = 4;
  constexpr int kCalls = 200;
  std::vector<int> wrong(kCallers, 0);
  std::vector<std::thread> callers;
  for (int caller = 0; caller < kCallers; ++caller)
    callers.emplace_back([&wrong, caller] {
      for (int call = 0; call < kCalls; ++call)
        if (runCounted(8, 4) != std::vector<int>(8, 1)) ++wrong[caller];
    });
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(wrong, std::vector<int>(kCallers, 0));
}

TEST(BandHelpers, ABandsExceptionReachesTheCallerAfterTheStartedBandsEnd) {
  std::atomic<int> running{0};
  std::atomic<int> runningAtEnd{-1};
  const auto work = [&](uint32_t band) {
    running.fetch_add(1);
    if (band == 1) {
      running.fetch_sub(1);
      throw std::runtime_error("band 1 failed");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    running.fetch_sub(1);
  };
  try {
    System::runBands(16, 4, work);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "band 1 failed");
    runningAtEnd = running.load();
  }
  EXPECT_EQ(runningAtEnd.load(), 0);
  // The helpers serve the next call as before.
  EXPECT_EQ(runCounted(16, 4), std::vector<int>(16, 1));
}

TEST(BandHelpers, ABackgroundTaskRunsOnAHelperAndAFailingOneHarmsNothing) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no helper threads";
  TestSupport::Watchdog watchdog("background tasks");
  std::mutex mutex;
  std::condition_variable changed;
  bool ran = false;
  std::thread::id where;
  // The task owns what it holds: it is let go on the helper once the task has run.
  auto owned = std::make_shared<int>(7);
  std::weak_ptr<int> watch = owned;
  ASSERT_TRUE(System::runInBackground([owned = std::move(owned)] {
    throw std::runtime_error("nothing to prepare");  // logged and dropped
  }));
  ASSERT_TRUE(System::runInBackground([&] {
    std::lock_guard lock(mutex);
    ran = true;
    where = std::this_thread::get_id();
    changed.notify_all();
  }));
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return ran; }));
  EXPECT_NE(where, std::this_thread::get_id());
  lock.unlock();
  // The failed task's capture goes soon after it ran (the tasks may run side by side).
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!watch.expired() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(watch.expired());
  // The bands are served as before.
  EXPECT_EQ(runCounted(16, 4), std::vector<int>(16, 1));
}

TEST(BandHelpers, BackgroundTasksBeyondAFewWaitingAreRefusedNotQueued) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no helper threads";
  TestSupport::Watchdog watchdog("background tasks held back");
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  std::atomic<int> ran{0};
  int accepted = 0;
  for (int i = 0; i < 32; ++i)
    if (System::runInBackground([&] {
          {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return release; });
          }
          ran.fetch_add(1);  // the last this task touches of the test's own
        }))
      ++accepted;
  EXPECT_GT(accepted, 0);
  EXPECT_LT(accepted, 32);
  // Bands still run while the background tasks hold helpers: the caller takes its own.
  EXPECT_EQ(runCounted(16, 4), std::vector<int>(16, 1));
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  while (ran.load() < accepted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A band may need what the calling thread drew last: the caller hands its work over before
// it waits for the bands still running.
TEST(BandHelpers, TheCallerHandsOverBeforeItWaitsForAHelpersBand) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no helper threads";
  TestSupport::Watchdog watchdog("a band waiting for the caller's hand-over");
  static std::atomic<bool> handedOver{false};
  handedOver = false;
  const System::HandOverHook hook = [](bool always) noexcept {
    if (always) handedOver = true;
  };
  System::setHandOverHook(hook);
  const std::thread::id caller = std::this_thread::get_id();
  Meeting meeting;  // so that one band runs on a helper
  std::atomic<bool> sawHandOver{false};
  System::runBands(2, 2, [&](uint32_t) {
    meeting.arrive();
    if (std::this_thread::get_id() == caller) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!handedOver && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sawHandOver = handedOver.load();
  });
  System::clearHandOverHook(hook);
  EXPECT_TRUE(sawHandOver);
}
