// The settings number tracks share: tracks declared alike hold one copy, a change is the
// changed track's alone, and a set no track holds any more is dropped.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "effect/effect_item_number.h"
#include "effect/movement_registry.h"
#include "effect/number_track_settings.h"
#include "number_test_support.h"

namespace {

using namespace Effect;

// The counts below are of sets made here: the ranges are ones no effect declares.
std::size_t heldSets() { return SharedNumberTrackSettings::distinctCount(); }

constexpr const char* kNone = "なし";

TEST(NumberTrackSettings, TracksDeclaredAlikeShareOneSet) {
  const std::size_t before = heldSets();
  {
    EffectItemList items;
    // Names differ; only what the settings hold counts.
    EffectItemNumber x(items, "X", 0, -1234, 1234, 0.01);
    EffectItemNumber y(items, "Y", 0, -1234, 1234, 0.01);
    const auto clone = x.clone();
    EXPECT_EQ(heldSets(), before + 1);
    EffectItemNumber otherRange(items, "Z", 0, -1234, 1233, 0.01);
    EffectItemNumber otherScale(items, "Z", 0, -1234, 1234, 0.1);
    EffectItemNumber otherDefault(items, "Z", 1, -1234, 1234, 0.01);
    EXPECT_EQ(heldSets(), before + 4);
  }
  EXPECT_EQ(heldSets(), before);
}

TEST(NumberTrackSettings, AChangeIsTheChangedTracksAlone) {
  EffectItemList items;
  EffectItemNumber x(items, "X", 0, -123, 321, 1);
  EffectItemNumber y(items, "Y", 0, -123, 321, 1);
  const std::size_t before = heldSets();

  x.setMovementKind(&TestSupport::paramsMove());
  x.setParams({1, 2});
  x.setTimeControl({0.25, 0.25, 0.75, 0.75});
  x.setZeroText(kNone);
  EXPECT_EQ(y.movement(), defaultMovement());
  EXPECT_TRUE(y.params().empty());
  EXPECT_TRUE(y.timeControl().empty());
  EXPECT_EQ(y.zeroText(), nullptr);
  EXPECT_EQ(x.params(), (std::vector<double>{1, 2}));
  EXPECT_EQ(heldSets(), before + 1);  // the steps between are dropped

  // Made alike again, the two share again.
  y.copyFrom(x);
  EXPECT_EQ(y.zeroText(), nullptr);  // the text for 0 is the track's own declaration
  y.setZeroText(kNone);
  EXPECT_EQ(heldSets(), before);
  EXPECT_TRUE(y.equals(x));
}

// A script may give every track numbers of its own; what the tracks no longer hold must go,
// or a long session of edits and loaded scripts would keep every set ever made.
TEST(NumberTrackSettings, SetsNoTrackHoldsAreDropped) {
  const std::size_t before = heldSets();
  {
    EffectItemList items;
    std::vector<std::unique_ptr<EffectItemNumber>> tracks;
    for (int i = 0; i < 1000; ++i) {
      tracks.push_back(std::make_unique<EffectItemNumber>(items, "X", 0, -5432, 5432, 1));
      tracks.back()->setMovementKind(&TestSupport::paramsMove());
      tracks.back()->setParams({static_cast<double>(i), 0.5});
    }
    EXPECT_EQ(heldSets(), before + 1000);
    for (const auto& track : tracks) track->setParams({});
    EXPECT_EQ(heldSets(), before + 1);
  }
  EXPECT_EQ(heldSets(), before);
}

// Numbers that never equal themselves (NaN) and zeros of both signs: each set still finds
// itself, so that it is shared and dropped like any other.
TEST(NumberTrackSettings, NumbersThatCompareOddlyStillFindTheirSet) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::size_t before = heldSets();
  {
    EffectItemList items;
    EffectItemNumber a(items, "X", 0, -321, 123, 1);
    EffectItemNumber b(items, "X", 0, -321, 123, 1);
    a.setMovementKind(&TestSupport::paramsMove());
    b.setMovementKind(&TestSupport::paramsMove());
    a.setParams({nan, 1});
    b.setParams({nan, 1});
    EXPECT_EQ(heldSets(), before + 1);
    a.setParams({-0.0, 1});
    b.setParams({0.0, 1});
    EXPECT_EQ(heldSets(), before + 2);
    EXPECT_TRUE(a.equals(b));  // as numbers the two zeros are one
    a.setTimeControl({nan, nan, nan, nan});
    a.setTimeControl({nan, nan, nan, nan});
    EXPECT_EQ(heldSets(), before + 2);
  }
  EXPECT_EQ(heldSets(), before);
}

// Render threads copy tracks while the UI thread makes and changes others.
TEST(NumberTrackSettings, TracksMadeAndChangedOnManyThreadsAtOnce) {
  const std::size_t before = heldSets();
  {
    EffectItemList shared;
    const EffectItemNumber prototype(shared, "X", 0, -4321, 1234, 0.01);
    const MovementBase& withParams = TestSupport::paramsMove();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&prototype, &withParams, t] {
        EffectItemList items;
        for (int i = 0; i < 500; ++i) {
          const auto copy = prototype.clone();
          EffectItemNumber own(items, "Y", t, -4321, 1234, 0.01);
          own.setMovementKind(&withParams);
          own.setParams({static_cast<double>(i % 7), 0});
          items.clear();
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(heldSets(), before + 1);
  }
  EXPECT_EQ(heldSets(), before);
}

}  // namespace
