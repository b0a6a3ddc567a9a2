#pragma once
// A render world that renders frames as the preview renders them: the render worker hands
// the preview's anchor list to the objects' effects under the preview's request key, with
// the services the program installs for that road (the drawing resources, the render
// engine's anchor access, the mask pictures and the view switches of the render worker).
// The edit model's anchor access is left to the test: without it no effect finds itself
// in a chain, which is what a test of the headless road wants.
#include <gtest/gtest.h>

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "edit/render_switches.h"
#include "effect/render_access.h"
#include "effect/effect_base.h"
#include "edit/undo_service.h"
#include "main_window/preview/anchor_control.h"
#include "main_window/preview/anchor_item_list.h"
#include "main_window/preview/anchor_service_host.h"
#include "render/effect_render_access.h"
#include "render/render_test_support.h"
#include "tests/main_window/preview_anchor_support.h"

namespace TestSupport {

// The handles and markers of one effect in a frame's list, in list order.
inline std::vector<const Anchor::PreviewAnchor*> handlesOf(const Anchor::PreviewAnchorList& list,
                                                          const Effect::EffectBase& effect) {
  std::vector<const Anchor::PreviewAnchor*> found;
  for (const Anchor::PreviewAnchor& item : list.items())
    if (item.effectKey == &effect) found.push_back(&item);
  return found;
}

// The first pickable handle of the effect with that type and id, or null.
inline const Anchor::PreviewAnchor* findHandle(const Anchor::PreviewAnchorList& list,
                                               const Effect::EffectBase& effect,
                                               Anchor::AnchorType type, int id) {
  for (const Anchor::PreviewAnchor& item : list.items())
    if (item.effect.get() == &effect && item.type == type && item.id == id) return &item;
  return nullptr;
}

class PreviewFrameHandles : public RenderWorldTest {
 protected:
  void SetUp() override {
    RenderWorldTest::SetUp();
    Effect::setRenderAccess(&renderAccess_);
    Edit::setRenderSwitches(&world_->video());
    world_->video().setAnchorList(&anchors_);
  }
  void TearDown() override {
    world_->video().setAnchorList(nullptr);
    Edit::setRenderSwitches(nullptr);
    Effect::setRenderAccess(nullptr);
    RenderWorldTest::TearDown();
  }
  // Renders the frame under the preview's key and gives what the anchor list collected.
  const Anchor::PreviewAnchorList& renderPreview(int frame) {
    anchors_.clear();
    bool rendered = false;
    std::string failure = "no answer";
    world_->video().requestRenderingFrame(
        1, frame, [&](int, Media::RenderBuffer&, Anchor::AnchorList*) { rendered = true; },
        [&](int, std::exception_ptr error) {
          try {
            std::rethrow_exception(error);
          } catch (const std::exception& thrown) {
            failure = thrown.what();
          }
        });
    world_->video().requestThread().waitAllTasks();
    EXPECT_TRUE(rendered) << "the frame failed: " << failure;
    return anchors_;
  }
  // The handles the last rendered frame holds for `effect`.
  std::vector<const Anchor::PreviewAnchor*> handlesOf(const Effect::EffectBase& effect) const {
    return TestSupport::handlesOf(anchors_, effect);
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
  // The steps undo can take back (an undone step waits for redo and does not count).
  static std::size_t undoSteps() {
    const Undo::UndoService& undo = *Undo::UndoService::instance();
    return undo.history() ? undo.history()->steps.size() - undo.history()->undone : 0;
  }

  Render::EffectRenderAccess renderAccess_;
  Anchor::PreviewAnchorList anchors_;
};

}  // namespace TestSupport
