// Undo and redo: every kind of item brings its target back to the identical state, steps
// are committed, trimmed and dropped as the history rules say, and the modified flag.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "edit/scripted_edit_ui.h"
#include "edit/color_setting_undo.h"
#include "edit/effect_undo_update.h"
#include "edit/group.h"
#include "edit/layer.h"
#include "edit/layer_objects.h"
#include "edit/layer_undo.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "edit/undo_service.h"
#include "edit_test_support.h"
#include "system/exception_text.h"

namespace {

using TestSupport::EditServices;
using TestSupport::TestControl;
using TestSupport::TestFilter;
using TestSupport::whatOf;

// Everything about an object an undo item may touch, for comparing states.
struct ObjectState {
  int32_t layer, start, end;
  std::vector<int32_t> boundaries;
  // Compared by pointer, so a replay that put back an equal copy of the group instead of the same
  // one would fail.
  std::shared_ptr<Edit::Group> group;
  Edit::EffectManager::EffectList effects;
  bool control;
  uint8_t clipping, camera;
  bool listed;  // its layer's slot lists it
  // The defaulted comparison covers every member, so a field added to the struct and filled in by
  // stateOf is compared without further work.
  bool operator==(const ObjectState&) const = default;
};

ObjectState stateOf(const Edit::Scene& scene, const Edit::Object& object) {
  // A removed object has layer -1, and the delete case takes its state after the removal, so this
  // lookup is also made with -1.
  const auto& slot = scene.getLayerObjects(object.layer);
  return {object.layer,  object.start,          object.end,         object.boundaries,
          object.group,  object.effects,        object.controlFlag, object.clipping,
          object.camera, slot.contains(&object)};
}

struct UndoSteps : ::testing::Test {
  EditServices services;
  Edit::Scene& scene() { return services.scene(); }
  Undo::UndoService& undo() { return services.undo(); }
};

// One edit of one object, recorded by its push: undo gives back the state before it, redo
// the state after it, as often as asked.
struct ObjectEdit {
  const char* kind;
  // Runs before the change inside the same step, because the item has to see the object as it was.
  // The change then edits the object without recording anything itself.
  std::function<void(Undo::UndoService&, const std::shared_ptr<Edit::Object>&)> push;
  std::function<void(Edit::UpdateSection&, Edit::Object&)> change;
};

TEST_F(UndoSteps, EveryObjectItemKindUndoesAndRedoesToTheIdenticalState) {
  auto group = std::make_shared<Edit::Group>();
  // Each row is one push paired with the kind of change that push is meant to cover. The update
  // item appears three times because it carries frames, layer and boundaries, each reached by a
  // different way of editing.
  const ObjectEdit edits[] = {
      {"update: frames", [](auto& undo, auto& object) { undo.pushObjectUpdate(object); },
       [](auto& scope, auto& object) {
         object.start = 200;
         object.end = 260;
         // The frames were written straight into the object, so the scene has to be told that the
         // order on its layer may have changed. The rows that go through a scene method need no
         // such call here.
         scope.scene->markSort(object);
       }},
      {"update: layer", [](auto& undo, auto& object) { undo.pushObjectUpdate(object); },
       [](auto& scope, auto& object) {
         scope.scene->moveObjectToLayer(object.shared_from_this(), 5);
       }},
      {"update: scaled boundaries", [](auto& undo, auto& object) { undo.pushObjectUpdate(object); },
       [](auto& scope, auto& object) { scope.scene->scaleObjectLength(object, 40); }},
      {"delete", [](auto& undo, auto& object) { undo.pushObjectDelete(object); },
       [](auto& scope, auto& object) { scope.scene->removeObject(object); }},
      {"section", [](auto& undo, auto& object) { undo.pushObjectSection(object); },
       [](auto&, auto& object) { object.addSection(140, nullptr); }},
      {"group", [](auto& undo, auto& object) { undo.pushObjectGroup(object); },
       [group](auto&, auto& object) { object.joinGroup(group); }},
      {"effect chain", [](auto& undo, auto& object) { undo.pushObjectEffect(object); },
       [](auto&, auto& object) { object.effects.push_back(std::make_shared<TestFilter>()); }},
      {"flags", [](auto& undo, auto& object) { undo.pushObjectFlag(object); },
       [](auto&, auto& object) {
         object.clipping = 1;
         object.camera = 0;
       }},
  };
  int round = 0;
  for (const ObjectEdit& edit : edits) {
    SCOPED_TRACE(edit.kind);
    // Spaces out the extra objects that the rounds leave on layer 9: round 1 takes frames 2 to 3,
    // round 2 takes 4 to 5, so they never overlap in the scene all rounds share.
    ++round;
    std::shared_ptr<Edit::Object> object;
    TestSupport::edit([&](auto& scope, auto& undo) {
      object = scope.scene->createEmptyObject(2, 100, 180);
      // Gives the object boundaries and an effect from the start, so the scaling row has something
      // to scale and the other rows can lose something if a replay is careless.
      object->boundaries = {20, 50};
      object->effects.push_back(std::make_shared<TestFilter>());
      // Creation is pushed after the object exists, while the other items are pushed before their
      // change. It forms a step of its own, which the end of the round undoes separately.
      undo.pushObjectCreate(object);
    });
    const ObjectState before = stateOf(scene(), *object);
    TestSupport::edit([&](auto& scope, auto& undo) {
      edit.push(undo, object);
      edit.change(scope, *object);
    });
    const ObjectState after = stateOf(scene(), *object);
    // Without a real difference the replays below would compare equal states and pass without
    // proving anything.
    ASSERT_NE(before, after);
    // The second pass starts from replayed states rather than from the original edit, so an item
    // that used up or overwrote its stored state would be caught.
    for (int again = 0; again < 2; ++again) {
      undo().undo();
      EXPECT_EQ(stateOf(scene(), *object), before);
      undo().redo();
      EXPECT_EQ(stateOf(scene(), *object), after);
    }
    // Undo the edit and the creation: the object leaves the scene.
    undo().undo();
    // The first undo took back the edit, this one takes back the creation. Both steps are now
    // waiting for redo, and the new edit that follows must drop them.
    undo().undo();
    EXPECT_EQ(object->layer, -1);
    EXPECT_FALSE(scene().getLayerObjects(2).contains(object.get()));
    // A new edit drops the redo steps.
    TestSupport::edit([&](auto& scope, auto& undo) {
      auto other = scope.scene->createEmptyObject(9, round * 2, round * 2 + 1);
      undo.pushObjectCreate(other);
    });
    EXPECT_FALSE(undo().canRedo());
  }
}

TEST_F(UndoSteps, DeleteThenUndoPutsTheSameObjectWithTheSameEffectsBack) {
  std::shared_ptr<Edit::Object> object;
  TestSupport::edit([&](auto& scope, auto& undo) {
    object = scope.scene->createEmptyObject(1, 10, 20);
    object->effects.push_back(std::make_shared<TestFilter>());
    undo.pushObjectCreate(object);
  });
  const auto effect = object->effects[0];
  TestSupport::edit([&](auto& scope, auto& undo) {
    // Pushed while the object is still in the scene, so that the item can note where it has to go
    // back.
    undo.pushObjectDelete(object);
    scope.scene->removeObject(*object);
  });
  EXPECT_TRUE(scene().getLayerObjects(1).objects.empty());
  undo().undo();
  ASSERT_EQ(scene().getLayerObjects(1).objects.size(), 1u);
  // Compares the pointers: undo has to bring back this very object, because other holders may
  // still refer to it, and not an equal copy.
  EXPECT_EQ(scene().getLayerObjects(1).objects[0], object);
  EXPECT_EQ(object->effects[0], effect);
  undo().redo();
  EXPECT_TRUE(scene().getLayerObjects(1).objects.empty());
  EXPECT_EQ(object->layer, -1);
}

TEST_F(UndoSteps, UpdateOfAnObjectWithoutBoundariesRestoresLayerAndFramesOnly) {
  auto object = TestSupport::place(0, 0, 9);
  TestSupport::edit([&](auto& scope, auto& undo) {
    undo.pushObjectUpdate(object);
    object->end = 30;
    scope.scene->markSort(*object);
  });
  // The step was recorded with an empty boundary list on both sides. Undo takes the end from 30
  // back to 9 but leaves {5} in place, so an empty recorded list means "not touched" and not
  // "clear it".
  object->boundaries = {5};  // changed outside the recorded edit
  undo().undo();
  EXPECT_EQ(object->end, 9);
  EXPECT_EQ(object->boundaries, (std::vector<int32_t>{5}));
}

TEST_F(UndoSteps, LayerRangeOfAControlObjectComesBackWithItsRangeTable) {
  std::shared_ptr<Edit::Object> control;
  TestSupport::edit([&](auto& scope, auto& undo) {
    control = scope.scene->createObject(TestControl::kName, 0, 0, 99);
    undo.pushObjectCreate(control);
  });
  // A reference into the object's first effect, valid as long as that effect lives. The unchecked
  // cast relies on the object having been created under TestControl's name.
  auto& range = static_cast<TestControl&>(*control->effects[0]).range;
  TestSupport::edit([&](auto& scope, auto& undo) {
    undo.pushObjectLayerRange(control);
    range.value = 3;
    // The value was written directly, so the scene has to be told that the layer's range table is
    // out of date.
    scope.scene->markRange(*control);
  });
  EXPECT_EQ(scene().getLayerObjects(0).rangeTable[0].span, 3);
  undo().undo();
  EXPECT_EQ(range.value, 0);
  // A range value of 0 stands for all layers below, while 3 appears in the table as a span of 3.
  // Checking the table as well as the value shows that a replay refreshes what is derived from it.
  EXPECT_EQ(scene().getLayerObjects(0).rangeTable[0].span, Edit::LayerObjects::kAllLayersBelow);
  undo().redo();
  EXPECT_EQ(range.value, 3);
  EXPECT_EQ(scene().getLayerObjects(0).rangeTable[0].span, 3);
}

TEST_F(UndoSteps, EffectValuesAndFlagsComeBackAndOnlyChangedItemsAreKept) {
  auto effect = std::make_shared<TestFilter>();
  effect->text.value = "hello world";
  TestSupport::edit([&](auto&, auto& undo) {
    undo.pushEffectUpdate(effect);
    effect->text.value = "hello there world";
    effect->lock = true;
  });
  const auto& step = scene().undoHistory.steps.front();
  // Asserted before the element is used, since the cast and the access that follow need exactly
  // this one item.
  ASSERT_EQ(step.size(), 1u);
  const auto& item =
      static_cast<const Undo::UndoItemTemplate<Effect::EffectBase, Effect::EffectUndoUpdate>&>(
          *step[0]);
  // Entry 0 did not change and is stored as null, so a reader of these lists must expect null
  // entries. Entry 1 is the text.
  EXPECT_EQ(item.before().items[0], nullptr) << "the unchanged item is not kept";
  ASSERT_NE(item.after().items[1], nullptr);
  // The text keeps only its changed middle.
  EXPECT_LT(static_cast<const Effect::EffectItemText&>(*item.after().items[1]).value.size(), 17u);

  undo().undo();
  EXPECT_EQ(effect->text.value, "hello world");
  EXPECT_FALSE(effect->lock);
  undo().redo();
  EXPECT_EQ(effect->text.value, "hello there world");
  EXPECT_TRUE(effect->lock);
}

TEST_F(UndoSteps, AnEffectWhoseItemsChangedInNumberIsRefused) {
  struct Growing : Effect::EffectBase {
    Growing() : EffectBase("増える", 3, 1, 1) {}
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<Growing>(); }
    // Owns the items made during the test. They are constructed with the effect's own item list,
    // which is how the effect's item count grows after the push.
    std::vector<std::unique_ptr<Effect::EffectItemInteger>> added;
  };
  auto effect = std::make_shared<Growing>();
  // The scope is opened by hand rather than through the helper, so that close() can be called
  // alone and the error it raises be checked.
  auto scope = services.edit().beginUpdate();
  scope.beginUndo();
  undo().pushEffectUpdate(effect);
  effect->added.push_back(
      std::make_unique<Effect::EffectItemInteger>(effect->items, "追加", 0, 0, 1));
  // The push itself accepts the effect. The mismatch is noticed when closing the scope commits the
  // step, and the message names that place.
  EXPECT_EQ(whatOf([&] { scope.close(); }),
            "different number of items.\n\n[Place]\nEffect::EffectUndoUpdate::commit()");
  EXPECT_TRUE(scene().undoHistory.steps.empty());
  // Recording ends even though the commit threw. Otherwise later edits would go on adding to a
  // step that no longer exists.
  EXPECT_FALSE(undo().recording);
}

