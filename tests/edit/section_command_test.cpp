// The commands that change an object in place: midpoints, flags, groups, chains and
// movements. Each is one undo step that undo and redo replay to the very same scene; a
// refused command changes nothing and logs nothing; each logs its line. The cursor
// commands move the cursor between the focus object's points.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../system/log_capture.h"
#include "edit/edit_command_flag.h"
#include "edit/edit_command_group.h"
#include "edit/edit_command_movement.h"
#include "edit/edit_command_section.h"
#include "edit/edit_menu_predicates.h"
#include "edit/group.h"
#include "edit/scripted_edit_ui.h"
#include "effect/builtin_movements.h"
#include "edit/effect_edit_access.h"
#include "effect/edit_access.h"
#include "effect/effect_define.h"
#include "registry_fixture.h"
#include "system/file.h"
#include "system/object_run_budget.h"

namespace {

using ChainFixture::Kind;
using ChainFixture::KindEffect;
namespace Command = Edit::EditCommand;

// A straight line that accelerates by default, carries one parameter and an easing curve.
class EasedMove : public Effect::LinearMove {
 public:
  static constexpr const char* kName = "加速移動";
  EasedMove() {
    name = kName;
    // Makes setMovement leave FlagAccelerate set on the items that take this movement;
    // SetMovementTakesTheKindItsOptionsAndPoints checks the flags for exactly that value.
    accelerate = OfferedOn;
    // The 5.0 turns up again as the items' params after setMovement and as the initial number the
    // settings dialog offers.
    defaultParams = {5.0};
    defaultTimeControl = {0.0, 0.0, 1.0, 1.0};
    // With this set, choosing the movement leads to one showTimeControl call for the clicked item.
    timeControl = true;
  }
};

// A movement that notes, for every value asked of it, when the time its thread's scripts
// share began (none outside such a time).
class BudgetNoting : public Effect::MovementBase {
 public:
  static constexpr const char* kName = "テスト時間記録";
  BudgetNoting() : MovementBase(kName, -1) {}
  double getValue(const Effect::EffectItemNumber&, const Effect::SectionPosition&,
                  const Effect::EffectContext&) const override {
    // The optional is stored as it is, so a call made outside a shared time leaves an empty entry
    // instead of none, and the entries still count the calls.
    starts().push_back(System::ObjectRunBudget::start());
    return 0.0;
  }
  static std::vector<std::optional<std::chrono::steady_clock::time_point>>& starts() {
    // Static because the movement is registered by type and the test holds no instance it could
    // ask. The list therefore outlives a single test and must be cleared before it is used.
    static std::vector<std::optional<std::chrono::steady_clock::time_point>> noted;
    return noted;
  }
};

// A filter whose three coordinates move together.
const Kind kPositionKind{"座標", 3, 1, 1};
class PositionEffect : public KindEffect {
 public:
  PositionEffect() : KindEffect(kPositionKind) {
    // The three items start with two values each, start and end, which fits an object without
    // midpoints. A test that sets boundaries by hand has to resize them to pointCount() itself.
    for (auto* item : {&px, &py, &pz}) {
      item->setMovementKind(Effect::MovementRegistry::instance().findMovement("直線移動"));
      item->resizeValues(2);
      // The pointer leads to this very object's link, which is how a command given one coordinate
      // finds the other two.
      item->linkGroup = &link;
    }
  }
  // Builds a new object instead of copying this one: a memberwise copy would keep linkGroup and
  // the pointers in link aimed at the source's items.
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<PositionEffect>(); }

  Effect::EffectItemNumber px{items, "PX", 0, -1000, 1000, 1};
  Effect::EffectItemNumber py{items, "PY", 0, -1000, 1000, 1};
  Effect::EffectItemNumber pz{items, "PZ", 0, -1000, 1000, 1};
  Effect::NumberItemList link{&px, &py, &pz};
};

// Starts the services with the test kinds and movements, then judges commands from outside.
// state() turns the scene into text, and runUndoable and expectNothing compare that text and the
// number of undo steps around a command. The captured log supplies the command's own line. Objects
// are placed and prepared directly, so only the command under test should add a step inside those
// helpers.
class SectionCommands : public ChainFixture::RegistryFixture {
 protected:
  void SetUp() override {
    Effect::EffectService::Catalogue catalogue;
    catalogue.movements = [](Effect::EffectService& registry) {
      registry.registerMovement<EasedMove>();
      registry.registerMovement<BudgetNoting>();
    };
    // PositionEffect is registered on its own because it is a class with linked items, while the
    // kinds from the table all share KindEffect.
    catalogue.firstEffects = [](Effect::EffectService& registry) {
      for (const Kind& kind : ChainFixture::kKinds) registry.registerEffect<KindEffect>(kind);
      registry.registerEffect<PositionEffect>();
    };
    startServices(std::move(catalogue));
    log.clear();  // the registry's start
  }

  void select(std::initializer_list<std::shared_ptr<Edit::Object>> objects) {
    // Adds to the present selection. A test that needs a different one calls clearSelection first.
    for (const auto& object : objects) edit().selectObject(object, false);
  }
  std::size_t steps() { return scene().undoHistory.steps.size(); }
  Undo::UndoService& undo() { return *Undo::UndoService::instance(); }

