// The layer table: placing objects without overlap, the checks on layer indexes and frames,
// the rebuild at a scope's close, layer moves, and the length changes.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "edit/edit_limits.h"
#include "edit/layer_object_manager.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "edit_test_support.h"
#include "system/exception_text.h"

namespace {

using Edit::kLayerLimit;
using Edit::kMaxFrame;
using Edit::LayerObjectManager;
using TestSupport::framesOf;
using TestSupport::whatOf;

// With a start position of 0, rfind can match at the front of the text and nowhere else, so this
// is a prefix test. Whatever an exception text carries after the head is ignored.
bool startsWithLayerTable(const std::string& text, const std::string& head) {
  return text.rfind(head, 0) == 0;
}

// A table with objects at 10..19 and 30..39 on layer 2, rebuilt.
struct TwoObjects : ::testing::Test {
  void SetUp() override {
    first = table.createEmptyObject(2, 10, 19);
    second = table.createEmptyObject(2, 30, 39);
    // The rebuild leaves the layer sorted, so a test that adds or removes objects starts from a
    // known order.
    table.update();
  }
  LayerObjectManager table;
  // Holding the objects here as well keeps them usable after the table has dropped them.
  std::shared_ptr<Edit::Object> first;
  std::shared_ptr<Edit::Object> second;
};

TEST_F(TwoObjects, NewObjectsGoWhereNothingLiesAndAreRefusedWhereSomethingDoes) {
  // Both start and end belong to the object, so 20..29 fits between an object ending at 19 and one
  // starting at 30, while 19..25 shares frame 19.
  struct Case {
    int layer, start, end;
    bool placed;
  };
  const Case cases[] = {
      {2, 20, 29, true},   // fills the gap exactly: touching is not overlapping
      {2, 0, 9, true},     // ends right before the first object
      {2, 40, 50, true},   // begins right after the second
      {2, 19, 25, false},  // shares the first object's last frame
      {2, 25, 30, false},  // shares the second object's first frame
      {2, 0, 100, false},  // covers both
      {2, 12, 14, false},  // lies inside the first
      {3, 10, 19, true},   // same frames, another layer
  };
  for (const Case& c : cases) {
    // This local table hides the fixture's. Each row needs a fresh one, because an object accepted
    // in one row would take room from the next: with 20..29 placed, 25..30 would be refused for
    // two reasons instead of one.
    LayerObjectManager table;
    table.createEmptyObject(2, 10, 19);
    table.createEmptyObject(2, 30, 39);
    table.update();
    SCOPED_TRACE(std::to_string(c.layer) + ":" + std::to_string(c.start) + ".." +
                 std::to_string(c.end));
    // The query and the creation must agree: where canPlaceObject() says no, createEmptyObject()
    // throws, and where it says yes, it does not.
    EXPECT_EQ(table.canPlaceObject(c.layer, c.start, c.end, nullptr), c.placed);
    if (c.placed) {
      EXPECT_NO_THROW(table.createEmptyObject(c.layer, c.start, c.end));
    } else {
      EXPECT_TRUE(startsWithLayerTable(whatOf([&] { table.createEmptyObject(c.layer, c.start, c.end); }),
                             "object overlaps another object."));
      EXPECT_EQ(table.getLayerObjects(c.layer).objects.size(), 2u)
          << "a refused object is not added";
    }
  }
}

TEST_F(TwoObjects, OverlapIsFoundInsideAScopeBeforeTheTableIsRebuilt) {
  // Added but not yet sorted: the check must not rely on the order.
  table.createEmptyObject(2, 0, 5);
  // The new object 0..5 stands in the list after 10..19 and 30..39 until update() sorts it, and
  // the flag records that this is still to be done.
  EXPECT_TRUE(table.getLayerObjects(2).sortFlag);
  // 3..8 shares frames 3 to 5 with the unsorted object 0..5. A search that stopped early on the
  // assumption of sorted starts could miss it. 6..9 below lies between 5 and 10 and is free.
  EXPECT_FALSE(table.canPlaceObject(2, 3, 8, nullptr));
  EXPECT_FALSE(table.canPlaceObject(2, 35, 36, nullptr));
  EXPECT_TRUE(table.canPlaceObject(2, 6, 9, nullptr));
  // An object that left the layer no longer takes room there, though still listed.
  table.removeObject(*first);
  EXPECT_TRUE(table.canPlaceObject(2, 10, 19, nullptr));
  // An object never collides with itself.
  EXPECT_TRUE(table.canPlaceObject(2, 30, 45, second.get()));
}

TEST(LayerTable, LayerIndexesAndFramesFromOutsideAreCheckedBeforeAnythingGrows) {
  struct Case {
    int layer, start, end;
    const char* error;  // null: accepted
  };
  // The accepted rows sit on the edges: the last layer is kLayerLimit - 1, an end may equal
  // kMaxFrame, and 0..0 is an object of one frame. An end before its start counts as a frame out
  // of range.
  const Case cases[] = {
      {0, 0, 0, nullptr},
      {kLayerLimit - 1, 0, 10, nullptr},
      {0, 0, kMaxFrame, nullptr},
      {-1, 0, 10, "layer index out of range."},
      {std::numeric_limits<int>::min(), 0, 10, "layer index out of range."},
      {kLayerLimit, 0, 10, "layer index out of range."},
      {std::numeric_limits<int>::max(), 0, 10, "layer index out of range."},
      {0, -1, 10, "frame out of range."},
      {0, 10, 9, "frame out of range."},
      {0, 0, std::numeric_limits<int>::max(), "frame out of range."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.layer) + ":" + std::to_string(c.start) + ".." +
                 std::to_string(c.end));
    LayerObjectManager table;
    // whatOf() hands back the exception's text, or "(nothing thrown)" when the call returns
    // normally, so accepted and refused rows can share this line.
    const std::string text = whatOf([&] { table.createEmptyObject(c.layer, c.start, c.end); });
    if (c.error) {
      EXPECT_TRUE(startsWithLayerTable(text, c.error)) << text;
      // A new table has one layer. Growing before checking would leave a larger count behind even
      // though the call threw.
      EXPECT_EQ(table.layerCount(), 1) << "nothing is allocated for a refused index";
    } else {
      EXPECT_EQ(text, "(nothing thrown)");
    }
  }
}

