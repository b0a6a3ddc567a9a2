// Cost of one preview frame's handles for a scene of 100 figure objects, each with the
// standard output and a clipping filter, one of them focused: the effects add their handles
// as the preview's render does for each object (with the edit model's anchor access), the
// anchor control lays the list out, and the handles are drawn on the window's offscreen
// target. With every object selected, every object's frame is drawn; otherwise only the
// focused object's handles are.
//
// BM_PreviewAnchorFrame is the whole of it; the other three measure its steps alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bench/support/bench_settings.h"
#include "bench/support/offscreen_application.h"
#include "builtin/filter/clip_filter.h"
#include "builtin/input/figure_load.h"
#include "builtin/output/video_output.h"
#include "effect/effect_context.h"
#include "effect/render_access.h"
#include "effect/setting_window_access.h"
#include "gpu/direct3d_service.h"
#include "gpu/render_buffer.h"
#include "main_window/preview/anchor_control.h"
#include "main_window/preview/anchor_drawing.h"
#include "main_window/preview/anchor_item_list.h"
#include "main_window/preview/anchor_render_canvas.h"
#include "main_window/preview/anchor_service_host.h"
#include "main_window/preview/preview_geometry.h"
#include "render/effect_chain.h"
#include "render/render_anchor_access.h"
#include "setting_window/window/setting_anchor_edit_access.h"
#include "system/service_holder.h"
#include "tests/edit/edit_test_support.h"
#include "ui/controls/control_paint.h"
#include "ui/window_control.h"
#include "ui/window_service.h"

namespace {

constexpr int kObjects = 100;
constexpr int kFigureSize = 120;  // the figures' images, in scene pixels
// The preview's picture control; the scene (1920 x 1080) is fitted into it.
constexpr int kControlWidth = 1000;
constexpr int kControlHeight = 600;

// Draws the control's handles the way the preview's picture control does.
class HandleView : public Window::WindowControlRenderTarget {
 public:
  HandleView(Window::WindowControlContainer& container, const Anchor::AnchorControl& anchors)
      : WindowControlRenderTarget(container, 0, 0, kControlWidth, kControlHeight),
        anchors_(anchors) {}
  void procPaint() override {
    if (!Control::isPaintable(*this)) return;
    Anchor::RenderTargetAnchorCanvas canvas(*this);
    Anchor::drawAnchors(anchors_, canvas, {});
  }

 private:
  const Anchor::AnchorControl& anchors_;
};

// The window, the graphics device, the edit model with the scene of figures, the anchor
// seams the program installs, and the preview's handle control over the window's target.
class PreviewHandleWorld {
 public:
  explicit PreviewHandleWorld(bool selectAll) {
    Effect::setSettingWindowAccess(&editAccess_);
    Effect::setRenderAccess(&renderAccess_);
    Window::WindowService::instance()->resize(kControlWidth, kControlHeight);
    container_.priority = 100;
    container_.parentRect = &area_;
    container_.clipRect = &area_;
    container_.updateLayout();

    Edit::Scene& scene = services_.scene();
    target_.createTexture2D(scene.width, scene.height);
    for (int i = 0; i < kObjects; ++i) {
      auto object = TestSupport::place(i, 0, 299);
      auto figure = std::make_shared<Effect::FigureLoad>();
      figure->size.setValue(kFigureSize, 0);
      object->effects.push_back(figure);
      // Spread over the scene in a grid of 10 x 10.
      auto output = std::make_shared<Effect::VideoOutput>();
      output->x.setValue(-800 + 160 * (i % 10), 0);
      output->y.setValue(-450 + 90 * (i / 10), 0);
      object->effects.push_back(output);
      object->effects.push_back(std::make_shared<Effect::ClipFilter>());
      objects_.push_back(object);
      if (selectAll) services_.edit().selectObject(object, false);
    }
    services_.edit().setFocusObject(objects_[kObjects / 2]);
    const Component::PicturePlacement fitted =
        Component::placePicture(kControlWidth, kControlHeight, static_cast<uint32_t>(scene.width),
                                static_cast<uint32_t>(scene.height), 0, 0, 0);
    anchors_.setPictureRect(fitted.rect, static_cast<float>(kControlWidth));
  }
  PreviewHandleWorld(const PreviewHandleWorld&) = delete;
  PreviewHandleWorld& operator=(const PreviewHandleWorld&) = delete;
  ~PreviewHandleWorld() {
    Effect::setRenderAccess(nullptr);
    Effect::setSettingWindowAccess(nullptr);
  }