TEST_F(UndoSteps, LayerItemKindsUndoAndRedo) {
  // Layers 0..2 named, each with one object.
  std::vector<std::shared_ptr<Edit::Object>> objects;
  for (int layer = 0; layer < 3; ++layer) objects.push_back(TestSupport::place(layer, 0, 9));
  // Looks the record up anew at each call, so after a move it gives whichever record stands at
  // that index then, not the one that stood there before.
  auto record = [&](int layer) { return scene().getLayerObjects(layer).layer; };
  for (int layer = 0; layer < 3; ++layer) record(layer)->name = "L" + std::to_string(layer);
  auto names = [&] {
    std::string text;
    for (int layer = 0; layer < 3; ++layer) text += record(layer)->name + ",";
    return text;
  };

  // Settings.
  auto first = record(0);
  TestSupport::edit([&](auto&, auto& undo) {
    undo.pushLayerUpdate(first);
    first->hidden = true;
    first->locked = true;
    first->name = "renamed";
  });
  undo().undo();
  EXPECT_FALSE(first->hidden);
  EXPECT_FALSE(first->locked);
  EXPECT_EQ(first->name, "L0");
  undo().redo();
  EXPECT_EQ(first->name, "renamed");
  // Set by hand outside any step, so that the name checks below can start from L0 again. The
  // history knows nothing of it.
  first->name = "L0";

  // Move: the record and its objects go back.
  auto moved = record(0);
  TestSupport::edit([&](auto& scope, auto& undo) {
    auto item = std::make_unique<Undo::UndoItemTemplate<Edit::Layer, Edit::LayerUndoMove>>(moved);
    // This item is built by hand, so the state before is captured by hand too. It has to happen
    // ahead of moveLayer, or the item would note the new position as the old one.
    item->captureBefore();
    undo.pushItem(std::move(item));
    scope.scene->moveLayer(0, 2);
  });
  // Layer 0 goes to index 2 and the two others each move up one place.
  EXPECT_EQ(names(), "L1,L2,L0,");
  undo().undo();
  EXPECT_EQ(names(), "L0,L1,L2,");
  EXPECT_EQ(objects[0]->layer, 0);
  undo().redo();
  EXPECT_EQ(names(), "L1,L2,L0,");
  EXPECT_EQ(objects[0]->layer, 2);
  // Leaves the table as L0, L1, L2 for the insertion that follows.
  undo().undo();

  // Create: inserting a record, undone by deleting it.
  auto inserted = std::make_shared<Edit::Layer>();
  inserted->name = "new";
  TestSupport::edit([&](auto& scope, auto& undo) {
    auto item = std::make_unique<Undo::UndoItemTemplate<Edit::Layer, Edit::LayerUndoCreateDelete>>(
        inserted);
    undo.pushItem(std::move(item));  // before: not in the table
    scope.scene->insertLayer(1, inserted);
  });
  EXPECT_EQ(names(), "L0,new,L1,");
  undo().undo();
  EXPECT_EQ(names(), "L0,L1,L2,");
  // A record outside the table has index -1. The test still owns it, and redo puts the same record
  // back.
  EXPECT_EQ(inserted->index, -1);
  undo().redo();
  EXPECT_EQ(names(), "L0,new,L1,");
  // The insertion at 1 pushes the object from layer 2 to layer 3, and redo has to shift the
  // objects again along with the records.
  EXPECT_EQ(objects[2]->layer, 3);
}

