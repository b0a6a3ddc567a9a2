// Every effect that shows handles in the preview, rendered for the preview through the render
// worker with the program's anchor access of the edit model installed: the handles each one
// adds reach the frame's anchor list with the kinds and counts the effect gives them, and
// every pickable one names the object and the effect's own entry of the chain.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/scoped_install.h"
#include "builtin/control/camera_control.h"
#include "builtin/control/group_control.h"
#include "builtin/control/part_effect.h"
#include "builtin/filter/angle_clip_filter.h"
#include "builtin/filter/bokashi_filter.h"
#include "builtin/filter/clip_filter.h"
#include "builtin/filter/displacement_filter.h"
#include "builtin/filter/gradation_filter.h"
#include "builtin/filter/line_clip_filter.h"
#include "builtin/filter/mask_filter.h"
#include "builtin/filter/ripple_filter.h"
#include "builtin/input/figure_load.h"
#include "builtin/input/text_input.h"
#include "builtin/output/particle_output.h"
#include "builtin/output/video_output.h"
#include "edit/edit_service.h"
#include "edit/edit_settings.h"
#include "effect/builtin_movements.h"
#include "effect/effect_service.h"
#include "setting_window/window/setting_anchor_edit_access.h"
#include "tests/setting_window/preview_frame_handles_support.h"

namespace {

using Anchor::AnchorType;
using TestSupport::PreviewFrameHandles;

// The object a row places and the effect whose handles it expects.
struct Placed {
  std::shared_ptr<Edit::Object> object;
  std::shared_ptr<Effect::EffectBase> effect;
};

class EffectHandlesInPreview : public PreviewFrameHandles {
 public:
  void SetUp() override {
    PreviewFrameHandles::SetUp();
    // The displacement map borrows the registered blur, as in the program.
    ASSERT_TRUE(Effect::EffectService::instance()->registerEffect<Effect::BokashiFilter>());
  }

  // A 40 x 40 figure on the layer drawn by the standard output, with the effects after it.
  std::shared_ptr<Edit::Object> figure(int layer,
                                       std::vector<std::shared_ptr<Effect::EffectBase>> filters) {
    auto input = std::make_shared<Effect::FigureLoad>();
    input->size.setValue(40, 0);
    auto object = world_->placeEffect(layer, 0, 10, input);
    object->effects.push_back(std::make_shared<Effect::VideoOutput>());
    for (auto& filter : filters) object->effects.push_back(std::move(filter));
    return object;
  }
  // The figure with one filter after its output.
  Placed filtered(std::shared_ptr<Effect::EffectBase> filter) {
    return {figure(0, {filter}), filter};
  }
  // A text of separate characters drawn by the standard output; its handles are the
  // output's, built by the text for the whole text.
  Placed characters(bool alongPath) {
    auto text = std::make_shared<Effect::TextInput>();
    text->text.value = "AB";
    text->font.fromString("DejaVu Sans");
    text->perCharacter.value = true;
    text->alongPath.value = alongPath;
    auto object = world_->placeEffect(0, 0, 10, text);
    auto output = std::make_shared<Effect::VideoOutput>();
    object->effects.push_back(output);
    return {object, output};
  }
  TestSupport::RenderWorld& world() { return *world_; }
  // A control object on layer 0 over a figure on layer 1.
  Placed control(std::shared_ptr<Effect::EffectBase> effect) {
    auto object = world_->placeEffect(0, 0, 10, effect);
    figure(1, {});
    return {object, effect};
  }

  // Places a row's objects in a world of their own (the first row takes the fixture's), gives
  // the placed object the focus and renders the frame for the preview.
  Placed renderRow(const std::function<Placed(EffectHandlesInPreview&)>& place) {
    if (rows_++ > 0) {
      TearDown();
      SetUp();
    }
    Edit::EditService::instance()->settings.displayObjectMovePoint = 1;
    const Placed placed = place(*this);
    Edit::EditService::instance()->setFocusObject(placed.object);
    renderPreview(0);
    return placed;
  }

