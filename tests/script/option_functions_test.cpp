// What a script asks of its surroundings (obj.getinfo, obj.getoption) and the drawing
// options it sets for its object (obj.setoption), on both engines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../system/log_capture.h"
#include "effect/effect_item_number.h"
#include "lua_test_support.h"

namespace {

using TestSupport::ScriptFixture;
using TestSupport::whatOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class OptionFunctionsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { engine = TestSupport::makeEngine(GetParam()); }
  std::string run(const std::string& script) { return fixture.run(*engine, script); }

  std::unique_ptr<Plugin::LuaBase> engine;
  ScriptFixture fixture;
  Effect::OutputView& view = fixture.context.outputView;
};

INSTANTIATE_TEST_SUITE_P(Engines, OptionFunctionsTest, ::testing::Values("lua", "luaJIT"));

TEST_P(OptionFunctionsTest, GetinfoAnswersItsThreeNames) {
  EXPECT_EQ(run("local w, h = obj.getinfo('image_max') mes(w .. 'x' .. h)"), "16384x16384");
  EXPECT_EQ(run("mes(obj.getinfo('script_path'))"), "/scripts/dir/");
  EXPECT_EQ(run("mes(tostring(obj.getinfo('saving')))"), "false");
  EXPECT_THAT(whatOf([&] { run("obj.getinfo('size')"); }),
              HasSubstr("invalid get info name=size"));
}

TEST_P(OptionFunctionsTest, SetoptionSetsTheObjectsDrawingOptions) {
  struct Case {
    const char* script;
    int blend, sampler, billboard;
    bool culling;
  };
  // The sampler starts at entry 5, so that a case that leaves it shows.
  const Case cases[] = {
      {"obj.setoption('blend', 30)", 23, 5, 0, false},
      {"obj.setoption('blend', -4)", 0, 5, 0, false},
      {"obj.setoption('blend', 'alpha_sub')", 23, 5, 0, false},
      {"obj.setoption('blend', 'screen')", 4, 5, 0, false},
      {"obj.setoption('sampler', 'clamp')", 0, 1, 0, false},
      {"obj.setoption('sampler', 'loop')", 0, 2, 0, false},
      {"obj.setoption('sampler', 'clip')", 0, 0, 0, false},
      {"obj.setoption('sampler', 'other')", 0, -1, 0, false},
      {"obj.setoption('culling', 1) obj.setoption('billboard', 3)", 0, 5, 3, true},
      {"obj.setoption('antialias', 1) obj.setoption('shadow', 0)", 0, 5, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    view = Effect::OutputView{};
    view.samplerState = 5;
    run(c.script);
    EXPECT_EQ(view.blendMode, c.blend);
    EXPECT_EQ(view.samplerState, c.sampler);
    EXPECT_EQ(view.billboard, c.billboard);
    EXPECT_EQ(view.culling, c.culling);
  }
}

TEST_P(OptionFunctionsTest, SetoptionRefusesWhatItCannotDo) {
  TestSupport::LogCapture log;
  view.blendMode = 2;
  EXPECT_THAT(whatOf([&] { run("obj.setoption('blend', 'nothing')"); }),
              HasSubstr("invalid blend type=nothing"));
  EXPECT_EQ(view.blendMode, 2);
  EXPECT_THAT(whatOf([&] { run("obj.setoption('drawtarget', 'wall')"); }),
              HasSubstr("invalid drawtarget type=wall"));
  EXPECT_THAT(whatOf([&] { run("obj.setoption('culling', 'x')"); }), HasSubstr("culling"));
  // A misspelt name is reported and the script goes on.
  log.clear();
  EXPECT_EQ(run("obj.setoption('blnd', 1) mes('on')"), "on");
  EXPECT_THAT(log.texts("SCRIPT"), ElementsAre("invalid set option name=blnd"));
}

TEST_P(OptionFunctionsTest, TheDrawStateBelongsToTheRun) {
  for (const bool drawn : {true, false}) {
    auto instance = fixture.instance(*engine);
    instance->drawn = !drawn;
    instance->executeEffect(std::string("obj.setoption('draw_state', ") +
                            (drawn ? "true" : "false") + ") obj.setoption('dst', 'frm')");
    EXPECT_EQ(instance->drawn, drawn);
    EXPECT_EQ(instance->temporaryBuffer, nullptr);
  }
}

TEST_P(OptionFunctionsTest, GetoptionDescribesTheObjectAndItsTracks) {
  const int midpoints[] = {5, 9};
  fixture.context.objectFrames = {0, 20, midpoints};
  fixture.context.partCount = 3;
  auto items = std::make_unique<Effect::EffectItemNumber>(fixture.effect.items, "t0", 1, 0, 10, 1);
  fixture.effect.addScriptItem("track0", std::move(items));
  EXPECT_EQ(run("mes(obj.getoption('section_num') .. ' ' .. tostring(obj.getoption('multi_object'))"
                " .. ' ' .. tostring(obj.getoption('camera_mode')) .. ' ' .."
                " tostring(obj.getoption('gui')) .. ' ' .. type(obj.getoption('track_mode', 0)) .."
                " obj.getoption('track_mode', 0))"),
            "3 true false false number0");
  EXPECT_THAT(whatOf([&] { run("obj.getoption('track_mode', 7)"); }),
              HasSubstr("invalid track name=7"));
  EXPECT_THAT(whatOf([&] { run("obj.getoption('what')"); }),
              HasSubstr("invalid get option name=what"));
  // The running effect is no filter on an object's list here.
  EXPECT_EQ(run("mes('[' .. obj.getoption('script_name') .. ']')"), "[]");
}

// Tracks and the time at any moment of the object: 30 frames a second, frames 10 to 70 with
// midpoints at 25 and 40; track0 holds 5.
TEST_P(OptionFunctionsTest, GetvalueReadsTracksAndTimesAtTheChosenMoment) {
  const int midpoints[] = {25, 40};
  Effect::EffectContext& context = fixture.context;
  context.objectFrames = {10, 70, midpoints};
  context.frame = 13;
  context.time = 13;
  context.sectionPosition = Effect::SectionPosition::calculate(context.objectFrames, 13, 13);
  fixture.effect.addScriptItem(
      "track0", std::make_unique<Effect::EffectItemNumber>(fixture.effect.items, "t0", 5, 0, 10, 1));
  struct Case {
    const char* call;
    double value;
  };
  const Case cases[] = {
      {"obj.getvalue(0)", 5.0},
      {"obj.getvalue('0', 1)", 5.0},
      {"obj.getvalue('time')", 0.1},
      {"obj.getvalue('time', 1)", 1.0},
      {"obj.getvalue('time', 0, -1)", 2.0},
      {"obj.getvalue('time', 0.5, 2)", 1.5},
      {"obj.getvalue('time', 0, 7)", 2.0},
      {"obj.getvalue('scenechange', 3)", 0.0},
      {"obj.getvalue('alpha')", 1.0},
      {"obj.getvalue('zoom')", 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_NEAR(std::stod(run(std::string("mes(string.format('%.4f', ") + c.call + "))")), c.value,
                1e-4);
  }
  EXPECT_THAT(whatOf([&] { run("obj.getpoint(0)"); }), HasSubstr("not movement script."));
  EXPECT_THAT(whatOf([&] { run("obj.getvalue('width')"); }),
              HasSubstr("invalid get value target=width"));
  // The running context stays where it was.
  EXPECT_EQ(context.frame, 13);
}

}  // namespace