// The layer header's insert and delete, undone and redone as often as asked, give back every
// layer's record: the settings of the empty layer an insertion displaces, and the record of
// the emptied slot that later steps changed.
struct LayerRecordCase {
  const char* kind;
  // Whatever this changes is not recorded, so it is part of the state that undoing all the steps
  // has to arrive at.
  std::function<void(Edit::Scene&)> setUp;  // before the recorded steps
  std::vector<std::function<void(Edit::Scene&, Undo::UndoService&)>> steps;
};

// Each layer's settings and objects, layers 0 .. 11.
std::string layerTableText(const Edit::Scene& scene) {
  std::string text;
  for (int layer = 0; layer < 12; ++layer) {
    const Edit::LayerObjects& slot = scene.getLayerObjects(layer);
    text += std::to_string(layer) + ":" + slot.layer->name + (slot.layer->hidden ? " hidden" : "") +
            (slot.layer->locked ? " locked" : "");
    for (const auto& object : slot.objects)
      if (object->layer == layer) text += " @" + std::to_string(object->start);
    text += "\n";
  }
  return text;
}

// Writes to the record without any undo item, so it belongs in a set-up only. Used within a step,
// its change would survive the undo and the table would not return to its start.
void setLayer(Edit::Scene& scene, int layer, const char* name, bool hidden, bool locked) {
  Edit::Layer& record = *scene.ensureLayer(layer).layer;
  record.name = name;
  record.hidden = hidden;
  record.locked = locked;
}

