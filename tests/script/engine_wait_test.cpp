// Waiting for a script engine that another thread's run holds: the holder is waited for while
// it is within its time; a run stuck in a C call past its time, a thread whose waits are
// bounded (the UI thread) and the program's quit make the waiter give up with a failure its
// caller handles, instead of waiting for the stuck call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "../system/log_capture.h"
#include "effect/effect_item_number.h"
#include "effect/script_effect.h"
#include "effect/script_movement.h"
#include "gpu/direct3d_service.h"
#include "lua_test_support.h"
#include "script/engine_lock.h"
#include "script/script_effect_host.h"
#include "system/object_run_budget.h"

namespace {

using TestSupport::LogCapture;
using TestSupport::outcomeOf;
using TestSupport::RunBudgetOf;
using TestSupport::ScriptFixture;
using ::testing::Contains;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// A C call that ignores the run's budget, as a long library call or the graphics device
// does: it returns when the test lets it go, or after 20 seconds, so that a test whose
// waiter waits for it still ends (and fails: no test lets it be stuck for that long).
class StuckCall {
 public:
  static StuckCall& instance() {
    static StuckCall call;
    return call;
  }
  static int call(lua_State*) {
    instance().block();
    return 0;
  }

  void reset() {
    const std::lock_guard lock(mutex_);
    inside_ = false;
    letGo_ = false;
  }
  void waitInside() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return inside_; });
  }
  bool inside() {
    const std::lock_guard lock(mutex_);
    return inside_;
  }
  void letGo() {
    {
      const std::lock_guard lock(mutex_);
      letGo_ = true;
    }
    changed_.notify_all();
  }

 private:
  void block() {
    std::unique_lock lock(mutex_);
    inside_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, 20s, [this] { return letGo_; });
    inside_ = false;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool inside_ = false;
  bool letGo_ = false;
};

class EngineWaitTest : public ::testing::TestWithParam<const char*> {
 protected:
  EngineWaitTest() { waiter.effect.record()->name = "waiter"; }
  void SetUp() override { StuckCall::instance().reset(); }
  void TearDown() override {
    StuckCall::instance().letGo();
    if (holder.joinable()) holder.join();
  }

  // A run of the script 'test' on another thread that holds the engine inside the stuck
  // call; returns once it is inside.
  void holdEngineInStuckCall() {
    holder = std::thread([this] {
      holderMark = Media::Direct3DService::threadHeldMark();
      holderOutcome = outcomeOf([this] {
        auto run = holderFixture.instance(*engine);
        TestSupport::setGlobalFunction(*engine, *run, "stuck", &StuckCall::call);
        run->executeEffect("stuck() mes('holder done')");
        return run->scriptText;
      });
    });
    StuckCall::instance().waitInside();
  }

  struct Waited {
    std::string outcome;       // what the run printed, or "failed: " and why
    bool holderStuck = false;  // the holder was still inside its call when the run ended
    std::chrono::steady_clock::duration took;
  };
  // One run of the script 'waiter' on a new thread whose waits are bounded by `bound`, for
  // work that `cancel` (when given) gives up.
  Waited runOnThread(std::optional<std::chrono::milliseconds> bound,
                     const System::ObjectRunBudget::Cancel* cancel = nullptr) {
    Waited waited;
    std::thread([&] {
      const System::ObjectRunBudget::Cancellable cancellable(cancel);
      Plugin::EngineLock::setThreadWaitBound(bound);
      const auto start = std::chrono::steady_clock::now();
      waited.outcome = outcomeOf([&] { return waiter.run(*engine, "mes('waiter ran')"); });
      waited.took = std::chrono::steady_clock::now() - start;
      waited.holderStuck = StuckCall::instance().inside();
    }).join();
    return waited;
  }

  std::shared_ptr<Plugin::LuaBase> engine = TestSupport::makeEngine(GetParam());
  ScriptFixture holderFixture;
  ScriptFixture waiter;
  std::string holderOutcome;
  std::shared_ptr<std::atomic<bool>> holderMark;  // the holder thread's held mark
  std::thread holder;
};

INSTANTIATE_TEST_SUITE_P(Engines, EngineWaitTest, ::testing::Values("lua", "luaJIT"));

