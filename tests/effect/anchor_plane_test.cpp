// The anchor base and the image-plane family: which handles a frame shows, when it shows
// none, what presses and double clicks do, and how a drag changes X and Y.
#include <gtest/gtest.h>

#include "anchor_test_support.h"
#include "effect/anchor_points.h"
#include "system/exception.h"

namespace {

using TestSupport::AddedAnchor;
using XMath::Vector;

// A moving movement whose path the preview does not draw, and one without a placeable
// value at the end.
class PathlessMove : public Effect::MovementBase {
 public:
  PathlessMove(const char* name, bool trajectory, bool endValue)
      : MovementBase(name, -1), trajectory_(trajectory), endValue_(endValue) {}
  double getValue(const Effect::EffectItemNumber& track, const Effect::SectionPosition&,
                  const Effect::EffectContext&) const override {
    // The position in the section is ignored, so this movement stands still at its first value.
    // Tests that use it can check which handles appear, not where they lie.
    return track.getDisplayValue(0);
  }
  bool isTrajectoryVisible(const Effect::EffectItemNumber&) const override { return trajectory_; }
  // Point 2 is the end only for an object with one midpoint, as the fixture builds it. With more
  // midpoints this would take the value from a midpoint instead.
  bool hasEndValue(const Effect::EffectItemNumber&, int point) const override {
    return endValue_ || point != 2;
  }

 private:
  bool trajectory_, endValue_;
};

const Effect::MovementBase& randomLikeMove() {
  // The static reference is bound on the first call, so each later call gives the same registered
  // movement.
  static const Effect::MovementBase& move =
      TestSupport::registerOnce(std::make_shared<PathlessMove>("テスト乱数", false, true));
  return move;
}
const Effect::MovementBase& jumpLikeMove() {
  // The opposite of randomLikeMove: its path may be drawn, but the last point has no value that a
  // handle could set.
  static const Effect::MovementBase& move =
      TestSupport::registerOnce(std::make_shared<PathlessMove>("テスト瞬間", true, false));
  return move;
}

// An image-plane filter on the focus object.
class PlaneAnchorTest : public TestSupport::FocusedAnchorTest<TestSupport::PlaneFilter> {
 public:
  // Adds the handles for the context's frame to the list in context.anchorList. That list only
  // grows, so a second update in one test needs a second list if its handles are to be looked at
  // alone.
  void update() { effect->updateAnchor(context, 320, 240); }
};

TEST_F(PlaneAnchorTest, StaticPositionShowsOneDrawnCircleAndNothingElse) {
  effect->x.values = {12};
  effect->y.values = {-7};
  update();
  // One entry in total also rules out a marker, dots and a polyline, which are recorded in the
  // same list.
  ASSERT_EQ(list.size(), 1u);
  const AddedAnchor& circle = *list.ofKind("medium").at(0);
  EXPECT_EQ(circle.id, Anchor::kCurrentPositionId);
  EXPECT_EQ(circle.flags, 0);  // drawn; a filter's handle does not select the object
  EXPECT_EQ(circle.point, (Vector{12, -7, 0, 1}));
  // The effect writes these two through the reference it gets back from addMediumCircle. They
  // start equal, as no drag has moved the circle yet.
  EXPECT_EQ(circle.item.startPoint, circle.point);
  EXPECT_EQ(circle.item.currentPoint, circle.point);
}

TEST_F(PlaneAnchorTest, MovingPositionShowsPointsMarkerAndTrajectory) {
  TestSupport::moveTrack(effect->x, {0, 40, 80});
  TestSupport::moveTrack(effect->y, {0, 0, 160});
  update();

  const auto circles = list.ofKind("medium");
  ASSERT_EQ(circles.size(), 4u);
  EXPECT_EQ(circles[0]->id, Anchor::kCurrentPositionId);
  EXPECT_EQ(circles[0]->flags, Anchor::Flag::Hidden);
  // Frame 20 lies in the section from 0 to 40, where x runs from 0 to 40 and y stays 0, which
  // gives (20, 0).
  EXPECT_EQ(circles[0]->point, (Vector{20, 0, 0, 1}));  // halfway through the first section
  const Vector points[] = {{0, 0, 0, 1}, {40, 0, 0, 1}, {80, 160, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The current circle is added first, so point i is found at index i + 1 while its id is i
    // itself.
    EXPECT_EQ(circles[1 + i]->id, i);
    EXPECT_EQ(circles[1 + i]->flags, Anchor::Flag::PointAnchor);
    EXPECT_EQ(circles[1 + i]->point, points[i]);
  }

  const auto markers = list.ofKind("point");
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0]->point, (Vector{20, 0, 0, 1}));
  EXPECT_TRUE(markers[0]->color.has_value());  // a filter's marker is coloured

