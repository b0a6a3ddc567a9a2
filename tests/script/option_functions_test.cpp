// What a script asks of its surroundings (obj.getinfo, obj.getoption) and the drawing
// options it sets for its object (obj.setoption), on both engines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../system/log_capture.h"
#include "builtin/control/camera_control.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "effect/effect_base.h"
#include "effect/effect_item_number.h"
#include "effect/script_effect.h"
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

// obj.getoption("script_name", n) names the script filter n effects away in the object's
// list: none beyond its ends, however far (the most negative integer included).
TEST_P(OptionFunctionsTest, ScriptNameLooksAnyDistanceAlongTheList) {
  auto object = std::make_shared<Edit::Object>(0, 0, 10);
  auto before = std::make_shared<Effect::ScriptFilter>("before");
  auto after = std::make_shared<Effect::ScriptFilter>("after");
  // The running effect between the two (not owned by the list).
  const std::shared_ptr<Effect::EffectBase> running(std::shared_ptr<void>(), &fixture.effect);
  object->effects = {before, running, after};
  fixture.context.setObject(object, object->frames());
  struct Case {
    const char* offset;
    const char* name;
  };
  const Case cases[] = {
      {"-1", "before"}, {"1", "after"}, {"2", "nothing"}, {"-2", "nothing"},
      {"-2 ^ 63", "nothing"}, {"2 ^ 63", "nothing"}, {"-1e300", "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(run(std::string("local n = obj.getoption('script_name', ") + c.offset +
                  ") mes(n == '' and 'nothing' or n)"),
              c.name);
  }
}

// A name a script gave goes into the log cut to a couple of hundred bytes, at a character's
// start: a log line has room for about a thousand.
TEST_P(OptionFunctionsTest, ALoggedNameIsCut) {
  TestSupport::LogCapture log;
  EXPECT_EQ(run("obj.setoption(string.rep('\\227\\129\\130', 100000), 1) mes('on')"), "on");
  const auto logged = log.texts("SCRIPT");
  ASSERT_EQ(logged.size(), 1u);
  std::string expected = "invalid set option name=";
  for (int i = 0; i < 66; ++i) expected += "\u3042";
  EXPECT_EQ(logged[0], expected);
}

// Tracks and the time at any moment of the object: 30 frames a second, frames 10 to 70 with
// midpoints at frames 25 and 40 (15 and 30 frames after its start); track0 holds 5.
TEST_P(OptionFunctionsTest, GetvalueReadsTracksAndTimesAtTheChosenMoment) {
  const int midpoints[] = {15, 30};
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

TEST_P(OptionFunctionsTest, FixedSizeFocusDrawsTheObjectAsParts) {
  struct Case {
    const char* script;
    bool parts;
  };
  const Case cases[] = {
      {"obj.setoption('focus_mode', 'fixed_size')", true},
      {"obj.setoption('focus_mode', 'other')", false},
      {"obj.setoption('focus_mode')", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    fixture.context.individualParts = false;
    run(c.script);
    EXPECT_EQ(fixture.context.individualParts, c.parts);
  }
}

// A camera control governs the object: its camera as the script sees it, the up direction
// turned round.
TEST_P(OptionFunctionsTest, CameraParamsReadAndWriteTheGoverningCamera) {
  const char* kRead =
      "local c = obj.getoption('camera_param') mes(string.format("
      "'%g %g %g %g %g %g %g %g %g %g %g', c.x, c.y, c.z, c.tx, c.ty, c.tz, c.ux, c.uy, c.uz,"
      " c.rz, c.d))";
  EXPECT_THAT(whatOf([&] { run(kRead); }), HasSubstr("no camera control"));
  EXPECT_THAT(whatOf([&] { run("obj.setoption('camera_param', {})"); }),
              HasSubstr("no camera control"));

  auto camera = std::make_shared<Effect::CameraControl>();
  auto cameraObject = std::make_shared<Edit::Object>(0, 0, 100);
  cameraObject->effects.push_back(camera);
  view.cameraControl = cameraObject;
  Edit::CameraView& record = camera->camera;
  record.eye = {1, 2, 3, 1};
  record.target = {4, 5, 6, 1};
  record.extra = {0.5f, 1, -2, 0, 15, 1024};
  EXPECT_EQ(run(kRead), "1 2 3 4 5 6 -0.5 -1 2 15 1024");

  // Missing keys read as 0.
  run("obj.setoption('camera_param', {x = 10, y = -20, tz = 7, ux = 0.25, uy = -1, rz = 30, d = 500})");
  EXPECT_EQ(record.eye, (std::array<float, 4>{10, -20, 0, 1}));
  EXPECT_EQ(record.target, (std::array<float, 4>{0, 0, 7, 1}));
  EXPECT_EQ(record.extra, (std::array<float, 6>{-0.25f, 1, 0, 0, 30, 500}));
  // What a script reads it writes back unchanged.
  run("obj.setoption('camera_param', obj.getoption('camera_param'))");
  EXPECT_EQ(record.eye, (std::array<float, 4>{10, -20, 0, 1}));
  EXPECT_EQ(record.extra, (std::array<float, 6>{-0.25f, 1, 0, 0, 30, 500}));
  EXPECT_THAT(whatOf([&] { run("obj.setoption('camera_param')"); }), HasSubstr("table expected"));

  // The script's table is read raw: missing keys read as 0 whatever its metatable says.
  for (const char* form : TestSupport::kTableForms) {
    SCOPED_TRACE(form);
    record.eye = {1, 2, 3, 1};
    EXPECT_EQ(TestSupport::outcomeOf([&] {
                return run(TestSupport::withTableForm(
                    form, "obj.setoption('camera_param', form({x = 10, d = 500})) mes('set')"));
              }),
              "set");
    EXPECT_EQ(record.eye, (std::array<float, 4>{10, 0, 0, 1}));
    EXPECT_EQ(record.extra[5], 500.0f);
    EXPECT_EQ(run("mes('next')"), "next");
  }
}

// Effects of a small scene: an input, and an output whose drawn view says which object it
// belongs to.
class PlacedInput : public Effect::EffectBase {
 public:
  PlacedInput() : EffectBase("placed input", Effect::EffectType::Input, 1, 1) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<PlacedInput>(); }
};
class PlacedOutput : public Effect::EffectBase {
 public:
  explicit PlacedOutput(float x) : EffectBase("placed output", Effect::EffectType::Output, 1, 1), x(x) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<PlacedOutput>(x); }
  Effect::OutputView getOutputView(Effect::EffectContext&) override {
    Effect::OutputView view;
    view.x = x;
    view.scaleX = 0.5f;
    view.scaleY = 2.0f;
    return view;
  }
  float x;
};
class PlacedFilter : public Effect::EffectBase {
 public:
  PlacedFilter() : EffectBase("placed filter", Effect::EffectType::Filter, 1, 1) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<PlacedFilter>(); }
};