  // The frame's handles as the render worker collects them: every object's filters, then
  // its output, with the figure's image size.
  Anchor::PreviewAnchorList collect() {
    Anchor::PreviewAnchorList list;
    Effect::EffectContext context;
    context.scene = &services_.scene();
    context.outputView.target = &target_;
    context.anchorList = &list;
    for (const std::shared_ptr<Edit::Object>& object : objects_) {
      context.layerIndex = object->layer;
      context.setObject(object, object->frames());
      Render::Chain::collectChain(context, Render::Chain::Video);
      Render::Chain::collectGroupControls(context);
      Render::Chain::updateFilterAnchor(context, kFigureSize, kFigureSize);
      Render::Chain::updateAnchor(context, kFigureSize, kFigureSize);
      context.objectChain.reset();
    }
    return list;
  }
  void layOut(Anchor::PreviewAnchorList list) { anchors_.setAnchors(std::move(list)); }
  // The shown list laid out again, as a new picture rectangle does.
  void layOutAgain() { anchors_.layoutAnchors(); }
  void draw() { view_.procPaint(); }
  const Anchor::AnchorControl& anchors() const { return anchors_; }

 private:
  System::ServiceHolder<Window::WindowService> window_;
  Bench::BenchSettings settings_;
  System::ServiceHolder<Media::Direct3DService> direct3D_;
  TestSupport::EditServices services_;
  Component::SettingAnchorEditAccess editAccess_;
  Render::RenderAnchorAccess renderAccess_;
  Media::RenderBuffer target_;
  std::vector<std::shared_ptr<Edit::Object>> objects_;
  Window::Rect area_{0, 0, kControlWidth, kControlHeight};
  Window::WindowControlContainer container_;
  // The control keeps a reference to the host, which needs the view drawing the control.
  Anchor::AnchorControl anchors_{host_};
  HandleView view_{container_, anchors_};
  Anchor::AnchorServiceHost host_{view_};
};

void countHandles(benchmark::State& state, const PreviewHandleWorld& world) {
  state.counters["handles"] = static_cast<double>(world.anchors().anchors().size());
  state.counters["pickable"] = static_cast<double>(world.anchors().pickable().size());
}

// Build, lay out and draw: one preview frame's handles from the effects to the screen.
void BM_PreviewAnchorFrame(benchmark::State& state) {
  Bench::offscreenApplication();
  PreviewHandleWorld world(state.range(0) != 0);
  for (auto _ : state) {
    world.layOut(world.collect());
    world.draw();
  }
  countHandles(state, world);
}
BENCHMARK(BM_PreviewAnchorFrame)->ArgName("selected")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_PreviewAnchorCollect(benchmark::State& state) {
  Bench::offscreenApplication();
  PreviewHandleWorld world(state.range(0) != 0);
  for (auto _ : state) {
    Anchor::PreviewAnchorList list = world.collect();
    benchmark::DoNotOptimize(list);
  }
  world.layOut(world.collect());
  countHandles(state, world);
}
BENCHMARK(BM_PreviewAnchorCollect)->ArgName("selected")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_PreviewAnchorLayout(benchmark::State& state) {
  Bench::offscreenApplication();
  PreviewHandleWorld world(state.range(0) != 0);
  world.layOut(world.collect());
  for (auto _ : state) world.layOutAgain();
  countHandles(state, world);
}
BENCHMARK(BM_PreviewAnchorLayout)->ArgName("selected")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_PreviewAnchorDraw(benchmark::State& state) {
  Bench::offscreenApplication();
  PreviewHandleWorld world(state.range(0) != 0);
  world.layOut(world.collect());
  for (auto _ : state) world.draw();
  countHandles(state, world);
}
BENCHMARK(BM_PreviewAnchorDraw)->ArgName("selected")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
