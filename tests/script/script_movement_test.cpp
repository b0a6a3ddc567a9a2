// Script movements: the options their headers offer, and the value each run of the script
// gives; a failing script gives 0 and says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "../system/log_capture.h"
#include "edit/object.h"
#include "edit/project.h"
#include "edit/scene.h"
#include "effect/effect_base.h"
#include "system/object_run_budget.h"
#include "effect/effect_context.h"
#include "effect/effect_item_number.h"
#include "effect/movement_registry.h"
#include "effect/script_file_parser.h"
#include "effect/script_host.h"
#include "effect/script_movement.h"
#include "script/engine_lock.h"
#include "script/script_confinement.h"
#include "script/script_effect_host.h"
#include "script/script_service.h"
#include "system/service_holder.h"

namespace {

using TestSupport::LogCapture;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ScriptMovementTest : public ::testing::Test {
 protected:
  ScriptMovementTest() {
    Plugin::registerScriptPlugins(*Plugin::ScriptService::instance());
    Effect::setScriptHost(&host);
  }
  ~ScriptMovementTest() override { Effect::setScriptHost(nullptr); }

  // A movement registered from a script file's entry, as the registry makes it.
  std::unique_ptr<Effect::ScriptMovement> movement(const std::string& text,
                                                   const char* engine = nullptr) {
    auto made = std::make_unique<Effect::ScriptMovement>("move");
    Effect::ScriptEntry entry{"move", text};
    made->loadScript(entry, "/scripts", &label, engine);
    return made;
  }
  double valueOf(const Effect::ScriptMovement& kind) {
    return kind.getValue(track, position, context);
  }

  System::ServiceHolder<Plugin::ScriptService> service;
  Plugin::ScriptEffectHost host;
  std::string label;
  Effect::EffectItemList items;
  Effect::EffectItemNumber track{items, "X", 0, 0, 100, 1};
  Effect::SectionPosition position;
  Effect::EffectContext context;
};

TEST_F(ScriptMovementTest, TheHeaderSetsTheOfferedOptions) {
  struct Case {
    const char* header;
    int accelerate, decelerate, ignoreMidpoints;
    bool timeControl, midpointAnchors;
    std::vector<double> params;
    const char* engine;
  };
  const Case cases[] = {
      {"", -1, -1, 0, false, true, {}, "luaJIT"},
      {"--speed:1,0", 1, 0, 0, false, true, {}, "luaJIT"},
      {"--speed: 0 , 5", 0, 1, 0, false, true, {}, "luaJIT"},
      {"--speed:", 0, 0, 0, false, true, {}, "luaJIT"},
      {"--twopoint", -1, -1, 2, false, true, {}, "luaJIT"},
      {"--param:10\n--param: 0.5 ,9\r\n--param:", -1, -1, 0, false, true, {10, 0.5, 0}, "luaJIT"},
      {"--timecontrol", -1, -1, 0, true, false, {}, "luaJIT"},
      {"--script:lua", -1, -1, 0, false, true, {}, "lua"},
      {"--[[\n--twopoint\n]]\n--speed:1,1", 1, 1, 0, false, true, {}, "luaJIT"},
      {"-- twopoint\nreturn 1", -1, -1, 0, false, true, {}, "luaJIT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const auto kind = movement(c.header);
    EXPECT_EQ(kind->accelerate, c.accelerate);
    EXPECT_EQ(kind->decelerate, c.decelerate);
    EXPECT_EQ(kind->ignoreMidpoints, c.ignoreMidpoints);
    EXPECT_EQ(kind->timeControl, c.timeControl);
    EXPECT_EQ(kind->midpointAnchors, c.midpointAnchors);
    EXPECT_EQ(kind->defaultParams, c.params);
    ASSERT_TRUE(kind->record.engine);
    EXPECT_EQ(kind->record.engine->name, c.engine);
  }
}

// A value that does not read ends the reading at its line, with a warning that names the
// file and the line; the options before it stay, and the default engine is applied. A value
// that reads but cannot be used (a number that is not finite) is refused where it stands.
TEST_F(ScriptMovementTest, ABadValueIsRefusedOrEndsTheReadingAtItsLine) {
  LogCapture log;
  auto made = std::make_unique<Effect::ScriptMovement>("move");
  Effect::ScriptEntry entry{"move",
                            "--information:info\n--twopoint\n--param:inf\n--param:2.5\n"
                            "--speed:1,x\r\n--param:7\n--script:nothing\n--param:1",
                            "/scripts/@bundle.tra2", 7};
  made->loadScript(entry, "/scripts", &label, nullptr);
  EXPECT_EQ(made->ignoreMidpoints, 2);
  // The speed line that ended the reading set nothing.
  EXPECT_EQ(made->accelerate, -1);
  EXPECT_EQ(made->decelerate, -1);
  EXPECT_EQ(made->defaultParams, (std::vector<double>{0.0, 2.5}));
  EXPECT_EQ(made->record.information, "info");
  ASSERT_TRUE(made->record.engine);
  EXPECT_EQ(made->record.engine->name, "luaJIT");
  const auto at = [](int line) {
    return HasSubstr("\nfile=/scripts/@bundle.tra2(line " + std::to_string(line) + ")");
  };
  EXPECT_THAT(log.texts("WARN"),
              ElementsAre(AllOf(HasSubstr("script params load faild [move]\nparam \"inf\""),
                                HasSubstr("not a finite"), at(9)),
                          AllOf(HasSubstr("script params load faild [move]\ninvalid stoi argument"),
                                at(11))));
  for (const char* line : {"--param:abc", "--script:nothing"}) {
    SCOPED_TRACE(line);
    log.clear();
    EXPECT_TRUE(movement(std::string("--param:3\n") + line + "\n--param:4")->defaultParams ==
                std::vector<double>{3.0});
    EXPECT_EQ(log.texts("WARN").size(), 1u);
  }

  // A track text carries at most so many params back from a file: no more are kept.
  std::string many;
  for (std::size_t i = 0; i <= Effect::EffectItemNumber::kMaxListCount; ++i) many += "--param:1\n";
  log.clear();
  EXPECT_EQ(movement(many)->defaultParams.size(), Effect::EffectItemNumber::kMaxListCount);
  EXPECT_THAT(log.texts("WARN"), ElementsAre(HasSubstr("params; the param is left out")));
}

TEST_F(ScriptMovementTest, EachValueIsARunOfTheScript) {
  struct Case {
    const char* script;
    double value;
  };
  const Case cases[] = {
      {"--speed:1,0\nreturn 12.5", 12.5},
      {"--twopoint\nreturn '12'", 12},
      {"--timecontrol\nreturn {}", 0},
      {"--param:3\nreturn", 0},
      {"--script:lua\nreturn 2 ^ 10", 1024},
      {"count = (count or 0) + 1 return count * 0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_DOUBLE_EQ(valueOf(*movement(c.script)), c.value);
  }
}

TEST_F(ScriptMovementTest, AFailingScriptGivesZeroAndSaysWhy) {
  for (const char* engine : {"lua", "luaJIT"}) {
    SCOPED_TRACE(engine);
    LogCapture log;
    const auto kind = movement("local a = 1\nerror('boom')", engine);
    EXPECT_DOUBLE_EQ(valueOf(*kind), 0.0);
    EXPECT_THAT(log.texts("WARN"), ElementsAre(HasSubstr("script exception: ")));
    EXPECT_THAT(log.texts("WARN")[0], HasSubstr(":2: boom"));
    ASSERT_EQ(log.texts("SCRIPT").size(), 1u);
    EXPECT_THAT(log.texts("SCRIPT")[0], HasSubstr("> error('boom')"));
    // Calls with wrong arguments fail the same way, never worse.
    log.clear();
    EXPECT_DOUBLE_EQ(valueOf(*movement("return RGB('a') + obj.rand()", engine)), 0.0);
    EXPECT_EQ(log.texts("SCRIPT").size(), 1u);
  }
}

// The script reads the track's points and the time through obj.getpoint: a track of three
// points 0, 50 and 100 on an object of frames 0 to 60 with a midpoint at 30, 30 frames a
// second.
TEST_F(ScriptMovementTest, TheScriptReadsThePointsAndTheTime) {
  Edit::Scene scene{1, 1};
  scene.rate = 30;
  scene.scale = 1;
  const int midpoints[] = {30};
  context.scene = &scene;
  context.objectFrames = {0, 60, midpoints};
  track.values = {0, 50, 100};
  track.flags = 1;
  struct Case {
    const char* script;
    double time;
    double value;
  };
  const Case cases[] = {
      {"return obj.getpoint(0) + obj.getpoint(1) * 10 + obj.getpoint(2) * 100", 0, 10500},
      {"return obj.getpoint(-3) + obj.getpoint(9)", 0, 100},
      {"return obj.getpoint('time')", 15, 0.5},
      {"return obj.getpoint('time')", 45, 1.5},
      {"return obj.getpoint('time', 1) + obj.getpoint('time', 2) * 10", 0, 21},
      {"return obj.getpoint('framerate')", 0, 30},
      {"return obj.getpoint('num')", 0, 3},
      {"--speed:1,1\nreturn (obj.getpoint('accelerate') and 1 or 0) + "
       "(obj.getpoint('decelerate') and 10 or 0)", 0, 1},
      {"--twopoint\nlocal p, n = obj.getpoint('link') return p * 10 + n", 0, 1},
      {"--timecontrol\nreturn obj.getpoint('timecontrol', 'time')", 45, 1.5},
      {"--param:7\n--param:8\nreturn obj.getpoint('param')", 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const auto kind = movement(c.script);
    track.setMovementKind(kind.get());
    context.frame = static_cast<int>(c.time);
    context.time = c.time;
    position = Effect::SectionPosition::calculate(context.objectFrames, context.frame, c.time);
    EXPECT_DOUBLE_EQ(valueOf(*kind), c.value);
  }
}

// The times of the points of an object that starts at frame 20 and ends at 80, with its
// midpoints 30 and 45 frames after its start.
TEST_F(ScriptMovementTest, PointTimesCountFromTheObjectsStart) {
  Edit::Scene scene{1, 1};
  scene.rate = 30;
  scene.scale = 1;
  const int midpoints[] = {30, 45};
  context.scene = &scene;
  context.objectFrames = {20, 80, midpoints};
  context.frame = 50;
  context.time = 50;
  track.values = {0, 10, 20, 30};
  struct Case {
    int point;
    double seconds;
  };
  const Case cases[] = {{-1, 0.0}, {0, 0.0}, {1, 1.0}, {2, 1.5}, {3, 2.0}, {8, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    const auto kind = movement("return obj.getpoint('time', " + std::to_string(c.point) + ")");
    track.setMovementKind(kind.get());
    EXPECT_DOUBLE_EQ(valueOf(*kind), c.seconds);
  }
  // Values for more points than the object has: a point past its midpoints lies a frame
  // after its end.
  track.values = {0, 10, 20, 30, 40};
  const auto kind = movement("return obj.getpoint('time', 3)");
  track.setMovementKind(kind.get());
  EXPECT_DOUBLE_EQ(valueOf(*kind), 61.0 / 30.0);
  const auto now = movement("return obj.getpoint('time')");
  track.setMovementKind(now.get());
  EXPECT_DOUBLE_EQ(valueOf(*now), 1.0);
}

// A position's X, Y and Z move together; the script moves Y (points 4, 5, 6), X holds 1, 2,
// 3 and Z 7, 8, 9. Without the link every place is Y's own.
TEST_F(ScriptMovementTest, LinkedItemsGiveTheirPointsFromTheirOwnPlace) {
  Effect::EffectItemNumber x{items, "X", 0, 0, 100, 1};
  Effect::EffectItemNumber z{items, "Z", 0, 0, 100, 1};
  Effect::NumberItemList position{&x, &track, &z};
  x.values = {1, 2, 3};
  track.values = {4, 5, 6};
  z.values = {7, 8, 9};
  struct Case {
    const char* script;
    double linked, alone;
  };
  const Case cases[] = {
      {"local a, b, c = obj.getpoint(1, 0, 3) return a * 100 + b * 10 + c", 582, 555},
      {"local a, b, c = obj.getpoint(1, -1, 3) return a * 100 + b * 10 + c", 258, 555},
      {"local a, b = obj.getpoint(7, 4, 2) return a * 10 + b", 93, 66},  // wrapped, clamped
      {"local a, b = obj.getpoint(-2, -5, 2) return a * 10 + b", 71, 44},
      {"return obj.getpoint(1, 2)", 2, 5},
      {"return select('#', obj.getpoint(1, 0, 0)) + select('#', obj.getpoint(1, 0, -3))", 0, 0},
      {"return select('#', obj.getpoint(0, 0, 50))", 50, 50},
  };
  for (const bool linked : {true, false}) {
    for (Effect::EffectItemNumber* item : position) item->linkGroup = linked ? &position : nullptr;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.script) + (linked ? " linked" : " alone"));
      const auto kind = movement(c.script);
      x.setMovementKind(kind.get());
      track.setMovementKind(kind.get());
      z.setMovementKind(kind.get());
      EXPECT_DOUBLE_EQ(valueOf(*kind), linked ? c.linked : c.alone);
    }
  }
  // An item that moves another way gives way to the moving one.
  for (Effect::EffectItemNumber* item : position) item->linkGroup = &position;
  const auto kind = movement(cases[0].script);
  x.setMovementKind(kind.get());
  track.setMovementKind(kind.get());
  z.setMovementKind(Effect::defaultMovement());
  EXPECT_DOUBLE_EQ(valueOf(*kind), 552);
  z.setMovementKind(kind.get());
  z.flags = 1;
  EXPECT_DOUBLE_EQ(valueOf(*kind), 552);
}

TEST_F(ScriptMovementTest, PointQueriesThatCannotBeAnsweredEndTheRun) {
  track.values = {1};
  const char* scripts[] = {
      "return obj.getpoint('param')",
      "return obj.getpoint('nothing')",
      "return obj.getpoint('timecontrol', 'x')",
      "return obj.getpoint({})",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    LogCapture log;
    const auto kind = movement(script);
    track.setMovementKind(kind.get());
    EXPECT_DOUBLE_EQ(valueOf(*kind), 0.0);
    EXPECT_EQ(log.texts("SCRIPT").size(), 1u);
  }
}

// Two tracks of an object from 0 to 100, each running from 0 at its start to 100 at its end.
class TwoTracks : public Effect::EffectBase {
 public:
  TwoTracks() : EffectBase("テスト二軌道", Effect::EffectType::Filter, 1, 1) {
    for (Effect::EffectItemNumber* track : {&quick, &looping}) track->values = {0, 100};
  }
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<TwoTracks>(); }

  Effect::EffectItemNumber quick{items, "A", 0, 0, 1000, 1};
  Effect::EffectItemNumber looping{items, "B", 0, 0, 1000, 1};
};

// The window's thread runs the scripts of an edit itself ("Add midpoint" takes each track's
// value at the new point) with a short time: a track whose script runs out of it takes the
// straight line between its points, and says so; one whose script answers at once keeps
// its value.
TEST_F(ScriptMovementTest, OnTheWindowsThreadAMidpointTakesTheStraightLineWhereItsScriptRunsOut) {
  struct ThreadLimit {
    ThreadLimit() {
      System::ObjectRunBudget::setThreadLimit(System::ObjectRunBudget::kInteractiveRun);
    }
    ~ThreadLimit() { System::ObjectRunBudget::setThreadLimit(std::nullopt); }
  } windowThread;
  Edit::Scene scene{1, 1};
  scene.rate = 30;
  scene.scale = 1;
  for (const char* engine : {"lua", "luaJIT"}) {
    SCOPED_TRACE(engine);
    LogCapture log;
    const auto answers = movement("return 42", engine);
    const auto loops = movement("while true do end return 7", engine);
    const auto object = std::make_shared<Edit::Object>(0, 0, 100);
    const auto tracks = std::make_shared<TwoTracks>();
    tracks->quick.setMovementKind(answers.get());
    tracks->looping.setMovementKind(loops.get());
    object->effects.push_back(tracks);

    Edit::SectionValueMap values;
    object->copySectionValues(values, scene, object, 30, false);
    EXPECT_DOUBLE_EQ(values.at(&tracks->quick).value, 42.0);
    EXPECT_DOUBLE_EQ(values.at(&tracks->looping).value, 30.0);
    EXPECT_THAT(log.texts("WARN"),
                testing::Contains(AllOf(HasSubstr("\"B\""), HasSubstr("gave no value in time"))));
  }
}

// A script that ran out of the window's time once is not run there again: later midpoints
// on a track that uses it take the straight line's value at once, with the same warning, so
// that points added one after another do not each wait for it. A script whose text changed,
// or a script of a project opened since, runs again; a script that answers runs every time.
TEST_F(ScriptMovementTest, OnTheWindowsThreadAScriptThatRanOutIsNotRunAgainUntilItChanges) {
  struct ThreadLimit {
    ThreadLimit() {
      System::ObjectRunBudget::setThreadLimit(System::ObjectRunBudget::kInteractiveRun);
    }
    ~ThreadLimit() { System::ObjectRunBudget::setThreadLimit(std::nullopt); }
  } windowThread;
  Edit::Scene scene{1, 1};
  scene.rate = 30;
  scene.scale = 1;
  Edit::Project().reset();  // nothing remembered from before
  LogCapture log;
  const auto answers = movement("return 42");
  const auto loops = movement("debug_print('the script runs') while true do end return 7");
  const auto object = std::make_shared<Edit::Object>(0, 0, 100);
  const auto tracks = std::make_shared<TwoTracks>();
  tracks->quick.setMovementKind(answers.get());
  tracks->looping.setMovementKind(loops.get());
  object->effects.push_back(tracks);
  const auto runs = [&log] {
    const auto printed = log.texts("SCRIPT");
    return std::count(printed.begin(), printed.end(), "the script runs");
  };
  const auto warnings = [&log] {
    const auto warned = log.texts("WARN");
    return std::count_if(warned.begin(), warned.end(), [](const std::string& text) {
      return text.find("\"B\" gave no value in time") != std::string::npos;
    });
  };
  struct Step {
    const char* what;
    std::function<void()> before;  // what happens before the midpoint; none: nothing
    int frame;
    long runsAfter;
  };
  Effect::ScriptEntry changed{"move", "debug_print('the script runs') while true do end return 8"};
  const Step steps[] = {
      {"the first midpoint", nullptr, 30, 1},
      {"a second midpoint", nullptr, 60, 1},
      {"a third one", nullptr, 45, 1},
      {"after the script's text changed", [&] { loops->replaceScriptText(changed); }, 20, 2},
      {"once more", nullptr, 70, 2},
      {"after another project was opened", [] { Edit::Project().reset(); }, 80, 3},
  };
  long warned = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.before) step.before();
    Edit::SectionValueMap values;
    object->copySectionValues(values, scene, object, step.frame, false);
    EXPECT_DOUBLE_EQ(values.at(&tracks->quick).value, 42.0);
    EXPECT_DOUBLE_EQ(values.at(&tracks->looping).value, step.frame);
    EXPECT_EQ(runs(), step.runsAfter);
    EXPECT_EQ(warnings(), ++warned) << "each midpoint says which track took the straight line";
  }
}