TEST(LayerTable, LookupsOutsideTheTableGiveTheReadOnlyEmptySlot) {
  LayerObjectManager table;
  // The new table holds layer 0 alone, so 1 is the first index past its end; the others lie below
  // zero or far beyond.
  for (int layer : {-1, -7, 1, 500, kLayerLimit, std::numeric_limits<int>::max()}) {
    const Edit::LayerObjects& slot = table.getLayerObjects(layer);
    // The address is compared, not the content: all these lookups give the same shared slot, which
    // has index -1 and belongs to no table.
    EXPECT_EQ(&slot, &Edit::LayerObjects::empty());
    EXPECT_EQ(slot.index(), -1);
    // The lookup meant for changes gives null instead of the shared slot, so a caller has to check
    // the result before writing.
    EXPECT_EQ(table.editLayerObjects(layer), nullptr);
  }
  // A removed object (layer -1) marks nothing: the empty slot never takes a flag.
  Edit::Object removed(-1, 0, 10);
  table.markPurge(removed);
  table.markSort(removed);
  // A flag set on this slot would show up in out-of-range lookups of other tables too, since they
  // share it.
  EXPECT_FALSE(Edit::LayerObjects::empty().purgeFlag);
  EXPECT_FALSE(Edit::LayerObjects::empty().sortFlag);
  EXPECT_TRUE(Edit::LayerObjects::empty().objects.empty());

  // These are the two nearest indexes outside the valid range 0 to kLayerLimit - 1.
  for (int layer : {-1, kLayerLimit}) {
    auto object = std::make_shared<Edit::Object>(0, 0, 1);
    EXPECT_TRUE(startsWithLayerTable(whatOf([&] { table.moveObjectToLayer(object, layer); }),
                           "layer index out of range."));
    EXPECT_TRUE(startsWithLayerTable(whatOf([&] { table.ensureLayer(layer); }), "layer index out of range."));
    EXPECT_TRUE(startsWithLayerTable(whatOf([&] { table.deleteLayer(layer); }), "layer index out of range."));
    // The record is null as well, yet the error speaks of the index, which is what the caller got
    // wrong here.
    EXPECT_TRUE(startsWithLayerTable(whatOf([&] { table.insertLayer(layer, nullptr); }),
                           "layer index out of range."));
  }
  EXPECT_EQ(table.layerCount(), 1);
}

