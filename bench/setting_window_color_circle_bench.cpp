// Cost of one repaint of the colour window's circle while the hue changes (a drag on the
// ring): the ring and the square rendered pixel by pixel for a control of 200 pixels at
// scale 1 and of 400 pixels at scale 2.
#include <benchmark/benchmark.h>

#include "setting_window/color/color_circle_image.h"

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

}  // namespace