// The same where the script engine is held by another thread's run (a text measured on a
// thread of its own): the window's thread waits for it its short while, and the track takes
// the straight line's value rather than the failed run's 0. The script itself is quick: it
// is not remembered as slow, and once the engine is free the next midpoint runs it.
TEST_F(ScriptMovementTest, OnTheWindowsThreadAMidpointTakesTheStraightLineWhereTheEngineIsHeld) {
  Edit::Scene scene{1, 1};
  scene.rate = 30;
  scene.scale = 1;
  Edit::Project().reset();  // nothing remembered from before
  for (const char* engine : {"lua", "luaJIT"}) {
    SCOPED_TRACE(engine);
    const auto holds = movement("while true do end return 7", engine);
    const auto answers = movement("return 42", engine);
    std::atomic<bool> holding{false};
    std::thread other([&] {
      holding = true;
      valueOf(*holds);
    });
    while (!holding) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto object = std::make_shared<Edit::Object>(0, 0, 100);
    const auto tracks = std::make_shared<TwoTracks>();
    tracks->quick.setMovementKind(answers.get());
    tracks->looping.setMovementKind(Effect::defaultMovement());
    object->effects.push_back(tracks);
    // A midpoint at `frame` made on the window's thread: the quick track's value.
    const auto midpoint = [&](int frame) {
      System::ObjectRunBudget::setThreadLimit(System::ObjectRunBudget::kInteractiveRun);
      Plugin::EngineLock::setThreadWaitBound(Plugin::EngineLock::kInteractiveWait);
      Edit::SectionValueMap values;
      object->copySectionValues(values, scene, object, frame, false);
      Plugin::EngineLock::setThreadWaitBound(std::nullopt);
      System::ObjectRunBudget::setThreadLimit(std::nullopt);
      return values.at(&tracks->quick).value;
    };
    const double whileHeld = midpoint(30);
    Plugin::ScriptRunBudget::stopAllRuns();
    other.join();
    Plugin::ScriptRunBudget::allowRuns();
    EXPECT_DOUBLE_EQ(whileHeld, 30.0);
    EXPECT_DOUBLE_EQ(midpoint(60), 42.0) << "the quick script was remembered as slow";
  }
}

}  // namespace