TEST(LayerTable, UpdateSortsPurgesAndSumsUp) {
  LayerObjectManager table;
  // The later object is created first, so the order of creation differs from the order by start
  // that update() has to establish.
  auto late = table.createEmptyObject(0, 50, 60);
  auto early = table.createEmptyObject(0, 0, 10);
  auto far = table.createEmptyObject(4, 100, 120);
  table.update();
  EXPECT_EQ(framesOf(table, 0), (std::vector<std::pair<int, int>>{{0, 10}, {50, 60}}));
  // Layer 4 is the highest one holding an object, although layers 1 to 3 are empty, and 120 is the
  // largest end on any layer.
  EXPECT_EQ(table.lastUsedLayer(), 4);
  EXPECT_EQ(table.lastFrame(), 120);

  table.moveObjectToLayer(far, 1);
  // Until the update the old slot still lists it.
  EXPECT_TRUE(table.getLayerObjects(4).contains(far.get()));
  table.update();
  EXPECT_FALSE(table.getLayerObjects(4).contains(far.get()));
  EXPECT_TRUE(table.getLayerObjects(1).contains(far.get()));
  // With the object gone from layer 4, the sums shrink again: the last used layer falls from 4 to
  // 1, while the table may keep its empty slots.
  EXPECT_EQ(table.lastUsedLayer(), 1);

  table.removeObject(*late);
  table.update();
  EXPECT_EQ(table.getLayerObjects(0).objects.size(), 1u);
  // Layer -1 is the mark of an object that is on no layer. The last frame stays at 120, because
  // the removed object ended at 60.
  EXPECT_EQ(late->layer, -1);
  EXPECT_EQ(table.lastFrame(), 120);
}

TEST(LayerTable, AnObjectMovedAwayAndBackInOneScopeIsListedOnce) {
  LayerObjectManager table;
  auto object = table.createEmptyObject(0, 0, 10);
  table.update();
  table.moveObjectToLayer(object, 3);
  table.moveObjectToLayer(object, 0);
  // The object is still listed on layer 0, since nothing is purged before update(). Coming back
  // must therefore reuse that entry; adding it blindly on each move would list the object up to
  // three times.
  table.moveObjectToLayer(object, 0);
  table.update();
  EXPECT_EQ(table.getLayerObjects(0).objects.size(), 1u);
  EXPECT_TRUE(table.getLayerObjects(3).objects.empty());
  EXPECT_EQ(object->layer, 0);
}

TEST(LayerTable, CreateObjectSetsTheEffectOrTakesTheObjectOutAgain) {
  // The registry has to live while createObject() looks up the name; without one, even a known
  // name is refused, as the next test shows.
  TestSupport::TestRegistry registry;
  LayerObjectManager table;
  auto filter = table.createObject(TestSupport::TestFilter::kName, 1, 0, 9);
  ASSERT_EQ(filter->effects.size(), 1u);
  EXPECT_STREQ(filter->effects[0]->name, TestSupport::TestFilter::kName);
  EXPECT_FALSE(table.getLayerObjects(1).rangeFlag);

  auto control = table.createObject(TestSupport::TestControl::kName, 2, 0, 9);
  EXPECT_TRUE(control->controlFlag);
  // A control object raises the range flag of its layer, which the filter on layer 1 did not do:
  // the spans it governs have to be worked out again.
  EXPECT_TRUE(table.getLayerObjects(2).rangeFlag);

  EXPECT_TRUE(startsWithLayerTable(whatOf([&] { table.createObject("存在しない効果", 1, 20, 29); }),
                         "not found effect."));
  // After the rebuild, one object on layer 1 and free frames at 20..29 show that the failed
  // creation left neither an entry nor a claim on its place.
  table.update();
  EXPECT_EQ(table.getLayerObjects(1).objects.size(), 1u);
  EXPECT_TRUE(table.canPlaceObject(1, 20, 29, nullptr));
}

