// The preview's frame in progress given up: an edit that waits for the edit lock, or a move
// of the cursor once the frame has run a while, ends the draw of the object in progress at
// its next look at its budget (as a script's run does), draws no further object of the
// frame and hands it to nobody; exported frames are never given up.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "edit/edit_service.h"
#include "edit/update_section.h"
#include "render/abandonable_request.h"
#include "render/preview_work_access.h"
#include "render/render_test_support.h"
#include "system/event_service.h"
#include "system/log_capture.h"
#include "system/object_run_budget.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A solid whose draw stands for a script that runs for `spin`: it looks at its budget as a
// script's hook does and fails, as a run whose time is up, once its work is given up.
class SpinningSolid : public TestSupport::SolidInput {
 public:
  explicit SpinningSolid(std::chrono::milliseconds spin) : spin_(spin) {}
  Effect::OwnedImage inputVideo(Effect::EffectContext& context) override {
    started = true;
    const auto end = Clock::now() + spin_;
    while (Clock::now() < end) {
      if (System::ObjectRunBudget::cancelled()) {
        givenUp = true;
        // Thrown as a run's failure reaches the draw, without a log line of its own.
        throw std::runtime_error("script run time limit exceeded");
      }
      std::this_thread::sleep_for(1ms);
    }
    return SolidInput::inputVideo(context);
  }
  std::atomic<bool> started{false};
  std::atomic<bool> givenUp{false};

 private:
  std::chrono::milliseconds spin_;
};

// A solid that counts its draws.
class CountingSolid : public TestSupport::SolidInput {
 public:
  Effect::OwnedImage inputVideo(Effect::EffectContext& context) override {
    ++drawn;
    return SolidInput::inputVideo(context);
  }
  std::atomic<int> drawn{0};
};

// What the requester of a frame heard.
struct Heard {
  std::atomic<int> delivered{0};
  std::atomic<int> failed{0};
};

class AbandonedFrameTest : public TestSupport::RenderWorldTest {
 protected:
  // Frame 0 holds the spinning solid, then a counted one; frame 1 a counted one alone.
  void placeFrames(std::chrono::milliseconds spin) {
    spinning_ = std::make_shared<SpinningSolid>(spin);
    later_ = std::make_shared<CountingSolid>();
    other_ = std::make_shared<CountingSolid>();
    world_->placeSolid(0, 0, 0, spinning_);
    world_->placeSolid(1, 0, 0, later_);
    world_->placeSolid(0, 1, 1, other_);
  }
  void request(int key, int frame, Heard& heard) {
    world_->video().requestRenderingFrame(
        key, frame, [&heard](int, Media::RenderBuffer&, Anchor::AnchorList*) { ++heard.delivered; },
        [&heard](int, std::exception_ptr) { ++heard.failed; });
  }
  void waitUntilStarted() {
    const auto end = Clock::now() + 60s;
    while (!spinning_->started && Clock::now() < end) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(spinning_->started);
  }

  std::shared_ptr<SpinningSolid> spinning_;
  std::shared_ptr<CountingSolid> later_;
  std::shared_ptr<CountingSolid> other_;
};

