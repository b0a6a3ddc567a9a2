// The built-in movement kinds as the registry holds them: their order, their fields, and
// what choosing one does to a number track.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../effect/registry_test_support.h"
#include "builtin/movement/movement_catalogue.h"
#include "effect/effect_item_number.h"
#include "effect/movement_registry.h"

namespace {

using namespace Effect;

// Checks the movement kinds that registerMovements puts into the effect registry. The first two
// tests compare the registered prototypes and the menu list with fixed expectations; the last two
// give kinds to number tracks and check the resulting flags, values, parameters and text. Each
// test calls buildWithKinds first, because lookups by name, including those made while a track
// text is parsed, need the registry filled.
class MovementCatalogueTest : public TestSupport::RegistryTest {
 protected:
  EffectService& buildWithKinds() {
    catalogue.movements = registerMovements;
    return build();
  }
};

struct MovementCatalogueKindRow {
  const char* name;
  int valueCount;
  int accelerate;
  int decelerate;
  int ignoreMidpoints;
  bool listed;
  bool timeControl;
  bool midpointAnchors;
  std::vector<double> defaultParams;
  bool trajectory;
};

// Rows stand in registration order, since a row's index is compared with the define's order; a new
// kind goes in at its registered place. An accelerate or decelerate of 1 turns up as a set flag
// once the kind is chosen, as the choice test below shows for 補間移動.
const MovementCatalogueKindRow kKinds[] = {
    {"移動無し", 1, -1, -1, 0, true, false, true, {}, true},
    {"再生範囲", 2, -1, -1, 0, false, false, true, {}, true},
    {"直線移動", -1, 0, 0, 0, true, false, true, {}, true},
    {"直線移動(時間制御)", -1, 0, 0, -1, true, true, false, {}, true},
    {"補間移動", -1, 1, 1, -1, true, false, true, {}, true},
    {"補間移動(時間制御)", -1, -1, -1, -1, true, true, false, {}, true},
    {"ランダム移動", -1, -1, -1, 2, true, false, true, {15}, false},
    {"瞬間移動", -1, -1, -1, -1, true, false, true, {}, true},
};

TEST_F(MovementCatalogueTest, RegistersTheEightKindsInOrder) {
  EffectService& registry = buildWithKinds();
  // Asserted, so that a count mismatch ends the test before the loop dereferences what
  // findMovement returns.
  ASSERT_EQ(registry.getMovementDefines().size(), std::size(kKinds));
  EffectItemList items;
  // Serves only as the argument isTrajectoryVisible asks for.
  const EffectItemNumber track(items, "X", 0, -100, 100, 1);
  for (std::size_t i = 0; i < std::size(kKinds); ++i) {
    const MovementCatalogueKindRow& row = kKinds[i];
    SCOPED_TRACE(row.name);
    const MovementDefine* define = registry.findMovement(row.name);
    EXPECT_EQ(define->order, static_cast<int>(i));
    const MovementBase& kind = *define->getPrototype();
    EXPECT_EQ(kind.name, row.name);
    EXPECT_EQ(kind.valueCount, row.valueCount);
    EXPECT_EQ(kind.accelerate, row.accelerate);
    EXPECT_EQ(kind.decelerate, row.decelerate);
    EXPECT_EQ(kind.ignoreMidpoints, row.ignoreMidpoints);
    EXPECT_EQ(kind.listed, row.listed);
    EXPECT_EQ(kind.timeControl, row.timeControl);
    EXPECT_EQ(kind.midpointAnchors, row.midpointAnchors);
    EXPECT_EQ(kind.defaultParams, row.defaultParams);
    EXPECT_TRUE(kind.defaultTimeControl.empty());
    EXPECT_EQ(kind.isTrajectoryVisible(track), row.trajectory);
    // Track texts find the kind by its name.
    EXPECT_EQ(MovementRegistry::instance().findMovement(row.name), &kind);
  }
}

TEST_F(MovementCatalogueTest, TheMenuListsEveryKindButThePlaybackRange) {
  EffectService& registry = buildWithKinds();
  std::vector<std::string> names;
  for (const MovementDefine* define : registry.getMovementList())
    names.emplace_back(define->getName());
  // 再生範囲 is the one row whose listed is false; the others keep their registration order.
  EXPECT_EQ(names, (std::vector<std::string>{"移動無し", "直線移動", "直線移動(時間制御)",
                                             "補間移動", "補間移動(時間制御)", "ランダム移動",
                                             "瞬間移動"}));
}

struct ChoiceCase {
  const char* name;
  int flags;
  std::size_t valueCount;
  std::vector<double> params;
};

TEST_F(MovementCatalogueTest, ChoosingAKindSetsTheTracksOptions) {
  buildWithKinds();
  const int accelerate = EffectItemNumber::FlagAccelerate;
  const int decelerate = EffectItemNumber::FlagDecelerate;
  const int whole = EffectItemNumber::FlagIgnoreMidpoints;
  // An object with two midpoints: four points.
  const std::vector<int> midpoints = {10, 20};
  // Frames 0 to 30 with midpoints at 10 and 20: start, two midpoints and end make the four points.
  const ObjectFrames object{0, 30, midpoints};
  // ランダム移動 ignores midpoints, so only its start and end values remain, 2 instead of 4, and it
  // brings its default parameter 15.
  const ChoiceCase cases[] = {
      {"直線移動(時間制御)", 0, 4, {}},
      {"補間移動", accelerate | decelerate, 4, {}},
      {"補間移動(時間制御)", 0, 4, {}},
      {"ランダム移動", whole, 2, {15}},
      {"瞬間移動", 0, 4, {}},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EffectItemList items;
    EffectItemNumber track(items, "X", 0, -100, 100, 1);
    // Starting from flags of 7 shows that choosing a kind replaces the old flags: three of the
    // cases must end at 0.
    track.fromString("1,2,3,4,直線移動,7");
    track.setMovement(*MovementRegistry::instance().findMovement(c.name));
    track.updateMovementFlags(object);
    // Comes after the flags are settled, because whether midpoints are ignored decides if four
    // points keep four values or two.
    track.resizeValues(4);
    EXPECT_EQ(track.flags, c.flags);
    EXPECT_EQ(track.values.size(), c.valueCount);
    EXPECT_EQ(track.params(), c.params);
  }
}

TEST_F(MovementCatalogueTest, TrackTextsCarryTheRandomPeriod) {
  buildWithKinds();
  EffectItemList items;
  EffectItemNumber track(items, "X", 0, -100, 100, 0.01);
  // The number after the bar replaces the default period of 15.
  track.fromString("-5.00,5.00,ランダム移動,4|30");
  EXPECT_EQ(track.params(), std::vector<double>{30});
  EXPECT_EQ(track.toString(), "-5.00,5.00,ランダム移動,4|30");
  // The same track is read again, so nothing of the first text may linger: two values become
  // three, and the numbers after the bar now land in timeControl.
  track.fromString("0.00,1.00,2.00,直線移動(時間制御),1|0.25,0,0.75,1");
  EXPECT_EQ(track.timeControl(), (std::vector<double>{0.25, 0, 0.75, 1}));
  EXPECT_EQ(track.toString(), "0.00,1.00,2.00,直線移動(時間制御),1|0.25,0,0.75,1");
}

}  // namespace
