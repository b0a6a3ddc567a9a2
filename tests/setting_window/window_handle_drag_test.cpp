// The preview's handles dragged through the edit model, as the program shows them: a
// 1920 x 1080 scene fitted into a 960 x 540 picture, so that one screen pixel is two scene
// pixels. The frame is rendered for the preview with the program's anchor access installed;
// the handles are picked and dragged by the preview's anchor control over the services' host
// (focus, selection, the edit-update scope of each step, the undo step of each drag).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "app/scoped_install.h"
#include "builtin/control/camera_control.h"
#include "builtin/control/group_control.h"
#include "builtin/control/part_effect.h"
#include "builtin/filter/clip_filter.h"
#include "builtin/filter/gradation_filter.h"
#include "builtin/filter/resize_filter.h"
#include "builtin/input/figure_load.h"
#include "builtin/output/video_output.h"
#include "edit/camera_view.h"
#include "edit/edit_service.h"
#include "edit/layer.h"
#include "edit/render_switches.h"
#include "edit/undo_service.h"
#include "effect/builtin_movements.h"
#include "main_window/preview/anchor_control.h"
#include "main_window/preview/anchor_service_host.h"
#include "setting_window/window/setting_anchor_edit_access.h"
#include "tests/edit/edit_test_support.h"
#include "tests/main_window/preview_anchor_support.h"
#include "tests/setting_window/preview_frame_handles_support.h"

namespace {

using Anchor::AnchorType;
using TestSupport::findHandle;

class HandleDragInPreview : public TestSupport::PreviewFrameHandles {
 protected:
  void SetUp() override {
    PreviewFrameHandles::SetUp();
    world_->scene().width = 1920;
    world_->scene().height = 1080;
    control_.setPictureRect({0.0f, 0.0f, 960.0f, 540.0f}, 960.0f);
  }
  void TearDown() override {
    control_.endDrag();
    control_.setAnchors({});
    PreviewFrameHandles::TearDown();
  }