// A holder within its time is waited for until its call ends; when runs are being stopped
// (the quit), or the waiter's work is given up (the preview moved on), the waiter gives up at
// once.
TEST_P(EngineWaitTest, AHolderWithinItsTimeIsWaitedForUntilItEndsOrRunsAreStopped) {
  enum class Then { LetGo, Stop, GiveUp };
  const struct {
    const char* what;
    Then then;
    const char* outcome;
    bool holderStuck;
  } cases[] = {
      {"the holder's call ends", Then::LetGo, "waiter ran", false},
      {"runs are being stopped", Then::Stop, "failed: script runs are being stopped.", true},
      {"the waiter's work is given up", Then::GiveUp, "failed: the work of the run was given up.",
       true},
  };
  const RunBudgetOf budget(60s);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    StuckCall::instance().reset();
    holdEngineInStuckCall();
    std::optional<Waited> waited;
    System::ObjectRunBudget::Cancel cancel;
    std::thread waiting([&] { waited = runOnThread(std::nullopt, &cancel); });
    // The waiter waits meanwhile, long before the holder's deadline.
    std::this_thread::sleep_for(300ms);
    if (test.then == Then::Stop) Plugin::ScriptRunBudget::stopAllRuns();
    else if (test.then == Then::GiveUp) cancel.raise();
    else StuckCall::instance().letGo();
    waiting.join();
    Plugin::ScriptRunBudget::allowRuns();
    StuckCall::instance().letGo();
    holder.join();
    ASSERT_TRUE(waited);
    EXPECT_THAT(waited->outcome, HasSubstr(test.outcome));
    EXPECT_EQ(waited->holderStuck, test.holderStuck);
  }
}

// A holder within its time whose thread is marked held (the preview drew on without it) is
// not waited for: its call may never return.
TEST_P(EngineWaitTest, AHolderMarkedHeldIsNotWaitedForEvenWithinItsTime) {
  const RunBudgetOf budget(60s);
  holdEngineInStuckCall();
  holderMark->store(true);
  const Waited waited = runOnThread(std::nullopt);
  EXPECT_THAT(waited.outcome, HasSubstr("failed: script engine held by a run stuck in a call."));
  EXPECT_TRUE(waited.holderStuck);
}

TEST_P(EngineWaitTest, ARunStuckPastItsTimeFailsTheWaiterInsteadOfHoldingIt) {
  const RunBudgetOf budget(100ms);
  holdEngineInStuckCall();
  LogCapture log;
  const Waited waited = runOnThread(std::nullopt);
  EXPECT_THAT(waited.outcome, HasSubstr("failed: script engine held by a run past its time."));
  EXPECT_TRUE(waited.holderStuck);
  bool logged = false;
  for (const std::string& line : log.texts("ERROR"))
    logged |= line.find("script engine held by a run past its time.") != std::string::npos &&
              line.find("held by 'test', wanted by 'waiter'") != std::string::npos;
  EXPECT_TRUE(logged);

  // A render worker's run of a movement fails for the frame: the value 0, with the reason.
  Plugin::ScriptEffectHost host;
  Effect::ScriptMovement movement("move");
  movement.record.engine = engine;
  movement.record.text = "return 5";
  Effect::EffectItemList items;
  Effect::EffectItemNumber track{items, "X", 0, 0, 100, 1};
  log.clear();
  EXPECT_EQ(host.getValue(movement, track, Effect::SectionPosition{}, waiter.context), 0.0);
  EXPECT_THAT(log.texts("WARN"),
              Contains(HasSubstr("script exception: script engine held by a run past its time.")));
  EXPECT_TRUE(StuckCall::instance().inside());

  // Once the stuck call returns, its run ends on its spent budget and the engine serves again.
  StuckCall::instance().letGo();
  holder.join();
  EXPECT_THAT(holderOutcome, HasSubstr(Plugin::ScriptRunBudget::kExceeded));
  EXPECT_EQ(runOnThread(std::nullopt).outcome, "waiter ran");
}

