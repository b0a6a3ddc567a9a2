#pragma once
// A frame rendered for the preview through the real render worker, with the program's view
// of an object's placement installed: the effects of the frame's objects fill the preview's
// anchor list, and a test drags their handles through the preview's own control.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "edit/edit_service.h"
#include "edit/undo_service.h"
#include "effect/anchor_render_access.h"
#include "gpu/resource/effect_drawing_resources.h"
#include "main_window/preview/anchor_control.h"
#include "main_window/preview/anchor_item_list.h"
#include "main_window/preview/anchor_service_host.h"
#include "render/render_anchor_access.h"
#include "render/render_test_support.h"
#include "tests/main_window/preview_anchor_support.h"

namespace TestSupport {

class PreviewFrameHandles : public RenderWorldTest {
 protected:
  void SetUp() override {
    RenderWorldTest::SetUp();
    Effect::setDrawingResources(&drawing_);
    Effect::setAnchorRenderAccess(&renderAccess_);
    world_->video().setAnchorList(&anchors_);
  }
  void TearDown() override {
    world_->video().setAnchorList(nullptr);
    Effect::setAnchorRenderAccess(nullptr);
    Effect::setDrawingResources(nullptr);
    RenderWorldTest::TearDown();
  }
  // Renders the frame under the preview's key and gives what the anchor list collected.
  const Anchor::PreviewAnchorList& renderPreview(int frame) {
    anchors_.clear();
    bool rendered = false;
    world_->video().requestRenderingFrame(
        1, frame, [&](int, Media::RenderBuffer&, Anchor::AnchorList*) { rendered = true; });
    world_->video().requestThread().waitAllTasks();
    EXPECT_TRUE(rendered);
    return anchors_;
  }
  // The handles the last rendered frame holds for `effect`.
  std::vector<const Anchor::PreviewAnchor*> handlesOf(const Effect::EffectBase& effect) const {
    std::vector<const Anchor::PreviewAnchor*> found;
    for (const Anchor::PreviewAnchor& item : anchors_.items())
      if (item.effectKey == &effect) found.push_back(&item);
    return found;
  }
  // Presses the left button at pixel (x, y) of a picture that shows the 64 x 48 scene pixel
  // for pixel, drags through each travel from the press in turn and releases, on the
  // handles of the last rendered frame. False when no handle lies under the press.
  bool dragInPreview(float x, float y, const std::vector<std::pair<int, int>>& travels) {
    PictureTarget target;
    Anchor::AnchorServiceHost host{target};
    Anchor::AnchorControl control{host};
    control.setPictureRect({0, 0, 64, 48}, 64);
    control.setAnchors(anchors_);
    if (!control.pointerMoved(x, y)) return false;
    control.leftButtonDown({});
    for (const auto& [dx, dy] : travels) control.dragStep(dx, dy, {});
    control.endDrag();
    return true;
  }
  // The steps the undo history holds.
  static std::size_t undoSteps() {
    const Undo::UndoService& undo = *Undo::UndoService::instance();
    return undo.history() ? undo.history()->steps.size() : 0;
  }

  Resource::EffectDrawingResources drawing_;
  Render::RenderAnchorAccess renderAccess_;
  Anchor::PreviewAnchorList anchors_;
};

}  // namespace TestSupport
