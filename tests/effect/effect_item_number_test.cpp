// Number items: values kept per point in step units, how they follow the object's points
// and movement changes, and how the preview and the edit model change them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <typeinfo>
#include <vector>

#include "../system/exception_text.h"
#include "effect/effect_item_number.h"
#include "effect/movement_registry.h"
#include "number_test_support.h"

namespace {

using namespace Effect;
using TestSupport::contextAt;
using TestSupport::framesOf;
using TestSupport::makeObject;
using TestSupport::whatOf;

// The doubles are in display units and the ints in stored units. A stored number is the display
// number times the scale, rounded, so 1.5 at scale 100 is expected as 150.
struct ConstructionCase {
  const char* what;
  double defaultValue, minimum, maximum, step;
  int scale, storedDefault, storedMinimum, storedMaximum;
};

// The scale is the number of steps in one display unit: step 0.01 gives 100, so bounds of -10 and
// 10 become -1000 and 1000, and step 0.5 gives 2, so 1.5 becomes 3. In the huge maximum row 1e12
// times 100 is 1e14, and the range shrinks to 0 to 0.
TEST(NumberItem, ConstructionCountsInSteps) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ConstructionCase cases[] = {
      {"hundredths", 1.5, -10, 10, 0.01, 100, 150, -1000, 1000},
      {"whole units", 100, -2000, 2000, 1, 1, 100, -2000, 2000},
      {"thousandths", -0.25, -1, 1, 0.001, 1000, -250, -1000, 1000},
      {"halves away from zero", -2.5, -10, 10, 1, 1, -3, -10, 10},
      {"a script's half step", 1.5, 0, 10, 0.5, 2, 3, 0, 20},
      // Steps that give no scale count as whole units, so nothing divides by zero.
      {"zero step", 2.4, -5, 5, 0, 1, 2, -5, 5},
      {"negative step", 2.4, -5, 5, -0.1, 1, 2, -5, 5},
      {"step of five", 7, 0, 20, 5, 1, 7, 0, 20},
      {"step not a number", 7, 0, 20, nan, 1, 7, 0, 20},
      // A bound that does not fit 32 bits rounds to 0.
      {"huge maximum", 0, 0, 1e12, 0.01, 100, 0, 0, 0},
  };
  for (const ConstructionCase& c : cases) {
    // All rows share the same assertions, so a failure can be told apart only by the row name
    // added here.
    SCOPED_TRACE(c.what);
    EffectItemList items;
    const EffectItemNumber track(items, "X", c.defaultValue, c.minimum, c.maximum, c.step);
    EXPECT_EQ(track.scale(), c.scale);
    EXPECT_EQ(track.defaultValue(), c.storedDefault);
    EXPECT_EQ(track.minimum(), c.storedMinimum);
    EXPECT_EQ(track.maximum(), c.storedMaximum);
    // A new track starts with one value, the default already converted to steps. It knows nothing
    // of an object's points until a later call sizes it.
    EXPECT_EQ(track.values, std::vector<int>{c.storedDefault});
    EXPECT_EQ(track.movement(), defaultMovement());
    EXPECT_EQ(track.typeCode, ItemType::Number);
    EXPECT_EQ(track.flags, 0);
    EXPECT_TRUE(track.visible);
    // The constructor enters the track's own address in the list, so the list must not be used
    // after the track is gone. The cast is needed because the list holds pointers to non-const
    // items while this track is const.
    EXPECT_EQ(items, EffectItemList{const_cast<EffectItemNumber*>(&track)});
  }
}

// The movement, flags and list before are the state set up on the track, pointCount is the
// argument, and after is the whole list expected.
struct ResizeCase {
  const char* what;
  const MovementBase* movement;
  int flags;
  std::vector<int> before;
  int pointCount;
  std::vector<int> after;
};