  // A square figure of that side in scene pixels at the scene's centre, drawn by the
  // standard output.
  std::shared_ptr<Edit::Object> figure(int layer, double side) {
    auto input = std::make_shared<Effect::FigureLoad>();
    input->size.setValue(side, 0);
    auto object = world_->placeEffect(layer, 0, 10, input);
    output_ = std::make_shared<Effect::VideoOutput>();
    object->effects.push_back(output_);
    return object;
  }
  // Renders frame 0 for the preview and shows its handles in the control.
  const Anchor::PreviewAnchorList& show() {
    Anchor::PreviewAnchorList anchors = renderPreview(0);
    control_.setAnchors(std::move(anchors));
    return control_.anchors();
  }
  // The laid-out handle of the effect, or null.
  const Anchor::PreviewAnchor* shown(const Effect::EffectBase& effect, AnchorType type,
                                     int id) const {
    return findHandle(control_.anchors(), effect, type, id);
  }
  // A left drag from the control pixel through the offsets, one step each.
  void leftDrag(Anchor::ViewPoint from, std::initializer_list<Anchor::ViewPoint> offsets) {
    control_.pointerMoved(from.x, from.y);
    control_.leftButtonDown({});
    for (const Anchor::ViewPoint& offset : offsets)
      control_.dragStep(static_cast<int32_t>(offset.x), static_cast<int32_t>(offset.y), {});
    control_.endDrag();
  }
  // A click (or double click) on the handle: it must be the one under the pointer.
  void click(const Anchor::PreviewAnchor& item, Anchor::InputKeys keys = {}) {
    control_.pointerMoved(item.centroid.x, item.centroid.y);
    ASSERT_EQ(control_.hovered(), &item) << "another handle is under the pointer";
    control_.leftButtonDown(keys);
    control_.endDrag();
  }
  Component::SettingAnchorEditAccess access_;
  App::ScopedInstall<Effect::SettingWindowAccess> install_{Effect::setSettingWindowAccess, &access_};
  TestSupport::PictureTarget target_;
  Anchor::AnchorServiceHost host_{target_};
  Anchor::AnchorControl control_{host_};
  std::shared_ptr<Effect::VideoOutput> output_;
};

// The object at the scene's centre shows its handle at the picture's centre; 100 screen
// pixels of drag are 200 scene pixels of X, in one undo step that undo takes back.
TEST_F(HandleDragInPreview, TheObjectsHandleMovesItByTheSceneDistance) {
  auto object = figure(0, 100);
  Edit::EditService::instance()->setFocusObject(object);
  show();
  const Anchor::PreviewAnchor* frame = shown(*output_, AnchorType::Frame, Anchor::kCurrentPositionId);
  ASSERT_NE(frame, nullptr);
  EXPECT_NEAR(frame->centroid.x, 480.0f, 0.5f);
  EXPECT_NEAR(frame->centroid.y, 270.0f, 0.5f);
  EXPECT_NEAR(frame->radius, std::hypot(25.0f, 25.0f), 0.5f) << "100 scene pixels are 50 on screen";

  const std::size_t before = undoSteps();
  leftDrag(frame->centroid, {{40, 0}, {100, 0}});
  EXPECT_NEAR(output_->x.getDisplayValue(0), 200.0, 1e-3);
  EXPECT_NEAR(output_->y.getDisplayValue(0), 0.0, 1e-3);
  EXPECT_EQ(undoSteps(), before + 1) << "one drag, one undo step";

  // The next frame shows the handle where the pointer left it.
  show();
  frame = shown(*output_, AnchorType::Frame, Anchor::kCurrentPositionId);
  ASSERT_NE(frame, nullptr);
  EXPECT_NEAR(frame->centroid.x, 580.0f, 0.5f);

  Undo::UndoService::instance()->undo();
  EXPECT_NEAR(output_->x.getDisplayValue(0), 0.0, 1e-3);
}

// The centre handles of the other families sit at the picture's centre for a centred
// position and move their X and Y by the scene distance: a filter's point in the object's
// image, a control's point in the scene. A filter's point after a picture drawn smaller (a
// 200-pixel square enlarged 20 times past the bound, shown at a tenth) moves by the picture's
// own pixels: ten for each scene pixel.
TEST_F(HandleDragInPreview, TheCentreHandlesOfFiltersAndControlsMoveByTheSceneDistance) {
  struct Placed {
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<Effect::EffectBase> effect;
    Effect::EffectItemNumber* x;
    Effect::EffectItemNumber* y;
  };
  const struct {
    const char* name;
    std::function<Placed()> place;
    AnchorType type;
    double ownPerScenePixel = 1.0;
  } rows[] = {
      {"gradation",
       [&] {
         auto filter = std::make_shared<Effect::GradationFilter>();
         auto object = figure(0, 100);
         object->effects.push_back(filter);
         return Placed{object, filter, &filter->centerX, &filter->centerY};
       },
       AnchorType::MediumCircle},
      {"gradation after a picture drawn smaller",
       [&] {
         auto object = figure(0, 200);
         output_->zoom.setValue(10, 0);
         auto resize = std::make_shared<Effect::ResizeFilter>();
         resize->zoom.setValue(2000, 0);
         object->effects.push_back(resize);
         auto filter = std::make_shared<Effect::GradationFilter>();
         object->effects.push_back(filter);
         return Placed{object, filter, &filter->centerX, &filter->centerY};
       },
       AnchorType::MediumCircle, 10.0},
      {"part filter",
       [&] {
         auto part = std::make_shared<Effect::PartEffect>();
         return Placed{world_->placeEffect(0, 0, 10, part), part, &part->x, &part->y};
       },
       AnchorType::LargeCircle},
      {"group control",
       [&] {
         auto group = std::make_shared<Effect::GroupControl>();
         return Placed{world_->placeEffect(0, 0, 10, group), group, &group->x, &group->y};
       },
       AnchorType::Frame},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    const Placed placed = row.place();
    Edit::EditService::instance()->setFocusObject(placed.object);
    show();
    const Anchor::PreviewAnchor* handle =
        shown(*placed.effect, row.type, Anchor::kCurrentPositionId);
    ASSERT_NE(handle, nullptr);
    EXPECT_NEAR(handle->centroid.x, 480.0f, 0.5f);
    EXPECT_NEAR(handle->centroid.y, 270.0f, 0.5f);
    const std::size_t before = undoSteps();
    leftDrag(handle->centroid, {{40, 0}, {100, -50}});
    EXPECT_NEAR(placed.x->getDisplayValue(0), 200.0 * row.ownPerScenePixel, 0.5);
    EXPECT_NEAR(placed.y->getDisplayValue(0), -100.0 * row.ownPerScenePixel, 0.5);
    EXPECT_EQ(undoSteps(), before + 1);
    Undo::UndoService::instance()->undo();
    EXPECT_NEAR(placed.x->getDisplayValue(0), 0.0, 1e-3);
    EXPECT_NEAR(placed.y->getDisplayValue(0), 0.0, 1e-3);
  }
}

// An object dragged near another one's edge snaps to it while the setting allows: a drag of
// 198 scene pixels leaves the edges 2 apart, which closes to touching.
TEST_F(HandleDragInPreview, ADraggedObjectSnapsToTheEdgeOfAnother) {
  for (const bool snap : {true, false}) {
    SCOPED_TRACE(snap ? "snapping" : "free");
    figure(1, 100);
    output_->x.setValue(300, 0);
    auto object = figure(0, 100);
    Edit::EditService::instance()->settings.anchorObjectMoveSnap = snap ? 1 : 0;
    Edit::EditService::instance()->setFocusObject(object);
    show();
    const Anchor::PreviewAnchor* frame =
        shown(*output_, AnchorType::Frame, Anchor::kCurrentPositionId);
    ASSERT_NE(frame, nullptr);
    leftDrag(frame->centroid, {{50, 0}, {99, 0}});
    EXPECT_NEAR(output_->x.getDisplayValue(0), snap ? 200.0 : 198.0, 1e-3);
    TearDown();
    SetUp();
  }
}

// A moving object shows a handle at each point; a double click on the end point's handle
// moves the edit cursor to the object's end frame.
TEST_F(HandleDragInPreview, ADoubleClickOnAPointHandleMovesTheCursorThere) {
  static const Effect::LinearMove linear;
  auto object = figure(0, 100);
  output_->x.setMovementKind(&linear);
  output_->x.values.assign(2, 0);
  output_->x.setValue(-300, 0);
  output_->x.setValue(300, 1);
  TestSupport::place(5, 0, 99);  // the scene runs past the object
  Edit::EditService::instance()->setFocusObject(object);
  show();
  const Anchor::PreviewAnchor* end = shown(*output_, AnchorType::Frame, 1);
  ASSERT_NE(end, nullptr);
  EXPECT_TRUE(end->flags & Anchor::Flag::PointAnchor);
  EXPECT_NEAR(end->centroid.x, 480.0f + 150.0f, 0.5f);

  click(*end, {.doubleClick = true});
  EXPECT_EQ(world_->scene().cursorFrame, object->end);
  EXPECT_NEAR(output_->x.getDisplayValue(1), 300.0, 1e-3) << "a double click moves nothing";
}

// A corner handle of the object scales the figure's own "サイズ": the drag away from the
// centre to twice the distance doubles it, and the undo step holds the input effect.
// The corner squares sit on the object's corners wherever the object stands, and dragging
// the lower right one away from the centre scales the figure's size.
TEST_F(HandleDragInPreview, ACornerHandleScalesTheInputsSizeInOneUndoStep) {
  const struct {
    int layer;
    double x, y;
  } placements[] = {{0, 0, 0}, {1, 300, -100}};
  for (const auto& at : placements) {
    SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
    auto object = figure(at.layer, 100);
    output_->x.setValue(at.x, 0);
    output_->y.setValue(at.y, 0);
    auto& input = static_cast<Effect::FigureLoad&>(*object->effects[0]);
    Edit::EditService::instance()->setFocusObject(object);
    show();
    // On screen the object's centre is half its scene place from the picture's centre.
    const float centreX = 480.0f + static_cast<float>(at.x) / 2.0f;
    const float centreY = 270.0f + static_cast<float>(at.y) / 2.0f;
    const Anchor::PreviewAnchor* corner = nullptr;
    for (const Anchor::PreviewAnchor& item : control_.anchors().items())
      if (item.effect == output_ && item.type == AnchorType::Square &&
          item.pixels[0].x > centreX && item.pixels[0].y > centreY)
        corner = &item;
    ASSERT_NE(corner, nullptr);
    EXPECT_TRUE(corner->flags & Anchor::Flag::InputSize) << "the handle scales the input's size";
    // The square's first pixel is its place; the others are its neighbours.
    EXPECT_NEAR(corner->pixels[0].x, centreX + 25.0f, 0.5f);
    EXPECT_NEAR(corner->pixels[0].y, centreY + 25.0f, 0.5f);

    const std::size_t before = undoSteps();
    leftDrag(corner->pixels[0], {{10, 10}, {25, 25}});
    EXPECT_NEAR(input.size.getDisplayValue(0), 200.0, 1.0);
    EXPECT_NEAR(output_->x.getDisplayValue(0), at.x, 1e-3) << "scaling does not move the object";
    EXPECT_EQ(undoSteps(), before + 1);
    Undo::UndoService::instance()->undo();
    EXPECT_NEAR(input.size.getDisplayValue(0), 100.0, 1e-3);
  }
}

// The camera's handles: a right drag anywhere orbits the camera about its target, one
// undo step for the whole drag; the mode icon switches the free view on and off.
TEST_F(HandleDragInPreview, TheCameraOrbitsByARightDragAndItsIconSwitchesTheFreeView) {
  auto camera = std::make_shared<Effect::CameraControl>();
  auto cameraObject = world_->placeEffect(0, 0, 10, camera);
  figure(1, 100);
  Edit::EditService::instance()->setFocusObject(cameraObject);
  show();
  ASSERT_NE(shown(*camera, AnchorType::Viewpoint, 0), nullptr) << "the shapeless drag handle";

  // Looking from (0, 0, -1024) at the origin: the polar angle is a right angle, the azimuth
  // half a turn, the distance 1024. Each pixel turns by 2 pi / 2000.
  const double perPixel = 6.2831855 * 0.0005;
  double polar = std::acos(0.0);
  double azimuth = std::atan2(0.0, -1024.0);
  const double distance = 1024.0;
  const std::size_t before = undoSteps();
  control_.rightButtonDown();
  control_.dragStep(60, 0, {});
  control_.dragStep(100, 40, {});
  control_.endDrag();
  azimuth += 100 * perPixel;
  polar += 40 * perPixel;
  EXPECT_NEAR(camera->x.getDisplayValue(0), distance * std::sin(polar) * std::sin(azimuth), 0.01);
  EXPECT_NEAR(camera->y.getDisplayValue(0), distance * std::cos(polar), 0.01);
  EXPECT_NEAR(camera->z.getDisplayValue(0), distance * std::sin(polar) * std::cos(azimuth), 0.01);
  EXPECT_NEAR(std::hypot(camera->x.getDisplayValue(0), camera->y.getDisplayValue(0),
                         camera->z.getDisplayValue(0)),
              distance, 0.01)
      << "an orbit keeps the distance";
  EXPECT_EQ(undoSteps(), before + 1);
  Undo::UndoService::instance()->undo();
  EXPECT_NEAR(camera->x.getDisplayValue(0), 0.0, 1e-3);
  EXPECT_NEAR(camera->z.getDisplayValue(0), -1024.0, 1e-3);

  // The icon at the picture's top-right corner: a press switches the free view on, the next
  // frame shows the free view's icon and the camera as an object that can be moved.
  show();
  const Anchor::PreviewAnchor* icon = shown(*camera, AnchorType::Icon, Anchor::kCameraModeIconId);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->icon, Anchor::IconKind::CameraEditable);
  click(*icon);
  EXPECT_TRUE(Edit::renderSwitches().isCameraFreeView());
  show();
  icon = shown(*camera, AnchorType::Icon, Anchor::kCameraModeIconId);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->icon, Anchor::IconKind::CameraFreeView);

  // In free view a right drag orbits the scene's edit camera and leaves the items alone;
  // seen from there, the camera object has the handle of a moved object.
  const Edit::CameraView editCamera = world_->scene().camera;
  control_.rightButtonDown();
  control_.dragStep(200, 0, {});
  control_.endDrag();
  EXPECT_NE(world_->scene().camera.eye, editCamera.eye);
  EXPECT_EQ(camera->x.getDisplayValue(0), 0.0);
  EXPECT_EQ(camera->z.getDisplayValue(0), -1024.0);
  show();
  EXPECT_NE(shown(*camera, AnchorType::Frame, Anchor::kCurrentPositionId), nullptr);

  icon = shown(*camera, AnchorType::Icon, Anchor::kCameraModeIconId);
  ASSERT_NE(icon, nullptr);
  click(*icon);
  EXPECT_FALSE(Edit::renderSwitches().isCameraFreeView());
}

