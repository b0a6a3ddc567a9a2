// The box passes of the blur, pixel shader against compute shader, at radii around the
// point where the blur switches from one to the other (radii summing to 200), and the whole
// blur of a 640 x 360 picture on either side of it.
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

// One horizontal box pass keeping the size; argument 0: the radius, 1: compute or not.
void BM_BlurBoxPass(benchmark::State& state) {
  servicesGpuBlurBench();
  Effect::BokashiFilter filter;
  const auto radius = static_cast<int>(state.range(0));
  const bool compute = state.range(1) != 0;
  Effect::OwnedImage image = picture();
  for (auto _ : state) {
    image = compute ? filter.dispatchPass(std::move(image), Effect::BokashiFilter::kClampedHorizontal,
                                          kGpuBlurBenchWidth, kGpuBlurBenchHeight, radius,
                                          Effect::BokashiFilter::walkGroups(kGpuBlurBenchHeight), 1)
                    : filter.drawPass(std::move(image), Effect::BokashiFilter::kClampedHorizontal,
                                      kGpuBlurBenchWidth, kGpuBlurBenchHeight, radius);
    Media::Direct3DService::Get().finish();
  }
}
BENCHMARK(BM_BlurBoxPass)
    ->ArgsProduct({{4, 8, 25, 100}, {0, 1}})
    ->ArgNames({"radius", "compute"})
    ->Unit(benchmark::kMillisecond);

// The whole blur keeping the size; the radius 5 stays on the pixel shaders, 6 and more take
// the compute ones.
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
BENCHMARK(BM_BlurKeepingTheSize)->Arg(5)->Arg(6)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
