// "座標" in the editing preview: a figure object moved by the effect, rendered for the
// preview with the program's access to the edit model installed, shows the position's
// handles where the effect put the object, and a drag of the handle through the preview's
// control moves X and Y in one undo step.
#include <gtest/gtest.h>

#include <vector>

#include "app/scoped_install.h"
#include "builtin/basic/basic_move.h"
#include "builtin/input/figure_load.h"
#include "effect/movement_registry.h"
#include "setting_window/window/setting_anchor_edit_access.h"
#include "tests/setting_window/preview_frame_handles_support.h"

namespace {

using Anchor::AnchorType;

// A figure object of size 40 on layer 0 from frame 0 to 80 with a midpoint at 40, drawn by the
// standard output and moved by "座標"; the scene is 64 x 48.
class BasicMovePreview : public TestSupport::PreviewFrameHandles {
 protected:
  void SetUp() override {
    PreviewFrameHandles::SetUp();
    auto figure = std::make_shared<Effect::FigureLoad>();
    figure->size.setValue(40, 0);
    object = world_->placeEffect(0, 0, 80, figure);
    object->boundaries = {40};
    object->effects.push_back(std::make_shared<TestSupport::DrawOutput>());
    object->effects.push_back(move);
    other = world_->placeSolid(1, 100, 110);
  }
  // Where a scene position lands in the preview's view coordinates.
  static Anchor::ViewPoint viewOf(float x, float y) { return {x / 32.0f, -y / 24.0f}; }

  std::shared_ptr<Edit::Object> object;
  std::shared_ptr<Edit::Object> other;  // takes the focus away
  std::shared_ptr<Effect::BasicMove> move = std::make_shared<Effect::BasicMove>();
  Component::SettingAnchorEditAccess access;
  App::ScopedInstall<Effect::SettingWindowAccess> install{Effect::setSettingWindowAccess, &access};
};

TEST_F(BasicMovePreview, ShowsTheCurrentPositionAndOnAMovingPositionItsPoints) {
  const Effect::MovementBase& linear =
      *Effect::MovementRegistry::instance().findMovement("直線移動");
  const struct Case {
    const char* what;
    bool focus;
    std::vector<int> x;  // step values of 0.01: X is 5, or 0 -> 8 -> 16 over the two sections
    std::vector<int> ids;    // the large circles, the current position first
    int currentHidden;       // the current position's hidden bit
    std::size_t markers;     // the coloured point at the current position
    std::size_t paths;       // the trajectory
  } cases[] = {
      {"static, focused", true, {500}, {Anchor::kCurrentPositionId}, 0, 0, 0},
      {"moving, focused", true, {0, 800, 1600}, {Anchor::kCurrentPositionId, 0, 1, 2},
       Anchor::Flag::Hidden, 1, 1},
      // A filter shows no handles on an object without the focus.
      {"static, not focused", false, {500}, {}, 0, 0, 0},
      {"moving, not focused", false, {0, 800, 1600}, {}, 0, 0, 0},
  };
  move->y.setValue(4, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    move->x.setMovement(linear);
    move->x.values = c.x;
    Edit::EditService::instance()->setFocusObject(c.focus ? object : other);
    renderPreview(20);

    std::vector<int> ids;
    std::vector<const Anchor::PreviewAnchor*> circles;
    std::size_t markers = 0, paths = 0;
    for (const Anchor::PreviewAnchor* item : handlesOf(*move)) {
      if (item->type == AnchorType::LargeCircle) {
        ids.push_back(item->id);
        circles.push_back(item);
        EXPECT_EQ(item->owner, object);
        EXPECT_EQ(item->effect, move) << "the chain's entry, for the handle's events";
      }
      markers += item->type == AnchorType::ColorPoint;
      paths += item->type == AnchorType::Polyline;
    }
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(markers, c.markers);
    EXPECT_EQ(paths, c.paths);
    if (circles.empty()) continue;

    // At frame 20 X is 5, or halfway to the midpoint's 8.
    const float x = c.x.size() == 1 ? 5.0f : 4.0f;
    ASSERT_EQ(circles[0]->points.size(), 1u);
    EXPECT_NEAR(circles[0]->points[0].x, viewOf(x, 4).x, 1e-5);
    EXPECT_NEAR(circles[0]->points[0].y, viewOf(x, 4).y, 1e-5);
    EXPECT_EQ(circles[0]->flags & Anchor::Flag::Hidden, c.currentHidden);
    const float pointX[] = {0.0f, 8.0f, 16.0f};
    for (std::size_t i = 1; i < circles.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(circles[i]->flags & Anchor::Flag::PointAnchor);
      EXPECT_FALSE(circles[i]->flags & Anchor::Flag::Hidden);
      EXPECT_NEAR(circles[i]->points[0].x, viewOf(pointX[i - 1], 4).x, 1e-5);
    }
  }
}

TEST_F(BasicMovePreview, DraggingThePositionMovesXAndYInOneUndoStep) {
  move->x.setValue(5, 0);
  move->y.setValue(4, 0);
  Edit::EditService::instance()->setFocusObject(object);
  renderPreview(0);

  // The handle sits at the picture's centre moved by (5, 4); it is picked before the
  // output's frame around it, whose size handles lie 20 pixels away.
  const std::size_t stepsBefore = undoSteps();
  ASSERT_TRUE(dragInPreview(37, 28, {{4, 1}, {10, 6}}));
  EXPECT_NEAR(move->x.getDisplayValue(0), 15.0, 1e-3);
  EXPECT_NEAR(move->y.getDisplayValue(0), 10.0, 1e-3);
  EXPECT_NEAR(move->z.getDisplayValue(0), 0.0, 1e-3);
  const auto& output = static_cast<const TestSupport::DrawOutput&>(*object->effects[1]);
  EXPECT_NEAR(output.x.getDisplayValue(0), 0.0, 1e-3) << "the output stays where it was";
  EXPECT_EQ(undoSteps(), stepsBefore + 1);

  Undo::UndoService::instance()->undo();
  EXPECT_NEAR(move->x.getDisplayValue(0), 5.0, 1e-3);
  EXPECT_NEAR(move->y.getDisplayValue(0), 4.0, 1e-3);
}

}  // namespace