// Clipping objects carry the clipping-view icon: only the first of the frame, and a press on
// it switches the view, which the next frame's icon shows.
TEST_F(HandleDragInPreview, TheFirstClippingObjectsIconSwitchesTheClippingView) {
  auto first = figure(0, 100);
  first->clipping = 1;
  const auto firstOutput = output_;
  auto second = figure(1, 100);
  second->clipping = 1;
  const auto secondOutput = output_;
  figure(2, 200);
  Edit::EditService::instance()->setFocusObject(first);
  Edit::renderSwitches().setVisibleClippingObject(true);

  show();
  const auto icons = [&] {
    std::vector<const Anchor::PreviewAnchor*> found;
    for (const Anchor::PreviewAnchor& item : control_.anchors().items())
      if (item.type == AnchorType::Icon && item.id == Anchor::kClippingIconId)
        found.push_back(&item);
    return found;
  };
  ASSERT_EQ(icons().size(), 1u);
  const Anchor::PreviewAnchor* icon = icons()[0];
  EXPECT_EQ(icon->effect, firstOutput);
  EXPECT_EQ(icon->owner, first);
  EXPECT_EQ(icon->icon, Anchor::IconKind::ClippingShown);
  EXPECT_TRUE(TestSupport::handlesOf(control_.anchors(), *secondOutput).size() > 0)
      << "the second clipping object keeps its other handles";

  click(*icon);
  EXPECT_FALSE(Edit::renderSwitches().isVisibleClippingObject());
  show();
  ASSERT_EQ(icons().size(), 1u);
  EXPECT_EQ(icons()[0]->icon, Anchor::IconKind::ClippingHidden);
}