  // Everything these commands may change, as text: per object its frames, boundaries,
  // flags and group, and per effect its flags and every item's text.
  std::string state() {
    std::ostringstream out;
    // Groups get numbers by first sight, with 0 for an ungrouped object. The text thus depends on
    // who shares a group and not on the address of a Group.
    std::map<const Edit::Group*, int> groups;
    for (int layer = 0; layer < scene().layerCount(); ++layer) {
      for (const auto& object : scene().getLayerObjects(layer).objects) {
        int group = 0;
        if (object->group)
          group = groups.try_emplace(object->group.get(), groups.size() + 1).first->second;
        out << "L" << object->layer << " " << object->start << ".." << object->end << " b";
        for (int32_t boundary : object->boundaries) out << boundary << ",";
        // The int{} conversions matter: the flags are byte-sized, and a stream would write such a
        // byte as a character instead of a digit.
        out << " c" << int{object->camera} << int{object->clipping} << " g" << group << "\n";
        for (const auto& effect : object->effects) {
          out << "  " << effect->name << " d" << effect->disable << " l" << effect->lock;
          for (const auto* item : effect->items) out << " [" << item->toString() << "]";
          out << "\n";
        }
      }
    }
    return out.str();
  }

  // Runs the command; checks that it made exactly one step and that undo brings back the
  // scene as it was and redo the scene as the command left it.
  template <class Run>
  void runUndoable(Run&& command) {
    // On return the scene is in the redone state, so what a test checks afterwards also covers
    // redo. Pointers to effects should be fetched again after this helper, as
    // SetEffectPlacesOrReplaces does.
    const std::string before = state();
    const std::size_t stepsBefore = steps();
    command();
    const std::string after = state();
    // Has to stand before the undo below: had the command made no step, undo would take back an
    // earlier one and the comparisons would mislead. The ASSERT leaves only this helper; the
    // calling test carries on.
    ASSERT_EQ(steps(), stepsBefore + 1);
    // Without a visible difference the undo and redo checks would pass for a command that does
    // nothing. Each case must therefore start from a state that the command really changes.
    EXPECT_NE(after, before);
    undo().undo();
    EXPECT_EQ(state(), before);
    undo().redo();
    EXPECT_EQ(state(), after);
  }
  // A command that must change nothing: no step, the same scene, the lock free.
  template <class Run>
  void expectNothing(Run&& command) {
    const std::string before = state();
    const std::size_t stepsBefore = steps();
    command();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(steps(), stepsBefore);
    // Opened after the comparisons, so this update cannot influence them.
    edit().beginUpdate().close();
  }
  // The last INFO record of a command (undo and redo log lines of their own).
  TestSupport::LogCapture::Record lastCommandRecord() {
    // Walks backwards from the newest record. rfind with position 0 matches only at the very start
    // of the place, so "Undo::..." is skipped while "Edit::EditCommand::createSection" is taken.
    const auto records = log.records();
    for (auto record = records.rbegin(); record != records.rend(); ++record)
      if (record->level == "INFO" && record->place.rfind("Undo::", 0) != 0) return *record;
    // With no matching record the result is an empty one, which noCommandLog() recognises by its
    // empty text.
    return {};
  }
  std::string lastInfo() { return lastCommandRecord().text; }
  std::string lastPlace() { return lastCommandRecord().place; }
  bool noCommandLog() { return lastCommandRecord().text.empty(); }
  // The index counts positions in the chain, so in an object that starts with 座標 the track of a
  // following ぼかし is at 1.
  static Effect::EffectItemNumber& track(const Edit::Object& object, std::size_t effect = 0) {
    return kindAt(object, effect).x;
  }

  // A member, so it exists before SetUp() starts the services; that is why SetUp() clears it at
  // its end.
  TestSupport::LogCapture log;
};

// --- midpoints ---------------------------------------------------------------------------