// An edit while a frame is drawn: the preview's and the player's frames are given up, and the
// edit has the lock long before the draw would end; an exported frame is waited for.
TEST_F(AbandonedFrameTest, AnEditGivesUpThePreviewsFrameButNotAnExportedOne) {
  struct Case {
    const char* what;
    int key;
    bool givenUp;
  };
  const Case cases[] = {
      {"the preview's frame", 1, true},
      {"the player's frame", 2, true},
      {"an exported frame", 3, false},
  };
  Render::PreviewWorkAccess previewWork;
  System::setPreviewWork(&previewWork);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resize(64, 48);
    TestSupport::LogCapture log;
    // A frame given up would otherwise take 20 s; an exported one is drawn to its end.
    const auto spin = c.givenUp ? 20000ms : 300ms;
    placeFrames(spin);
    Heard heard;
    request(c.key, 0, heard);
    ASSERT_NO_FATAL_FAILURE(waitUntilStarted());
    const auto asked = Clock::now();
    {
      auto scope = Edit::EditService::instance()->beginUpdate();
      scope.close();
    }
    const auto waited = Clock::now() - asked;
    world_->video().requestThread().waitAllTasks();
    EXPECT_EQ(spinning_->givenUp, c.givenUp);
    EXPECT_EQ(heard.delivered, c.givenUp ? 0 : 1);
    EXPECT_EQ(heard.failed, 0);
    EXPECT_EQ(later_->drawn, c.givenUp ? 0 : 1) << "no further object of a frame given up";
    if (c.givenUp) {
      EXPECT_LT(waited, 10s);
      EXPECT_TRUE(log.texts("ERROR").empty()) << "a frame given up is no failure";
    }
    // The next frame is drawn as ever.
    Heard next;
    request(c.key, 1, next);
    world_->video().requestThread().waitAllTasks();
    EXPECT_EQ(next.delivered, 1);
    EXPECT_EQ(other_->drawn, 1);
  }
  System::setPreviewWork(nullptr);
}

// Keys typed into a field of an object whose frame a script holds up: the first edit waits
// for the frame a while and gives it up, and the frame its change asks for again is as slow.
// The edits after it give that frame up without waiting for it, each while it is drawn
// again; a frame of an ordinary scene is still waited for and shown, edit after edit, when the
// edits come a moment apart (an edit waits no longer than the time since the one before).
TEST_F(AbandonedFrameTest, EditsGiveUpAFrameKnownToBeSlowAtOnce) {
  struct Case {
    const char* what;
    std::chrono::milliseconds spin;
    int keys;  // after the first
    std::chrono::milliseconds pause;  // between an edit and the next frame asked
    bool givenUp;
  };
  // Twenty keys that each waited for the frame would take four seconds at least.
  constexpr int kKeys = 20;
  constexpr auto kTypedWithin = 3s;
  const Case cases[] = {
      {"a frame held up by its script", 20000ms, kKeys, 0ms, true},
      {"a frame of an ordinary scene", 30ms, 3, Edit::UpdateSection::kPreviewGrace, false},
  };
  Render::PreviewWorkAccess previewWork;
  System::setPreviewWork(&previewWork);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resize(64, 48);
    placeFrames(c.spin);
    // The world's first frame sets its drawing up, which may take long on a busy machine.
    Heard first;
    request(1, 1, first);
    world_->video().waitAllRequests();
    ASSERT_EQ(first.delivered, 1);
    Heard heard;
    // The preview's frame is being drawn when a key is typed; the key's edit asks for it
    // again.
    const auto typeKey = [&] {
      std::this_thread::sleep_for(c.pause);
      spinning_->started = false;
      request(1, 0, heard);
      ASSERT_NO_FATAL_FAILURE(waitUntilStarted());
      auto scope = Edit::EditService::instance()->beginUpdate();
      scope.close();
    };
    ASSERT_NO_FATAL_FAILURE(typeKey());
    const auto typed = Clock::now();
    for (int key = 0; key < c.keys; ++key) ASSERT_NO_FATAL_FAILURE(typeKey());
    const auto took = Clock::now() - typed;
    world_->video().waitAllRequests();
    EXPECT_EQ(heard.failed, 0);
    if (c.givenUp) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
      RecordProperty("typed_ms", static_cast<int>(ms));
      EXPECT_LT(took, kTypedWithin) << ms << " ms";
      EXPECT_TRUE(spinning_->givenUp);
      EXPECT_EQ(heard.delivered, 0);
    } else {
      EXPECT_FALSE(spinning_->givenUp) << "an ordinary frame given up";
      EXPECT_EQ(heard.delivered, c.keys + 1);
    }
  }
  System::setPreviewWork(nullptr);
}

