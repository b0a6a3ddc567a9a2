// Handles a script declares with obj.setanchor (their places, counts, bindings and lines),
// what a drag of one writes back into the script's tracks or table variables, and the
// calls the function refuses, on both engines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../effect/anchor_test_support.h"
#include "../system/log_capture.h"
#include "edit/object.h"
#include "effect/effect_item_string.h"
#include "effect/script_anchor_binding.h"
#include "lua_test_support.h"
#include "script/script_anchors.h"
#include "system/object_run_budget.h"

namespace {

using TestSupport::AddedAnchor;
using TestSupport::whatOf;
using ::testing::HasSubstr;

constexpr float kTolerance = 1e-3f;

void expectPoint(const XMath::Vector& actual, float x, float y, float z = 0.0f) {
  EXPECT_NEAR(actual.x, x, kTolerance);
  EXPECT_NEAR(actual.y, y, kTolerance);
  EXPECT_NEAR(actual.z, z, kTolerance);
}

// A script filter on an object from frame 0 to 80 with one midpoint at 40, rendered at frame
// 20 for the editing preview; the object has the focus and the effect is in its chain.
class AnchorFunctionsTest : public ::testing::TestWithParam<const char*> {
 protected:
  AnchorFunctionsTest() : engine(TestSupport::makeEngine(GetParam())) {
    object->boundaries = {40};
    context.frame = 20;
    context.time = 20;
    context.setObject(object, object->frames());
    context.anchorList = list.get();
    edit.focus = object.get();
    edit.chains[object.get()] = {entry};
  }

  std::string run(const std::string& script) { return fixture.run(*engine, script); }

  Effect::EffectItemNumber& addTrack(const char* name, std::vector<int> values,
                                     double maximum = 1000.0) {
    auto track =
        std::make_unique<Effect::EffectItemNumber>(fixture.effect.items, name, 0, -1000, maximum, 1);
    TestSupport::moveTrack(*track, std::move(values));
    Effect::EffectItemNumber& added = *track;
    fixture.effect.addScriptItem(name, std::move(track));
    return added;
  }
  // A table variable: its text is the inside of a table constructor.
  std::string& addTable(const std::string& name, const char* text) {
    auto table = std::make_unique<Effect::EffectItemString>(fixture.effect.items, name, text,
                                                            Effect::ItemType::ScriptString2);
    std::string& value = table->value;
    fixture.effect.addScriptItem(name, std::move(table));
    return value;
  }
  // The drag of handle `id` of the last run by (dx, dy) in a preview where one pixel is one
  // unit of the view's projected space.
  bool drag(int id, float dx, float dy, Anchor::EventKind kind = Anchor::EventKind::Drag) {
    for (const AddedAnchor* handle : handles()) {
      if (handle->id != id) continue;
      Anchor::AnchorEvent event;
      event.kind = kind;
      event.id = id;
      event.object = object;
      event.frames = object->frames();
      event.viewWidth = event.viewHeight = 2;
      event.deltaX = dx;
      event.deltaY = -dy;
      event.sourceMatrix = handle->item.sourceMatrix;
      event.startPoint = handle->item.startPoint;
      event.currentPoint = handle->item.currentPoint;
      event.extra = handle->item.extra;
      const bool handled = fixture.effect.anchorEvent(event);
      lastCurrent = event.currentPoint;
      return handled;
    }
    ADD_FAILURE() << "no handle " << id;
    return false;
  }
  std::vector<const AddedAnchor*> handles() const { return list->ofKind("medium"); }
  std::vector<const AddedAnchor*> lines() const { return list->ofKind("polyline"); }
  // A new preview frame: an empty handle list.
  void newFrame() {
    list = std::make_unique<TestSupport::RecordingAnchorList>();
    context.anchorList = list.get();
  }