// The wanted count is the point count, unless the movement has a fixed count or the midpoints are
// ignored, which gives two. Shrinking {1, 2, 3, 4} to two removes 3 and 2 and leaves {1, 4}, so
// the object's end value survives; shrinking to one keeps the last value, not the first.
TEST(NumberItem, ResizeKeepsTheLastValueLast) {
  const MovementBase* line = &TestSupport::linearMove();
  const int whole = EffectItemNumber::FlagIgnoreMidpoints;
  const ResizeCase cases[] = {
      {"fewer points drop from the second-to-last", line, 0, {1, 2, 3, 4}, 2, {1, 4}},
      {"more points repeat the last", line, 0, {1, 4}, 4, {1, 4, 4, 4}},
      {"same count", line, 0, {1, 2, 3}, 3, {1, 2, 3}},
      {"ignored midpoints keep two", line, whole, {1, 2, 3, 4}, 6, {1, 4}},
      {"fixed count of no movement", defaultMovement(), 0, {1, 2, 3}, 5, {3}},
      {"fixed count of the playback range", playbackRangeMovement(), 0, {7}, 5, {7, 7}},
      // A point count below one (a damaged object) leaves one value, never none.
      {"no points", line, 0, {1, 2, 3}, 0, {3}},
      {"negative points", line, 0, {5, 6}, -3, {6}},
      {"no values at all", line, 0, {}, 3, {9, 9, 9}},
  };
  for (const ResizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EffectItemList items;
    // The default 9 is in none of the starting lists, so a 9 in a result can only come from the
    // default. That happens when there is no last value to repeat.
    EffectItemNumber track(items, "X", 9, -100, 100, 1);
    track.setMovementKind(c.movement);
    track.flags = c.flags;
    // The list is assigned after the movement and the flags, so resizeValues starts from exactly
    // the row's values whatever the earlier calls did to them.
    track.values = c.before;
    track.resizeValues(c.pointCount);
    EXPECT_EQ(track.values, c.after);
  }
}

// Unlike resizeValues, which turns {7} into {7, 7} for the same movement, setMovement fills up
// with the default: {10} becomes {10, 4}. Going back to a single value keeps the first entry, 10,
// where resizeValues would keep the last.
TEST(NumberItem, SetMovementSizesToTheFixedCountWithTheDefault) {
  EffectItemList items;
  EffectItemNumber track(items, "再生位置", 4, 0, 100, 1);
  track.values = {10};
  track.setMovement(*playbackRangeMovement());
  EXPECT_EQ(track.values, (std::vector<int>{10, 4}));
  track.setMovement(*defaultMovement());
  EXPECT_EQ(track.values, std::vector<int>{10});
  // A kind with a value per point keeps the values for the edit command to size.
  track.values = {1, 2, 3};
  track.setMovement(TestSupport::linearMove());
  EXPECT_EQ(track.values, (std::vector<int>{1, 2, 3}));
}

// Flags, time control and params belong to the movement, so a change of kind must replace all
// three and then fit the values to the new count. updateMovementFlags is the call that brings the
// flags and the values into line after setMovementKind.
TEST(NumberItem, MovementChangeTakesTheKindsOptionsAndDefaults) {
  const auto object = makeObject(0, 60, {20, 40});  // four points
  EffectItemList items;
  EffectItemNumber track(items, "X", 0, -100, 100, 1);
  track.values = {1, 2, 3, 4};
  track.setMovementKind(&TestSupport::optionsMove());
  // These eight numbers and the two params below differ in both count and content from what the
  // kind supplies, so anything left over from before would show in the checks.
  track.setTimeControl({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8});
  track.setParams({1, 2});
  // The object's frames are passed in because the call also resizes the values, and the count can
  // depend on the number of points.
  track.updateMovementFlags(framesOf(object));
  EXPECT_EQ(track.flags, EffectItemNumber::FlagAccelerate | EffectItemNumber::FlagIgnoreMidpoints);
  EXPECT_EQ(track.values, (std::vector<int>{1, 4}));  // ignoring midpoints: two values
  EXPECT_EQ(track.timeControl(), (std::vector<double>{0.25, 0.25, 0.25, 0.25}));
  EXPECT_EQ(track.params(), std::vector<double>{3});

  // Back to the straight line: the options are off, and the values follow the points again.
  track.setMovementKind(&TestSupport::linearMove());
  // Growing back from two values to four repeats the last one. The 2 and 3 dropped by the earlier
  // change are lost, so switching the movement there and back does not restore a track.
  track.updateMovementFlags(framesOf(object));
  EXPECT_EQ(track.flags, 0);
  EXPECT_EQ(track.values, (std::vector<int>{1, 4, 4, 4}));
  EXPECT_TRUE(track.timeControl().empty());
  EXPECT_TRUE(track.params().empty());
}