// A clipping filter's edge handles change their edge by the scene distance of the drag,
// never past the item's range; one drag is one undo step.
TEST_F(HandleDragInPreview, AClippingEdgeHandleCutsByTheSceneDistanceWithinTheRange) {
  auto object = figure(0, 200);
  auto clip = std::make_shared<Effect::ClipFilter>();
  object->effects.push_back(clip);
  Edit::EditService::instance()->setFocusObject(object);

  struct Edge {
    const char* name;
    int flag;
    Effect::EffectItemNumber& item;
    Anchor::ViewPoint offset;  // screen pixels towards the inside
  };
  const Edge edges[] = {
      {"左", Effect::ClipFilter::kLeftHandle, clip->left, {30, 0}},
      {"右", Effect::ClipFilter::kRightHandle, clip->right, {-30, 0}},
      {"上", Effect::ClipFilter::kTopHandle, clip->top, {0, 10}},
      {"下", Effect::ClipFilter::kBottomHandle, clip->bottom, {0, -10}},
  };
  for (const Edge& edge : edges) {
    SCOPED_TRACE(edge.name);
    show();
    const Anchor::PreviewAnchor* handle = nullptr;
    for (const Anchor::PreviewAnchor& item : control_.anchors().items())
      if (item.effect == clip && item.type == AnchorType::SmallCircle && (item.flags & edge.flag))
        handle = &item;
    ASSERT_NE(handle, nullptr);
    const double start = edge.item.getDisplayValue(0);
    const std::size_t before = undoSteps();
    leftDrag(handle->centroid, {edge.offset});
    EXPECT_NEAR(edge.item.getDisplayValue(0) - start, 2.0 * std::hypot(edge.offset.x, edge.offset.y),
                1e-3)
        << "each screen pixel cuts two scene pixels";
    EXPECT_EQ(undoSteps(), before + 1);
  }

  // Far past the range: inwards the cut stops at its maximum, outwards at its minimum.
  const auto edgeHandle = [&](int flag) {
    show();
    for (const Anchor::PreviewAnchor& item : control_.anchors().items())
      if (item.effect == clip && (item.flags & flag)) return item.centroid;
    ADD_FAILURE() << "no handle for the edge " << flag;
    return Anchor::ViewPoint{};
  };
  leftDrag(edgeHandle(Effect::ClipFilter::kLeftHandle), {{500, 0}, {2500, 0}});
  EXPECT_EQ(clip->left.getDisplayValue(0), 4000.0);
  Undo::UndoService::instance()->undo();
  EXPECT_EQ(clip->left.getDisplayValue(0), 60.0);
  leftDrag(edgeHandle(Effect::ClipFilter::kRightHandle), {{3000, 0}});
  EXPECT_EQ(clip->right.getDisplayValue(0), 0.0);
}

