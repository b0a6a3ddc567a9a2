#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "system/hand_over.h"
#include "system/sync_event.h"
#include "system/worker_thread.h"

namespace {

// What the installed hook saw: on which thread, and whether everything had to be published.
struct Call {
  std::thread::id thread;
  bool always;
};
std::mutex callsMutex;
std::vector<Call> calls;

void recordCall(bool always) noexcept {
  std::lock_guard lock(callsMutex);
  calls.push_back({std::this_thread::get_id(), always});
}

class HandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard lock(callsMutex);
    calls.clear();
    System::setHandOverHook(&recordCall);
  }
  void TearDown() override { System::clearHandOverHook(&recordCall); }

  static std::vector<Call> taken() {
    std::lock_guard lock(callsMutex);
    std::vector<Call> result;
    result.swap(calls);
    return result;
  }
  // The calls of the test's own thread (other threads of the process may wait meanwhile).
  static std::vector<Call> takenHere() {
    std::vector<Call> here;
    for (const Call& call : taken())
      if (call.thread == std::this_thread::get_id()) here.push_back(call);
    return here;
  }
};

TEST_F(HandOverTest, AThreadAboutToBlockHandsOverAndAPollThatCannotBlockDoesNot) {
  Sync::Event event;
  event.set();
  event.wait();
  std::vector<Call> seen = takenHere();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].always);

  Sync::Event unset;
  EXPECT_FALSE(unset.waitFor(std::chrono::milliseconds(0)));
  EXPECT_TRUE(takenHere().empty()) << "a wait of no time never blocks";
}

// Posting hands over on the posting thread; each task ends with a hand-over on the worker
// that publishes only what another thread asked for.
TEST_F(HandOverTest, APostHandsOverAndEveryTaskEndsWithAnAskedForHandOver) {
  Worker::WorkerThread worker("hand over");
  Sync::Event ran;
  std::atomic<std::thread::id> workerThread;
  taken();
  worker.addTask(0, [&] {
    workerThread = std::this_thread::get_id();
    ran.set();
  });
  ran.wait();
  worker.waitAllTasks();
  worker.stop();

  bool postedAlways = false, taskEndAsked = false;
  for (const Call& call : taken()) {
    if (call.thread == std::this_thread::get_id() && call.always) postedAlways = true;
    if (call.thread == workerThread.load() && !call.always) taskEndAsked = true;
  }
  EXPECT_TRUE(postedAlways);
  EXPECT_TRUE(taskEndAsked);
}

TEST_F(HandOverTest, ClearingAnotherHookLeavesTheInstalledOne) {
  System::clearHandOverHook([](bool) noexcept {});
  System::handOver();
  EXPECT_EQ(takenHere().size(), 1u);
  System::clearHandOverHook(&recordCall);
  System::handOver();
  EXPECT_TRUE(takenHere().empty());
}

}  // namespace