TEST(LayerTable, WithoutARegistryObjectsByNameAreRefused) {
  // No registry is set up in this test, so the filter name that createObject() accepts elsewhere
  // is unknown here.
  LayerObjectManager table;
  EXPECT_TRUE(
      startsWithLayerTable(whatOf([&] { table.createObject(TestSupport::TestFilter::kName, 0, 0, 9); }),
                 "not found effect."));
  table.update();
  EXPECT_TRUE(table.getLayerObjects(0).objects.empty());
}

TEST(LayerTable, ControlRangesGovernTheLayersBelowWithinTheirSpan) {
  TestSupport::TestRegistry registry;
  LayerObjectManager table;
  auto all = table.createObject(TestSupport::TestControl::kName, 0, 0, 99);  // range 0: all below
  auto two = table.createObject(TestSupport::TestControl::kName, 3, 50, 59);
  // The reach is written straight into the effect before update(), so the rebuild works with 2
  // instead of the initial 0. From layer 3 it then covers layers 4 and 5.
  static_cast<TestSupport::TestControl&>(*two->effects[0]).range.value = 2;
  table.update();

  struct Reach {
    int start, end;
    bool exact;
    // The defaulted comparison lets EXPECT_EQ compare whole lists of reaches, flag included.
    bool operator==(const Reach&) const = default;
  };
  auto reaches = [&](int layer, int from, int to) {
    std::vector<Reach> found;
    table.forEachLayerRange(layer, from, to, [&](int start, int end, bool exact) {
      found.push_back({start, end, exact});
    });
    return found;
  };
  // The span comes back whole: asking for frames 0..10 gives 0..99, not the part that was asked
  // for.
  EXPECT_EQ(reaches(1, 0, 10), (std::vector<Reach>{{0, 99, false}}));
  // Layer 5 is the last one within reach of layer 3 (3 + 2), so both controls are reported, the
  // one from the upper layer first. One layer further down, just the unlimited control is left.
  EXPECT_EQ(reaches(5, 55, 55), (std::vector<Reach>{{0, 99, false}, {50, 59, true}}));
  EXPECT_EQ(reaches(6, 55, 55), (std::vector<Reach>{{0, 99, false}}));  // past the span of 2
  EXPECT_EQ(reaches(5, 100, 200), (std::vector<Reach>{}));              // after both
  // A control does not govern its own layer, so the one on layer 0 is not reported there.
  EXPECT_EQ(reaches(0, 0, 99), (std::vector<Reach>{}));                 // nothing above layer 0
}

// Layers 0..3 hold one object each, starting at 10 x layer.
struct FourLayers : ::testing::Test {
  void SetUp() override {
    for (int layer = 0; layer < 4; ++layer)
      objects.push_back(table.createEmptyObject(layer, layer * 10, layer * 10 + 5));
    // The objects have already made these layers, so ensureLayer() gives back the existing slots,
    // and the names go into their records. The names let a test tell where each record went after
    // a move.
    for (int layer = 0; layer < 4; ++layer)
      table.ensureLayer(layer).layer->name = "L" + std::to_string(layer);
    table.update();
  }
  // Gathers the names in slot order and checks on the way that records and objects agree with
  // their slot. An object that has left stays listed until update(), so run update() first after
  // deleting or inserting a layer.
  std::vector<std::string> names() {
    std::vector<std::string> found;
    for (int layer = 0; layer < table.layerCount(); ++layer) {
      const auto& slot = table.getLayerObjects(layer);
      EXPECT_EQ(slot.index(), layer) << "a record's index follows its slot";
      for (const auto& object : slot.objects)
        EXPECT_EQ(object->layer, layer) << "objects follow their slot";
      found.push_back(slot.layer->name);
    }
    return found;
  }
  LayerObjectManager table;
  std::vector<std::shared_ptr<Edit::Object>> objects;
};