// A picture grown past the bound is drawn smaller and shown as large as asked; a clipping
// after it cuts the picture's own pixels, and its left handle moves by them: the 200-pixel
// square enlarged 20 times (4000 pixels a side, drawn at about 0.72 of that) and shown at a
// tenth, so that 30 screen pixels are 60 scene pixels and 600 of the picture's.
TEST_F(HandleDragInPreview, AClippingHandleOnAPictureDrawnSmallerCutsThePicturesOwnPixels) {
  auto object = figure(0, 200);
  output_->zoom.setValue(10, 0);
  auto resize = std::make_shared<Effect::ResizeFilter>();
  resize->zoom.setValue(2000, 0);
  object->effects.push_back(resize);
  auto clip = std::make_shared<Effect::ClipFilter>();
  object->effects.push_back(clip);
  Edit::EditService::instance()->setFocusObject(object);
  show();
  const Anchor::PreviewAnchor* handle = nullptr;
  for (const Anchor::PreviewAnchor& item : control_.anchors().items())
    if (item.effect == clip && (item.flags & Effect::ClipFilter::kLeftHandle)) handle = &item;
  ASSERT_NE(handle, nullptr);
  // The handle stands on the shown picture's left edge: 200 scene pixels left of the centre.
  EXPECT_NEAR(handle->centroid.x, 480.0 - 100.0, 1.0);
  leftDrag(handle->centroid, {{30, 0}});
  EXPECT_NEAR(clip->left.getDisplayValue(0), 600.0, 1.0);
}