// An effect's run that finds the engine held past its time: the preview's work (given up
// when the user moves on) draws the frame without the object, but work that is never given up
// (an exported frame, on a render worker) fails rather than go on without the script's work.
TEST_P(EngineWaitTest, AnEngineHeldPastItsTimeFailsAnExportedFrameButOnlyThePreviewsObject) {
  const RunBudgetOf budget(100ms);
  holdEngineInStuckCall();
  std::this_thread::sleep_for(100ms + Plugin::EngineLock::kGrace + 100ms);
  Plugin::ScriptEffectHost host;
  Effect::ScriptInput input("waiter");
  input.createResource();
  input.record()->name = "waiter";
  input.record()->engine = engine;
  input.record()->text = "obj.load('figure', '四角形', 0xffffff, 10)";
  const System::ObjectRunBudget::Cancel previewsCancel;
  const struct {
    const char* what;
    bool renderWork;  // inside a render worker's section of its request's work
    const System::ObjectRunBudget::Cancel* cancel;
    bool throws;
  } cases[] = {
      {"an exported frame", true, nullptr, true},
      {"the preview's frame", true, &previewsCancel, false},
      {"work outside the render workers", false, nullptr, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    bool threw = false;
    bool drew = true;
    const uint64_t without = System::ObjectRunBudget::partsWentWithout();
    const auto run = [&] {
      std::optional<System::ObjectRunBudget::Cancellable> section;
      if (test.renderWork) section.emplace(test.cancel);
      try {
        drew = host.inputVideo(input, waiter.context) != nullptr;
      } catch (const Plugin::EngineHeld& failure) {
        threw = true;
        drew = false;
        EXPECT_THAT(failure.what(), HasSubstr("script engine held by a run past its time."));
      }
    };
    run();
    EXPECT_EQ(threw, test.throws);
    EXPECT_FALSE(drew);
    EXPECT_EQ(System::ObjectRunBudget::partsWentWithout(), without + 1)
        << "the thread's work went without the object";
  }
}

TEST_P(EngineWaitTest, ABoundedWaitGivesUpAfterItsBoundAndAtOnceOnTheSameHold) {
  const RunBudgetOf budget(60s);
  constexpr auto kBound = Plugin::EngineLock::kInteractiveWait;
  std::optional<Waited> waits[4];
  // All on one thread with bounded waits, as the UI thread's.
  std::thread([&] {
    Plugin::EngineLock::setThreadWaitBound(kBound);
    const auto runNow = [&](std::optional<Waited>& waited) {
      const auto start = std::chrono::steady_clock::now();
      waited = Waited{outcomeOf([&] { return waiter.run(*engine, "mes('waiter ran')"); }),
                      StuckCall::instance().inside(), std::chrono::steady_clock::now() - start};
    };
    holdEngineInStuckCall();
    runNow(waits[0]);
    runNow(waits[1]);  // the same hold
    StuckCall::instance().letGo();
    holder.join();
    StuckCall::instance().reset();
    holdEngineInStuckCall();
    runNow(waits[2]);  // a new hold
    StuckCall::instance().letGo();
    holder.join();
    runNow(waits[3]);  // the engine free
  }).join();
  ASSERT_TRUE(waits[0] && waits[1] && waits[2] && waits[3]);
  EXPECT_EQ(waits[0]->outcome,
            "failed: script engine busy past this thread's wait.\n\n[Note]\n" + engine->name +
                ": held by 'test', wanted by 'waiter'\n\n[Place]\nPlugin::EngineLock::take()");
  EXPECT_TRUE(waits[0]->holderStuck);
  EXPECT_GE(waits[0]->took, kBound);
  // The hold it gave up on is given up on again, without another wait.
  EXPECT_THAT(waits[1]->outcome,
              HasSubstr("failed: script engine still held by the run this thread gave up on."));
  EXPECT_TRUE(waits[1]->holderStuck);
  // A new hold is waited for again, for the whole bound.
  EXPECT_EQ(waits[2]->outcome, waits[0]->outcome);
  EXPECT_TRUE(waits[2]->holderStuck);
  EXPECT_GE(waits[2]->took, kBound);
  EXPECT_EQ(waits[3]->outcome, "waiter ran");
  EXPECT_EQ(holderOutcome, "holder done");
}

TEST_P(EngineWaitTest, TheHolderNestsRunsEvenPastItsTime) {
  const RunBudgetOf budget(100ms);
  // This thread holds the engine past its time (a run stuck in its host's work) ...
  const auto outer = holderFixture.instance(*engine);
  std::this_thread::sleep_for(100ms + Plugin::EngineLock::kGrace + 100ms);
  // ... and still takes it again for a nested run: only other threads give up on it.
  ScriptFixture nested;
  EXPECT_EQ(outcomeOf([&] { return nested.run(*engine, "mes('inner')"); }), "inner");
  EXPECT_EQ(engine->depth(), 1);
}

}  // namespace