TEST_F(FourLayers, MoveLayerCarriesRecordAndObjects) {
  EXPECT_TRUE(table.moveLayer(0, 2));
  // The record is taken out at 0 and put back at 2, so L1 and L2 each move up by one. This holds
  // at once, without an update().
  EXPECT_EQ(names(), (std::vector<std::string>{"L1", "L2", "L0", "L3"}));
  EXPECT_EQ(objects[0]->layer, 2);
  // A move onto itself, a target past the four layers and a negative source give false. They do
  // not throw, unlike a bad index in deleteLayer() or insertLayer().
  EXPECT_FALSE(table.moveLayer(1, 1));
  EXPECT_FALSE(table.moveLayer(0, 9));
  EXPECT_FALSE(table.moveLayer(-1, 0));
}

TEST_F(FourLayers, DeleteLayerTakesItsObjectsOffAndClosesTheGap) {
  const auto fresh = table.deleteLayer(1);
  // The objects of the deleted layer are marked as removed at once, before the rebuild.
  EXPECT_EQ(objects[1]->layer, -1);
  table.update();
  // The count stays at four: L2 and L3 move up and a nameless layer fills the end. The returned
  // record carries that place, index 3.
  EXPECT_EQ(names(), (std::vector<std::string>{"L0", "L2", "L3", ""}));
  EXPECT_EQ(fresh->index, 3);
  EXPECT_EQ(objects[2]->layer, 1);
  EXPECT_EQ(objects[3]->layer, 2);
  EXPECT_EQ(table.lastUsedLayer(), 2);
}

TEST_F(FourLayers, DeletingAnEmptyLayerPastTheUsedOnesMovesNothing) {
  // This grows the table to seven layers; 4 and 5 come into being without a name or an object.
  table.ensureLayer(6).layer->name = "L6";
  table.deleteLayer(6);
  table.update();
  // Layer 6 lies past the last used layer 3, so its record is replaced where it stands and the
  // count remains seven.
  EXPECT_EQ(names(), (std::vector<std::string>{"L0", "L1", "L2", "L3", "", "", ""}));
  EXPECT_EQ(objects[3]->layer, 3);
}

TEST_F(FourLayers, AnEmptyLayerPastTheUsedOnesDeletedAndInsertedBackLeavesTheOthersInPlace) {
  for (int layer = 4; layer < 8; ++layer)
    table.ensureLayer(layer).layer->name = "L" + std::to_string(layer);
  // Keeping the record lets the test put the very same layer back after deleteLayer() has taken it
  // out of the table.
  const auto record = table.getLayerObjects(6).layer;
  table.deleteLayer(6);
  table.update();
  table.insertLayer(6, record);
  table.update();
  // The delete left a blank record at 6 and L7 at 7. The insert must therefore fill slot 6 again;
  // pushing down would give a ninth layer and move L7 to 8.
  EXPECT_EQ(names(), (std::vector<std::string>{"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7"}));
  EXPECT_EQ(record->index, 6);
}

TEST(LayerTable, InAnEmptyTableTheFirstLayerDeletedAndInsertedBackLeavesTheOthersInPlace) {
  LayerObjectManager table;
  for (int layer = 0; layer < 3; ++layer)
    table.ensureLayer(layer).layer->name = "L" + std::to_string(layer);
  const auto record = table.getLayerObjects(0).layer;
  // An empty table reports 0 as its last used layer, the same as one with objects on layer 0. That
  // number alone does not tell that layer 0 is unused, which is the case tried here.
  table.deleteLayer(0);
  table.update();
  table.insertLayer(0, record);
  table.update();
  for (int layer = 0; layer < 3; ++layer)
    EXPECT_EQ(table.getLayerObjects(layer).layer->name, "L" + std::to_string(layer));
}