// A later step that changes whatever record stands at the layer then.
std::function<void(Edit::Scene&, Undo::UndoService&)> lockLayer(int layer) {
  return [layer](Edit::Scene& scene, Undo::UndoService& undo) {
    // The record is looked up when the step runs, not when the case is built. Two lockLayer(2)
    // steps in one case can therefore reach different records if layers moved in between.
    const auto record = scene.ensureLayer(layer).layer;
    undo.pushLayerUpdate(record);
    // Toggles instead of setting, so the step always changes something. A step without a change is
    // dropped, and the count of steps would no longer match.
    record->locked = !record->locked;
  };
}
std::function<void(Edit::Scene&, Undo::UndoService&)> insertAt(int layer) {
  // Captures the layer by value, because the returned function runs long after this call has
  // ended.
  return [layer](Edit::Scene& scene, Undo::UndoService& undo) {
    Edit::insertLayerWithUndo(scene, undo, layer);
  };
}
std::function<void(Edit::Scene&, Undo::UndoService&)> deleteAt(int layer) {
  return [layer](Edit::Scene& scene, Undo::UndoService& undo) {
    Edit::deleteLayerWithUndo(scene, undo, layer);
  };
}

TEST(LayerInsertDelete, UndoAndRedoGiveBackTheRecords) {
  const LayerRecordCase cases[] = {
      {"a redone deletion of the first layer of an empty scene keeps the record locked later",
       [](Edit::Scene& scene) { setLayer(scene, 8, "", false, true); },
       {deleteAt(0), lockLayer(0)}},
      {"an insertion gives back the hidden empty layer after the used ones",
       [](Edit::Scene& scene) {
         scene.createEmptyObject(0, 0, 9);
         scene.createEmptyObject(1, 0, 9);
         // This empty layer stands right behind the two used ones. An insertion at 0 moves those
         // to layers 1 and 2, so the spare record has to give way, and undo must bring back its
         // name and both flags.
         setLayer(scene, 2, "spare", true, true);
       },
       {insertAt(0)}},
      {"deletions between used layers, an insertion and a change of the inserted record",
       [](Edit::Scene& scene) {
         scene.createEmptyObject(0, 0, 9);
         scene.createEmptyObject(1, 10, 19);
         scene.createEmptyObject(3, 20, 29);
         // The settings differ from layer to layer, so a record that came back at the wrong place
         // would show in the text.
         setLayer(scene, 1, "one", false, false);
         setLayer(scene, 3, "", false, true);
         setLayer(scene, 4, "empty", true, false);
       },
       {deleteAt(1), insertAt(2), lockLayer(2), deleteAt(0), lockLayer(2), insertAt(0)}},
      {"insertions and deletions past the used layers",
       [](Edit::Scene& scene) {
         scene.createEmptyObject(0, 0, 9);
         setLayer(scene, 5, "five", true, false);
       },
       {insertAt(3), insertAt(5), lockLayer(6), deleteAt(4), deleteAt(0), lockLayer(0)}},
  };
  for (const LayerRecordCase& test : cases) {
    SCOPED_TRACE(test.kind);
    // Fresh services for each case, so scene and history both begin empty.
    EditServices services;
    Edit::Scene& scene = services.scene();
    {
      // This scope never begins a step, so the set-up leaves the history empty and "undo
      // everything" below stops at the state it made. It is closed before the starting text is
      // taken.
      auto scope = services.edit().beginUpdate();
      scope.updateLayer = true;
      test.setUp(*scope.scene);
      scope.close();
    }
    const std::string start = layerTableText(scene);
    for (const auto& step : test.steps)
      TestSupport::edit([&](auto& scope, auto& undo) {
        scope.notifyLayer = true;
        step(*scope.scene, undo);
      });
    const std::string end = layerTableText(scene);
    // One history step for each step of the case. If one had been dropped as empty or two had been
    // merged, the case would no longer test what it lists.
    ASSERT_EQ(scene.undoHistory.steps.size(), test.steps.size());
    // In the second cycle every step works on a table that replays produced, which is where a
    // record replaced by a fresh one would lose the later lock.
    for (int cycle = 0; cycle < 2; ++cycle) {
      while (services.undo().canUndo()) services.undo().undo();
      EXPECT_EQ(layerTableText(scene), start) << "cycle " << cycle;
      while (services.undo().canRedo()) services.undo().redo();
      EXPECT_EQ(layerTableText(scene), end) << "cycle " << cycle;
    }
  }
}

