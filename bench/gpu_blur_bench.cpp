// The box passes of the blur, pixel shader against the compute shaders (over tiles, and
// walking with a running sum), at radii around the points where the blur switches from one
// to the other (radius 64, radii summing to 200), and the whole blur of a 640 x 360 picture
// on either side of them.
#include <benchmark/benchmark.h>

#include <memory>

#include "builtin/filter/bokashi_filter.h"
#include "gpu/direct3d_service.h"
#include "gpu/resource_buffer.h"
#include "system/service_holder.h"

namespace {

constexpr int kGpuBlurBenchWidth = 640;
constexpr int kGpuBlurBenchHeight = 360;

void servicesGpuBlurBench() { static System::ServiceHolder<Media::Direct3DService> direct3D; }

Effect::OwnedImage picture() {
  auto image = std::make_unique<Media::ResourceBuffer>(kGpuBlurBenchWidth, kGpuBlurBenchHeight);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  image->clearRenderTarget(grey);
  return Effect::adoptBuffer(std::move(image));
}

// One box pass keeping the size; argument 0: the radius, 1: the pixel shader (0), the
// walking compute shader (1) or the tiled one (2), 2: horizontal (0) or vertical (1).
void BM_BlurBoxPass(benchmark::State& state) {
  servicesGpuBlurBench();
  Effect::BokashiFilter filter;
  const auto radius = static_cast<int>(state.range(0));
  const auto shader = state.range(1);
  const bool vertical = state.range(2) != 0;
  const auto pass = vertical ? Effect::BokashiFilter::kClampedVertical
                             : Effect::BokashiFilter::kClampedHorizontal;
  const uint32_t lines = vertical ? kGpuBlurBenchWidth : kGpuBlurBenchHeight;
  Effect::OwnedImage image = picture();
  for (auto _ : state) {
    if (shader == 1)
      image = filter.dispatchPass(std::move(image), pass, kGpuBlurBenchWidth, kGpuBlurBenchHeight,
                                  radius, vertical ? lines : 1, vertical ? 1 : lines);
    else if (shader == 2)
      image = filter.tilePass(std::move(image), pass, kGpuBlurBenchWidth, kGpuBlurBenchHeight,
                              radius);
    else
      image = filter.drawPass(std::move(image), pass, kGpuBlurBenchWidth, kGpuBlurBenchHeight,
                              radius);
    Media::Direct3DService::Get().finish();
  }
}
BENCHMARK(BM_BlurBoxPass)
    ->ArgsProduct({{5, 10, 25, 64}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"radius", "shader", "vertical"})
    ->Unit(benchmark::kMillisecond);

// The whole blur keeping the size; the radius 99 stays on the pixel shaders, 100 takes the
// compute ones.
void BM_BlurKeepingTheSize(benchmark::State& state) {
  servicesGpuBlurBench();
  Effect::BokashiFilter filter;
  const auto radius = static_cast<int>(state.range(0));
  Effect::OwnedImage image = picture();
  for (auto _ : state) {
    image = filter.blur(std::move(image), radius, 0.0f, Effect::BokashiFilter::kKeepEdge);
    Media::Direct3DService::Get().finish();
  }
}
BENCHMARK(BM_BlurKeepingTheSize)->Arg(10)->Arg(99)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