TEST_F(FourLayers, InsertLayerPushesTheLayersBelowDown) {
  auto record = std::make_shared<Edit::Layer>();
  record->name = "new";
  // The caller gets back the record it passed in, not a copy.
  EXPECT_EQ(table.insertLayer(1, record), record);
  table.update();
  // The layers from index 1 on move down by one and the table grows to five, so the object of L3
  // goes from layer 3 to 4.
  EXPECT_EQ(names(), (std::vector<std::string>{"L0", "new", "L1", "L2", "L3"}));
  EXPECT_EQ(record->index, 1);
  EXPECT_EQ(objects[3]->layer, 4);
  // Far below the used layers: the record sits at the asked index.
  auto deep = std::make_shared<Edit::Layer>();
  table.insertLayer(20, deep);
  EXPECT_EQ(deep->index, 20);
  EXPECT_EQ(table.getLayerObjects(20).layer, deep);
}

TEST(LayerTable, InsertingBelowTheLastPossibleLayerIsRefused) {
  LayerObjectManager table;
  // An object on the last valid layer leaves no room to push down: inserting at 0 would move it to
  // kLayerLimit, which is not a layer.
  table.createEmptyObject(kLayerLimit - 1, 0, 1);
  table.update();
  EXPECT_TRUE(
      startsWithLayerTable(whatOf([&] { table.insertLayer(0, nullptr); }), "layer index out of range."));
  // The refusal must come before anything is shifted, so the object is still where it was.
  EXPECT_EQ(table.getLayerObjects(kLayerLimit - 1).objects.size(), 1u);
}

TEST(LayerTable, ClearTakesEveryObjectOff) {
  LayerObjectManager table;
  auto a = table.createEmptyObject(0, 0, 1);
  auto b = table.createEmptyObject(7, 0, 1);
  table.update();
  table.clear();
  // Both objects outlive the table's hold on them through these pointers, so clear() has to mark
  // them as removed and not merely forget them.
  EXPECT_EQ(a->layer, -1);
  EXPECT_EQ(b->layer, -1);
  // The table is back to a single layer with its sums at 0, without an update().
  EXPECT_EQ(table.layerCount(), 1);
  EXPECT_EQ(table.lastUsedLayer(), 0);
  EXPECT_EQ(table.lastFrame(), 0);
}

TEST_F(TwoObjects, ResizeGrowsUpToTheNeighboursAndShrinksFreely) {
  // The length counts frames, so at the end the result is start + length - 1. With atStart the end
  // stays fixed and the start moves: 5 frames ending at 39 begin at 35.
  struct Case {
    int length;
    bool atStart;
    int start, end;
  };
  // The second object (30..39) between the first (10..19) and nothing.
  const Case cases[] = {
      {5, false, 30, 34},
      {5, true, 35, 39},
      {100, true, 20, 39},  // stops behind the first object
      {100, false, 30, 129},
      {1, false, 30, 30},
      {0, false, 30, 30},  // a length below 1 counts as one frame
      {std::numeric_limits<int>::max(), false, 30, kMaxFrame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.atStart ? " at start" : " at end"));
    // The frames are set back by hand, so each row starts from 30..39 and not from the result of
    // the row before.
    second->start = 30;
    second->end = 39;
    // A length of 100 at the start would begin at -60 and is stopped at 20, right behind the first
    // object. The largest int, added to 30, does not fit an int, so the limit kMaxFrame has to be
    // applied without computing that sum in int.
    table.resizeObject(*second, c.length, c.atStart);
    EXPECT_EQ(second->start, c.start);
    EXPECT_EQ(second->end, c.end);
  }
  // The first object stops before the second.
  table.resizeObject(*first, 1000, false);
  EXPECT_EQ(first->end, 29);
  table.resizeObject(*first, 1000, true);
  // Nothing lies before the first object, so frame 0 is the limit; 1000 frames ending at 29 would
  // begin at -970.
  EXPECT_EQ(first->start, 0);
}