TEST_F(UndoSteps, ColourSettingComesBack) {
  auto setting = std::make_shared<Component::ColorSetting>();
  // Set before the step opens and never changed in it. It must stay as it is through both replays,
  // while entry 1 goes back to all zeros.
  setting->colors[0] = {1, 0, 0, 1};
  TestSupport::edit([&](auto&, auto& undo) {
    undo.pushColorSettingUpdate(setting);
    setting->colors[1] = {0, 0, 1, 0.5f};
  });
  undo().undo();
  EXPECT_EQ(setting->colors[1], (Component::ColorValue{0, 0, 0, 0}));
  EXPECT_EQ(setting->colors[0], (Component::ColorValue{1, 0, 0, 1}));
  undo().redo();
  EXPECT_EQ(setting->colors[1], (Component::ColorValue{0, 0, 1, 0.5f}));
}

TEST_F(UndoSteps, AnEditThatChangedNothingLeavesHistoryAndModifiedFlagAlone) {
  auto object = TestSupport::place(0, 0, 9);
  // An item is pushed but nothing changes, so the commit finds nothing worth keeping and the whole
  // step disappears.
  TestSupport::edit([&](auto&, auto& undo) { undo.pushObjectFlag(object); });
  EXPECT_TRUE(scene().undoHistory.steps.empty());
  EXPECT_FALSE(undo().modified());

  TestSupport::edit([&](auto&, auto& undo) {
    undo.pushObjectFlag(object);
    object->clipping = 1;
  });
  EXPECT_TRUE(undo().modified());
  undo().undo();
  // Remembered after the undo, so that the empty step that follows can be shown to leave the
  // waiting redo step where it was.
  const auto redoSteps = scene().undoHistory.undone;
  TestSupport::edit([&](auto&, auto& undo) { undo.pushObjectFlag(object); });
  EXPECT_EQ(scene().undoHistory.undone, redoSteps) << "an empty step keeps the redo steps";
  EXPECT_TRUE(undo().canRedo());
}

TEST_F(UndoSteps, UndoMaxTrimsTheOldestSteps) {
  auto object = TestSupport::place(0, 0, 9);
  auto step = [&](uint8_t camera) {
    TestSupport::edit([&](auto&, auto& undo) {
      undo.pushObjectFlag(object);
      object->camera = camera;
    });
  };
  undo().undoMax = 3;
  // Four steps with room for three: the one that wrote the first 0 falls off. Undoing the
  // remaining three goes 1, 0, 1 and back to 0, the value written by the lost step, and no
  // further.
  for (uint8_t value : {0, 1, 0, 1}) step(value);
  EXPECT_EQ(scene().undoHistory.steps.size(), 3u);
  for (int i = 0; i < 3; ++i) undo().undo();
  EXPECT_EQ(object->camera, 0) << "the first step is gone: its change stays";
  EXPECT_FALSE(undo().canUndo());

  undo().undoMax = 0;
  // Sets the project to saved, so that the flag checked at the end can come only from the next
  // step. The camera is 0 at this point, so writing 1 is a real change.
  undo().markSaved();
  step(1);
  EXPECT_TRUE(scene().undoHistory.steps.empty());
  EXPECT_FALSE(undo().canUndo());
  EXPECT_TRUE(undo().modified()) << "a change counts even when it cannot be undone";
}

// Whether the project is unsaved, read off where the histories stand against the place the
// last save left them. Each row is a run of steps, and what modified() answers after each:
// e an edit, s a save, u undo, r redo, c a change no step records, a an item added to the
// newest step later, b a step added beneath the redo steps, 1 and 2 a switch to that scene.
struct SavedMarkCase {
  const char* name;
  const char* steps;
  // Needs exactly one character for each character of the steps, since the two strings are
  // compared whole. For "esur" the answers are 1, 0, 1, 0: the edit is unsaved, the save clears
  // it, the undo leaves the saved place and the redo returns to it.
  const char* unsaved;  // '1' or '0' after each step
  int undoMax = 100;
};