// The script's object on layer 1 (frames 0 to 100, drawn at x 5), another on layer 2 from
// frame 4 (drawn at x 42), layer 3 empty; the frame is 10.
TEST_P(OptionFunctionsTest, GetvalueReadsTheObjectOnALayer) {
  TestSupport::LogCapture log;
  Edit::Scene& scene = fixture.scene;
  const auto place = [&](int layer, int start, float x) {
    auto object = scene.createEmptyObject(layer, start, 100);
    object->effects.push_back(std::make_shared<PlacedInput>());
    object->effects.push_back(std::make_shared<PlacedOutput>(x));
    return object;
  };
  const auto own = place(0, 0, 5.0f);
  place(1, 4, 42.0f);
  scene.update();
  Effect::EffectContext& context = fixture.context;
  context.frame = 10;
  context.time = 10;
  context.setObject(own, own->frames());
  struct Case {
    const char* target;
    double value;
    bool logged;
  };
  const Case cases[] = {
      {"layer2.x", 42, false},
      {"layer 2 .x", 42, false},
      {"layer+2.x", 42, false},
      {"layer2.time", 0.2, false},  // from the start of that object
      {"layer2.aspect", 0.75, false},
      {"layer3.x", 5, false},  // an empty layer: the script's own object
      {"layer0.x", 5, false},
      {"layer1.x", 5, false},
      {"layer-1.x", 5, false},
      {"layerab.x", 5, true},
      {"layer.x", 5, true},
      {"layer99999999999.x", 5, true},
      {"x", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    log.clear();
    EXPECT_NEAR(std::stod(run(std::string("mes(string.format('%.4f', obj.getvalue('") + c.target +
                              "')))")),
                c.value, 1e-4);
    EXPECT_EQ(log.texts("SCRIPT").size(), c.logged ? 1u : 0u);
    if (c.logged) EXPECT_EQ(log.texts("SCRIPT")[0], "invalid layer parameter");
  }
  EXPECT_THAT(whatOf([&] { run("obj.getvalue('layer2.width')"); }),
              HasSubstr("invalid get value target=layer2.width"));
  EXPECT_THAT(whatOf([&] { run("obj.getvalue('layer2')"); }),
              HasSubstr("invalid get value target=layer2"));

  // A filter object reads the object its chain begins with.
  auto filter = std::make_shared<Edit::Object>(2, 0, 100);
  filter->effects.push_back(std::make_shared<PlacedFilter>());
  context.setObject(filter, filter->frames());
  context.objectChain = std::make_shared<Effect::ObjectChain>(Effect::ObjectChain{own});
  EXPECT_EQ(run("mes(obj.getvalue('x'))"), "5");
  context.objectChain.reset();
  EXPECT_EQ(run("mes(obj.getvalue('x'))"), "0");
}

// What debug_print prints is one line of the log, cut at a character's start.
TEST_P(OptionFunctionsTest, APrintedDebugLineIsCut) {
  TestSupport::LogCapture log;
  run("debug_print('a' .. string.rep('\\227\\129\\130', 1000000))");
  const auto logged = log.texts("SCRIPT");
  ASSERT_EQ(logged.size(), 1u);
  std::string expected = "a";
  for (int i = 0; i < 319; ++i) expected += "\u3042";
  EXPECT_EQ(logged[0], expected);
}

}  // namespace