// A track holds as many params as its movement has: a list of another count, read from a
// stored text or set, gives way to the movement's defaults inside the edit that reads or
// sets it, so that asking for the params (the setting window does, beside the render
// workers) only reads.
TEST(NumberItem, ParamsFollowTheMovementsCount) {
  EffectItemList items;
  EffectItemNumber track(items, "X", 0, -100, 100, 1);
  track.setMovementKind(&TestSupport::paramsMove());
  // Choosing the movement is enough to fill in its defaults; no separate call is needed before the
  // params are read.
  EXPECT_EQ(track.params(), (std::vector<double>{15, 2}));
  track.setParams({7, 8});
  EXPECT_EQ(track.params(), (std::vector<double>{7, 8}));
  // One param where the movement has two is replaced as a whole. It is not padded, which would
  // have given {99, 2}.
  track.setParams({99});
  EXPECT_EQ(track.params(), (std::vector<double>{15, 2}));
  track.fromString("1,2,テスト設定付き,0");  // stored without its params
  EXPECT_EQ(track.params(), (std::vector<double>{15, 2}));
  const EffectItemNumber& shown = track;
  // Comparing addresses shows that both getters return the same stored list, so reading through a
  // const track neither builds a copy nor repairs the list.
  EXPECT_EQ(&shown.getMovementParams(), &shown.params());
  // A movement without params leaves none.
  track.setMovementKind(&TestSupport::linearMove());
  EXPECT_TRUE(track.params().empty());
}

// The settings go from the object the method is called on to its argument. Only the number of
// values is taken over: {77} grows to the source's three entries, and the new ones are 0, not the
// source's 2 and 3 nor the destination's default of 50. The stored integers of one scale would
// mean something else in the other, where 3 is 0.03.
TEST(NumberItem, CopyTrackSettingsKeepsTheDestinationsScale) {
  EffectItemList items;
  EffectItemNumber source(items, "目標", 0, -100, 100, 1);
  source.setMovementKind(&TestSupport::paramsMove());
  source.values = {1, 2, 3};
  source.flags = EffectItemNumber::FlagDecelerate;
  source.setParams({4, 5});
  source.setTimeControl({0.25, 0.25, 0.25, 0.25});
  EffectItemNumber destination(items, "X", 0.5, -10, 10, 0.01);
  destination.values = {77};
  source.copyTrackSettings(destination);
  EXPECT_EQ(destination.movement(), source.movement());
  EXPECT_EQ(destination.flags, source.flags);
  EXPECT_EQ(destination.params(), source.params());
  EXPECT_EQ(destination.timeControl(), source.timeControl());
  EXPECT_EQ(destination.values, (std::vector<int>{77, 0, 0}));
  EXPECT_EQ(destination.scale(), 100);
  EXPECT_EQ(destination.defaultValue(), 50);
}

// Any index is brought to the nearest one that exists, so with three values the result is 0 to 2.
// An empty list has no index to return, and that case throws.
TEST(NumberItem, ClampValueIndexStaysInsideTheValues) {
  EffectItemList items;
  EffectItemNumber track(items, "X", 0, -100, 100, 1);
  track.values = {1, 2, 3};
  // Each pair is the index asked for and the index expected.
  const int cases[][2] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {std::numeric_limits<int>::max(), 2}};
  for (const auto& c : cases) EXPECT_EQ(track.clampValueIndex(c[0]), c[1]) << c[0];
  track.values.clear();
  EXPECT_EQ(whatOf([&] { track.clampValueIndex(0); }),
            "item value index out of range.\n\n[Place]\nEffect::EffectItemNumber::clampValueIndex()");
}

// The value is in display units, as a caller passes it, and stored is the resulting count of
// steps.
struct SetCase {
  const char* what;
  double value;
  int stored;
};

// With step 0.01 the range of -10 to 10 is -1000 to 1000 in steps. 2.125 has an exact binary form,
// so times 100 it is exactly 212.5, a true half, and it rounds away from zero to 213; the negative
// one goes to -213. A value that is not a number has no nearest end, and becomes 0 instead of
// leaving the old 150.
TEST(NumberItem, SetValueRoundsAndClampsToTheRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const SetCase cases[] = {
      {"plain", 1.23, 123},
      {"half up", 2.125, 213},
      {"half down", -2.125, -213},
      {"above the maximum", 12, 1000},
      {"below the minimum", -12, -1000},
      // Far outside 32 bits the value still takes the nearest end of the range.
      {"far above", 1e300, 1000},
      {"far below", -inf, -1000},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.what);
    EffectItemList items;
    EffectItemNumber track(items, "X", 1.5, -10, 10, 0.01);
    track.setValue(c.value, 0);
    EXPECT_EQ(track.values, std::vector<int>{c.stored});
  }
  EffectItemList items;
  EffectItemNumber track(items, "X", 1.5, -10, 10, 0.01);
  // The track has one value, so indexes 1 and -1 do not exist. Such calls are ignored, not moved
  // to the nearest index as clampValueIndex would do, and the default 1.5 stays stored as 150.
  track.setValue(3, 1);
  track.setValue(3, -1);
  EXPECT_EQ(track.values, std::vector<int>{150});
}