// On a locked layer the object shows no handle, so nothing under the pointer moves.
TEST_F(HandleDragInPreview, OnALockedLayerADragChangesNothing) {
  auto object = figure(0, 200);
  auto clip = std::make_shared<Effect::ClipFilter>();
  object->effects.push_back(clip);
  Edit::EditService::instance()->setFocusObject(object);
  show();
  const Anchor::PreviewAnchor* left = nullptr;
  for (const Anchor::PreviewAnchor& item : control_.anchors().items())
    if (item.effect == clip && (item.flags & Effect::ClipFilter::kLeftHandle)) left = &item;
  ASSERT_NE(left, nullptr);
  const Anchor::ViewPoint at = left->centroid;

  world_->scene().ensureLayer(0).layer->locked = true;
  show();
  EXPECT_TRUE(TestSupport::handlesOf(control_.anchors(), *clip).empty());
  EXPECT_TRUE(TestSupport::handlesOf(control_.anchors(), *output_).empty());
  const std::size_t before = undoSteps();
  leftDrag(at, {{30, 0}, {60, 10}});
  EXPECT_EQ(clip->left.getDisplayValue(0), 0.0);
  EXPECT_EQ(output_->x.getDisplayValue(0), 0.0);
  EXPECT_EQ(output_->y.getDisplayValue(0), 0.0);
  EXPECT_EQ(undoSteps(), before);
}

}  // namespace