TEST(SavedMark, TheProjectIsUnsavedWheneverAHistoryStandsAwayFromItsSavedMark) {
  // In the row with two scenes one save covers both histories, and an undo in one scene makes the
  // entire project unsaved. In the row with a maximum of 2, three edits follow the save but only
  // two can be undone, so the saved place is out of reach and every later answer is 1.
  const SavedMarkCase cases[] = {
      {"an undo after a save", "esur", "1010"},
      {"an undo back to the save", "seur", "0101"},
      {"a save between an undo and a redo", "eeusurr", "1110101"},
      {"a new edit drops the saved step", "esue" "u", "10111"},
      {"a change no step records stays until a save", "secus", "01110"},
      {"an item added to the saved step", "esa" "us", "10110"},
      {"a step beneath the redo steps", "esub" "rs", "101110"},
      {"histories of two scenes", "e2s1ur2", "1100100"},
      {"an edit in another scene is still unsaved there", "2e1" "2us", "011100"},
      {"the trimmed oldest step cannot be undone back to the save", "seeeuu", "011111", 2},
      {"nothing kept with UndoMax 0", "ses", "010", 0},
  };
  for (const SavedMarkCase& test : cases) {
    SCOPED_TRACE(test.name);
    EditServices services;
    Undo::UndoService& undo = services.undo();
    undo.undoMax = test.undoMax;
    // Gives the first object on layer 0, or places one there if the layer is empty. Later letters
    // of a row thus work on the same object, while a scene entered for the first time gets its
    // own.
    auto objectOf = [&](Edit::Scene& scene) {
      const auto& objects = scene.getLayerObjects(0).objects;
      return objects.empty() ? TestSupport::place(0, 0, 9) : objects.front();
    };
    uint64_t lastStep = 0;
    // Makes the starting state the saved one, so each row begins with an answer of 0.
    undo.markSaved();
    ASSERT_FALSE(undo.modified());
    std::string seen;
    for (const char* step = test.steps; *step; ++step) {
      switch (*step) {
        case 'e': {
          auto object = objectOf(services.scene());
          TestSupport::edit([&](auto& scope, auto& undo) {
            undo.pushObjectUpdate(object);
            // The step's number can be read only while the step is open. It is kept for a later
            // 'a', which names the step it wants to add to, so a row must have an 'e' before its
            // 'a'.
            lastStep = undo.openStep();
            ++object->end;
            scope.scene->markSort(*object);
          });
          break;
        }
        case 'a':
        case 'b': {
          auto object = objectOf(services.scene());
          auto scope = services.edit().beginUpdate();
          // The item is made before the end moves, so it starts from the old frames. It goes into
          // the history afterwards, without a step of its own being opened.
          auto item = Undo::UndoService::objectUpdateItem(object);
          ++object->end;
          scope.scene->markSort(*object);
          const bool added = *step == 'a' ? undo.addToNewest(lastStep, std::move(item))
                                          : undo.addBeneathRedo(std::move(item));
          scope.close();
          // Checked only after the scope is closed, because a failed ASSERT leaves the test at
          // once.
          ASSERT_TRUE(added) << *step;
          break;
        }
        case 's': undo.markSaved(); break;
        // Guards the row itself: a script that undoes with nothing left to undo stops here instead
        // of giving a misleading answer.
        case 'u': ASSERT_TRUE(undo.canUndo()); undo.undo(); break;
        case 'r': ASSERT_TRUE(undo.canRedo()); undo.redo(); break;
        case 'c': undo.markChanged(); break;
        // The digits are labels, not indices alike: '1' is scene 0, while '2' is scene 2.
        case '1': services.edit().setCurrentScene(0); break;
        case '2': services.edit().setCurrentScene(2); break;
      }
      seen += undo.modified() ? '1' : '0';
    }
    EXPECT_EQ(seen, test.unsaved) << test.steps;
  }
}

// An item that counts as a change and fails whenever it is replayed.
struct FailingItem : Undo::UndoItem {
  // Reports a change, so the step is kept and can be replayed. An item answering false would
  // vanish at the commit.
  bool commit() override { return true; }
  void captureBefore() override {}
  void captureAfter() override {}
  void undo(Edit::UpdateSection&) override { throw std::runtime_error("replay failed"); }
  void redo(Edit::UpdateSection&) override { throw std::runtime_error("replay failed"); }
};

TEST_F(UndoSteps, AReplayThatFailsPartWayLeavesTheProjectUnsaved) {
  auto object = TestSupport::place(0, 0, 9);
  TestSupport::edit([&](auto&, auto& undo) {
    // Pushed first and therefore undone last. The flag is already back when this item throws,
    // which leaves the project between two states.
    undo.pushItem(std::make_unique<FailingItem>());
    undo.pushObjectFlag(object);
    object->clipping = 1;
  });
  undo().markSaved();
  EXPECT_THROW(undo().undo(), std::exception);
  EXPECT_TRUE(undo().modified()) << "part of the step is undone: the file holds neither state";
}