  std::unique_ptr<Plugin::LuaBase> engine;
  TestSupport::FakeAnchorEdit edit;
  TestSupport::FakeAnchorRender render;
  std::unique_ptr<TestSupport::RecordingAnchorList> list =
      std::make_unique<TestSupport::RecordingAnchorList>();
  TestSupport::ScriptFixture fixture;
  Effect::EffectContext& context = fixture.context;
  std::shared_ptr<Edit::Object> object = std::make_shared<Edit::Object>(0, 0, 80);
  // The chain's entry of the fixture's effect (not owned).
  std::shared_ptr<Effect::EffectBase> entry{std::shared_ptr<void>(), &fixture.effect};
  XMath::Vector lastCurrent;
};

INSTANTIATE_TEST_SUITE_P(Engines, AnchorFunctionsTest, ::testing::Values("lua", "luaJIT"));

TEST_P(AnchorFunctionsTest, TrackHandlesTakeTheLongestTrack) {
  // Three midpoints: a track with one value per point holds five.
  object->boundaries = {10, 30, 60};
  context.setObject(object, object->frames());
  addTrack("track0", {0, 10, 20, 30, 40});
  addTrack("track1", {5, 6, 7});
  EXPECT_EQ(run("mes(obj.setanchor('track', 3))"), "5");
  ASSERT_EQ(handles().size(), 5u);
  for (int k = 0; k < 5; ++k) {
    const AddedAnchor& handle = *handles()[static_cast<std::size_t>(k)];
    EXPECT_EQ(handle.id, k);
    EXPECT_NEAR(handle.point.x, 10.0f * k, kTolerance);
    const auto binding = Effect::ScriptAnchorBinding::fromExtra(handle.item.extra);
    EXPECT_EQ(binding.variable, Effect::ScriptAnchorBinding::kTracks);
    EXPECT_EQ(binding.dimension, 2);
    EXPECT_EQ(binding.group, 0);
  }
  // The ends of track1 are its first and last values.
  EXPECT_NEAR(handles().front()->point.y, 5.0f, kTolerance);
  EXPECT_NEAR(handles().back()->point.y, 7.0f, kTolerance);
  EXPECT_TRUE(lines().empty());
}

TEST_P(AnchorFunctionsTest, TrackPointsFollowTheStoredValuesOrTheMovement) {
  constexpr float kMovement = -1.0f;  // the movement's value at the point's frame
  struct Case {
    std::vector<int> midpoints;
    std::vector<int> values;
    int point;
    float expected;
  };
  const Case cases[] = {
      {{40}, {0, 30, 90}, 1, 30.0f},  // a value per point: the stored one
      {{40}, {0, 30, 90}, 0, 0.0f},
      {{40}, {0, 30, 90}, 2, 90.0f},
      {{40}, {0, 30, 90}, 7, 90.0f},  // beyond the midpoints: the last value
      {{20, 40}, {0, 80}, 1, kMovement},  // two values over three sections
      {{20, 40}, {0, 80}, 2, kMovement},
      {{20, 40}, {0, 80}, 3, 80.0f},
      {{}, {55}, 2, 55.0f},  // a static track
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    Effect::ScriptFilter effect("tracks");
    auto made = std::make_unique<Effect::EffectItemNumber>(effect.items, "t", 0, -1000, 1000, 1);
    Effect::EffectItemNumber& track = *made;
    TestSupport::moveTrack(track, c.values);
    effect.addScriptItem("track0", std::move(made));
    object->boundaries = c.midpoints;
    context.setObject(object, object->frames());
    float expected = c.expected;
    if (expected == kMovement) {
      const int frame = c.midpoints[static_cast<std::size_t>(c.point - 1)];
      Effect::EffectContext at = context;
      at.frame = frame;
      at.time = frame;
      at.setObject(object, object->frames());
      expected = static_cast<float>(track.getValue(at));
    }
    const std::vector<float> points = effect.getTrackPoints(context, 2, c.point + 1);
    ASSERT_EQ(points.size(), 2u * (c.point + 1));
    EXPECT_NEAR(points[2u * c.point], expected, kTolerance);
    // track1 is missing: its values are 0.
    EXPECT_EQ(points[2u * c.point + 1], 0.0f);
  }
}

TEST_P(AnchorFunctionsTest, ShapesJoinTheHandles) {
  addTable("pos", "0,0,10,0,10,10,0,10");
  context.outputView.x = 100.0f;  // the object's view moves every handle and line
  const XMath::Vector p[] = {{100, 0, 0, 1}, {110, 0, 0, 1}, {110, 10, 0, 1}, {100, 10, 0, 1}};
  const XMath::Vector o{100, 0, 0, 1};
  struct Case {
    const char* option;
    std::vector<std::pair<XMath::Vector, XMath::Vector>> lines;
  };
  const Case cases[] = {
      {"nil", {}},
      {"'line'", {{p[0], p[1]}, {p[1], p[2]}, {p[2], p[3]}}},
      {"'loop'", {{p[0], p[1]}, {p[1], p[2]}, {p[2], p[3]}, {p[3], p[0]}}},
      {"'star'", {{p[0], o}, {p[1], o}, {p[2], o}, {p[3], o}}},
      {"'arm'", {{p[0], p[1]}, {p[1], p[2]}, {p[2], p[3]}, {p[3], o}}},
      {"'star', 'unknown', 'line'", {{p[0], p[1]}, {p[1], p[2]}, {p[2], p[3]}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    newFrame();
    const std::string option = std::string(c.option) == "nil" ? "" : std::string(", ") + c.option;
    EXPECT_EQ(run("mes(obj.setanchor('pos', 4" + option + "))"), "4");
    const auto circles = handles();
    ASSERT_EQ(circles.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
      // The handle keeps the point in the object's space and the matrix that places it.
      expectPoint(circles[k]->item.startPoint, p[k].x - 100.0f, p[k].y);
      expectPoint(XMath::transform3(circles[k]->point, circles[k]->matrix), p[k].x, p[k].y);
      EXPECT_EQ(Effect::ScriptAnchorBinding::fromExtra(circles[k]->item.extra).valueCount, 8);
    }
    const auto polylines = lines();
    ASSERT_EQ(polylines.size(), c.lines.size());
    for (std::size_t k = 0; k < polylines.size(); ++k) {
      ASSERT_EQ(polylines[k]->polyline.size(), 2u);
      expectPoint(polylines[k]->polyline[0], c.lines[k].first.x, c.lines[k].first.y);
      expectPoint(polylines[k]->polyline[1], c.lines[k].second.x, c.lines[k].second.y);
      const Anchor::Color white{1.0f, 1.0f, 1.0f, 1.0f};
      EXPECT_EQ(polylines[k]->color, white);
    }
  }
}

TEST_P(AnchorFunctionsTest, PositionsGiveLinesButNoHandles) {
  // Not a number reads as 0, a short table is padded with zeros.
  EXPECT_EQ(run("mes(obj.setanchor({0, 0, 10, 'x', 20, 20, 30}, 4, 'loop'))"), "4");
  EXPECT_TRUE(handles().empty());
  const auto drawn = lines();
  ASSERT_EQ(drawn.size(), 4u);
  expectPoint(drawn[0]->polyline[1], 10.0f, 0.0f);
  expectPoint(drawn[2]->polyline[1], 30.0f, 0.0f);
  expectPoint(drawn[3]->polyline[0], 30.0f, 0.0f);
  expectPoint(drawn[3]->polyline[1], 0.0f, 0.0f);
}

TEST_P(AnchorFunctionsTest, AShortTableVariableIsPaddedAndWrittenBack) {
  addTable("pos", "5,6");
  EXPECT_EQ(run("local n = obj.setanchor('pos', 2)"
                " mes(n .. ':' .. table.concat(pos, ','))"),
            "2:5,6,0,0");
  ASSERT_EQ(handles().size(), 2u);
  expectPoint(handles()[1]->point, 0.0f, 0.0f);
  // The item's text stays as it was until a drag writes it.
  EXPECT_EQ(fixture.effect.getTableValues("pos"), (std::vector<float>{5, 6}));
  // A global that is no table is left alone.
  addTable("other", "1");
  EXPECT_EQ(run("other = 7 mes(obj.setanchor('other', 3, 'xyz') .. ' ' .. other)"), "3 7");
}

// The positions a script hands over and the global table the padded list goes back into
// are the script's: they are read and written raw, whatever metatable they carry.
TEST_P(AnchorFunctionsTest, TheScriptsTablesAreReadAndWrittenRaw) {
  addTable("pos", "0,0");
  struct Case {
    const char* script;
    const char* expected;
    std::size_t handles;
    std::size_t lines;
  };
  const Case cases[] = {
      {"local t = form({1, 2, 3, 4, 5, 6}) mes(obj.setanchor(t, 3, 'loop'))", "3", 0, 3},
      // Fewer positions than points: the rest are 0, and the table is left alone.
      {"local t = form({1, 2}) mes(obj.setanchor(t, 3, 'loop') .. ',' .. #t)", "3,2", 0, 3},
      {"pos = form(pos) mes(obj.setanchor('pos', 2) .. ',' .. rawget(pos, 3) .. rawget(pos, 4))",
       "2,00", 2, 0},
      // A script that guards its globals: the lookup of a global that is not there is raw
      // too, and writes nothing.
      {"form(_G) local n = obj.setanchor('hidden', 2) setmetatable(_G, nil) mes(n)", "2", 2, 0},
  };
  for (const Case& c : cases) {
    for (const char* form : TestSupport::kTableForms) {
      SCOPED_TRACE(std::string(c.script) + " / " + form);
      newFrame();
      EXPECT_EQ(TestSupport::outcomeOf([&] { return run(TestSupport::withTableForm(form, c.script)); }),
                c.expected);
      EXPECT_EQ(handles().size(), c.handles);
      EXPECT_EQ(lines().size(), c.lines);
      EXPECT_EQ(run("mes('next')"), "next");
    }
  }
}

// The padded list goes into the global table of the run (the one the registry names for
// code of a project), not into the state's own.
TEST_P(AnchorFunctionsTest, ThePaddedListGoesIntoTheRunsGlobals) {
  addTable("pos", "0,0");
  auto instance = fixture.instance(*engine);
  const Plugin::LuaFunctions& lua = engine->functions();
  lua_State* state = dynamic_cast<Plugin::LuaInstance&>(*instance).luaState();
  lua.lua_createtable(state, 0, 1);
  lua.lua_createtable(state, 0, 0);
  lua.lua_setfield(state, -2, "pos");
  lua.lua_setfield(state, LUA_REGISTRYINDEX, "velumo.globals");
  instance->executeEffect("mes(obj.setanchor('pos', 2) .. ',' .. #pos)");
  EXPECT_EQ(instance->scriptText, "2,2");
  lua.lua_getfield(state, LUA_REGISTRYINDEX, "velumo.globals");
  lua.lua_getfield(state, -1, "pos");
  EXPECT_EQ(lua.lua_objlen(state, -1), 4u);
  lua.lua_settop(state, 0);
  lua.lua_pushnil(state);
  lua.lua_setfield(state, LUA_REGISTRYINDEX, "velumo.globals");
}

TEST_P(AnchorFunctionsTest, InOutGroupsTakeTheStyleColours) {
  addTable("pos", "0,0,1,1,2,2,3,3");
  EXPECT_EQ(run("mes(obj.setanchor('pos', 4, 'inout', 'color', 0xff0000, 'line'))"), "4");
  const auto circles = handles();
  ASSERT_EQ(circles.size(), 4u);
  const int groups[] = {1, 1, 2, 2};
  for (std::size_t k = 0; k < 4; ++k)
    EXPECT_EQ(Effect::ScriptAnchorBinding::fromExtra(circles[k]->item.extra).group, groups[k]);
  // One line in each half, in the colours of the style (its defaults here).
  const auto drawn = lines();
  ASSERT_EQ(drawn.size(), 2u);
  const Anchor::Color in{0x4a / 255.0f, 0xa3 / 255.0f, 1.0f, 1.0f};
  const Anchor::Color out{0x80 / 255.0f, 0x80 / 255.0f, 0x80 / 255.0f, 1.0f};
  EXPECT_EQ(drawn[0]->color, in);
  EXPECT_EQ(drawn[1]->color, out);
  expectPoint(drawn[1]->polyline[0], 2.0f, 2.0f);
}

TEST_P(AnchorFunctionsTest, ColourOptionColoursTheLines) {
  addTable("pos", "0,0,1,1");
  struct Case {
    const char* options;
    Anchor::Color color;
  };
  const Case cases[] = {
      {"'color', 0x00ff80, 'line'", {0.0f, 1.0f, 128 / 255.0f, 1.0f}},
      {"'line', 'color'", {1.0f, 1.0f, 1.0f, 1.0f}},  // no value after it: nothing changes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    newFrame();
    run(std::string("obj.setanchor('pos', 2, ") + c.options + ")");
    const auto drawn = lines();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->color, c.color);
  }
}

TEST_P(AnchorFunctionsTest, HandlesOnlyForTheEditedObject) {
  addTable("pos", "0,0,1,1,2,2");
  System::ObjectRunBudget::Cancel givenUp;
  struct Case {
    const char* situation;
    std::function<void()> set;
    const char* result;  // what the call returns: its n, or nothing
  };
  const Case cases[] = {
      {"export", [&] { context.anchorList = nullptr; }, "3"},
      {"another object has the focus", [&] { edit.focus = nullptr; }, "3"},
      {"the effect is locked", [&] { fixture.effect.lock = true; }, "3"},
      {"the layer is locked", [&] { edit.lockedLayers.insert(context.layerIndex); }, "3"},
      {"not in its object's chain", [&] { edit.chains.clear(); }, "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    newFrame();
    edit.focus = object.get();
    edit.chains[object.get()] = {entry};
    edit.lockedLayers.clear();
    fixture.effect.lock = false;
    c.set();
    EXPECT_EQ(run("local n = obj.setanchor('pos', 3, 'line') mes(n and tostring(n) or 'nothing')"),
              c.result);
    EXPECT_EQ(list->size(), 0u);
  }
  // Nor for a frame given up (a run ends at once then, but a call that held its thread past
  // the give-up returns into the script): the thread may have been held so long that the
  // preview draws on without it, into the list of the threads that serve now.
  newFrame();
  edit.focus = object.get();
  edit.chains[object.get()] = {entry};
  EXPECT_TRUE(Plugin::showsScriptAnchors(fixture.effect, context));
  givenUp.raise();
  const System::ObjectRunBudget::Cancellable frame(&givenUp);
  EXPECT_FALSE(Plugin::showsScriptAnchors(fixture.effect, context));
}

TEST_P(AnchorFunctionsTest, DraggingATrackHandleMovesTheTracks) {
  // Without midpoints the end handle is the track's last value.
  object->boundaries.clear();
  context.setObject(object, object->frames());
  Effect::EffectItemNumber& x = addTrack("track0", {100, 995});
  Effect::EffectItemNumber& y = addTrack("track1", {50, 60});
  run("obj.setanchor('track', 2)");
  ASSERT_EQ(handles().size(), 2u);
  EXPECT_TRUE(drag(1, 10.0f, -5.0f));
  // The end point changes; track0 stops at its maximum.
  EXPECT_EQ(x.values, (std::vector<int>{100, 1000}));
  EXPECT_EQ(y.values, (std::vector<int>{50, 55}));
  expectPoint(lastCurrent, 1005.0f, 55.0f);
  EXPECT_TRUE(drag(0, -1.0f, 2.0f));
  EXPECT_EQ(x.values, (std::vector<int>{99, 1000}));
  EXPECT_EQ(y.values, (std::vector<int>{52, 55}));
}

TEST_P(AnchorFunctionsTest, ASlowDragCarriesWhatIsLessThanAStepIntoTheNextMotion) {
  object->boundaries.clear();
  context.setObject(object, object->frames());
  Effect::EffectItemNumber& x = addTrack("track0", {0});
  run("obj.setanchor('track', 1)");
  ASSERT_EQ(handles().size(), 1u);
  // One drag of ten motions, 0.3 of a step each, with one event as the preview keeps it.
  const TestSupport::AddedAnchor& handle = *handles().front();
  Anchor::AnchorEvent event;
  event.kind = Anchor::EventKind::Drag;
  event.object = object;
  event.frames = object->frames();
  event.viewWidth = event.viewHeight = 2;
  event.sourceMatrix = handle.item.sourceMatrix;
  event.startPoint = handle.item.startPoint;
  event.currentPoint = handle.item.currentPoint;
  event.extra = handle.item.extra;
  for (int motion = 1; motion <= 10; ++motion) {
    event.deltaX = 0.3f * static_cast<float>(motion);
    ASSERT_TRUE(fixture.effect.anchorEvent(event));
  }
  // The track went as far as the pointer, in whole steps; the handle is where the track is.
  EXPECT_EQ(x.values, (std::vector<int>{3}));
  expectPoint(event.currentPoint, 3.0f, 0.0f);
}

TEST_P(AnchorFunctionsTest, DraggingA3DTrackHandleMovesTheDepth) {
  Effect::EffectItemNumber& x = addTrack("track0", {0});
  addTrack("track1", {0});
  Effect::EffectItemNumber& z = addTrack("track2", {0});
  // Turned a quarter about Y, the screen's x runs along the object's z.
  context.outputView.rotationY = 90.0f;
  run("obj.setanchor('track', 1, 'xyz')");
  ASSERT_EQ(handles().size(), 1u);
  EXPECT_EQ(Effect::ScriptAnchorBinding::fromExtra(handles()[0]->item.extra).dimension, 3);
  EXPECT_TRUE(drag(0, 10.0f, 0.0f));
  EXPECT_EQ(x.values, std::vector<int>{0});
  ASSERT_EQ(z.values.size(), 1u);
  EXPECT_EQ(std::abs(z.values[0]), 10);
}

TEST_P(AnchorFunctionsTest, DraggingATableHandleRewritesTheText) {
  struct Case {
    const char* text;
    const char* options;
    int handle;
    float dx, dy;
    const char* written;
  };
  const Case cases[] = {
      {"0,0,100,50", "", 1, 1, 2, "0.00,0.00,101.00,52.00"},
      // The list ends at the piece that is no number and is padded to the count.
      {"1,x,3", "", 0, 1, 1, "2.00,1.00,0.00,0.00"},
      // Numbers beyond the count are dropped.
      {"1,2,3,4,5", "", 0, 0.5, 0, "1.50,2.00,3.00,4.00"},
      {"1,2,3,4,5,6", ", 'xyz'", 1, 0, 0, "1.00,2.00,3.00,4.00,5.00,6.00"},
      {"0,0,0,0", ", 'inout'", 1, -3, 0, "0.00,0.00,-3.00,0.00"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case binds a table of its own.
    const std::string name = "pos" + std::to_string(++number);
    std::string& text = addTable(name, c.text);
    newFrame();
    run("obj.setanchor('" + name + "', 2" + c.options + ")");
    EXPECT_TRUE(drag(c.handle, c.dx, c.dy));
    EXPECT_EQ(text, c.written);
  }
}

TEST_P(AnchorFunctionsTest, DragsThatWriteNothing) {
  std::string& text = addTable("pos", "1,2");
  run("obj.setanchor('pos', 1) obj.setanchor('missing', 1)");
  ASSERT_EQ(handles().size(), 2u);
  // Only a drag is handled.
  for (const auto kind : {Anchor::EventKind::Press, Anchor::EventKind::DoubleClick,
                          Anchor::EventKind::RightDrag})
    EXPECT_FALSE(drag(0, 5.0f, 5.0f, kind));
  EXPECT_EQ(text, "1,2");
  // The second declaration names no variable: its drag is handled and changes nothing.
  Anchor::AnchorEvent event;
  event.extra = handles()[1]->item.extra;
  event.viewWidth = event.viewHeight = 2;
  event.deltaX = 4.0f;
  EXPECT_TRUE(fixture.effect.anchorEvent(event));
  EXPECT_EQ(text, "1,2");
  // A handle whose numbers lie beyond the bound list.
  auto beyond = Effect::ScriptAnchorBinding::fromExtra(handles()[0]->item.extra);
  beyond.point = 1;
  event.extra = beyond.toExtra();
  EXPECT_TRUE(fixture.effect.anchorEvent(event));
  EXPECT_EQ(text, "1,2");
}

// The preview follows the hovered handle from frame to frame by its id: the declarations of
// one run number their handles on from each other, the same way in every frame, and a drag
// still reaches the point of its own declaration.
TEST_P(AnchorFunctionsTest, EachDeclarationsHandlesHaveTheirOwnIds) {
  std::string& first = addTable("a", "0,0,1,1");
  std::string& second = addTable("b", "5,5,6,6,7,7");
  addTrack("track0", {0});
  const std::string script =
      "obj.setanchor('a', 2) obj.setanchor({1, 1}, 1, 'line') obj.setanchor('b', 3)"
      " obj.setanchor('track', 1)";
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    newFrame();
    run(script);
    const auto circles = handles();
    ASSERT_EQ(circles.size(), 6u);
    // A table of positions has no handles and takes no ids.
    const int points[] = {0, 1, 0, 1, 2, 0};
    for (std::size_t k = 0; k < circles.size(); ++k) {
      EXPECT_EQ(circles[k]->id, static_cast<int>(k));
      EXPECT_EQ(Effect::ScriptAnchorBinding::fromExtra(circles[k]->item.extra).point, points[k]);
    }
  }
  // Handle 3 is point 1 of "b": its numbers move, "a" stays.
  EXPECT_TRUE(drag(3, 2.0f, 1.0f));
  EXPECT_EQ(second, "5.00,5.00,8.00,7.00,7.00,7.00");
  EXPECT_EQ(first, "0,0,1,1");
}

TEST_P(AnchorFunctionsTest, WrongArgumentsAreScriptErrors) {
  TestSupport::LogCapture log;
  addTable("pos", "0,0");
  struct Case {
    const char* call;
    const char* error;
  };
  const Case cases[] = {
      {"obj.setanchor()", "bad argument #1"},
      {"obj.setanchor(nil, 2)", "bad argument #1"},
      {"obj.setanchor('pos')", "bad argument #2"},
      {"obj.setanchor('pos', 'two')", "bad argument #2"},
      {"obj.setanchor('pos', 2, {})", "bad argument #3"},
      {"obj.setanchor('pos', 2, 'line', true)", "bad argument #4"},
      {"obj.setanchor('pos', 2, 'color', 'red')", "bad argument #4"},
      {"obj.setanchor('pos', -1)", "invalid anchor count=-1"},
      {"obj.setanchor('pos', 2 ^ 21)", "invalid anchor count=2097152"},
      {"obj.setanchor({}, 2 ^ 40)", "invalid anchor count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    log.clear();
    EXPECT_THAT(whatOf([&] { run(c.call); }), HasSubstr(c.error));
    const auto logged = log.texts("SCRIPT");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_THAT(logged[0], HasSubstr(c.error));
  }
  EXPECT_EQ(list->size(), 0u);
}

// The handles and lines of a declaration stay in the preview's list beside the script's
// memory (a few hundred bytes each): they count against the run's memory bound, and a
// declaration beyond it fails the run before any of them is added. Here 200 000 points of
// a line take about 77 MB, over a bound of 48 MB; 1 000 take 0.4 MB.
TEST_P(AnchorFunctionsTest, HandlesAndLinesCountAgainstTheRunsMemoryBound) {
  TestSupport::SmallMemory bound(24, 48);
  struct Case {
    int points;
    bool declared;
  };
  for (const Case c : {Case{1000, true}, Case{200000, false}}) {
    SCOPED_TRACE(c.points);
    newFrame();
    const std::string points = std::to_string(c.points);
    const std::string outcome = TestSupport::outcomeOf([&] {
      return run("local t = {} for i = 1, 2 * " + points + " do t[i] = i end "
                 "mes(obj.setanchor(t, " + points + ", 'line'))");
    });
    if (c.declared) {
      EXPECT_EQ(outcome, points);
      EXPECT_EQ(lines().size(), static_cast<std::size_t>(c.points) - 1);
    } else {
      EXPECT_THAT(outcome, HasSubstr(Plugin::kMemoryExceeded));
      EXPECT_EQ(list->size(), 0u);
    }
  }
}

TEST_P(AnchorFunctionsTest, OnlyEffectScriptsDeclareHandles) {
  TestSupport::MovementFixture movement;
  auto run = movement.instance(*engine, context);
  EXPECT_THAT(whatOf([&] { run->executeMovement("return obj.setanchor('a', 1)"); }),
              HasSubstr("not effect script."));
}

// The values behind the handles, read and written without a run.
TEST(ScriptTableValuesTest, TextsReadAsNumberLists) {
  struct Case {
    const char* text;
    std::vector<float> values;
  };
  const Case cases[] = {
      {"1,2,3", {1, 2, 3}},
      {" 1, 2.5 ,-3", {1, 2.5f, -3}},
      {"1,x,3", {1}},
      {"1,2,", {1, 2}},
      {"", {}},
      {"+4,7px", {4, 7}},
      {"1,1e40,2", {1}},  // beyond a float
      {"nan,1", {}},
      {"{1,2}", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Effect::ScriptFilter effect("values");
    effect.addScriptItem("t", std::make_unique<Effect::EffectItemString>(
                                  effect.items, "t", c.text, Effect::ItemType::ScriptString2));
    EXPECT_EQ(effect.getTableValues("t"), c.values);
  }
}

TEST(ScriptTableValuesTest, NamesFindTheirTables) {
  Effect::ScriptFilter effect("values");
  effect.addScriptItem("@local a", std::make_unique<Effect::EffectItemString>(
                                       effect.items, "a", "1,2", Effect::ItemType::ScriptString2));
  effect.addScriptItem("b", std::make_unique<Effect::EffectItemString>(effect.items, "b", "3",
                                                                       Effect::ItemType::String));
  effect.addScriptItem("c", std::make_unique<Effect::EffectItemString>(effect.items, "c", "3",
                                                                       Effect::ItemType::Number));
  EXPECT_EQ(effect.getTableValues("a"), (std::vector<float>{1, 2}));
  EXPECT_TRUE(effect.getTableValues("b").empty());  // no table
  EXPECT_TRUE(effect.getTableValues("z").empty());
  effect.setTableValues("a", {0.126f, -2, 1000});
  effect.setTableValues("b", {1});
  effect.setTableValues("z", {1});
  EXPECT_EQ(effect.findScriptVariable("@local a")->toString(), "0.13,-2.00,1000.00");
  EXPECT_EQ(effect.findScriptVariable("b")->toString(), "3");
  // A number-kind item that is no number item.
  EXPECT_EQ(effect.getTrackItem(0), nullptr);
  effect.addScriptItem("track0", std::make_unique<Effect::EffectItemString>(
                                     effect.items, "t", "", Effect::ItemType::Number));
  EXPECT_THAT(whatOf([&] { effect.getTrackItem(0); }), HasSubstr("invalid effect item type."));
}

}  // namespace