  // How many handles and markers of each kind the placed effect added to the last frame;
  // every pickable one must name the placed object and the effect's entry of its chain.
  std::map<AnchorType, int> kindsOf(const Placed& placed) const {
    std::map<AnchorType, int> counts;
    for (const Anchor::PreviewAnchor* item : TestSupport::handlesOf(anchors_, *placed.effect)) {
      ++counts[item->type];
      if (!item->isPickable()) continue;
      EXPECT_EQ(item->owner, placed.object) << "a handle names its object";
      EXPECT_EQ(item->effect, placed.effect) << "and the chain's entry of its effect";
    }
    return counts;
  }

  Component::SettingAnchorEditAccess access_;
  App::ScopedInstall<Effect::SettingWindowAccess> install_{Effect::setSettingWindowAccess, &access_};
  int rows_ = 0;
};

struct Row {
  const char* name;
  std::function<Placed(EffectHandlesInPreview&)> place;
  std::map<AnchorType, int> handles;  // every kind the effect adds, with its count
  AnchorType main;                    // the handle that stands for the effect's position
  int mainId;                         // the point at the frame, or the current value
  bool objectAnchor;  // whether that handle stands for its object (selects, drags all)
};

std::string describe(const std::map<AnchorType, int>& counts) {
  std::string text;
  for (const auto& [type, count] : counts)
    text += std::to_string(static_cast<int>(type)) + " x " + std::to_string(count) + "; ";
  return text;
}

TEST_F(EffectHandlesInPreview, EachEffectsHandlesReachThePreviewsList) {
  using E = EffectHandlesInPreview;
  constexpr int kCurrent = Anchor::kCurrentPositionId;
  const std::map<AnchorType, int> centreOnly{{AnchorType::MediumCircle, 1}};
  const std::map<AnchorType, int> objectWithSize{
      {AnchorType::Frame, 1}, {AnchorType::Cross, 1}, {AnchorType::Square, 4}};
  const Row rows[] = {
      {"standard output",
       [](E& t) {
         auto object = t.figure(0, {});
         return Placed{object, object->effects[1]};
       },
       objectWithSize, AnchorType::Frame, kCurrent, true},
      {"clipping", [](E& t) { return t.filtered(std::make_shared<Effect::ClipFilter>()); },
       {{AnchorType::SmallCircle, 4}}, AnchorType::SmallCircle, 0, false},
      {"fan clipping",
       [](E& t) { return t.filtered(std::make_shared<Effect::AngleClipFilter>()); }, centreOnly,
       AnchorType::MediumCircle, kCurrent, false},
      {"line clipping",
       [](E& t) { return t.filtered(std::make_shared<Effect::LineClipFilter>()); }, centreOnly,
       AnchorType::MediumCircle, kCurrent, false},
      {"mask", [](E& t) { return t.filtered(std::make_shared<Effect::MaskFilter>()); },
       centreOnly, AnchorType::MediumCircle, kCurrent, false},
      {"gradation",
       [](E& t) { return t.filtered(std::make_shared<Effect::GradationFilter>()); }, centreOnly,
       AnchorType::MediumCircle, kCurrent, false},
      {"ripple", [](E& t) { return t.filtered(std::make_shared<Effect::RippleFilter>()); },
       centreOnly, AnchorType::MediumCircle, kCurrent, false},
      {"displacement",
       [](E& t) { return t.filtered(std::make_shared<Effect::DisplacementFilter>()); },
       centreOnly, AnchorType::MediumCircle, kCurrent, false},
      {"part filter", [](E& t) { return t.control(std::make_shared<Effect::PartEffect>()); },
       {{AnchorType::LargeCircle, 1}}, AnchorType::LargeCircle, kCurrent, true},
      {"camera control",
       [](E& t) { return t.control(std::make_shared<Effect::CameraControl>()); },
       {{AnchorType::Cross, 1}, {AnchorType::Icon, 1}, {AnchorType::Viewpoint, 1}},
       AnchorType::Icon, Anchor::kCameraModeIconId, false},
      {"group control", [](E& t) { return t.control(std::make_shared<Effect::GroupControl>()); },
       {{AnchorType::Frame, 1}, {AnchorType::Cross, 1}}, AnchorType::Frame, kCurrent, true},
      {"particle output",
       [](E& t) {
         auto input = std::make_shared<Effect::FigureLoad>();
         input->size.setValue(40, 0);
         auto object = t.world().placeEffect(0, 0, 10, input);
         auto output = std::make_shared<Effect::ParticleOutput>();
         object->effects.push_back(output);
         return Placed{object, output};
       },
       {{AnchorType::LargeCircle, 1}, {AnchorType::Cross, 1}}, AnchorType::LargeCircle, kCurrent,
       true},
      {"text of separate characters", [](E& t) { return t.characters(false); }, objectWithSize,
       AnchorType::Frame, kCurrent, true},
      {"text along the path",
       [](E& t) { return t.characters(true); },
       {{AnchorType::LargeCircle, 1}, {AnchorType::Cross, 1}}, AnchorType::LargeCircle, kCurrent,
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Placed placed = renderRow(row.place);
    const Anchor::PreviewAnchorList& list = anchors_;
    const std::map<AnchorType, int> counts = kindsOf(placed);
    EXPECT_EQ(counts, row.handles) << "got " << describe(counts);
    const Anchor::PreviewAnchor* main =
        TestSupport::findHandle(list, *placed.effect, row.main, row.mainId);
    if (!main) {
      ADD_FAILURE() << "no handle of kind " << static_cast<int>(row.main) << " and id "
                    << row.mainId;
      continue;
    }
    EXPECT_FALSE(main->flags & Anchor::Flag::Hidden) << "a static focus object's handle shows";
    EXPECT_EQ((main->flags & Anchor::Flag::ObjectAnchor) != 0, row.objectAnchor);
  }
}

// A position that moves over the object: the current handle hides, every point gets a
// handle of its own, and the path is drawn through 32 samples per section with a dot on
// every fourth; the samples are taken on the render worker through the program's views.
TEST_F(EffectHandlesInPreview, AMovingPositionShowsItsPointsAndItsPath) {
  static const Effect::LinearMove linear;
  const auto moving = [](Effect::EffectItemNumber& item) {
    item.setMovementKind(&linear);
    item.values.assign(2, 0);
    item.setValue(-5, 0);
    item.setValue(5, 1);
  };
  const struct {
    const char* name;
    std::function<Placed(EffectHandlesInPreview&)> place;
    AnchorType point;  // the kind of the current and the point handles
    std::map<AnchorType, int> handles;
  } rows[] = {
      {"gradation",
       [&](EffectHandlesInPreview& t) {
         auto filter = std::make_shared<Effect::GradationFilter>();
         moving(filter->centerX);
         return t.filtered(filter);
       },
       AnchorType::MediumCircle,
       {{AnchorType::MediumCircle, 3}, {AnchorType::ColorPoint, 1}, {AnchorType::Dot, 9},
        {AnchorType::Polyline, 1}}},
      {"standard output",
       [&](EffectHandlesInPreview& t) {
         auto object = t.figure(0, {});
         moving(static_cast<Effect::VideoOutput&>(*object->effects[1]).x);
         return Placed{object, object->effects[1]};
       },
       AnchorType::Frame,
       {{AnchorType::Frame, 3}, {AnchorType::Cross, 1}, {AnchorType::Square, 4},
        {AnchorType::Dot, 9}, {AnchorType::Polyline, 1}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Placed placed = renderRow(row.place);
    const Anchor::PreviewAnchorList& list = anchors_;
    const std::map<AnchorType, int> counts = kindsOf(placed);
    EXPECT_EQ(counts, row.handles) << "got " << describe(counts);
    for (const Anchor::PreviewAnchor* item : TestSupport::handlesOf(list, *placed.effect)) {
      if (item->type == AnchorType::Polyline) {
        EXPECT_EQ(item->points.size(), 33u);
      }
    }
    const Anchor::PreviewAnchor* current =
        TestSupport::findHandle(list, *placed.effect, row.point, Anchor::kCurrentPositionId);
    EXPECT_TRUE(current && (current->flags & Anchor::Flag::Hidden)) << "the current handle hides";
    for (int point : {0, 1}) {
      const Anchor::PreviewAnchor* handle =
          TestSupport::findHandle(list, *placed.effect, row.point, point);
      EXPECT_TRUE(handle && (handle->flags & Anchor::Flag::PointAnchor)) << "point " << point;
    }
  }
}

}  // namespace