// pointIndex counts the object's points, not the stored values. The two differ when a track holds
// fewer values than the object has points.
struct PointCase {
  const char* what;
  std::vector<int> before;
  int pointIndex;
  std::vector<int> after;
};

// The object has two midpoints, so four points (0 to 3).
TEST(NumberItem, PreviewEditsTheValueOfItsPoint) {
  const auto object = makeObject(0, 30, {10, 20});
  const PointCase cases[] = {
      {"start", {1, 2, 3, 4}, 0, {9, 2, 3, 4}},
      {"midpoint", {1, 2, 3, 4}, 2, {1, 2, 9, 4}},
      {"end", {1, 2, 3, 4}, 3, {1, 2, 3, 9}},
      {"past the end", {1, 2, 3, 4}, 7, {1, 2, 3, 9}},
      {"before the start", {1, 2, 3, 4}, -1, {9, 2, 3, 4}},
      {"every point", {1, 2, 3, 4}, EffectItemNumber::kEveryPoint, {9, 9, 9, 9}},
      {"single value", {1}, 2, {9}},
      // Two values (midpoints ignored): a midpoint is no stored value.
      {"ignored midpoint", {1, 4}, 1, {1, 4}},
      {"end of two", {1, 4}, 3, {1, 9}},
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(c.what);
    EffectItemList items;
    EffectItemNumber track(items, "X", 0, -100, 100, 1);
    track.values = c.before;
    // The point is first matched to a stored value. With two values and four points, point 3 is
    // the object's end and maps to the second value, while point 1 maps to none and the call
    // changes nothing. A single value stands for every point. The step is 1, so the display value
    // 9 is also stored as 9.
    track.setCurrentValue(framesOf(object), c.pointIndex, 9);
    EXPECT_EQ(track.values, c.after);
  }
}