// A step that stays open while the user works (a value typed into a slider's or a colour's
// field, a drag): the change is in the project at once, the step only at its end. A save
// meanwhile writes the changed value; the undo of the step then takes the project away from
// the file, never back to it.
TEST_F(UndoSteps, ASaveWhileAStepIsOpenIsNotUndoneBackToSaved) {
  auto object = TestSupport::place(0, 0, 9);
  undo().markSaved();
  // Applies a value in an update scope that begins no step, so the step opened by the field stays
  // open across it, as it would across several keys.
  const auto typeEnd = [&](int end) {
    auto scope = services.edit().beginUpdate();
    object->end = end;
    scope.scene->markSort(*object);
    scope.close();
  };
  // The field opens its step and the first key applies the value.
  undo().beginStep();
  // Pushed before the first value is applied, so the step remembers end 9 however many values are
  // typed later.
  undo().pushObjectUpdate(object);
  typeEnd(20);
  EXPECT_TRUE(undo().modified()) << "the typed value is in the project, not in its file";
  // Saved with the field still open: the file holds end 20.
  undo().markSaved();
  // Only now is the state after taken. It is end 20, the same value the save wrote, so closing the
  // step does not make the project unsaved again.
  undo().commit();
  EXPECT_FALSE(undo().modified()) << "the project is what the save wrote";
  undo().undo();
  ASSERT_EQ(object->end, 9);
  EXPECT_TRUE(undo().modified()) << "the file holds end 20, the project end 9";
  undo().redo();
  EXPECT_FALSE(undo().modified());
}

// A change whose step cannot be kept (an item's capture fails) is still in the project.
struct CaptureFailsItem : Undo::UndoItem {
  // Fails at the moment the step is being closed, after the edit has already changed the object.
  bool commit() override { throw std::runtime_error("different number of items."); }
  void captureBefore() override {}
  void captureAfter() override {}
  void undo(Edit::UpdateSection&) override {}
  void redo(Edit::UpdateSection&) override {}
};

TEST_F(UndoSteps, AChangeWhoseStepIsDroppedStillLeavesTheProjectUnsaved) {
  auto object = TestSupport::place(0, 0, 9);
  undo().markSaved();
  // The flag item alone could be kept, but the failing item beside it costs the whole step. The
  // exception passes out through the helper, and the new clipping value remains with nothing to
  // undo it.
  EXPECT_THROW(TestSupport::edit([&](auto&, auto& undo) {
                 undo.pushObjectFlag(object);
                 undo.pushItem(std::make_unique<CaptureFailsItem>());
                 object->clipping = 1;
               }),
               std::exception);
  ASSERT_EQ(object->clipping, 1) << "the change stays, without a step";
  EXPECT_TRUE(undo().modified()) << "the file holds clipping 0";
}

// What modified() answers while a replay runs (the quit bound asks it from its own thread
// when the UI thread is stuck in one): the project still holds the unsaved state until the
// items are replayed.
struct ProbeItem : Undo::UndoItem {
  // Points to the test's own vector, which therefore has to live as long as the item may still be
  // replayed.
  std::vector<bool>* seen;
  explicit ProbeItem(std::vector<bool>& into) : seen(&into) {}
  bool commit() override { return true; }
  void captureBefore() override {}
  void captureAfter() override {}
  // Asks the service from inside the replay, at the one moment when the step is being undone but
  // its remaining items are not yet back.
  void undo(Edit::UpdateSection&) override { seen->push_back(Undo::UndoService::instance()->modified()); }
  void redo(Edit::UpdateSection&) override { seen->push_back(Undo::UndoService::instance()->modified()); }
};

TEST_F(UndoSteps, AnUndoBackToTheSaveCountsAsSavedOnlyOnceReplayed) {
  auto object = TestSupport::place(0, 0, 9);
  undo().markSaved();
  std::vector<bool> seen;
  TestSupport::edit([&](auto&, auto& undo) {
    undo.pushObjectFlag(object);
    object->clipping = 1;
    // Undone first: the flag is still set when it runs.
    undo.pushItem(std::make_unique<ProbeItem>(seen));
  });
  ASSERT_TRUE(undo().modified());
  undo().undo();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0]) << "nothing of the step was undone yet: clipping 1, the file 0";
  EXPECT_FALSE(undo().modified());
}

TEST_F(UndoSteps, TwoUndosThenANewStepDropsBothRedoSteps) {
  auto object = TestSupport::place(0, 0, 9);
  // Three steps take the end from 9 to 10, 11 and 12. Two undos bring it back to 10, with 11 and
  // 12 waiting for redo.
  for (int end : {10, 11, 12}) {
    TestSupport::edit([&](auto& scope, auto& undo) {
      undo.pushObjectUpdate(object);
      object->end = end;
      scope.scene->markSort(*object);
    });
  }
  undo().undo();
  undo().undo();
  EXPECT_EQ(object->end, 10);
  TestSupport::edit([&](auto& scope, auto& undo) {
    undo.pushObjectUpdate(object);
    object->end = 20;
    scope.scene->markSort(*object);
  });
  // What remains is 9 to 10 and 10 to 20. Undoing the new step therefore gives 10, not 12.
  EXPECT_EQ(scene().undoHistory.steps.size(), 2u);
  EXPECT_FALSE(undo().canRedo());
  undo().undo();
  EXPECT_EQ(object->end, 10);
}

