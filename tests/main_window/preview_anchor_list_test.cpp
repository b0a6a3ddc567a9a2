/*
 * Checks which preview anchors a PreviewAnchorList stores for given geometry and what it writes
 * into them. The fixture supplies an object, an effect and an empty list; a test calls an add
 * method and reads the stored items back through at(). Visibility turns on the margin w / z - 1,
 * which must be above 0, and the tests set it through depthMatrix or through points given directly
 * in clip coordinates. Stored points are compared after the division by w. Tests that go through
 * several cases clear the list before each one, because items otherwise pile up and shift the
 * indices.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "main_window/preview/anchor_item_list.h"
#include "preview_anchor_support.h"

namespace {

using Anchor::AnchorType;
using Anchor::PreviewAnchor;
using Anchor::PreviewAnchorList;
using Anchor::ViewPoint;
using TestSupport::depthMatrix;
using XMath::Vector;

class AnchorListTest : public ::testing::Test {
 protected:
  std::shared_ptr<Edit::Object> object = std::make_shared<Edit::Object>(0, 0, 10);
  std::shared_ptr<Effect::EffectBase> effect =
      std::make_shared<TestSupport::EventRecordingEffect>();
  // GoogleTest builds a new fixture for each test, so the list starts empty there; only repeated
  // adds within one test need clear().
  PreviewAnchorList list;

  const PreviewAnchor& at(std::size_t i) const { return list.items().at(i); }
};

TEST_F(AnchorListTest, CirclesAreAddedOnlyInFrontOfTheBoundary) {
  using Add = Anchor::AnchorItem& (PreviewAnchorList::*)(
      const Anchor::ObjectRef&, const Anchor::EffectEntry&, int, const Vector&,
      const XMath::Matrix&, int);
  // The three add methods share one signature, so a member pointer runs them through the same
  // depths and only the expected type differs.
  const struct {
    Add add;
    AnchorType type;
  } shapes[] = {{&PreviewAnchorList::addLargeCircle, AnchorType::LargeCircle},
                {&PreviewAnchorList::addMediumCircle, AnchorType::MediumCircle},
                {&PreviewAnchorList::addSmallCircle, AnchorType::SmallCircle}};
  // z = 1 gives margin 0, which is already refused; 0.9999 gives about 0.0001 and is accepted. z =
  // 2 gives -0.5 and z = -0.5 gives -3.
  const struct {
    float z;  // w = 1, so the margin is 1 / z - 1
    bool added;
  } depths[] = {{1.0f, false}, {0.9999f, true}, {2.0f, false}, {-0.5f, false}};
  for (const auto& shape : shapes) {
    for (const auto& depth : depths) {
      SCOPED_TRACE(depth.z);
      list.clear();
      // The add method returns a reference even when it stores nothing, so callers can write to
      // the result without asking whether the item was added.
      Anchor::AnchorItem& item = (list.*shape.add)(object, effect, 7, {0.5f, -0.25f, 0.0f, 1.0f},
                                                   depthMatrix(depth.z), Anchor::Flag::Snap);
      item.startPoint = {1, 2, 3, 1};  // a follow-up write lands somewhere harmless
      ASSERT_EQ(list.size(), depth.added ? 1u : 0u);
      if (!depth.added) continue;
      // The reference must be the stored element itself; with a copy, the caller's later writes
      // would be lost.
      EXPECT_EQ(&item, static_cast<const Anchor::AnchorItem*>(&at(0)));
      EXPECT_EQ(at(0).type, shape.type);
      // Only Snap was passed in; the circle methods add Tooltip themselves.
      EXPECT_EQ(at(0).flags, Anchor::Flag::Snap | Anchor::Flag::Tooltip);
      EXPECT_EQ(at(0).id, 7);
      EXPECT_EQ(at(0).owner, object);
      EXPECT_EQ(at(0).effectKey, effect.get());
      EXPECT_EQ(at(0).points, (std::vector<ViewPoint>{{0.5f, -0.25f}}));
    }
  }
}

TEST_F(AnchorListTest, PointWithoutViewPositionIsNotAdded) {
  // 0 / 0 is NaN, and comparing NaN with 0 is false either way. A test written as "refuse if
  // margin <= 0" would let this point through to a division by w = 0.
  XMath::Matrix flat = depthMatrix(0.0f);
  flat.m[3][3] = 0.0f;  // w = 0 and z = 0: the margin is unordered but nothing projects
  list.addLargeCircle(object, effect, 0, {0.5f, 0.5f, 0.0f, 1.0f}, flat, 0);
  // addPoint takes no matrix, so the zero z and w are given directly in the point.
  list.addPoint(effect, {1.0f, 1.0f, 0.0f, 0.0f}, std::nullopt);
  EXPECT_TRUE(list.empty());
}

TEST_F(AnchorListTest, FrameIsClippedAtTheBoundary) {
  // A 2 x 2 rectangle whose depth changes over it (see depthMatrix).
  const struct {
    // The corners lie at x, y = -1 or 1. With (0.6, 0.25, 0.25) corner (1, 1) has z = 1.1 and is
    // cut off, and its two edges each gain a crossing point: 4 - 1 + 2 = 5. With base 1.1 only
    // (-1, -1), at z = 0.6, stays, which with two crossings makes 3.
    const char* what;
    XMath::Matrix matrix;
    std::size_t points;  // 0: nothing added
  } cases[] = {
      {"facing", depthMatrix(0.5f), 4},
      {"one corner behind", depthMatrix(0.6f, 0.25f, 0.25f), 5},
      {"three corners behind", depthMatrix(1.1f, 0.25f, 0.25f), 3},
      {"all behind", depthMatrix(2.0f), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    list.clear();
    list.addFrame(object, effect, 3, 2.0f, 2.0f, c.matrix, 0);
    ASSERT_EQ(list.size(), c.points ? 1u : 0u);
    if (!c.points) continue;
    EXPECT_EQ(at(0).type, AnchorType::Frame);
    EXPECT_EQ(at(0).flags, Anchor::Flag::Tooltip);
    ASSERT_EQ(at(0).points.size(), c.points);
    for (const ViewPoint& p : at(0).points) {  // every point on the rectangle's outline
      EXPECT_LE(std::fabs(p.x), 1.0f + 1e-6f);
      EXPECT_LE(std::fabs(p.y), 1.0f + 1e-6f);
      // At least one coordinate must have size 1, so a crossing point that slid off its edge into
      // the interior fails here.
      EXPECT_TRUE(std::fabs(std::fabs(p.x) - 1.0f) < 1e-6f || std::fabs(std::fabs(p.y) - 1.0f) < 1e-6f);
    }
  }
  // The corners in order: (-w/2, +h/2) first, counter-clockwise on screen.
  list.clear();
  // Unequal sides show a swap of width and height, which the square above cannot.
  list.addFrame(object, effect, 3, 2.0f, 4.0f, depthMatrix(0.5f), 0);
  EXPECT_EQ(at(0).points, (std::vector<ViewPoint>{{-1, 2}, {-1, -2}, {1, -2}, {1, 2}}));
}

TEST_F(AnchorListTest, OnlyAFacingFrameOffersSnapPoints) {
  // Either snap flag yields the four points and no flag yields none. The tilted frame has z from
  // 0.4 to 0.6, so it is fully visible and still added; only its snap points are left out.
  const struct {
    XMath::Matrix matrix;
    int flags;
    std::size_t snaps;
  } cases[] = {
      {depthMatrix(0.5f), Anchor::Flag::SnapAllDragged, 4},
      {depthMatrix(0.5f), Anchor::Flag::Snap, 4},
      {depthMatrix(0.5f), 0, 0},
      {depthMatrix(0.5f, 0.1f), Anchor::Flag::SnapAllDragged, 0},  // tilted in depth
  };
  for (const auto& c : cases) {
    list.clear();
    list.addFrame(object, effect, 0, 2.0f, 2.0f, c.matrix, c.flags);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(at(0).snapPoints.size(), c.snaps) << c.flags;
  }
}

TEST_F(AnchorListTest, LineNeedsTwoVisibleDistinctEnds) {
  // Projects to (0.1, 0.2) with margin 2 / 0.5 - 1 = 3. Its w differs from 1 so that raw and
  // projected coordinates can be told apart.
  const Vector a{0.2f, 0.4f, 0.5f, 2.0f};
  const struct {
    const char* what;
    // The second case projects to (0.2, 0.4), away from the start's (0.1, 0.2), yet is refused:
    // ends are compared by x and y before the division by w. In the third, z = w gives margin 0.
    Vector b;
    bool added;
  } cases[] = {
      {"distinct", {0.6f, 0.4f, 0.5f, 1.0f}, true},
      {"same raw x and y, other z and w", {0.2f, 0.4f, 0.25f, 1.0f}, false},
      {"end behind", {0.6f, 0.4f, 1.0f, 1.0f}, false},
  };
  const XMath::Matrix m = XMath::translation(1, 2, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    list.clear();
    list.addLine(a, c.b, object, effect, 5, {4, 5, 6, 0}, m, Anchor::Flag::AxisX);
    ASSERT_EQ(list.size(), c.added ? 1u : 0u);
  }
  list.clear();
  // The expected third point is ((0.2 + 1) / 2, 0.4 / 2) = (0.6, 0.2): the unit is added before
  // dividing by the start's w.
  list.addLine(a, cases[0].b, object, effect, 5, {4, 5, 6, 0}, m, Anchor::Flag::AxisX);
  EXPECT_EQ(at(0).type, AnchorType::Line);
  EXPECT_EQ(at(0).flags, Anchor::Flag::AxisX);
  // The start, the end and one clip unit right of the start at the start's depth.
  EXPECT_EQ(at(0).points, (std::vector<ViewPoint>{{0.1f, 0.2f}, {0.6f, 0.4f}, {0.6f, 0.2f}}));
  // Translations sit in row 3, so this is the y offset of m, showing that the matrix is kept with
  // the line.
  EXPECT_EQ(at(0).sourceMatrix.m[3][1], 2.0f);
  // The point went in with w = 0; it is stored with w = 1, as a position that translations move.
  EXPECT_EQ(at(0).startPoint, (Vector{4, 5, 6, 1}));
  EXPECT_EQ(at(0).currentPoint, (Vector{4, 5, 6, 1}));
}

TEST_F(AnchorListTest, SizeHandlesAtTheCornersWhoseNeighboursAreVisible) {
  Anchor::SizeHandleFrame frame;
  frame.anchorMatrix = XMath::translation(10, 0, 0);  // the corners where the effect keeps them
  // Undoes the anchor matrix's shift by 10 before projecting, so the screen points stay around 0
  // while the start points lie around x = 10. Mixing up the two spaces therefore shows.
  frame.viewProjection = XMath::multiply(XMath::translation(-10, 0, 0), depthMatrix(0.5f));
  frame.screenMatrix = XMath::multiply(frame.anchorMatrix, frame.viewProjection);
  frame.center = {10, 0, 0, 1};
  frame.size = 1.5f;
  list.addSizeHandles(object, effect, 4, 2.0f, 4.0f, frame, Anchor::Flag::InputSize);
  ASSERT_EQ(list.size(), 4u);
  const int codes[] = {0xa0, 0xc0, 0x120, 0x140};
  const ViewPoint corners[] = {{-1, -2}, {1, -2}, {1, 2}, {-1, 2}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const PreviewAnchor& h = at(i);
    EXPECT_EQ(h.type, AnchorType::Square);
    EXPECT_EQ(h.flags, Anchor::Flag::InputSize | Anchor::Flag::SizeHandle |
                           Anchor::Flag::Tooltip | codes[i]);
    // A handle stores its own corner, then the previous and the next one; (i + 3) % 4 steps back
    // without going negative at i = 0.
    EXPECT_EQ(h.points, (std::vector<ViewPoint>{corners[i], corners[(i + 3) % 4],
                                                corners[(i + 1) % 4]}));
    EXPECT_EQ(h.startPoint, (Vector{10 + corners[i].x, corners[i].y, 0, 1}));
    EXPECT_EQ(h.startSize, 1.5f);
    // The offset takes the handle to the corner scaled about the centre.
    const auto resize = Vector{h.handleCenter.x + 2 * h.handleOffset.x,
                               h.handleCenter.y + 2 * h.handleOffset.y, 0, 1};
    EXPECT_EQ(resize, h.startPoint);
  }

  // Corner 2 (+w/2, +h/2) behind the boundary: only corner 0 keeps both neighbours.
  list.clear();
  // z is 0.1, 0.3, 1.1 and 0.9 at corners 0 to 3. Corners 1 and 3 are visible themselves but have
  // corner 2 as a neighbour, so they get no handle.
  frame.viewProjection = XMath::multiply(XMath::translation(-10, 0, 0),
                                         depthMatrix(0.6f, 0.1f, 0.2f));
  frame.screenMatrix = XMath::multiply(frame.anchorMatrix, frame.viewProjection);
  list.addSizeHandles(object, effect, 4, 2.0f, 4.0f, frame, 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(at(0).flags & Anchor::Flag::CornerCodeMask, 0xa0);
}

TEST_F(AnchorListTest, PolylineSplitsWherePointsAreBehind) {
  const Vector in{0.1f, 0.2f, 0.5f, 1.0f};
  const Vector out{0.1f, 0.2f, 2.0f, 1.0f};
  const struct {
    std::vector<Vector> points;
    // The lengths of the expected runs, in order. A run of one point draws no line and is dropped,
    // so {in, out, in} leaves nothing.
    std::vector<std::size_t> runs;
  } cases[] = {
      {{in, in, out, in, in, in}, {2, 3}},
      {{in, out, in}, {}},
      {{in, in}, {2}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    list.clear();
    list.addPolyline(effect, c.points, std::nullopt);
    ASSERT_EQ(list.size(), c.runs.size());
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      EXPECT_EQ(at(i).type, AnchorType::Polyline);
      EXPECT_EQ(at(i).points.size(), c.runs[i]);
    }
  }
  list.clear();
  // Passing a colour changes the item's type as well as filling its color field.
  list.addPolyline(effect, {in, in}, Anchor::Color{1, 0, 0, 1});
  EXPECT_EQ(at(0).type, AnchorType::ColorPolyline);
  EXPECT_EQ(at(0).color, (Anchor::Color{1, 0, 0, 1}));
}

TEST_F(AnchorListTest, MarkersBelongToNoneAndCannotBePicked) {
  const Vector c{0.5f, 1.0f, 1.0f, 2.0f};  // margin 1
  list.addPoint(effect, c, std::nullopt);
  list.addPoint(effect, c, Anchor::Color{0, 1, 0, 1});
  list.addDot(effect, c);
  list.addPolyline(effect, {c, c}, std::nullopt);
  list.addPoint(effect, {0.5f, 1.0f, 2.0f, 2.0f}, std::nullopt);  // margin 0: not added
  // In the order of the adds above; without a colour addPoint makes a Cross, with one a
  // ColorPoint.
  const AnchorType types[] = {AnchorType::Cross, AnchorType::ColorPoint, AnchorType::Dot,
                              AnchorType::Polyline};
  ASSERT_EQ(list.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(at(i).type, types[i]);
    EXPECT_FALSE(at(i).isPickable());
    EXPECT_EQ(at(i).owner, nullptr);
    EXPECT_EQ(at(i).effectKey, effect.get());
    EXPECT_EQ(at(i).id, 0);
    EXPECT_EQ(at(i).flags, 0);
    EXPECT_EQ(at(i).points.front(), (ViewPoint{0.25f, 0.5f}));
  }
  EXPECT_EQ(at(1).color, (Anchor::Color{0, 1, 0, 1}));
}

TEST_F(AnchorListTest, IconAlwaysAddsWithItsOwnFlagsAndSize) {
  // No position or matrix is passed, so there is no depth that could refuse the icon, and the
  // caller passes no flags either.
  list.addIcon(object, effect, Anchor::kClippingIconId, Anchor::IconKind::ClippingHidden);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(at(0).type, AnchorType::Icon);
  EXPECT_EQ(at(0).flags, 0x68000);
  EXPECT_EQ(at(0).icon, Anchor::IconKind::ClippingHidden);
  EXPECT_EQ(at(0).points, (std::vector<ViewPoint>{{0, 0}, {32, 32}}));
}

TEST_F(AnchorListTest, AnAddedItemStaysValidWhileTheListGrows) {
  Anchor::AnchorItem& first = list.addCameraHandle(object, effect, 9, Anchor::Flag::RawOffset);
  // A container that moved its elements while growing would leave `first` dangling; a thousand
  // adds make such a move all but certain. The write through `first` must then show up in at(0).
  for (int i = 0; i < 1000; ++i) list.addIcon(object, effect, i, Anchor::IconKind::CameraLocked);
  first.extra = {1, 2, 3, 4};
  EXPECT_EQ(at(0).type, AnchorType::Viewpoint);
  EXPECT_EQ(at(0).flags, Anchor::Flag::RawOffset);
  EXPECT_EQ(at(0).extra, (std::array<float, 4>{1, 2, 3, 4}));
}

}  // namespace