// An edit that gave up the preview's frame has the preview ask for it again (through the
// frame notice), whatever it changed: once, and not when a frame was asked for since (the
// edit's change did). An edit that gave nothing up asks for nothing.
TEST_F(AbandonedFrameTest, AnEditThatGaveUpThePreviewsFrameHasItAskedForAgain) {
  struct Case {
    const char* what;
    bool drawing;      // the preview's frame is being drawn at the edit
    bool askedSince;   // the edit's change asks for a frame
    bool asksAgain;
  };
  const Case cases[] = {
      {"an edit that changes nothing shown", true, false, true},
      {"an edit whose change asks for the frame", true, true, false},
      {"an edit while no frame is drawn", false, false, false},
  };
  Render::PreviewWorkAccess previewWork;
  System::setPreviewWork(&previewWork);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resize(64, 48);
    ASSERT_NE(Event::EventService::instance(), nullptr);
    const auto notices = std::make_shared<int>(0);
    Event::EventService::instance()->frameNotice().add([notices](int kind, int) {
      if (kind == Render::RenderVideoWorker::kAskAgainNotice) ++*notices;
    });
    placeFrames(20000ms);
    Heard heard;
    if (c.drawing) {
      request(1, 0, heard);
      ASSERT_NO_FATAL_FAILURE(waitUntilStarted());
    }
    {
      auto scope = Edit::EditService::instance()->beginUpdate();
      scope.close();
    }
    if (c.askedSince) request(1, 1, heard);
    world_->video().waitAllRequests();
    Event::EventService::instance()->processEventCommands();
    EXPECT_EQ(*notices, c.drawing ? 1 : 0);
    EXPECT_EQ(world_->video().takeAskAgain(), c.asksAgain);
    EXPECT_FALSE(world_->video().takeAskAgain()) << "once";
  }
  System::setPreviewWork(nullptr);
}

// The preview asks for another frame: the one in progress gives way once it has run
// kMovedOnAfter, also when the move came sooner, and the new one is drawn; a frame done
// within that time is drawn too.
TEST_F(AbandonedFrameTest, AMoveGivesUpOnlyAFrameThatHasRunAWhile) {
  struct Case {
    const char* what;
    std::chrono::milliseconds spin;
    std::chrono::milliseconds moveAfter;  // after its draw began
    bool givenUp;
  };
  const Case cases[] = {
      {"a frame held up by its script", 20000ms, Render::RenderVideoWorker::kMovedOnAfter + 200ms,
       true},
      {"a frame held up by its script, moved from at once", 20000ms, 0ms, true},
      {"a short frame", 20ms, 0ms, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resize(64, 48);
    placeFrames(c.spin);
    Heard first;
    Heard second;
    request(1, 0, first);
    ASSERT_NO_FATAL_FAILURE(waitUntilStarted());
    std::this_thread::sleep_for(c.moveAfter);
    const auto moved = Clock::now();
    request(1, 1, second);
    const auto end = Clock::now() + 10s;
    while (second.delivered == 0 && Clock::now() < end) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(second.delivered, 1) << "the frame moved to is shown within seconds";
    EXPECT_LT(Clock::now() - moved, 10s);
    world_->video().requestThread().waitAllTasks();
    EXPECT_EQ(first.failed, 0);
    if (c.givenUp) {
      EXPECT_TRUE(spinning_->givenUp);
      EXPECT_EQ(first.delivered, 0);
      EXPECT_EQ(later_->drawn, 0);
    } else if (first.delivered == 1) {
      // A short frame ends within the time a move waits and is shown whole.
      EXPECT_FALSE(spinning_->givenUp);
      EXPECT_EQ(later_->drawn, 1);
    }
    // Otherwise the short frame ran past that time on a slow machine (the sanitizers, other
    // work on every core) and was given up like any other, at any of its steps.
  }
}

// A solid whose draw stands for a call that nothing interrupts (an installed script's
// foreign-function call looping in C): it does not look at its budget, and returns only once
// the test lets it go.
class HeldSolid : public TestSupport::SolidInput {
 public:
  Effect::OwnedImage inputVideo(Effect::EffectContext& context) override {
    started = true;
    const auto end = Clock::now() + 60s;
    while (!released && Clock::now() < end) std::this_thread::sleep_for(1ms);
    returned = true;
    return SolidInput::inputVideo(context);
  }
  std::atomic<bool> started{false};
  std::atomic<bool> released{false};
  std::atomic<bool> returned{false};
};

class HeldFrameTest : public AbandonedFrameTest {
 protected:
  void TearDown() override {
    for (const auto& held : held_) held->released = true;
    AbandonedFrameTest::TearDown();
  }
  // Frame `frame` holds a held solid on layer 0 and a counted one above it.
  std::pair<std::shared_ptr<HeldSolid>, std::shared_ptr<CountingSolid>> placeHeld(int frame) {
    auto held = std::make_shared<HeldSolid>();
    auto above = std::make_shared<CountingSolid>();
    world_->placeSolid(0, frame, frame, held);
    world_->placeSolid(1, frame, frame, above);
    held_.push_back(held);
    return {held, above};
  }
  static bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
    const auto end = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() >= end) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  std::vector<std::shared_ptr<HeldSolid>> held_;
};