// The delta is turned into whole steps before it is added, and the result tells whether a stored
// value changed. 0.004 is 0.4 of a step and adds 0; 0.005 is half a step and adds 1, so 200
// becomes 201.
TEST(NumberItem, DragsAddRoundedDeltas) {
  const auto object = makeObject(0, 30);
  EffectItemList items;
  EffectItemNumber track(items, "X", 0, -10, 10, 0.01);
  track.values = {100, 200};
  // 0.4 of a step rounds to nothing.
  EXPECT_FALSE(track.addValue(framesOf(object), 1, 0.004));
  EXPECT_EQ(track.values, (std::vector<int>{100, 200}));
  EXPECT_TRUE(track.addValue(framesOf(object), 1, 0.005));
  EXPECT_EQ(track.values, (std::vector<int>{100, 201}));
  // The same delta goes to each value, so the distance between them stays: -0.5 is -50 steps, and
  // {100, 201} becomes {50, 151}.
  EXPECT_TRUE(track.addValue(framesOf(object), EffectItemNumber::kEveryPoint, -0.5));
  EXPECT_EQ(track.values, (std::vector<int>{50, 151}));
  // At the end of the range a further push changes nothing, however large.
  EXPECT_TRUE(track.addValue(framesOf(object), 0, 1e300));
  // The push from 50 was cut to the maximum, 10 times 100. It still counted as a change, while the
  // next push from 1000 does not.
  EXPECT_EQ(track.values[0], 1000);
  EXPECT_FALSE(track.addValue(framesOf(object), 0, 5));
  // A delta that is not a number is dropped and the value is kept, unlike setValue, which stores 0
  // for it.
  EXPECT_FALSE(track.addValue(framesOf(object), 0, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(track.values, (std::vector<int>{1000, 151}));
}

// insertSectionValue adds a value right after the given index and so makes the list longer, while
// setSectionValue overwrites one in place. Both take the value recorded for this track if there is
// one and the default otherwise.
TEST(NumberItem, NewMidpointsTakeARecordedOrTheDefaultValue) {
  const MovementBase& line = TestSupport::linearMove();
  EffectItemList items;
  EffectItemNumber track(items, "X", 0.5, -10, 10, 0.01);
  track.setMovementKind(&line);
  track.values = {0, 100};
  track.insertSectionValue(0, nullptr);
  EXPECT_EQ(track.values, (std::vector<int>{0, 50, 100}));

  // A recorded display value is used unclamped; a recorded point index places it.
  SectionValueMap recorded;
  // A record holds a display value and a point index, where -1 means that the caller's index is
  // used. 25.0 becomes 2500 although the maximum is 1000, and it lands after index 1.
  recorded[&track] = {25.0, -1};
  track.insertSectionValue(1, &recorded);
  EXPECT_EQ(track.values, (std::vector<int>{0, 50, 2500, 100}));
  // The recorded index 0 wins over the argument 2, so -100 lands directly after the first value.
  recorded[&track] = {-1.0, 0};
  track.insertSectionValue(2, &recorded);
  EXPECT_EQ(track.values, (std::vector<int>{0, -100, 50, 2500, 100}));
  // A record of another track is not this track's.
  EffectItemNumber other(items, "Y", 0, -10, 10, 0.01);
  SectionValueMap others;
  others[&other] = {3.0, -1};
  // The map is not empty, but it is looked up by track address and has no entry for this one. The
  // last value therefore becomes the default, 0.5 times 100, and not the 300 recorded for the
  // other track.
  track.setSectionValue(4, &others);
  EXPECT_EQ(track.values.back(), 50);
  track.setSectionValue(0, &recorded);
  EXPECT_EQ(track.values.front(), -100);

  // Tracks without a value per point are left alone.
  for (int flags : {int{EffectItemNumber::FlagIgnoreMidpoints}, 0}) {
    // The first pass has a per-point movement with midpoints ignored, and the second has no flags
    // but keeps the default movement with its fixed count. Either reason alone must be enough to
    // leave the values untouched.
    EffectItemNumber fixed(items, "Z", 1, -10, 10, 1);
    fixed.flags = flags;
    if (flags) fixed.setMovementKind(&line);
    fixed.values = {1, 2};
    fixed.insertSectionValue(0, &recorded);
    fixed.setSectionValue(0, nullptr);
    EXPECT_EQ(fixed.values, (std::vector<int>{1, 2}));
  }
}

// Only the number of values is varied, since the test never sets a movement or flags; the answer
// follows from that count and the frame.
struct EditableCase {
  const char* what;
  std::size_t valueCount;
  int frame;
  bool editable;
};

// The object runs from 100 to 130 with midpoints at 110 and 120.
TEST(NumberItem, EditableValuesAreThoseStoredAtPoints) {
  // Midpoints are given relative to the start, so 10 and 20 in an object starting at 100 lie at
  // frames 110 and 120.
  const auto object = makeObject(100, 130, {10, 20});
  const EditableCase cases[] = {
      {"inside a section, one value", 1, 105, true},
      {"inside a section, per point", 4, 105, false},
      {"start", 4, 100, true},
      {"end", 4, 130, true},
      {"start of two", 2, 100, true},
      {"end of two", 2, 130, true},
      {"midpoint per point", 4, 110, true},
      {"midpoint of one value", 1, 120, true},
      {"midpoint while midpoints are ignored", 2, 110, false},
  };
  for (const EditableCase& c : cases) {
    SCOPED_TRACE(c.what);
    EffectItemList items;
    EffectItemNumber track(items, "X", 0, -100, 100, 1);
    track.values.assign(c.valueCount, 0);
    // A single value can be edited at any frame. With more values the frame must lie exactly on a
    // point that has a value of its own, so frame 110 is editable with four values but not with
    // two, which belong to the start and the end.
    EXPECT_EQ(track.isValueEditable(contextAt(object, c.frame)), c.editable);
  }
}

// The whole part is the index of the point passed last and the fraction is the progress through
// the section after it: frame 127.5 is 7.5 of 10 frames past point 2, so 2.75.
TEST(NumberItem, SectionPositionIsAContinuousPointCoordinate) {
  const auto object = makeObject(100, 130, {10, 20});
  EffectItemList items;
  EffectItemNumber track(items, "X", 0, -100, 100, 1);
  track.setMovementKind(&TestSupport::linearMove());
  // The context stays at frame 100 throughout, so the positions below come from the frame argument
  // and not from the context's current frame.
  const EffectContext context = contextAt(object, 100);
  EXPECT_DOUBLE_EQ(track.getSectionPosition(context, 105), 0.5);
  EXPECT_DOUBLE_EQ(track.getSectionPosition(context, 120), 2.0);
  EXPECT_DOUBLE_EQ(track.getSectionPosition(context, 127.5), 2.75);
  // Without midpoints the whole object is one section, so frame 115 is 15 of 30 frames, or 0.5,
  // where it would otherwise be 1.5.
  track.flags = EffectItemNumber::FlagIgnoreMidpoints;
  EXPECT_DOUBLE_EQ(track.getSectionPosition(context, 115), 0.5);
}

// The section position picks two neighbouring values and blends them. Frame 115 is position 1.5,
// halfway from 100 to 200, which gives 150; frame 125.5 is position 2.55, which gives 255.
TEST(NumberItem, ValueAtAnotherFrameOfTheObject) {
  const auto object = makeObject(100, 130, {10, 20});
  EffectItemList items;
  EffectItemNumber track(items, "X", 0, -1000, 1000, 1);
  track.setMovementKind(&TestSupport::linearMove());
  track.values = {0, 100, 200, 300};
  const EffectContext context = contextAt(object, 100);
  EXPECT_DOUBLE_EQ(track.getValueAtFrame(context, 115), 150);
  EXPECT_DOUBLE_EQ(track.getValueAtFrame(context, 125.5), 255);
  // An instant that is not a number is the object's start; one far away stays finite.
  EXPECT_DOUBLE_EQ(track.getValueAtFrame(context, std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_TRUE(std::isfinite(track.getValueAtFrame(context, 1e300)));
  EXPECT_TRUE(std::isfinite(track.getValueAtFrame(context, -std::numeric_limits<double>::infinity())));
  // The flag and the list are plain members here, so both have to be changed together. The two
  // values then span all 30 frames, and frame 110 gives a third of 300.
  track.flags = EffectItemNumber::FlagIgnoreMidpoints;
  track.values = {0, 300};
  EXPECT_DOUBLE_EQ(track.getValueAtFrame(context, 110), 100);
}

// copyFrom takes over the track's data, including the scale, but leaves the destination its name
// and its notify setting. A clone carries those two as well, and the list still holds only the two
// tracks built with it.
TEST(NumberItem, CopiesComparesAndClonesTheWholeTrack) {
  EffectItemList items;
  EffectItemNumber source(items, "X", 0, -100, 100, 0.1);
  source.setMovementKind(&TestSupport::paramsMove());
  source.values = {1, 2, 3};
  source.flags = 3;
  source.setParams({4, 5});
  source.setTimeControl({0.25, 0.25, 0.25, 0.25});
  source.notify = true;
  EffectItemNumber copy(items, "Y", 5, -1, 1, 1);
  EXPECT_FALSE(copy.equals(source));
  copy.copyFrom(source);
  EXPECT_TRUE(copy.equals(source));
  EXPECT_EQ(copy.name, "Y");
  EXPECT_EQ(copy.scale(), 10);
  EXPECT_FALSE(copy.notify);

  const auto clone = source.clone();
  // typeid gives the dynamic type only for an object expression of a polymorphic class, so the
  // clone is looked at through a reference and not through its pointer.
  const EffectItem& cloned = *clone;
  EXPECT_EQ(typeid(cloned), typeid(EffectItemNumber));
  EXPECT_EQ(clone->name, "X");
  EXPECT_TRUE(clone->notify);
  EXPECT_TRUE(clone->equals(source));
  EXPECT_EQ(items.size(), 2u);  // a clone joins no effect

  // The list keeps its two entries, so setParams accepts it as it is. Both tracks get the same
  // one, which leaves the NaN as the only reason for them to differ.
  std::vector<double> withNaN = source.params();
  withNaN[1] = std::numeric_limits<double>::quiet_NaN();
  copy.setParams(withNaN);
  source.setParams(withNaN);
  EXPECT_FALSE(copy.equals(source));  // a NaN never equals

  // A clone of this derived item is a plain number track. Code that handles clones must not cast
  // them back to the derived class.
  EffectItemLayerObject target(items, "目標レイヤー", 0, 0, 1000, 1);
  const auto targetClone = target.clone();
  const EffectItem& targetCloned = *targetClone;
  EXPECT_EQ(typeid(targetCloned), typeid(EffectItemNumber));
  EXPECT_EQ(target.typeCode, ItemType::Number);
}

// The control kind is worked out when asked for, so hiding a track after its construction is
// enough to take its row away.
TEST(NumberItem, OnlyAVisibleTrackGetsARow) {
  EffectItemList items;
  EffectItemNumber track(items, "X", 0, -100, 100, 1);
  EXPECT_EQ(track.getControlKind(), ControlKind::Number);
  track.visible = false;
  EXPECT_EQ(track.getControlKind(), ControlKind::None);
}

}  // namespace
