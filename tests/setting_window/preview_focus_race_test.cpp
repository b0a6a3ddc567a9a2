// The preview's handles and camera guides are laid out on the render worker while the UI
// thread moves the focus and switches the anchor options: what the worker reads of either
// must be safe to read then (the threaded test runs under ThreadSanitizer, which fails it on
// any unsynchronised access), and once the clicks stop a frame shows the handles of the
// focus it was rendered with.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "app/scoped_install.h"
#include "builtin/control/camera_control.h"
#include "builtin/filter/clip_filter.h"
#include "builtin/input/figure_load.h"
#include "builtin/output/video_output.h"
#include "edit/edit_service.h"
#include "edit/edit_settings.h"
#include "setting_window/window/setting_anchor_edit_access.h"
#include "tests/setting_window/preview_frame_handles_support.h"

namespace {

using TestSupport::PreviewFrameHandles;

class PreviewFocusRace : public PreviewFrameHandles {
 protected:
  void SetUp() override {
    PreviewFrameHandles::SetUp();
    world_->video().setCameraGrid(true);
    camera_ = std::make_shared<Effect::CameraControl>();
    cameraObject_ = world_->placeEffect(0, 0, 10, camera_);
    auto input = std::make_shared<Effect::FigureLoad>();
    input->size.setValue(20, 0);
    figure_ = world_->placeEffect(1, 0, 10, input);
    figure_->effects.push_back(std::make_shared<Effect::VideoOutput>());
    clip_ = std::make_shared<Effect::ClipFilter>();
    figure_->effects.push_back(clip_);
  }
  void TearDown() override {
    Edit::EditService::instance()->setFocusObject(nullptr);
    PreviewFrameHandles::TearDown();
  }

  // One UI step of the loop: the focus moves to the next of camera, figure and nothing, and
  // one anchor option flips, as the preview's option menu flips it.
  void click(int step) {
    Edit::EditService& edit = *Edit::EditService::instance();
    const std::shared_ptr<Edit::Object> targets[] = {cameraObject_, figure_, nullptr};
    edit.setFocusObject(targets[step % 3]);
    constexpr int32_t Edit::EditSettings::*kOptions[] = {
        &Edit::EditSettings::anchorObjectMoveSnap, &Edit::EditSettings::displayObjectMovePoint,
        &Edit::EditSettings::displayObjectCenterAnchor};
    const int32_t value = edit.settings.*kOptions[step % 3];
    edit.changeSetting(kOptions[step % 3], value != 0 ? 0 : 1);
  }

  Component::SettingAnchorEditAccess access_;
  App::ScopedInstall<Effect::SettingWindowAccess> install_{Effect::setSettingWindowAccess, &access_};
  std::shared_ptr<Effect::CameraControl> camera_;
  std::shared_ptr<Effect::ClipFilter> clip_;
  std::shared_ptr<Edit::Object> cameraObject_;
  std::shared_ptr<Edit::Object> figure_;
};

TEST_F(PreviewFocusRace, ClicksDuringPreviewRendersLeaveEveryFrameWhole) {
  constexpr int kFrames = 12;
  int clicks = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    anchors_.clear();
    std::atomic<bool> done{false};
    std::atomic<bool> rendered{false};
    world_->video().requestRenderingFrame(
        1, frame % 10,
        [&](int, Media::RenderBuffer&, Anchor::AnchorList*) {
          rendered = true;
          done = true;
        },
        [&](int, std::exception_ptr) { done = true; });
    // The UI thread clicks as fast as it can while the worker renders.
    while (!done.load()) {
      click(clicks++);
      std::this_thread::yield();
    }
    world_->video().requestThread().waitAllTasks();
    EXPECT_TRUE(rendered.load()) << "frame " << frame;
    // The clipping filter lays out its four sides at once, for the focus it saw.
    const std::size_t sides = handlesOf(*clip_).size();
    EXPECT_TRUE(sides == 0 || sides == 4) << "frame " << frame << ": " << sides;
  }
  EXPECT_GT(clicks, 0);

  // Once the clicks stop, a frame follows the focus it was rendered with: the filter's
  // handles on the focused figure only, the axes through the focused camera's target only.
  Edit::EditService& edit = *Edit::EditService::instance();
  edit.setFocusObject(figure_);
  renderPreview(0);
  EXPECT_EQ(handlesOf(*clip_).size(), 4u);
  edit.setFocusObject(cameraObject_);
  camera_->guidePoint = {};
  renderPreview(0);
  EXPECT_TRUE(handlesOf(*clip_).empty());
  EXPECT_EQ(camera_->guidePoint.w, 1.0f);
  edit.setFocusObject(nullptr);
  camera_->guidePoint = {};
  renderPreview(0);
  EXPECT_TRUE(handlesOf(*clip_).empty());
  EXPECT_EQ(camera_->guidePoint.w, 0.0f);
}

}  // namespace