// The preview's frame held in a call after it was given up: once it has been held that long
// and other requests wait, they are drawn on a new lane; the held frame reaches nobody, and
// its lane ends once the call returns. An exported frame is never set aside.
TEST_F(HeldFrameTest, RequestsWaitingBehindAFrameHeldAfterItWasGivenUpAreDrawnOnANewLane) {
  struct Case {
    const char* what;
    int heldKey;
    int nextKey;
    bool setAside;
  };
  const Case cases[] = {
      {"the preview moved on", 1, 1, true},
      {"the player started behind the preview", 1, 2, true},
      {"an exported frame", 3, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resize(64, 48);
    TestSupport::LogCapture log;
    // The world's event service hears the worker's notices (the preview listens there).
    ASSERT_NE(Event::EventService::instance(), nullptr);
    const auto notices = std::make_shared<std::vector<int>>();
    Event::EventService::instance()->frameNotice().add(
        [notices](int kind, int) { notices->push_back(kind); });
    const auto placed = placeHeld(0);
    const std::shared_ptr<HeldSolid> held = placed.first;
    const std::shared_ptr<CountingSolid> above = placed.second;
    auto other = std::make_shared<CountingSolid>();
    world_->placeSolid(0, 1, 1, other);
    Heard first;
    Heard second;
    // A give-up of the player's requests dates back to when the held one began: the lane is
    // set aside no sooner than the hold after that.
    const auto asked = Clock::now();
    request(c.heldKey, 0, first);
    ASSERT_TRUE(waitFor([&] { return held->started.load(); }));
    request(c.nextKey, 1, second);
    if (c.nextKey != 1) world_->video().previewRequests().abandon(1);
    if (c.setAside) {
      ASSERT_TRUE(waitFor([&] { return second.delivered.load() == 1; }))
          << "the frame asked for is drawn while the other is held";
      EXPECT_GE(Clock::now() - asked, Render::RenderVideoWorker::kHeldAfter);
      EXPECT_EQ(other->drawn, 1);
      EXPECT_EQ(world_->video().heldLaneCount(), 1u);
      EXPECT_FALSE(held->returned);
      bool told = false;
      for (const std::string& text : log.texts("WARN"))
        told = told || text.find("drawn on new threads") != std::string::npos;
      EXPECT_TRUE(told) << "the lane set aside is logged";
    } else {
      std::this_thread::sleep_for(Render::RenderVideoWorker::kHeldAfter + 1s);
      EXPECT_EQ(second.delivered, 0) << "an exported frame is waited for";
      EXPECT_EQ(world_->video().heldLaneCount(), 0u);
    }
    held->released = true;
    ASSERT_TRUE(waitFor([&] { return world_->video().heldLaneCount() == 0; }))
        << "the lane set aside ends once its call returns";
    world_->video().waitAllRequests();
    // The preview is told, to draw the frame on screen again without what the held lane
    // kept from it.
    const auto told = [&] {
      Event::EventService::instance()->processEventCommands();
      return std::count(notices->begin(), notices->end(),
                        Render::RenderVideoWorker::kAskAgainNotice);
    };
    if (c.setAside) EXPECT_TRUE(waitFor([&] { return told() == 1; }, 10s));
    else EXPECT_EQ(told(), 0);
    EXPECT_EQ(first.delivered, c.setAside ? 0 : 1);
    EXPECT_EQ(first.failed, 0);
    EXPECT_EQ(above->drawn, c.setAside ? 0 : 1) << "no further object of the frame given up";
    EXPECT_EQ(second.delivered, 1);
    // The lane that serves now draws as ever.
    Heard again;
    request(1, 1, again);
    world_->video().waitAllRequests();
    EXPECT_EQ(again.delivered, 1);
  }
}

// At most kMostHeldLanes lanes are held at once: with that many, the next held frame keeps
// the requests behind it waiting until a held call returns.
TEST_F(HeldFrameTest, NoMoreThanSomeLanesAreHeldAtOnce) {
  resize(64, 48);
  TestSupport::LogCapture log;
  constexpr int kHeldFrames = static_cast<int>(Render::RenderVideoWorker::kMostHeldLanes) + 1;
  std::vector<std::shared_ptr<HeldSolid>> held;
  for (int frame = 0; frame < kHeldFrames; ++frame) held.push_back(placeHeld(frame).first);
  auto last = std::make_shared<CountingSolid>();
  world_->placeSolid(0, kHeldFrames, kHeldFrames, last);
  std::vector<std::unique_ptr<Heard>> heard;
  for (int frame = 0; frame <= kHeldFrames; ++frame) {
    heard.push_back(std::make_unique<Heard>());
    request(1, frame, *heard.back());
    if (frame < kHeldFrames)
      ASSERT_TRUE(waitFor([&] { return held[frame]->started.load(); })) << "frame " << frame;
  }
  EXPECT_EQ(world_->video().heldLaneCount(), Render::RenderVideoWorker::kMostHeldLanes);
  // The watch thread finds the fourth held frame too and, with no room, tells so.
  const auto told = [&] {
    for (const std::string& text : log.texts("WARN"))
      if (text.find("requests wait for it") != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(waitFor(told));
  EXPECT_EQ(heard.back()->delivered, 0) << "the last frame waits for the fourth held one";
  EXPECT_EQ(world_->video().heldLaneCount(), Render::RenderVideoWorker::kMostHeldLanes);
  held[0]->released = true;
  ASSERT_TRUE(waitFor([&] { return heard.back()->delivered.load() == 1; }))
      << "a held lane that ended makes room for the next";
  for (const auto& h : held) h->released = true;
  ASSERT_TRUE(waitFor([&] { return world_->video().heldLaneCount() == 0; }));
  world_->video().waitAllRequests();
  for (int frame = 0; frame < kHeldFrames; ++frame)
    EXPECT_EQ(heard[frame]->delivered, 0) << "frame " << frame << " was given up";
  EXPECT_EQ(last->drawn, 1);
}

// Which request a give-up reaches: only one of the preview's keys, in progress, once it is
// of the given age (the earliest asked); a hold gives up what begins while it lasts.
TEST(AbandonableRequestsTest, GivesUpOnlyThePreviewsRequestOfTheGivenAge) {
  Render::AbandonableRequests requests;
  {
    const Render::AbandonableRequests::Scope exported(requests, 3);
    EXPECT_FALSE(exported.cancel());
    requests.hold();
    EXPECT_FALSE(exported.abandoned());
    requests.release();
  }
  {
    const Render::AbandonableRequests::Scope preview(requests, 1);
    requests.abandon(2);
    EXPECT_FALSE(preview.abandoned()) << "another key";
    requests.abandon(1, std::chrono::hours(1));
    EXPECT_FALSE(preview.abandoned()) << "not run that long";
    requests.abandon(1);
    EXPECT_TRUE(preview.abandoned());
  }
  {
    const Render::AbandonableRequests::Scope preview(requests, 1);
    requests.abandon(1, 100ms);
    requests.abandon(1, std::chrono::hours(1));
    EXPECT_FALSE(preview.abandoned()) << "not run that long yet";
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(preview.abandoned()) << "given up once it has run that long";
  }
  requests.abandon(1);
  requests.hold();
  {
    const Render::AbandonableRequests::Scope player(requests, 2);
    EXPECT_TRUE(player.abandoned()) << "begun while held";
  }
  requests.release();
  const Render::AbandonableRequests::Scope after(requests, 1);
  EXPECT_FALSE(after.abandoned());
}

// The frame under way asked for again (a repaint, the window shown) is not given up, however
// long it has run: it would start anew at every such request and might never be shown. A
// move to another frame gives it up; an edit's hold gives up whatever frame it makes.
TEST(AbandonableRequestsTest, TheFrameUnderWayAskedForAgainIsNotGivenUp) {
  Render::AbandonableRequests requests;
  const Render::AbandonableRequests::Scope preview(requests, 1, 7);
  requests.abandon(1, 0ms, 7);
  EXPECT_FALSE(preview.abandoned()) << "the same frame";
  requests.abandon(1, 0ms, 8);
  EXPECT_TRUE(preview.abandoned()) << "another frame";
  const Render::AbandonableRequests::Scope next(requests, 1, 8);
  const Render::AbandonableRequests::Hold edit(requests);
  EXPECT_TRUE(next.abandoned()) << "an edit";
}

// A request that an edit's hold gave up after it had run a while is known to be slow when its
// place is asked for again, until a request finishes: the next edits of its scene give it up
// without waiting, as often as it is asked for again. Not at another frame, key or scene, not
// after a request finished, and not when it was given up early. A request given up is known
// to be slow until it ends, whatever the scene.
TEST(AbandonableRequestsTest, ARequestGivenUpAfterItRanAWhileIsKnownSlowWhenAskedForAgain) {
  using Render::AbandonableRequests;
  struct Case {
    const char* what;
    bool ranAWhile;     // before the hold gave it up
    bool finished;      // a request of the same place finished before it was asked again
    int key;            // asked for again
    int frame;
    int editedScene;    // of the next edit
    bool knownSlow;
  };
  constexpr int kScene = 3;
  const Case cases[] = {
      {"asked for again", true, false, 1, 7, kScene, true},
      {"given up before it ran a while", false, false, 1, 7, kScene, false},
      {"another frame", true, false, 1, 8, kScene, false},
      {"the player's request of that frame", true, false, 2, 7, kScene, false},
      {"an edit of another scene", true, false, 1, 7, kScene + 1, false},
      {"a request finished between", true, true, 1, 7, kScene, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AbandonableRequests requests;
    EXPECT_FALSE(requests.knownSlow(kScene)) << "nothing in progress";
    {
      const AbandonableRequests::Scope slow(requests, 1, 7);
      EXPECT_FALSE(requests.knownSlow(kScene)) << "just begun";
      if (c.ranAWhile) std::this_thread::sleep_for(AbandonableRequests::kSlowAfter + 50ms);
      EXPECT_EQ(requests.knownSlow(kScene), c.ranAWhile)
          << "a request that ran as long as an edit would wait for it is slow";
      requests.hold(kScene);
      EXPECT_TRUE(requests.knownSlow(kScene + 1)) << "given up and still ending";
      EXPECT_TRUE(requests.release());
    }
    if (c.finished) {
      const AbandonableRequests::Scope done(requests, 1, 7);
    }
    for (int again = 0; again < 3; ++again) {
      SCOPED_TRACE(again);
      const AbandonableRequests::Scope asked(requests, c.key, c.frame);
      EXPECT_EQ(requests.knownSlow(c.editedScene), c.knownSlow);
      // The next edit gives it up at once, before it ran a while: still as slow.
      requests.hold(c.editedScene);
      EXPECT_EQ(requests.release(), c.key == 1);
    }
  }
}

// The preview's frame under way is overdue once no frame of the preview was finished for a
// while: only a frame of the preview's own (not the player's or a copy), not given up, and
// no longer once one finished, nor after a frame was given up only once it had run as long
// as an edit waits (it would not have ended within the wait).
// The test's own clock: lengths are what the test says they are, however the machine
// schedules it.
std::chrono::steady_clock::time_point overdueRowTime{std::chrono::hours(1)};
std::chrono::steady_clock::time_point overdueRowClock() { return overdueRowTime; }

TEST(AbandonableRequestsTest, ThePreviewIsOverdueOnlyWhileNoFrameOfItWasFinishedForAWhile) {
  using Render::AbandonableRequests;
  AbandonableRequests requests(&overdueRowClock);
  EXPECT_FALSE(requests.overdue()) << "nothing under way";
  {
    const AbandonableRequests::Scope frame(requests, 1, 7);
    EXPECT_FALSE(requests.overdue()) << "just begun, nothing shown for long";
  }
  // Frames given up one after the other, each after 10 ms, as fast edits give them up.
  const auto deadline = overdueRowTime + AbandonableRequests::kShownAtLeastEvery + 50ms;
  while (overdueRowTime < deadline) {
    const AbandonableRequests::Scope frame(requests, 1, 7);
    overdueRowTime += 10ms;
    requests.hold();
    requests.release();
  }
  {
    const AbandonableRequests::Scope player(requests, 2, 7);
    EXPECT_FALSE(requests.overdue()) << "the player's request";
  }
  {
    const AbandonableRequests::Scope copy(requests, 4, 7);
    EXPECT_FALSE(requests.overdue()) << "a copy";
  }
  {
    const AbandonableRequests::Scope frame(requests, 1, 7);
    EXPECT_TRUE(requests.overdue()) << "no frame of the preview finished for a while";
    requests.hold();
    EXPECT_FALSE(requests.overdue()) << "given up already";
    requests.release();
  }
  {
    const AbandonableRequests::Scope slow(requests, 1, 8);
    overdueRowTime += AbandonableRequests::kSlowAfter + 50ms;
    EXPECT_TRUE(requests.overdue());
    requests.hold();
    requests.release();
  }
  {
    const AbandonableRequests::Scope after(requests, 1, 9);
    EXPECT_FALSE(requests.overdue()) << "a frame given up after it ran long";
  }
  {
    const AbandonableRequests::Scope finished(requests, 1, 8);
    overdueRowTime += 10ms;
  }
  const AbandonableRequests::Scope next(requests, 1, 9);
  EXPECT_FALSE(requests.overdue()) << "a frame was just finished";
}

// The last release of the holds says whether they gave up a request of the preview's frame,
// begun before or while they held: its holder has the preview ask for it again. Not for the
// player's request, nor for one given up before (whoever did asked for another).
TEST(AbandonableRequestsTest, TheLastReleaseSaysWhetherThePreviewsFrameWasGivenUp) {
  using Render::AbandonableRequests;
  struct Case {
    const char* what;
    int key;          // of the request in progress; 0: none
    bool beginsHeld;  // it begins while held
    bool givenUpBefore;
    bool givenUp;
  };
  const Case cases[] = {
      {"nothing in progress", 0, false, false, false},
      {"the preview's frame", 1, false, false, true},
      {"the preview's frame begun while held", 1, true, false, true},
      {"the player's frame", 2, false, false, false},
      {"the preview's frame given up before", 1, false, true, false},
      {"an exported frame", 3, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AbandonableRequests requests;
    std::optional<AbandonableRequests::Scope> request;
    if (c.key != 0 && !c.beginsHeld) request.emplace(requests, c.key, 4);
    if (c.givenUpBefore) requests.abandon(c.key);
    requests.hold();
    requests.hold();
    if (c.key != 0 && c.beginsHeld) request.emplace(requests, c.key, 4);
    EXPECT_FALSE(requests.release()) << "another hold still holds";
    EXPECT_EQ(requests.release(), c.givenUp);
    EXPECT_FALSE(requests.release()) << "once";
    request.reset();
    requests.hold();
    EXPECT_FALSE(requests.release()) << "the next holds gave nothing up";
  }
}

}  // namespace
