// The handles of "座標": which handles a frame shows for a static and a moving position, on
// the focus object and on another, which point shows a handle for the values it keeps, where
// the trajectory runs, and that a drag changes X, Y and Z.
#include <gtest/gtest.h>

#include <vector>

#include "builtin/basic/basic_move.h"
#include "builtin/movement/teleportation_move.h"
#include "effect/anchor_test_support.h"
#include "movement_kind_support.h"

namespace {

using TestSupport::AddedAnchor;
using XMath::Vector;

// Where a handle lands: its point under its matrix (the headless view has no projection).
Vector placed(const AddedAnchor& added) { return XMath::transform3(added.point, added.matrix); }

// A "座標" on the focus object (frames 0 to 80, a midpoint at 40), whose view before the
// effect stands at (5, 1, 0); rendered at frame 20 for the editing preview after the chain
// has moved the view by the effect's values.
class BasicMoveAnchorTest : public TestSupport::FocusedAnchorTest<Effect::BasicMove> {
 public:
  // The frame's handles as the render engine asks for them.
  void update() {
    runChain();
    effect->updateAnchor(context, 320, 240);
  }
  // The effect's own handle operation, for an object the render engine would not ask about.
  void setAnchor() {
    runChain();
    effect->setAnchor(context, effect, 320, 240);
  }
  void runChain() {
    context.outputView.x = 5;
    context.outputView.y = 1;
    context.outputView.z = 0;
    effect->filterVideo(context, nullptr);
  }
  std::vector<int> circleIds() const {
    std::vector<int> ids;
    for (const AddedAnchor* circle : list.ofKind("large")) ids.push_back(circle->id);
    return ids;
  }
};

TEST_F(BasicMoveAnchorTest, ShowsTheHandlesOfTheFocusAndOfAMovingPosition) {
  // Step values: 0.01 per step. X moves 0 -> 40 -> 80 over the two sections.
  const struct Case {
    const char* what;
    bool focus;
    std::vector<int> x;
    int currentFlags;
    std::vector<int> ids;  // the large circles, in order
    std::size_t markers, paths;
  } cases[] = {
      {"static on the focus object", true, {1200}, 0, {Anchor::kCurrentPositionId}, 0, 0},
      {"static elsewhere", false, {1200}, Anchor::Flag::Hidden, {Anchor::kCurrentPositionId}, 0, 0},
      {"moving elsewhere", false, {0, 4000, 8000}, Anchor::Flag::Hidden,
       {Anchor::kCurrentPositionId}, 0, 0},
      {"moving on the focus object", true, {0, 4000, 8000}, Anchor::Flag::Hidden,
       {Anchor::kCurrentPositionId, 0, 1, 2}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list = {};
    edit.focus = c.focus ? object.get() : nullptr;
    TestSupport::moveTrack(effect->x, c.x);
    effect->y.values = {-700};
    effect->z.values = {300};
    setAnchor();
    EXPECT_EQ(circleIds(), c.ids);
    EXPECT_EQ(list.ofKind("medium").size(), 0u) << "a large circle, although a filter";
    EXPECT_EQ(list.ofKind("point").size(), c.markers);
    EXPECT_EQ(list.ofKind("polyline").size(), c.paths);

    // The current position: the view before the effect moved by X, Y and Z at frame 20,
    // where a drag starts from.
    const AddedAnchor& current = *list.ofKind("large").at(0);
    EXPECT_EQ(current.flags, c.currentFlags);
    const float x = c.x.size() == 1 ? 12.0f : 20.0f;
    EXPECT_EQ(placed(current), (Vector{5 + x, -6, 3, 1}));
    EXPECT_EQ(current.item.startPoint, (Vector{5 + x, -6, 3, 1}));
    EXPECT_EQ(current.item.currentPoint, current.item.startPoint);
    // A marker is added already projected.
    for (const AddedAnchor* marker : list.ofKind("point")) {
      EXPECT_EQ(marker->point, placed(current));
    }
  }
}

TEST_F(BasicMoveAnchorTest, EachPointOfAMovingPositionHasItsHandleAndTheTrajectoryJoinsThem) {
  TestSupport::moveTrack(effect->x, {0, 4000, 8000});
  TestSupport::moveTrack(effect->y, {0, 0, 16000});
  update();
  const auto circles = list.ofKind("large");
  ASSERT_EQ(circles.size(), 4u);
  const Vector points[] = {{5, 1, 0, 1}, {45, 1, 0, 1}, {85, 161, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(circles[1 + i]->id, i);
    EXPECT_EQ(circles[1 + i]->flags, Anchor::Flag::PointAnchor);
    EXPECT_EQ(placed(*circles[1 + i]), points[i]);
    EXPECT_EQ(circles[1 + i]->item.startPoint, points[i]);
  }
  // 32 samples per section, the end, and the midpoint itself; the path passes the points.
  const auto path = list.ofKind("polyline");
  ASSERT_EQ(path.size(), 1u);
  ASSERT_EQ(path[0]->polyline.size(), 32u * 2 + 1 + 1);
  EXPECT_EQ(path[0]->polyline.front(), points[0]);
  EXPECT_EQ(path[0]->polyline[32], points[1]);
  EXPECT_EQ(path[0]->polyline.back(), points[2]);

  // The frame's context comes back as the chain left it.
  EXPECT_EQ(context.time, 20);
  EXPECT_EQ(context.outputView.x, 25);
  EXPECT_EQ(context.outputView.y, 1);
}

TEST_F(BasicMoveAnchorTest, APointShowsAHandleOnlyWhereTheStoredValuesFit) {
  // X keeps two values on three points: no value of its own at the midpoint.
  TestSupport::moveTrack(effect->x, {1000, 3000});
  TestSupport::moveTrack(effect->y, {100, 200, 300});
  const struct Case {
    int point;
    bool shown;
    Vector at;
  } cases[] = {
      {-1, true, {15, 2, 0, 1}}, {0, true, {15, 2, 0, 1}},  {1, false, {}},
      {2, true, {35, 4, 0, 1}},  {7, true, {35, 4, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    list = {};
    context.outputView = {};
    context.outputView.x = 5;
    context.outputView.y = 1;
    effect->setSectionAnchor(context, effect, c.point, Anchor::Flag::PointAnchor);
    const auto circles = list.ofKind("large");
    ASSERT_EQ(circles.size(), c.shown ? 1u : 0u);
    if (!c.shown) continue;
    EXPECT_EQ(circles[0]->id, c.point);
    EXPECT_EQ(placed(*circles[0]), c.at);
  }

  // One value per point fits everywhere.
  TestSupport::moveTrack(effect->x, {1000, 2000, 3000});
  list = {};
  effect->setSectionAnchor(context, effect, 1, Anchor::Flag::PointAnchor);
  EXPECT_EQ(list.ofKind("large").size(), 1u);
}

TEST_F(BasicMoveAnchorTest, APointWithoutAValueOfItsOwnInAnyMovementShowsNoHandle) {
  // Under a jump, the last point's value is never shown.
  const auto& jump = MovementTest::kind<Effect::TeleportationMove>();
  for (Effect::EffectItemNumber* item : {&effect->x, &effect->y, &effect->z}) {
    item->setMovement(jump);
    item->values = {0, 100, 200};
  }
  update();
  EXPECT_EQ(circleIds(), (std::vector<int>{Anchor::kCurrentPositionId, 0, 1}));

  // One track that keeps a value there is enough.
  list = {};
  TestSupport::moveTrack(effect->z, {0, 100, 200});
  update();
  EXPECT_EQ(circleIds(), (std::vector<int>{Anchor::kCurrentPositionId, 0, 1, 2}));
}

TEST_F(BasicMoveAnchorTest, TheAnchorPositionIsTheViewMovedByTheValuesAtThatFrame) {
  TestSupport::moveTrack(effect->x, {0, 10000, 10000});
  effect->z.values = {-400};
  context.outputView.x = 1000;
  EXPECT_EQ(effect->getAnchorPosition(context, 20), (Vector{1050, 0, -4, 1}));
  EXPECT_EQ(effect->getAnchorPosition(context, 60), (Vector{1100, 0, -4, 1}));
  EXPECT_EQ(context.frame, 60) << "the context moves to the sampled instant";
}

TEST_F(BasicMoveAnchorTest, DraggingTheCurrentPositionMovesEveryPointByTheTravel) {
  TestSupport::moveTrack(effect->x, {0, 4000, 8000});
  effect->y.values = {-700};
  update();
  const AddedAnchor& current = *list.ofKind("large").at(0);
  Anchor::AnchorEvent event;
  event.kind = Anchor::EventKind::Drag;
  event.id = current.id;
  event.flags = current.flags;
  event.object = object;
  event.frames = TestSupport::framesOf(object);
  event.sourceMatrix = current.item.sourceMatrix;
  event.startPoint = current.item.startPoint;
  event.currentPoint = current.item.currentPoint;
  // The headless view-projection is the identity: a pixel is 2 / 200 of the view.
  event.viewWidth = event.viewHeight = 200;
  event.deltaX = 100;
  event.deltaY = 50;
  EXPECT_TRUE(effect->anchorEvent(event));
  EXPECT_EQ(effect->x.values, (std::vector<int>{100, 4100, 8100}));
  EXPECT_EQ(effect->y.values, (std::vector<int>{-750}));
  EXPECT_EQ(effect->z.values, (std::vector<int>{0}));
}

}  // namespace