  // 32 samples per section over two sections, plus the end, plus the midpoint itself.
  const auto path = list.ofKind("polyline");
  ASSERT_EQ(path.size(), 1u);
  ASSERT_EQ(path[0]->polyline.size(), 32u * 2 + 1 + 1);
  // Each section of 40 frames is sampled every 1.25 frames, so the first 32 samples (0 to 31) end
  // at frame 38.75 and index 32 falls on frame 40.
  EXPECT_EQ(path[0]->polyline[32], (Vector{40, 0, 0, 1}));  // the exact midpoint sample
  EXPECT_EQ(path[0]->polyline.back(), (Vector{80, 160, 0, 1}));
  // Samples 0, 4, 8 and so on up to 64 make 17. The additional midpoint sample gets no dot, or the
  // count would depend on the number of midpoints.
  EXPECT_EQ(list.ofKind("dot").size(), 17u);  // every fourth of the 65 samples
}

TEST_F(PlaneAnchorTest, TrajectoryOptionsChangeItsSamplesAndDots) {
  TestSupport::moveTrack(effect->x, {0, 80});
  TestSupport::moveTrack(effect->y, {0, 80});
  // With midpoints ignored, two values are a full set: the track runs straight from start to end,
  // although the object still has its midpoint at 40.
  effect->x.flags = effect->y.flags = Effect::EffectItemNumber::FlagIgnoreMidpoints;
  edit.settings.displayMovePoint = false;
  update();
  // 64 samples over the whole object, the midpoint still sampled exactly; no dots.
  EXPECT_EQ(list.ofKind("polyline").at(0)->polyline.size(), 64u + 1 + 1);
  EXPECT_TRUE(list.ofKind("dot").empty());
}

TEST_F(PlaneAnchorTest, ValuesThatDisagreeWithSectionsShowOnlyTheEnds) {
  // Focus, chain and context all refer to the object by address or pointer, so each is rebuilt for
  // the new one. contextAt returns a new context, which also needs its list set again.
  object = TestSupport::makeObject(0, 90, {30, 60});
  edit.focus = object.get();
  edit.chains = {{object.get(), {effect}}};
  context = TestSupport::contextAt(object, 20);
  context.anchorList = &list;
  TestSupport::moveTrack(effect->x, {0, 10, 20});  // three values, four points
  update();
  std::vector<int> ids;
  for (const AddedAnchor* circle : list.ofKind("medium")) ids.push_back(circle->id);
  // The end handle has the id 3, its point number, although its value sits at index 2. Points 1
  // and 2 have no value of their own among the three and get no circle.
  EXPECT_EQ(ids, (std::vector<int>{Anchor::kCurrentPositionId, 0, 3}));
}

TEST_F(PlaneAnchorTest, MovementsDecideTrajectoryAndEndPoint) {
  effect->x.setMovement(randomLikeMove());
  effect->x.values = {0, 40, 80};
  update();
  EXPECT_TRUE(list.ofKind("polyline").empty());
  // Hiding the path leaves the circles alone: the current one and the three points are still
  // there.
  EXPECT_EQ(list.ofKind("medium").size(), 4u);

  // The first list still holds the handles of the update above, so the next ones go into a list of
  // their own.
  TestSupport::RecordingAnchorList second;
  context.anchorList = &second;
  effect->x.setMovement(jumpLikeMove());
  effect->y.setMovement(jumpLikeMove());
  effect->x.values = effect->y.values = {0, 40, 80};
  update();
  std::vector<int> ids;
  for (const AddedAnchor* circle : second.ofKind("medium")) ids.push_back(circle->id);
  // Point 2 is missing because jumpLikeMove reports no end value there. The current circle and the
  // other two points are unaffected.
  EXPECT_EQ(ids, (std::vector<int>{Anchor::kCurrentPositionId, 0, 1}));
}

