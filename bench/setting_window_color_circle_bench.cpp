// Cost of one repaint of the colour window's circle: the ring and the square rendered pixel
// by pixel (only when the hue or the size changed), handed to the render target and drawn
// with the markers. Measured for a control of 200 pixels at scale 1 and of 400 pixels at
// scale 2, while the hue changes (a drag on the ring: every repaint renders the picture) and
// while only saturation and value change (a drag in the square: the picture is kept).
#include <benchmark/benchmark.h>

#include "bench/support/setting_window_services.h"
#include "setting_window/color/color_circle_image.h"
#include "setting_window/color/color_setting_component.h"

namespace {

void BM_ColorCircleRender(benchmark::State& state) {
  const auto side = static_cast<int32_t>(200 * state.range(0));
  const auto geometry = Component::ColorCircleGeometry::fit(side, side);
  Component::ColorCircleImage image;
  float hue = 0.0f;
  for (auto _ : state) {
    // Each step is a new hue, so that every repaint renders the picture again.
    hue = hue >= 0.99f ? 0.0f : hue + 0.01f;
    benchmark::DoNotOptimize(image.update(geometry, hue, 60));
    benchmark::DoNotOptimize(image.pixels.data());
  }
  state.counters["diameter"] = geometry.diameter;
}
BENCHMARK(BM_ColorCircleRender)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Arguments: the scale, and 1 when the hue changes between repaints.
void BM_ColorCircleRepaint(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const bool hueChanges = state.range(1) != 0;
  Bench::SettingWindowServices services;
  {
    Component::EffectColorSettingComponent window;
    Window::WindowService::instance()->resize(2000, 1600);
    window.setVisible(true);
    Window::WindowService::instance()->updateLayout();
    auto& circle = window.circle;
    const Window::Rect& area = circle.fullRect;
    circle.setRect(area.x, area.y, area.x + 200 * scale, area.y + 200 * scale);
    circle.procMove();
    Component::ColorHsvState hsv{0.3f, 0.5f, 0.8f};
    for (auto _ : state) {
      if (hueChanges) hsv.hue = hsv.hue >= 0.99f ? 0.0f : hsv.hue + 0.01f;
      else hsv.saturation = hsv.saturation >= 0.99f ? 0.0f : hsv.saturation + 0.01f;
      window.setHsv(hsv);
      circle.procPaint();
      benchmark::ClobberMemory();
    }
    state.counters["diameter"] = circle.geometry.diameter;
  }
}
BENCHMARK(BM_ColorCircleRepaint)
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