TEST_F(TwoObjects, ResizeLeavesAnObjectWithBoundariesAlone) {
  second->boundaries = {3};
  // Three frames would end at 32, ahead of the boundary at 33. The object keeps its end instead of
  // losing a section.
  table.resizeObject(*second, 3, false);
  EXPECT_EQ(second->end, 39);
}

TEST_F(TwoObjects, ScaleStretchesTheBoundariesAndStopsAtTheNextObject) {
  first->boundaries = {2, 5};  // 10..19: sections of 2, 3 and 4 frames
  // Ten frames become five, so the boundaries are halved and rounded down: 2 gives 1, 5 gives 2.
  // The new end is 10 + 5 - 1 = 14.
  table.scaleObjectLength(*first, 5);
  EXPECT_EQ(first->boundaries, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(first->end, 14);
  table.scaleObjectLength(*first, 1000);  // stops before the second object at 30
  EXPECT_EQ(first->end, 29);
  for (std::size_t i = 0; i < first->boundaries.size(); ++i) {
    // Boundaries count from the object's start and must rise strictly between 0 and the last
    // frame, or a section would have no frames of its own.
    EXPECT_GT(first->boundaries[i], i == 0 ? 0 : first->boundaries[i - 1]);
    EXPECT_LT(first->boundaries[i], first->end - first->start);
  }
  table.scaleObjectLength(*first, 1);  // two boundaries need at least four frames
  EXPECT_EQ(first->boundaries, (std::vector<int32_t>{1, 2}));
  // The request for one frame is raised to four, 10..13, the shortest length where 1 and 2 still
  // lie strictly between 0 and 3.
  EXPECT_EQ(first->end, 13);
}

TEST(LayerTable, ScalingHugeObjectsKeepsEveryBoundaryInside) {
  // Single-precision scaling of large frame numbers rounds; the boundaries must still fit.
  LayerObjectManager table;
  auto object = table.createEmptyObject(0, 0, 2000000000);
  auto next = table.createEmptyObject(0, 2000000001, 2000000010);
  // Near two thousand million, neighbouring float values are 128 apart, so these boundaries, 5 and
  // 4 frames from each other, can round to the same number.
  object->boundaries = {1999999990, 1999999995, 1999999999};
  table.update();
  // This is 11 frames shorter than before. Rounding up must still not carry the end to 2000000001,
  // where the next object starts.
  table.scaleObjectLength(*object, 1999999990);
  EXPECT_LT(object->end, next->start);
  int previous = 0;
  for (int boundary : object->boundaries) {
    EXPECT_GT(boundary, previous);
    previous = boundary;
  }
  EXPECT_LT(previous, object->end - object->start);
}

TEST(LayerTable, FindNearestObjectPicksTheOneClosestToTheMiddle) {
  LayerObjectManager table;
  table.createEmptyObject(0, 0, 9);
  auto middle = table.createEmptyObject(0, 20, 29);
  table.createEmptyObject(0, 40, 49);
  table.update();
  const auto& slot = table.getLayerObjects(0);
  EXPECT_EQ(Edit::findNearestObject(slot, 0, 49), middle);
  // The range touches no object, so the result is null and not the nearest neighbour outside it.
  EXPECT_EQ(Edit::findNearestObject(slot, 10, 19), nullptr);
  // The ends are 9, 29 and 49, and index 1 is the first that is at least 10. For starts 0, 20 and
  // 40, the first one above 20 is at index 2; when none is above, the result is the size, 3.
  EXPECT_EQ(Edit::lowerBoundObjectEnd(slot, 10), 1u);
  EXPECT_EQ(Edit::upperBoundObjectStart(slot, 20), 2u);
  EXPECT_EQ(Edit::upperBoundObjectStart(slot, 1000), 3u);
}

}  // namespace