TEST_F(PlaneAnchorTest, NoHandlesWhereTheyMayNotBeUsed) {
  const struct {
    const char* why;
    // Plain function pointers cannot capture the running test, so each row receives the fixture as
    // an argument.
    void (*arrange)(PlaneAnchorTest&);
  } cases[] = {
      {"effect locked", [](PlaneAnchorTest& t) { t.effect->lock = true; }},
      {"layer locked", [](PlaneAnchorTest& t) { t.edit.lockedLayers = {t.context.layerIndex}; }},
      {"filter without focus", [](PlaneAnchorTest& t) { t.edit.focus = nullptr; }},
      {"not in the chain", [](PlaneAnchorTest& t) { t.edit.chains.clear(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    PlaneAnchorTest& self = *this;
    // Every row starts from a state in which handles do appear and then breaks one condition.
    // Without this reset, a lock left by an earlier row would make the later rows pass for the
    // wrong reason.
    effect->lock = false;
    edit.lockedLayers.clear();
    edit.focus = object.get();
    edit.chains = {{object.get(), {effect}}};
    c.arrange(self);
    update();
    // The list is not emptied between rows, so a handle added in one row makes the rows after it
    // fail as well. Read the first failing trace.
    EXPECT_EQ(list.size(), 0u);
  }
}

TEST_F(PlaneAnchorTest, SamplingLeavesTheContextAsItWas) {
  TestSupport::moveTrack(effect->x, {0, 40, 80});
  // A time between two frames shows whether the time itself is put back: restoring from the whole
  // frame would give 20 instead of 20.5.
  Effect::setContextTime(context, 20.5);
  context.frameOffset = 3;
  context.outputView.x = 5;
  context.outputView.z = -2;
  // Taken after the time is set, because setContextTime also changes the section position.
  const Effect::SectionPosition before = context.sectionPosition;
  update();
  EXPECT_EQ(context.time, 20.5);
  EXPECT_EQ(context.frame, 20);
  // The offset is the exception: it ends at 0, the value setContextTime leaves, and not at the 3
  // set above.
  EXPECT_EQ(context.frameOffset, 0);
  EXPECT_EQ(context.sectionPosition, before);
  EXPECT_EQ(context.outputView.x, 5);
  EXPECT_EQ(context.outputView.z, -2);
}

TEST_F(PlaneAnchorTest, AnchorPositionIsTheTrackAtThatFrameProjected) {
  TestSupport::moveTrack(effect->x, {0, 100, 100});
  TestSupport::moveTrack(effect->y, {0, 200, 200});
  context.outputView.x = 1000;  // the view's position places the plane
  context.outputView.centerX = 30;  // the centre does not
  // At frame 20, halfway through the first section, x is 50 and y is 100. The view adds 1000 to x,
  // and the centre's 30 must not show up in the result.
  EXPECT_EQ(effect->getAnchorPosition(context, 20), (Vector{1050, 100, 0, 1}));
  EXPECT_EQ(context.frame, 20);
}

// A family that keeps the base's current and section handles.
class BareAnchorEffect : public Effect::AnchorEffectBase {
 public:
  // setCurrentAnchor and setSectionAnchor are deliberately not overridden below, so calls to them
  // reach the base versions under test.
  BareAnchorEffect() : AnchorEffectBase("テスト基底", 3, 1, 1) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<BareAnchorEffect>(); }
  void setAnchor(Effect::EffectContext&, const EffectEntry&, int, int) override {}
  void moveAnchor(Anchor::AnchorEvent&) override {}
  Vector getAnchorPosition(Effect::EffectContext&, double) override { return {}; }
};

TEST(AnchorEffectBase, CurrentAndSectionHandlesAreNotImplementedInTheBase) {
  BareAnchorEffect effect;
  Effect::EffectContext context;
  const struct {
    const char* place;
    void (*call)(BareAnchorEffect&, Effect::EffectContext&);
  } slots[] = {
      {"Effect::AnchorEffectBase::setCurrentAnchor",
       [](BareAnchorEffect& e, Effect::EffectContext& c) { e.setCurrentAnchor(c, nullptr, 0, 0); }},
      {"Effect::AnchorEffectBase::setSectionAnchor",
       [](BareAnchorEffect& e, Effect::EffectContext& c) { e.setSectionAnchor(c, nullptr, 0, 0); }},
  };
  for (const auto& slot : slots) {
    SCOPED_TRACE(slot.place);
    // The exception is caught by hand because its text matters as well as its type. The line after
    // the call is reached only if nothing was thrown.
    try {
      slot.call(effect, context);
      ADD_FAILURE() << "no exception";
    } catch (const System::Exception& e) {
      // The message ends with the qualified method name and "()", so renaming either method means
      // changing the table too.
      EXPECT_EQ(std::string(e.what()), std::string("not implement.\n\n[Place]\n") + slot.place + "()");
    }
  }
}

// Events on the filter's handles, object from 0 to 80 with a midpoint at 40.
class PlaneEventTest : public PlaneAnchorTest {
 protected:
  // Builds an event on the fixture's object and effect. Preview size, source matrix and travel are
  // left for the drag tests to fill in, since presses and double clicks here work without them.
  Anchor::AnchorEvent event(Anchor::EventKind kind, int id, int flags = 0) {
    Anchor::AnchorEvent e;
    e.kind = kind;
    e.id = id;
    e.flags = flags;
    e.object = object;
    e.frames = TestSupport::framesOf(object);
    e.effect = effect;
    return e;
  }
};

TEST_F(PlaneEventTest, PressesAndDoubleClicksGoToTheirPlaces) {
  auto clipping = event(Anchor::EventKind::Press, Anchor::kClippingIconId);
  EXPECT_TRUE(effect->anchorEvent(clipping));
  EXPECT_EQ(edit.clippingToggles, 1);

  for (int id : {0, 1, 2}) {
    auto press = event(Anchor::EventKind::Press, id);
    EXPECT_TRUE(effect->anchorEvent(press));
  }
  // Pressing the current circle is handled too, but it belongs to no point, so the three frames
  // recorded for the points stay the only ones.
  auto current = event(Anchor::EventKind::Press, Anchor::kCurrentPositionId);
  EXPECT_TRUE(effect->anchorEvent(current));
  EXPECT_EQ(edit.settingFrames, (std::vector<int>{0, 40, 80}));

  // The flag, not the id, marks a point handle. Both double clicks count as handled, but only the
  // one with the flag moves the cursor, to point 1 at frame 40.
  auto onPoint = event(Anchor::EventKind::DoubleClick, 1, Anchor::Flag::PointAnchor);
  auto onCircle = event(Anchor::EventKind::DoubleClick, 1);
  EXPECT_TRUE(effect->anchorEvent(onPoint));
  EXPECT_TRUE(effect->anchorEvent(onCircle));
  EXPECT_EQ(edit.cursorFrames, (std::vector<int>{40}));

  auto right = event(Anchor::EventKind::RightDrag, 1);
  // False tells the caller that the effect did not handle the event.
  EXPECT_FALSE(effect->anchorEvent(right));
}

// The handle's space has 100 units per device unit; the preview is 200 x 200 pixels, so
// one pixel is one unit.
TEST_F(PlaneEventTest, DraggingTheCurrentCircleShiftsEveryPointAlike) {
  TestSupport::moveTrack(effect->x, {0, 50, 100});
  TestSupport::moveTrack(effect->y, {5, 5, 5});
  auto drag = event(Anchor::EventKind::Drag, Anchor::kCurrentPositionId);
  drag.viewWidth = drag.viewHeight = 200;
  drag.sourceMatrix = XMath::scaling(0.01f, 0.01f, 1);
  drag.deltaX = 10;
  drag.deltaY = -20;  // upwards on screen
  EXPECT_TRUE(effect->anchorEvent(drag));
  // The preview's 200 pixels span two device units, so 10 pixels are 0.1, which the matrix turns
  // back into 10 units. Each x value grows by 10 and each y value by 20, since screen y runs
  // downwards.
  EXPECT_EQ(effect->x.values, (std::vector<int>{10, 60, 110}));
  EXPECT_EQ(effect->y.values, (std::vector<int>{25, 25, 25}));
  EXPECT_EQ(drag.currentPoint, (Vector{10, 20, 0, 1}));

  // The next step carries the travel since the press; only the new part is added.
  drag.deltaX = 15;
  // The same event has to be used again, because its currentPoint remembers the 10 already
  // applied. From 15 only 5 remain to be added, and y, with unchanged travel, gets nothing.
  effect->anchorEvent(drag);
  EXPECT_EQ(effect->x.values, (std::vector<int>{15, 65, 115}));
}

TEST_F(PlaneEventTest, DraggingAPointChangesOnlyThatPointWithinTheRange) {
  TestSupport::moveTrack(effect->x, {0, 50, 1990});
  auto drag = event(Anchor::EventKind::Drag, 2);
  drag.viewWidth = drag.viewHeight = 200;
  drag.sourceMatrix = XMath::scaling(0.01f, 0.01f, 1);
  // Both points start at the handle's own place, so the first step adds just the travel. 1990 + 30
  // would be 2020, past the item's maximum of 2000.
  drag.startPoint = drag.currentPoint = {1990, 0, 0, 1};
  drag.deltaX = 30;
  effect->anchorEvent(drag);
  EXPECT_EQ(effect->x.values, (std::vector<int>{0, 50, 2000}));  // clamped to the maximum
}

TEST_F(PlaneEventTest, DepthFamilyAddsTheTravelAlongZ) {
  class DepthEffect : public Effect::MoveXYZAnchorEffect {
   public:
    // The body runs after x, y and z are constructed, so their addresses can be stored although
    // they are declared further down.
    DepthEffect() : MoveXYZAnchorEffect("テスト座標", 3, 1, 1) { positionItems = {&x, &y, &z}; }
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<DepthEffect>(); }
    void setAnchor(Effect::EffectContext&, const EffectEntry&, int, int) override {}
    Vector getAnchorPosition(Effect::EffectContext&, double) override { return {}; }
    Effect::EffectItemNumber x{items, "X", 0, -100, 100, 1};
    Effect::EffectItemNumber y{items, "Y", 0, -100, 100, 1};
    Effect::EffectItemNumber z{items, "Z", 0, -100, 100, 1};
  };
  // Not part of the object's chain, and the event still names the plane filter. The test therefore
  // calls moveAnchor on this effect directly.
  DepthEffect depth;
  auto drag = event(Anchor::EventKind::Drag, Anchor::kCurrentPositionId);
  drag.viewWidth = drag.viewHeight = 200;
  // The device x runs along the item's z: a sideways drag moves in depth.
  drag.sourceMatrix = XMath::identity();
  drag.sourceMatrix.m[0][0] = 0.0f;
  drag.sourceMatrix.m[2][0] = 0.01f;
  // Sends the item's x to the device's depth. Without it the first row would be all zero and the
  // matrix could not be inverted.
  drag.sourceMatrix.m[0][2] = 1.0f;
  drag.sourceMatrix.m[2][2] = 0.0f;
  drag.deltaX = 10;
  depth.moveAnchor(drag);
  EXPECT_EQ(depth.x.values, (std::vector<int>{0}));
  // 10 of 200 pixels are 0.1 device units, and at 0.01 per unit of z that makes 10.
  EXPECT_EQ(depth.z.values, (std::vector<int>{10}));
}

}  // namespace
