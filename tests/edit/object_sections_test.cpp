// Sections of an object: which section holds a frame, where a boundary can go, adding and
// removing boundaries, and splitting an object in two.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/group.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "edit_test_support.h"
#include "effect/effect_event_param.h"
#include "effect/effect_item_number.h"
#include "effect/movement_base.h"
#include "effect/effect_service.h"
#include "effect/movement_registry.h"
#include "system/exception_text.h"

namespace {

using Boundaries = std::vector<int32_t>;

// Boundaries are offsets from the start, in rising order, not absolute frames. They are stored
// directly and not through addSection, so a test can set up crowded layouts such as {1, 2}. Left
// out, they give an object of one section.
std::shared_ptr<Edit::Object> makeObject(int start, int end, Boundaries boundaries = {}) {
  auto object = std::make_shared<Edit::Object>(0, start, end);
  object->boundaries = std::move(boundaries);
  return object;
}

TEST(ObjectSections, FindSectionCountsTheBoundariesAtOrBeforeTheFrame) {
  // Frame 129 is offset 29, and only the boundary 10 is at or before it, so the answer is section
  // 1. Frame 130 is offset 30, which reaches the second boundary and gives section 2.
  const auto object = makeObject(100, 200, {10, 30});  // points 100, 110, 130, 200
  const std::pair<int, int> cases[] = {
      {50, 0},                                 // before the start
      {100, 0}, {109, 0}, {110, 1},            // on a boundary: the section that starts there
      {129, 1}, {130, 2}, {200, 2}, {500, 2},  // after the end: the last section
  };
  for (const auto& [frame, section] : cases)
    EXPECT_EQ(object->findSection(frame), section) << frame;
  // Two boundaries make three sections and, with the start and end, four points. A distance runs
  // from one point to the next, so the last one is 200 - 130 = 70.
  EXPECT_EQ(object->sectionCount(), 3);
  EXPECT_EQ(object->pointCount(), 4);
  EXPECT_EQ(object->sectionDistance(0), 10);
  EXPECT_EQ(object->sectionDistance(1), 20);
  EXPECT_EQ(object->sectionDistance(2), 70);
}

TEST(ObjectSections, WhereABoundaryCanGo) {
  // A new boundary needs a frame strictly between two neighbouring points. Sections 0..1 and 1..2
  // have none, while 2..10 takes 3 to 9.
  const auto object = makeObject(0, 10, {1, 2});  // sections 0..1, 1..2, 2..10
  EXPECT_FALSE(object->canAddSectionAt(0));       // a section's first frame
  EXPECT_FALSE(object->canAddSectionAt(1));       // section of one frame
  EXPECT_FALSE(object->canAddSectionAt(2));
  EXPECT_TRUE(object->canAddSectionAt(3));
  EXPECT_FALSE(object->canAddSectionAt(10));     // the end
  EXPECT_TRUE(object->hasSplittableSection(0));  // the last section has room
  EXPECT_FALSE(makeObject(0, 2, {1})->hasSplittableSection(0));

  // Start and end fall on the same frame, so the only section has distance 0 and no frame inside
  // it.
  const auto single = makeObject(5, 5);
  EXPECT_FALSE(single->canAddSectionAt(5));
  EXPECT_FALSE(single->hasSplittableSection(5));
  EXPECT_EQ(single->sectionDistance(0), 0);
}

TEST(ObjectSections, AddSectionFindsTheNearestPlaceThatHasRoom) {
  // The frame asked for is absolute, but both lists hold offsets: with the object at 10..20, frame
  // 3 is moved to frame 11 and stored as 1.
  struct Case {
    const char* what;
    int start, end;
    Boundaries before;
    int frame;
    Boundaries after;
  };
  const Case cases[] = {
      {"inside a section", 0, 20, {}, 7, {7}},
      {"on a section's first frame: one later", 0, 20, {10}, 10, {10, 11}},
      {"on the start", 0, 20, {}, 0, {1}},
      {"before the start", 10, 20, {}, 3, {1}},
      {"after the end: the last frame of the last section", 0, 20, {}, 40, {19}},
      {"in a section of one frame: the next with room", 0, 20, {1, 2}, 1, {1, 2, 3}},
      {"no room anywhere", 0, 2, {1}, 1, {1}},
      {"one-frame object", 5, 5, {}, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto object = makeObject(c.start, c.end, c.before);
    // These objects have no effects, so no track needs a value for the new point and the value map
    // can be null. A request that finds no room leaves the list as it was.
    object->addSection(c.frame, nullptr);
    EXPECT_EQ(object->boundaries, c.after);
  }
}

TEST(ObjectSections, DeleteSectionRemovesOnlyRealBoundaries) {
  auto object = makeObject(0, 30, {10, 20});
  // The argument is a point index. With points 0, 10, 20 and 30, index 0 is the start and index 3
  // the end, and neither can be removed.
  object->deleteSection(0);
  object->deleteSection(3);
  EXPECT_EQ(object->boundaries, (Boundaries{10, 20}));
  object->deleteSection(1);
  EXPECT_EQ(object->boundaries, (Boundaries{20}));
  // The first removal moved the boundary 20 down from index 2 to index 1, so the same index now
  // removes that one.
  object->deleteSection(1);
  EXPECT_TRUE(object->boundaries.empty());
}

// A scene with the test effects' registry: splits copy chains through it.
struct Split : ::testing::Test {
  // Members are built in this order and destroyed in reverse, so the registry is there before the
  // scene and outlives it.
  TestSupport::TestRegistry registry;
  Edit::Scene scene{0, 0};
};

TEST_F(Split, CutsFramesAndBoundariesAndCopiesTheChain) {
  auto source = makeObject(100, 200, {10, 40, 60});  // points 100, 110, 140, 160, 200
  source->clipping = 1;
  source->camera = 0;
  auto filter = Effect::EffectService::instance()->createEffect(TestSupport::TestFilter::kName);
  static_cast<TestSupport::TestFilter&>(*filter).amount.value = 42;
  filter->disable = true;
  source->effects.push_back(filter);
  auto left = std::make_shared<Edit::Object>();
  auto right = std::make_shared<Edit::Object>();

  // The given frame becomes the first of the right piece, and the left piece ends one frame
  // earlier. Boundaries right of the cut are rebased to the new start; those on the left keep
  // their offsets.
  ASSERT_TRUE(source->split(141, *left, *right, scene));
  EXPECT_EQ(left->start, 100);
  EXPECT_EQ(left->end, 140);
  EXPECT_EQ(left->boundaries, (Boundaries{10}));  // 140 would be its end: dropped
  EXPECT_EQ(right->start, 141);
  EXPECT_EQ(right->end, 200);
  EXPECT_EQ(right->boundaries, (Boundaries{19}));  // 160 - 141
  for (const auto& piece : {left, right}) {
    EXPECT_EQ(piece->clipping, 1);
    EXPECT_EQ(piece->camera, 0);
    EXPECT_EQ(piece->layer, 0);
    ASSERT_EQ(piece->effects.size(), 1u);
    EXPECT_NE(piece->effects[0], filter) << "the pieces own their effects";
    EXPECT_TRUE(piece->effects[0]->disable);
    EXPECT_EQ(static_cast<TestSupport::TestFilter&>(*piece->effects[0]).amount.value, 42);
  }
  // The split only reads its source, which still covers the full range with all its boundaries
  // afterwards.
  EXPECT_EQ(source->start, 100);
  EXPECT_EQ(source->boundaries, (Boundaries{10, 40, 60}));
}

TEST_F(Split, EdgesOfTheObject) {
  struct Case {
    int frame;
    bool done;
    int leftEnd, rightStart;
  };
  // A cut works from start + 1 to end, here 101 to 200, because each piece must keep at least one
  // frame. The zeros in the refused rows are not compared.
  const Case cases[] = {
      {101, true, 100, 101},  // one-frame left piece
      {200, true, 199, 200},  // one-frame right piece
      {100, false, 0, 0},     // at the start
      {99, false, 0, 0},     {201, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    auto source = makeObject(100, 200);
    auto left = std::make_shared<Edit::Object>();
    auto right = std::make_shared<Edit::Object>();
    EXPECT_EQ(source->split(c.frame, *left, *right, scene), c.done);
    if (!c.done) {
      EXPECT_EQ(left->end, 0) << "a refused split leaves the pieces alone";
      continue;
    }
    EXPECT_EQ(left->start, 100);
    EXPECT_EQ(left->end, c.leftEnd);
    EXPECT_EQ(right->start, c.rightStart);
    EXPECT_EQ(right->end, 200);
  }
}

TEST_F(Split, AFailedChainCopyLeavesThePiecesChainsAlone) {
  auto source = makeObject(0, 10);
  source->effects.push_back(std::make_shared<TestSupport::TestControl>());
  // The registry knows the effect by name, but the unknown one fails.
  struct Unknown : Effect::EffectBase {
    Unknown() : EffectBase("未登録", 3, 1, 1) {}
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<Unknown>(); }
  };
  // The failing effect comes second on purpose: the first has already been handled when the
  // exception comes, so a half-copied chain would show up in the target.
  source->effects.push_back(std::make_shared<Unknown>());
  Edit::Object target;
  EXPECT_THROW(source->copyEffects(target), std::exception);
  EXPECT_TRUE(target.effects.empty());
}

// A time-controlled movement whose own value is always the first point's: a straight-line
// reading can only come from the edit model's own interpolation.
class HoldFirst : public Effect::MovementBase {
 public:
  HoldFirst() : MovementBase("テスト保持(時間制御)", -1) { timeControl = true; }
  double getValue(const Effect::EffectItemNumber& track, const Effect::SectionPosition&,
                  const Effect::EffectContext&) const override {
    return track.getDisplayValue(0);
  }
  int getSectionFrame(const Effect::EffectItemNumber&,
                      const Effect::SectionPosition& position) const override {
    // The added 7 makes section 0 answer 7, which can be confused neither with a plain section
    // index nor with the -1 of a straight-line reading.
    return position.sectionIndex + 7;
  }
};

const Effect::MovementBase& holdFirst() {
  // The initialiser of a local static runs once, so later calls return the same movement without
  // registering it again. The name looked up must match the one given in the constructor.
  static const Effect::MovementBase* movement = [] {
    auto& registry = Effect::MovementRegistry::instance();
    registry.registerMovement(std::make_shared<HoldFirst>());
    return registry.findMovement("テスト保持(時間制御)");
  }();
  return *movement;
}

// An object 0..100 whose number track runs from 0 at its start to 100 at its end.
struct Tracks : Split {
  // The fixture and the object share one effect, so tests see through it what the object does to
  // the track. A track keeps one value for each point: two here, for the start and the end.
  void SetUp() override {
    object = makeObject(0, 100);
    effect = std::make_shared<TestSupport::NumberFilter>();
    effect->x.values = {0, 100};
    object->effects.push_back(effect);
  }
  std::vector<int> values() const { return {effect->x.values.begin(), effect->x.values.end()}; }
  std::shared_ptr<Edit::Object> object;
  std::shared_ptr<TestSupport::NumberFilter> effect;
};

TEST_F(Tracks, ANewMidpointTakesTheRecordedValueOrTheDefault) {
  // The map is keyed by the address of the track. It is filled before the boundary is added, while
  // the track still runs straight from 0 to 100 and gives 30 at frame 30.
  Edit::SectionValueMap recorded;
  object->copySectionValues(recorded, scene, object, 30, false);
  ASSERT_EQ(recorded.count(&effect->x), 1u);
  EXPECT_DOUBLE_EQ(recorded.at(&effect->x).value, 30.0);
  object->addSection(30, &recorded);
  EXPECT_EQ(object->boundaries, (Boundaries{30}));
  EXPECT_EQ(values(), (std::vector<int>{0, 30, 100}));

  // The line from 30 at frame 30 to 100 at frame 100 would give 60 here, so the 0 shows that
  // without a map nothing is interpolated.
  object->addSection(60, nullptr);
  EXPECT_EQ(values(), (std::vector<int>{0, 30, 0, 100})) << "the default for an unrecorded item";
  // The boundary and the value of the same point go together: index 1 takes out offset 30 and the
  // value 30, which keeps one value for each point.
  object->deleteSection(1);
  EXPECT_EQ(object->boundaries, (Boundaries{60}));
  EXPECT_EQ(values(), (std::vector<int>{0, 0, 100}));
}

TEST_F(Tracks, ATrackWithoutValuesStopsTheBoundaryFromGoing) {
  object->boundaries = {50};
  // With no values, the removal of the point's value throws. The boundary must survive that, or
  // the object would be left half changed.
  effect->x.values.clear();
  EXPECT_EQ(
      TestSupport::whatOf([&] { object->deleteSection(1); }),
      "item value index out of range.\n\n[Place]\nEffect::EffectItemNumber::clampValueIndex()");
  EXPECT_EQ(object->boundaries, (Boundaries{50}));
}

TEST_F(Tracks, TimeControlledTracksAreReadOnTheStraightLineOrWithTheirSectionFrame) {
  effect->x.setMovementKind(&holdFirst());
  Edit::SectionValueMap straight;
  // The last argument picks the reading. True ignores the movement and takes the straight line,
  // 100 * 25 / 100 = 25, with no section frame (-1). False asks the movement, which gives the
  // first value, 0, and 0 + 7 as its section frame.
  object->copySectionValues(straight, scene, object, 25, true);
  EXPECT_DOUBLE_EQ(straight.at(&effect->x).value, 25.0);
  EXPECT_EQ(straight.at(&effect->x).pointIndex, -1);
  Edit::SectionValueMap own;
  object->copySectionValues(own, scene, object, 25, false);
  EXPECT_DOUBLE_EQ(own.at(&effect->x).value, 0.0);
  EXPECT_EQ(own.at(&effect->x).pointIndex, 7);
}

TEST_F(Tracks, SplitWritesTheValuesAtTheCutOntoBothPieces) {
  // Each value equals its frame, so the expected numbers can be read off the cut. Left ends at
  // frame 50 with value 50, right starts at 51 with value 51, and the old boundary 80 becomes 80 -
  // 51 = 29.
  object->boundaries = {20, 80};
  effect->x.values = {0, 20, 80, 100};
  auto left = std::make_shared<Edit::Object>();
  auto right = std::make_shared<Edit::Object>();
  ASSERT_TRUE(object->split(51, *left, *right, scene));
  EXPECT_EQ(left->boundaries, (Boundaries{20}));
  EXPECT_EQ(right->boundaries, (Boundaries{29}));
  const auto& leftTrack = static_cast<TestSupport::NumberFilter&>(*left->effects[0]).x;
  const auto& rightTrack = static_cast<TestSupport::NumberFilter&>(*right->effects[0]).x;
  EXPECT_EQ(leftTrack.values, (std::vector<int>{0, 20, 50}));
  EXPECT_EQ(rightTrack.values, (std::vector<int>{51, 80, 100}));
  EXPECT_EQ(values(), (std::vector<int>{0, 20, 80, 100})) << "the source keeps its values";
}

TEST_F(Tracks, SetSectionNumSizesTracksToThePoints) {
  // A track of n sections needs n + 1 values. Growing from one section to three repeats the last
  // value, 100, for the new points, and going back to one leaves two values.
  Edit::EffectManager::setSectionNum(*effect, 3);
  EXPECT_EQ(values(), (std::vector<int>{0, 100, 100, 100}));
  Edit::EffectManager::setSectionNum(*effect, 1);
  EXPECT_EQ(values(), (std::vector<int>{0, 100}));
}

// An object shares ownership of its group, but the group holds plain pointers to its members.
// Joining, leaving and destruction must therefore keep both sides in step.
TEST(ObjectGroup, MembershipFollowsJoinLeaveAndDestruction) {
  auto group = std::make_shared<Edit::Group>();
  auto a = std::make_shared<Edit::Object>(0, 0, 1);
  auto b = std::make_shared<Edit::Object>(0, 2, 3);
  a->joinGroup(group);
  b->joinGroup(group);
  EXPECT_EQ(group->members.size(), 2u);
  EXPECT_EQ(a->group, group);

  auto other = std::make_shared<Edit::Group>();
  a->joinGroup(other);  // moving leaves the old group
  EXPECT_EQ(group->members, (std::unordered_set<Edit::Object*>{b.get()}));
  EXPECT_EQ(other->members.size(), 1u);

  // Leaving clears both sides: the group's set loses the pointer and the object lets go of the
  // group.
  b->removeFromGroup();
  EXPECT_TRUE(group->members.empty());
  EXPECT_EQ(b->group, nullptr);

  // A destroyed member leaves no dangling pointer behind.
  a.reset();
  EXPECT_TRUE(other->members.empty());
}

TEST(ObjectEvents, OnlyAnInputEffectHearsTheObjectsEditEvents) {
  // Records what reaches the effect, so the test can tell a delivered event from one that was
  // never sent.
  struct ListeningInput : TestSupport::TestInput {
    bool editEvent(Effect::EffectEventParam& param) override {
      heard = param.kind;
      object = param.object;
      return true;
    }
    int heard = 0;
    Edit::Object* object = nullptr;
  };
  auto input = std::make_shared<ListeningInput>();
  Edit::Object media(0, 0, 10);
  media.effects.push_back(input);
  Effect::EffectEventParam event;
  event.kind = Effect::EffectEventParam::FileSet;
  // The caller sets only the kind. The object fills in itself and its input effect on the caller's
  // own event, so both can be read after the call.
  media.sendInputEffectEvent(event);
  EXPECT_EQ(input->heard, Effect::EffectEventParam::FileSet);
  EXPECT_EQ(input->object, &media);
  EXPECT_EQ(event.effect, input);

  Edit::Object filterObject(0, 0, 10);
  auto filter = std::make_shared<TestSupport::TestFilter>();
  filterObject.effects.push_back(filter);
  Effect::EffectEventParam ignored;
  filterObject.sendInputEffectEvent(ignored);
  // The chain holds just a filter, so no receiver is found and the event's effect stays null.
  EXPECT_EQ(ignored.effect, nullptr);
}

}  // namespace