TEST_F(UndoSteps, EachSceneHasItsOwnHistory) {
  auto rootObject = TestSupport::place(0, 0, 9);
  TestSupport::edit([&](auto&, auto& undo) {
    undo.pushObjectFlag(rootObject);
    rootObject->clipping = 1;
  });
  {
    auto scope = services.edit().beginUpdate();
    services.edit().setCurrentScene(1);
    scope.close();
  }
  // The root scene has a step, but the question is answered from the history of the scene now
  // current, which is empty.
  EXPECT_FALSE(undo().canUndo());
  // Placed in the scene that is current now, so this object and the root's object belong to
  // different histories.
  auto other = TestSupport::place(0, 0, 9);
  TestSupport::edit([&](auto&, auto& undo) {
    undo.pushObjectFlag(other);
    other->clipping = 1;
  });
  undo().undo();
  EXPECT_EQ(other->clipping, 0);
  EXPECT_EQ(rootObject->clipping, 1) << "the root scene's history is not touched";
  {
    auto scope = services.edit().beginUpdate();
    services.edit().setCurrentScene(0);
    scope.close();
  }
  EXPECT_TRUE(undo().canUndo());
  // The undo done in the other scene left a redo step there. It must not be offered here.
  EXPECT_FALSE(undo().canRedo());
  undo().undo();
  EXPECT_EQ(rootObject->clipping, 0);
}

TEST_F(UndoSteps, ReplayingRecordsNothingAndTellsEditDataChanged) {
  auto object = TestSupport::place(0, 0, 9);
  TestSupport::edit([&](auto&, auto& undo) {
    undo.pushObjectFlag(object);
    object->clipping = 1;
  });
  int editEvents = 0;
  // Registered after the edit, so the two events counted are those of the undo and the redo alone.
  services.events().editDataChanged().add([&](const Event::ObjectReference&) { ++editEvents; });
  undo().undo();
  undo().redo();
  EXPECT_EQ(editEvents, 2);
  EXPECT_EQ(scene().undoHistory.steps.size(), 1u);
}

TEST_F(UndoSteps, AFailingItemLeavesTheEarlierItemsAppliedAndTheScopeClosed) {
  // Two items; undo replays the later first, so the earlier one (the effect whose item
  // count no longer matches) fails after the flags came back.
  auto object = TestSupport::place(0, 0, 9);
  struct Growing : Effect::EffectBase {
    Growing() : EffectBase("増える", 3, 1, 1) {}
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<Growing>(); }
    // Registers itself in the effect's item list on construction, so the effect has one item when
    // its step is recorded.
    Effect::EffectItemInteger value{items, "値", 0, 0, 10};
    std::vector<std::unique_ptr<Effect::EffectItemInteger>> added;
  };
  auto effect = std::make_shared<Growing>();
  TestSupport::edit([&](auto&, auto& undo) {
    // Pushed before the flag item, so undo reaches it second, once the flag is already back.
    undo.pushEffectUpdate(effect);
    undo.pushObjectFlag(object);
    effect->value.value = 5;
    object->clipping = 1;
  });
  // Done after the step is complete, so the commit succeeded with one item and the undo now meets
  // two. The error therefore comes from restore() and not from commit().
  effect->added.push_back(
      std::make_unique<Effect::EffectItemInteger>(effect->items, "追加", 0, 0, 1));
  EXPECT_EQ(whatOf([&] { undo().undo(); }),
            "different number of items.\n\n[Place]\nEffect::EffectUndoUpdate::restore()");
  EXPECT_EQ(object->clipping, 0);
  // The step counts as undone although it failed part way, so a further undo would not run it a
  // second time.
  EXPECT_EQ(scene().undoHistory.undone, 1u);
  auto scope = services.edit().beginUpdate();  // the replay's scope was closed
  scope.close();
}

TEST_F(UndoSteps, TheTextKeysActOnlyOnAStepThatChangedNothingButTheirText) {
  auto effect = std::make_shared<TestFilter>();
  effect->text.value = "abc";
  TestSupport::edit([&](auto&, auto& undo) {
    undo.pushEffectUpdate(effect);
    effect->text.value = "abcd";
  });
  std::vector<bool> rebuilds;
  TestSupport::ScriptedEditUi ui;
  ui.onRefreshSettingWindows = [&](const Edit::UpdateSection& scope) {
    // Stores false only for a refresh that updates the text setting without rebuilding the
    // effect's window. Any other kind of refresh is stored as true.
    rebuilds.push_back(scope.rebuildEffectSetting || !scope.updateTextSetting);
  };
  // Another item's key does nothing.
  undo().undoText(effect->amount);
  EXPECT_EQ(effect->text.value, "abcd");
  undo().undoText(effect->text);
  EXPECT_EQ(effect->text.value, "abc");
  undo().redoText(effect->text);
  EXPECT_EQ(effect->text.value, "abcd");
  // Two entries and no more: one for the text undo, one for the text redo, and none for the call
  // with the other item.
  EXPECT_EQ(rebuilds, (std::vector<bool>{false, false}))
      << "the text window keeps its editing state";

  // A step that also changed another item is left to the ordinary undo.
  TestSupport::edit([&](auto&, auto& undo) {
    undo.pushEffectUpdate(effect);
    effect->text.value = "x";
    effect->amount.value = 3;
  });
  // This step also changed the amount, and undoing it from the text field would take that change
  // back unseen. The call leaves text and history alone.
  undo().undoText(effect->text);
  EXPECT_EQ(effect->text.value, "x");
  undo().undo();
  // Taken after the ordinary undo, when a step is waiting for redo. The redo key has to refuse
  // that step for the same reason as the undo key did.
  const auto undone = scene().undoHistory.undone;
  undo().redoText(effect->text);
  EXPECT_EQ(scene().undoHistory.undone, undone) << "redo key leaves the history alone";
}

}  // namespace