TEST_F(SectionCommands, CreateSectionPlacesTheMidpointAndItsValue) {
  struct Case {
    const char* what;
    std::vector<int32_t> boundaries;
    int frame;
    std::vector<int32_t> expected;
  };
  // In the last row the first section runs from 0 to 1. One frame after its start is the existing
  // midpoint 1, so the search moves to the section starting at 1 and finds 2 free. The object
  // starts at 0, so frames and the offsets in boundaries are the same numbers here.
  const Case cases[] = {
      {"inside the only section", {}, 25, {25}},
      {"on a section's first frame: one frame later", {50}, 50, {50, 51}},
      {"on the object's start: one frame later", {}, 0, {1}},
      {"a full section passes it on to the next", {1}, 0, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto object = put(0, 0, 100, {"ぼかし"});
    object->boundaries = c.boundaries;
    // Boundaries were set behind the command's back, so the track must be brought to one value per
    // point by hand before the command inserts another.
    track(*object).resizeValues(object->pointCount());
    log.clear();
    runUndoable([&] { Command::createSection(object, c.frame); });
    EXPECT_EQ(object->boundaries, c.expected);
    // One value per midpoint plus those of the start and the end: for {50, 51} that makes four.
    EXPECT_EQ(track(*object).values.size(), c.expected.size() + 2);
    EXPECT_EQ(lastPlace(), "Edit::EditCommand::createSection");
    EXPECT_EQ(lastInfo(), "create section layer=0 frame=" + std::to_string(c.frame));
    auto scope = edit().beginUpdate();
    scope.updateLayer = true;
    // Frees the place on layer 0, where the next case puts its own object over the same frames.
    scene().removeObject(*object);
    scope.close();
  }
}

TEST_F(SectionCommands, ANewMidpointTakesTheValueTheTrackHadThere) {
  auto object = put(0, 0, 100, {"ぼかし"});
  track(*object).values = {0, 1000};  // 0.0 .. 100.0 at step 0.1
  Command::createSection(object, 25);
  // Frame 25 is a quarter of the way from 0 to 100, so the stored value is 1000 * 25 / 100 = 250,
  // which stands for 25.0. The neighbouring values stay as they were.
  EXPECT_EQ(track(*object).values, (std::vector<int>{0, 250, 1000}));
}

// The values of a new midpoint are taken inside the edit, on the window's thread: the
// scripts of all its objects share one run's time, begun when the edit began, so that an edit
// of many objects with slow scripts costs the window no more than one.
TEST_F(SectionCommands, OneEditsScriptsShareOneTime) {
  auto a = put(0, 0, 99, {"ぼかし"});
  auto b = put(1, 0, 99, {"ぼかし"});
  // Both tracks get the noting movement, so asking for the value at a new midpoint leaves one
  // entry per object.
  for (const auto& object : {a, b})
    track(*object).setMovementKind(
        Effect::MovementRegistry::instance().findMovement(BudgetNoting::kName));
  select({a, b});
  // Drops whatever was noted before, so that the count below belongs to this edit alone.
  BudgetNoting::starts().clear();
  Command::createSectionAtFrame(40);
  ASSERT_EQ(BudgetNoting::starts().size(), 2u);
  // Needed before the comparison, since two empty optionals are equal and the next check would
  // pass even if no time had been running.
  ASSERT_TRUE(BudgetNoting::starts()[0]);
  EXPECT_EQ(BudgetNoting::starts()[0], BudgetNoting::starts()[1]);
  EXPECT_FALSE(System::ObjectRunBudget::start()) << "the time ends with the edit";
  EXPECT_EQ(a->boundaries, (std::vector<int32_t>{40}));
  EXPECT_EQ(b->boundaries, (std::vector<int32_t>{40}));
}

TEST_F(SectionCommands, SectionsAtFrameActOnTheTargetsThatTakeThem) {
  auto a = put(0, 0, 99, {"ぼかし"});
  auto b = put(1, 40, 99, {"ぼかし"});
  auto c = put(2, 0, 99, {"ぼかし"});
  // The midpoint is an offset from the object's start. c starts at 0, so it lies on frame 40, and
  // the track needs three values to match.
  c->boundaries = {40};
  track(*c).resizeValues(3);
  select({a, b, c});
  // b starts on the frame and c has a midpoint there: only a takes one.
  runUndoable([&] { Command::createSectionAtFrame(40); });
  EXPECT_EQ(a->boundaries, (std::vector<int32_t>{40}));
  EXPECT_TRUE(b->boundaries.empty());
  EXPECT_EQ(c->boundaries, (std::vector<int32_t>{40}));
  EXPECT_EQ(lastPlace(), "Edit::EditCommand::createSection");
  // num counts the selected targets, not the objects changed: three were selected and only a took
  // a midpoint.
  EXPECT_EQ(lastInfo(), "create section frame=40 num=3");

  // One past a midpoint removes nothing; on it removes it from every target holding it.
  expectNothing([&] { Command::deleteSectionAtFrame(41); });
  // a holds the midpoint from the command above and c the one it began with. b has none, yet it is
  // still counted in num=3.
  runUndoable([&] { Command::deleteSectionAtFrame(40); });
  EXPECT_TRUE(a->boundaries.empty());
  EXPECT_TRUE(c->boundaries.empty());
  EXPECT_EQ(track(*a).values.size(), 2u);
  EXPECT_EQ(lastPlace(), "Edit::EditCommand::deleteSection");
  EXPECT_EQ(lastInfo(), "delete section frame=40 num=3");
}

TEST_F(SectionCommands, DeleteSectionRemovesOneMidpointWithItsValue) {
  auto object = put(3, 10, 109, {"ぼかし"});
  object->boundaries = {20, 50};
  track(*object).values = {0, 1, 2, 3};
  // The index counts points, not boundaries: 0 is the start, 1 and 2 are the midpoints at offsets
  // 20 and 50, 3 is the end. Index 2 therefore removes boundaries[1] and values[2].
  runUndoable([&] { Command::deleteSection(object, 2); });
  EXPECT_EQ(object->boundaries, (std::vector<int32_t>{20}));
  EXPECT_EQ(track(*object).values, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(lastPlace(), "Edit::EditCommand::deleteSection");
  EXPECT_EQ(lastInfo(), "delete section layer=3 frame=10 section=2");
  // A point index that names no midpoint changes nothing.
  for (int index : {0, 2, -1}) expectNothing([&] { Command::deleteSection(object, index); });
}

TEST_F(SectionCommands, WithoutTargetsTheFrameFormsDoNothing) {
  // Placed but not selected: the frame forms work on the selection and must not pick up an object
  // merely because it covers the frame.
  put(0, 0, 99, {"ぼかし"});
  log.clear();
  expectNothing([] { Command::createSectionAtFrame(10); });
  expectNothing([] { Command::deleteSectionAtFrame(10); });
  expectNothing([] { Command::clearGroup(); });
  EXPECT_TRUE(noCommandLog());
}

// --- flags -------------------------------------------------------------------------------

TEST_F(SectionCommands, CameraAndClippingExcludeEachOther) {
  struct Case {
    bool camera;  // else clipping
    bool enable;
    int cameraBefore, clippingBefore, cameraAfter, clippingAfter;
    const char* line;
  };
  // Switching one flag on clears the other, and switching it off leaves the other at 0. Each row
  // begins with the opposite of what it sets, so that runUndoable sees a change.
  const Case cases[] = {
      {true, true, 0, 1, 1, 0, "set enable camera layer=0 frame=5 enable=1"},
      {true, false, 1, 0, 0, 0, "set enable camera layer=0 frame=5 enable=0"},
      {false, true, 1, 0, 0, 1, "set enable clipping layer=0 frame=5 enable=1"},
      {false, false, 0, 1, 0, 0, "set enable clipping layer=0 frame=5 enable=0"},
  };
  auto object = put(0, 5, 50, {"図形"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Written straight into the object, without a step. The undo inside runUndoable returns to
    // these values, not to those of the previous case.
    object->camera = static_cast<uint8_t>(c.cameraBefore);
    object->clipping = static_cast<uint8_t>(c.clippingBefore);
    runUndoable([&] {
      if (c.camera)
        Command::setEnableCameraObject(object, c.enable);
      else
        Command::setEnableClippingObject(object, c.enable);
    });
    EXPECT_EQ(object->camera, c.cameraAfter);
    EXPECT_EQ(object->clipping, c.clippingAfter);
    EXPECT_EQ(lastInfo(), c.line);
  }
}

TEST_F(SectionCommands, SwitchingObjectsOffTouchesTheirHeadOrEveryFilter) {
  auto media = put(0, 0, 99, {"図形", "ぼかし"});  // input, output, filter
  auto filters = put(1, 0, 99, {"ぼかし", "色調補正"});
  // The output 標準描画 was not asked for in put() but stands at index 1, so the filter is at index 2.
  // The checks below rely on these positions.
  ASSERT_EQ(chainOf(*media), (std::vector<std::string>{"図形", "標準描画", "ぼかし"}));
  runUndoable([&] { Command::setEnableObject({media, filters}, false); });
  // An object with an input is switched off by its first effect alone; its output and filters keep
  // their own flags. An object made of filters has no such head, so each of its filters is
  // disabled.
  EXPECT_TRUE(media->effects[0]->disable);
  EXPECT_FALSE(media->effects[1]->disable);
  EXPECT_FALSE(media->effects[2]->disable);
  EXPECT_TRUE(filters->effects[0]->disable);
  EXPECT_TRUE(filters->effects[1]->disable);
  EXPECT_EQ(lastPlace(), "Edit::EditCommand::setEnableObject");
  EXPECT_EQ(lastInfo(), "set enable effect num=2 enable=0");

  // Names a single effect and touches only that one, unlike the object form above.
  runUndoable([&] { Command::setEnableEffect(media, media->effects[2], false); });
  EXPECT_TRUE(media->effects[2]->disable);
  EXPECT_EQ(lastInfo(), "set enable effect [ぼかし] layer=0 frame=0 enable=0");

  log.clear();
  // An empty list is a quiet no-op: no step and, as the check below shows, no log line either.
  expectNothing([] { Command::setEnableObject({}, false); });
  expectNothing([] { Command::setLockObject({}, true); });
  EXPECT_TRUE(noCommandLog());
}

TEST_F(SectionCommands, LockingAnInputLocksItsOutput) {
  auto media = put(0, 0, 99, {"図形", "ぼかし"});
  runUndoable([&] { Command::setLockEffect(media, media->effects[0], true); });
  EXPECT_TRUE(media->effects[0]->lock);
  EXPECT_TRUE(media->effects[1]->lock);
  EXPECT_FALSE(media->effects[2]->lock);
  EXPECT_EQ(lastInfo(), "set lock effect [図形] layer=0 frame=0 lock=1");

  // A filter alone.
  runUndoable([&] { Command::setLockEffect(media, media->effects[2], true); });
  EXPECT_TRUE(media->effects[2]->lock);
  // The coupling works in one direction: locking the input took the output along, but unlocking
  // the output leaves the input locked.
  runUndoable([&] { Command::setLockEffect(media, media->effects[1], false); });
  EXPECT_TRUE(media->effects[0]->lock);
  EXPECT_FALSE(media->effects[1]->lock);

  auto other = put(1, 0, 99, {"ぼかし", "色調補正"});
  // other has no locks at this point; the change runUndoable needs comes from media, whose input
  // and filter are still locked. num counts objects, not effects.
  runUndoable([&] { Command::setLockObject({media, other}, false); });
  for (const auto& object : {media, other})
    for (const auto& effect : object->effects) EXPECT_FALSE(effect->lock);
  EXPECT_EQ(lastPlace(), "Edit::EditCommand::setLockObject");
  EXPECT_EQ(lastInfo(), "set lock effect num=2 lock=0");
}

TEST_F(SectionCommands, AClickedObjectWidensToTheTargetsOnlyWithCtrl) {
  auto a = put(0, 0, 99, {"ぼかし"});
  auto b = put(1, 0, 99, {"ぼかし"});
  auto outside = put(2, 0, 99, {"ぼかし"});
  select({a, b});
  struct Case {
    const char* what;
    std::optional<bool> ctrl;  // no hook: the key counts as up
    std::shared_ptr<Edit::Object> clicked;
    std::vector<bool> locked;  // a, b, outside
  };
  const Case cases[] = {
      {"no keyboard hook", std::nullopt, a, {true, false, false}},
      {"Ctrl up", false, a, {true, false, false}},
      {"Ctrl down on a target", true, a, {true, true, false}},
      {"Ctrl down off the targets", true, outside, {false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Created anew for each case, so the hook of one row does not reach the next and the first row
    // really runs without any.
    TestSupport::ScriptedEditUi services;
    if (c.ctrl) services.onIsControlKeyDown = [down = *c.ctrl] { return down; };
    // Returns all three objects to unlocked, whatever the previous case left. It runs outside
    // runUndoable because in the first case there is nothing to change.
    Command::setLockObject({a, b, outside}, false);
    runUndoable([&] { Command::setLockClickedObject(c.clicked, true); });
    EXPECT_EQ(
        (std::vector<bool>{a->effects[0]->lock, b->effects[0]->lock, outside->effects[0]->lock}),
        c.locked);
    // The enable form must choose the same objects as the lock form, so the expected pattern is
    // reused, read here as disabled.
    Command::setEnableClickedObject(c.clicked, false);
    EXPECT_EQ((std::vector<bool>{a->effects[0]->disable, b->effects[0]->disable,
                                 outside->effects[0]->disable}),
              c.locked);
    // Undoes the switching off for the next case; the locks are reset at the top of the loop.
    Command::setEnableObject({a, b, outside}, true);
  }
}

// --- groups ------------------------------------------------------------------------------

TEST_F(SectionCommands, GroupingMovesObjectsOutOfTheirGroups) {
  auto a = put(0, 0, 9, {"ぼかし"});
  auto b = put(1, 0, 9, {"ぼかし"});
  auto c = put(2, 0, 9, {"ぼかし"});
  auto d = put(3, 0, 9, {"ぼかし"});
  auto first = std::make_shared<Edit::Group>();
  auto second = std::make_shared<Edit::Group>();
  // Two groups of two. The selection below takes one member from each, so the command has to pull
  // objects out of both.
  for (const auto& [object, group] :
       {std::pair{a, first}, std::pair{b, first}, std::pair{c, second}, std::pair{d, second}})
    object->joinGroup(group);
  select({a, c});
  runUndoable([] { Command::setGroup(); });
  ASSERT_TRUE(a->group);
  EXPECT_EQ(a->group, c->group);
  EXPECT_EQ(a->group->members, (std::unordered_set<Edit::Object*>{a.get(), c.get()}));
  // The members left behind stay grouped.
  EXPECT_EQ(b->group, first);
  // A group may shrink to a single member; setGroup does not dissolve it.
  EXPECT_EQ(first->members, (std::unordered_set<Edit::Object*>{b.get()}));
  EXPECT_EQ(d->group, second);
  EXPECT_EQ(lastPlace(), "Edit::EditCommand::setGroup");
  EXPECT_EQ(lastInfo(), "set group object num=2");
  // Undo puts the members back into the groups they came from.
  undo().undo();
  // Read from the group itself, because state() only shows each object's side of the membership.
  // The redo that follows restores the new group for clearGroup.
  EXPECT_EQ(first->members, (std::unordered_set<Edit::Object*>{a.get(), b.get()}));
  undo().redo();

  runUndoable([] { Command::clearGroup(); });
  EXPECT_FALSE(a->group);
  EXPECT_FALSE(c->group);
  EXPECT_EQ(lastInfo(), "clear group object");

  // One selected object is no group.
  edit().clearSelection(false);
  select({b});
  log.clear();
  expectNothing([] { Command::setGroup(); });
  EXPECT_TRUE(noCommandLog());
}

// --- control objects ---------------------------------------------------------------------

TEST_F(SectionCommands, ControlObjectsReachDownToTheLowestSelectedLayer) {
  auto upper = put(1, 0, 9, {"グループ制御"});
  auto lowest = put(4, 0, 9, {"グループ制御"});
  auto plain = put(3, 0, 9, {"ぼかし"});
  ASSERT_TRUE(upper->controlFlag);
  // A marker value: the lowest object has no layers to reach down to, and the 7 shows that the
  // command left it alone instead of writing 0.
  kindAt(*lowest, 0).range.value = 7;
  select({upper, plain, lowest});
  runUndoable([] { Command::adjustLayerRange(); });
  // Layer 4 is the lowest selected, and the object stands on layer 1, so its range becomes 4 - 1 =
  // 3. The plain object on layer 3 plays no part in it.
  EXPECT_EQ(kindAt(*upper, 0).range.value, 3);
  EXPECT_EQ(kindAt(*lowest, 0).range.value, 7);  // already on the lowest layer

  // Without a control object, or with it alone, nothing.
  edit().clearSelection(false);
  select({plain});
  expectNothing([] { Command::adjustLayerRange(); });
  edit().clearSelection(false);
  select({upper});
  expectNothing([] { Command::adjustLayerRange(); });
  // The log has not been cleared since SetUp(), so this covers the successful run above as well as
  // the two that did nothing.
  EXPECT_TRUE(noCommandLog());
}

// --- effects -----------------------------------------------------------------------------

TEST_F(SectionCommands, SetEffectPlacesOrReplaces) {
  auto object = put(2, 30, 90, {"図形", "ぼかし", "色調補正"});
  const Effect::EffectBase* blur = object->effects[2].get();
  // The last argument chooses between placing (false) and replacing (true); blur is the effect the
  // position refers to.
  runUndoable([&] { Command::setEffect(object, "色調補正", blur, false); });
  EXPECT_EQ(chainOf(*object),
            (std::vector<std::string>{"図形", "標準描画", "ぼかし", "色調補正", "色調補正"}));
  EXPECT_EQ(lastPlace(), "Edit::EditCommand::setEffect");
  EXPECT_EQ(lastInfo(), "set effect [色調補正] layer=2 frame=30");

  // Fetched again instead of reusing the earlier pointer, since undo and redo have worked on the
  // chain in between.
  blur = object->effects[2].get();
  runUndoable([&] { Command::setEffect(object, "座標", blur, true); });
  EXPECT_EQ(chainOf(*object),
            (std::vector<std::string>{"図形", "標準描画", "座標", "色調補正", "色調補正"}));

  // An unknown name: the failure reaches the caller, the chain and the history stay.
  expectNothing([&] {
    // The exception is caught inside the lambda, so expectNothing still gets to compare the scene
    // and the step count after the failure.
    EXPECT_THROW(Command::setEffect(object, "無い効果", nullptr, false), std::exception);
  });
}

TEST_F(SectionCommands, AnEffectsMenuEntryRunsTheChainCommandThroughTheEditAccess) {
  auto object = put(0, 0, 50, {"ぼかし"});
  Edit::EffectEditAccess access;
  // The access is a local object registered by address, so it must be unregistered before the test
  // ends. A failed ASSERT in runUndoable leaves only the helper, and the reset below is still
  // reached.
  Effect::setEditAccess(&access);
  const Effect::EffectDefine* define = Effect::EffectService::instance()->findEffect("色調補正");
  // With no neighbour given, the new effect goes to the end of the chain.
  runUndoable([&] { define->addEffect(object, nullptr, false); });
  Effect::setEditAccess(nullptr);
  EXPECT_EQ(chainOf(*object), (std::vector<std::string>{"ぼかし", "色調補正"}));
}

TEST_F(SectionCommands, LoadEffectAddsTheFileEffectsOrFailsQuietly) {
  const std::string path = install_.path() + "/set.effect";
  {
    // The inner block ends the File's life before loadEffect opens the same path.
    System::File file;
    file.open(path, System::File::WriteExclusive);
    file.write("[Effect.0]\r\neffect.name=色調補正\r\n[Effect.1]\r\neffect.name=ぼかし\r\n");
  }
  auto object = put(1, 10, 60, {"図形", "ぼかし"});
  const Effect::EffectBase* output = object->effects[1].get();
  // Both effects land directly behind the output in the order of the file, ahead of the ぼかし that
  // was already there.
  runUndoable([&] { Command::loadEffect(object, path, output, false); });
  EXPECT_EQ(chainOf(*object),
            (std::vector<std::string>{"図形", "標準描画", "色調補正", "ぼかし", "ぼかし"}));
  EXPECT_EQ(lastInfo(), "load effect [" + path + "] layer=1 frame=10");

  const std::string bad = install_.path() + "/bad.effect";
  {
    System::File file;
    file.open(bad, System::File::WriteExclusive);
    // Readable text but without any [Effect.N] section, so the file opens and still offers nothing
    // to add.
    file.write("[Other]\r\nkey=1\r\n");
  }
  for (const std::string& failing : {install_.path() + "/missing.effect", bad}) {
    SCOPED_TRACE(failing);
    // Differs from setEffect with an unknown name, which throws: here the failure stays inside the
    // command and the caller sees only an unchanged scene.
    expectNothing([&] { EXPECT_NO_THROW(Command::loadEffect(object, failing, nullptr, false)); });
  }
}

// --- movements ---------------------------------------------------------------------------

TEST_F(SectionCommands, SetMovementTakesTheKindItsOptionsAndPoints) {
  auto object = put(0, 0, 99, {"座標"});
  object->boundaries = {30};
  auto& position = dynamic_cast<PositionEffect&>(*object->effects[0]);
  // Three points, start, midpoint and end, so each linked item needs three values.
  for (auto* item : position.link) item->resizeValues(object->pointCount());
  int pointed = 0;
  TestSupport::ScriptedEditUi services;
  services.onShowTimeControl = [&](const std::shared_ptr<Edit::Object>& target,
                                 Effect::EffectItemNumber& item) {
    EXPECT_EQ(target, object);
    // The curve is opened for the clicked item only. The later commands click px, so an unwanted
    // call from one of them would fail here.
    EXPECT_EQ(&item, &position.py);
    ++pointed;
  };

  runUndoable([&] { Command::setMovement(object, position.py, EasedMove::kName); });
  // The command was given py alone, yet the kind, flags and parameters reach every item of the
  // link group.
  for (auto* item : position.link) {
    EXPECT_EQ(item->movement()->name, EasedMove::kName);
    EXPECT_EQ(item->flags, Effect::EffectItemNumber::FlagAccelerate);
    EXPECT_EQ(item->params(), (std::vector<double>{5.0}));
    EXPECT_EQ(item->values.size(), 3u);
  }
  // One call for three linked items, and the undo and redo inside runUndoable did not repeat it.
  EXPECT_EQ(pointed, 1);
  EXPECT_EQ(lastPlace(), "Edit::EditCommand::setMovement");
  EXPECT_EQ(lastInfo(), "set move type [加速移動] layer=0 frame=0");

  // To a single value and back to a value per point.
  runUndoable([&] { Command::setMovement(object, position.px, "移動無し"); });
  // Clicked on px, checked on pz: 移動無し reduces the whole group to one value each, and the
  // accelerate flag is gone too.
  EXPECT_EQ(position.pz.values.size(), 1u);
  EXPECT_EQ(position.pz.flags, 0);
  runUndoable([&] { Command::setMovement(object, position.px, "直線移動"); });
  // The single value is spread over the points again, three for start, midpoint and end.
  EXPECT_EQ(position.pz.values.size(), 3u);

  // The movement it has already: a log line, no step.
  log.clear();
  expectNothing([&] { Command::setMovement(object, position.px, "直線移動"); });
  // The line is written even though nothing changes, so a log line alone is no proof that a step
  // was made.
  EXPECT_EQ(lastInfo(), "set move type [直線移動] layer=0 frame=0");
  // An unknown movement is refused before anything opens.
  expectNothing([&] {
    try {
      Command::setMovement(object, position.px, "無い移動");
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find("not found movement."), std::string::npos);
    }
  });
}

TEST_F(SectionCommands, ToggledFlagsEndAlikeInTheLinkGroup) {
  auto object = put(0, 0, 99, {"座標", "ぼかし"});
  auto& position = dynamic_cast<PositionEffect&>(*object->effects[0]);
  constexpr int kAccelerate = Effect::EffectItemNumber::FlagAccelerate;
  struct Case {
    const char* what;
    std::vector<int> before;  // x, y, z
    int flag;
    std::vector<int> after;
  };
  // The clicked px decides and the others follow. In the second row px is off, so all end on, and
  // z stays 1 instead of being flipped to 0. In the last row bit 2 is cleared everywhere, while y
  // keeps bit 1: 3 becomes 1.
  const Case cases[] = {
      {"all off", {0, 0, 0}, kAccelerate, {1, 1, 1}},
      {"clicked off, one on already", {0, 0, 1}, kAccelerate, {1, 1, 1}},
      {"clicked on, one off already", {1, 0, 1}, kAccelerate, {0, 0, 0}},
      {"other bits stay", {2, 3, 2}, 2, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t i = 0; i < 3; ++i) position.link[i]->flags = c.before[i];
    runUndoable([&] { Command::toggleMovementFlag(object, position.px, c.flag); });
    EXPECT_EQ((std::vector<int>{position.px.flags, position.py.flags, position.pz.flags}), c.after);
    EXPECT_EQ(lastInfo(), "toggle move flag [" + std::to_string(c.flag) + "] layer=0 frame=0");
  }
  // Without a link group only the track itself.
  auto& alone = track(*object, 1);
  runUndoable([&] {
    Command::toggleMovementFlag(object, alone, Effect::EffectItemNumber::FlagIgnoreMidpoints);
  });
  EXPECT_EQ(alone.flags, Effect::EffectItemNumber::FlagIgnoreMidpoints);
  // The coordinates sit in the same object but are not linked to this track, so they keep the 0
  // the last case left.
  EXPECT_EQ(position.px.flags, 0);
}

TEST_F(SectionCommands, MovementSettingsThroughTheDialog) {
  auto object = put(0, 0, 99, {"座標"});
  auto& position = dynamic_cast<PositionEffect&>(*object->effects[0]);
  Command::setMovement(object, position.px, EasedMove::kName);

  // No dialog, or a cancelled one: nothing.
  expectNothing([&] { Command::showMovementSettingsDialog(object, position.px); });
  // Captured by reference: empty it plays the cancelled dialog, and assigning it later makes the
  // same hook confirm a number.
  std::optional<double> answer;
  std::string caption;
  TestSupport::ScriptedEditUi services;
  services.onAskNumber = [&](const std::string& title, const std::string& label, double initial,
                           double minimum, double maximum) {
    // Noted to prove that the question was asked. A cancelled dialog changes nothing, so without
    // it the test could not tell it from one that never opened.
    caption = title;
    EXPECT_EQ(label, "設定値");
    EXPECT_EQ(initial, 5.0);
    EXPECT_EQ(minimum, -2147483648.0);
    EXPECT_EQ(maximum, 2147483647.0);
    return answer;
  };
  expectNothing([&] { Command::showMovementSettingsDialog(object, position.px); });
  EXPECT_EQ(caption, EasedMove::kName);

  answer = 12.0;
  log.clear();
  runUndoable([&] { Command::showMovementSettingsDialog(object, position.px); });
  // One answer given for px sets the parameter of all three linked items.
  for (auto* item : position.link) EXPECT_EQ(item->params(), (std::vector<double>{12.0}));
  EXPECT_EQ(lastPlace(), "Edit::EditCommand::setMovementSettings");
  EXPECT_EQ(lastInfo(), "set movement settings layer=0 frame=0");

  // A movement without parameters offers nothing to set.
  caption.clear();
  Command::setMovement(object, position.px, "直線移動");
  expectNothing([&] { Command::showMovementSettingsDialog(object, position.px); });
  // Still empty after the clear above, so the hook was not called at all.
  EXPECT_TRUE(caption.empty());
}

// --- cursor ------------------------------------------------------------------------------

TEST_F(SectionCommands, TheCursorJumpsBetweenTheFocusPoints) {
  auto object = put(0, 100, 200, {"ぼかし"});
  object->boundaries = {20, 50};  // points 100, 120, 150, 200
  scene().cursorFrame = 0;
  // Without a focus object nothing moves.
  Command::jumpNextSection();
  EXPECT_EQ(scene().cursorFrame, 0);
  edit().setFocusObject(object);
  struct Case {
    int from;
    bool next;
    int to;
  };
  // Next takes the first point strictly after the cursor, previous the last one strictly before
  // it, so a cursor on a point moves on: 120 to 150 or 100. Where no such point exists the end
  // point is used: 200 next stays at 200, and 50 prev goes forward to 100.
  const Case cases[] = {
      {10, true, 100},   {100, true, 120},  {130, true, 150},  {150, true, 200},  {200, true, 200},
      {199, true, 200},  {250, false, 200}, {200, false, 150}, {150, false, 120}, {135, false, 120},
      {121, false, 120}, {110, false, 100}, {100, false, 100}, {50, false, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.next ? " next" : " prev"));
    scene().cursorFrame = c.from;
    if (c.next)
      Command::jumpNextSection();
    else
      Command::jumpPrevSection();
    EXPECT_EQ(scene().cursorFrame, c.to);
  }
  // Moving the cursor is not an edit: after all the jumps the history is still empty.
  EXPECT_EQ(steps(), 0u);
  EXPECT_TRUE(noCommandLog());
}

TEST_F(SectionCommands, JumpToTimeMovesToTheConfirmedFrame) {
  // This object's end is the last frame of the scene, the 500 at which the jump is stopped below.
  put(0, 0, 500, {"ぼかし"});
  scene().cursorFrame = 7;
  Command::jumpToTime();  // no dialog: nothing
  EXPECT_EQ(scene().cursorFrame, 7);
  std::optional<int> answer;
  TestSupport::ScriptedEditUi services;
  services.onAskTimeFrame = [&](const std::string& caption, const std::string& seconds,
                              const std::string& frames, int initial) {
    EXPECT_EQ(caption, "指定時間に移動");
    EXPECT_EQ(seconds, "秒数指定");
    EXPECT_EQ(frames, "フレーム数指定");
    // Compared with the live cursor, since it is 7 for the first two questions and 300 for the
    // last.
    EXPECT_EQ(initial, scene().cursorFrame);  // starts at the cursor
    return answer;
  };
  Command::jumpToTime();  // cancelled
  EXPECT_EQ(scene().cursorFrame, 7);
  answer = 300;
  Command::jumpToTime();
  EXPECT_EQ(scene().cursorFrame, 300);
  answer = 100000;  // past the last frame: kept at it
  Command::jumpToTime();
  EXPECT_EQ(scene().cursorFrame, 500);
}

}  // namespace

// --- menu predicates ---------------------------------------------------------------------

namespace {

TEST(MenuPredicates, SplitAndMidpointTestsPerFrame) {
  Edit::Object object(0, 100, 200);
  object.boundaries = {20, 21};  // points 100, 120, 121, 200; section 1 is one frame long
  struct Case {
    int frame;
    bool split, add, addAtStart;
  };
  // Splitting is allowed after the start up to and including 200. A midpoint needs a frame that is
  // no point yet: 101 and 122, but not 120 or 121. The section-start test holds only on a
  // section's first frame. At 120 the next frame is already a point, but the following section has
  // 122 free, so it still holds.
  const Case cases[] = {
      {99, false, false, false}, {100, false, false, true},  {101, true, true, false},
      {120, true, false, true},  {121, true, false, true},   {122, true, true, false},
      {200, true, false, false}, {201, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(Edit::canSplitAt(c.frame)(&object), c.split);
    EXPECT_EQ(Edit::canAddSectionAt(c.frame)(&object), c.add);
    EXPECT_EQ(Edit::canAddSectionAtSectionStart(c.frame)(&object), c.addAtStart);
  }
  // A one-frame object has no room anywhere.
  Edit::Object single(0, 5, 6);
  // One frame after the start is already the end at 6, and there is no further section to pass the
  // midpoint on to.
  EXPECT_FALSE(Edit::canAddSectionAtSectionStart(5)(&single));
}

}  // namespace
