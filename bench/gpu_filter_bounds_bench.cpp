// The costliest values of each kind of built-in filter whose reads a pixel grow with its
// values, drawn on a 1280 x 720 opaque picture: the time of one frame's filter, drawn in the
// pieces that let an edit give the frame up (the device's queue waited for after each
// iteration). On a machine without a GPU the device is the software rasteriser, so these are
// the times a frame of such a filter costs there; a GPU draws them in milliseconds. One
// iteration each: the slowest take half a minute.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "builtin/filter/blur_direction_filter.h"
#include "builtin/filter/blur_filter.h"
#include "builtin/filter/bokeh_filter.h"
#include "builtin/filter/flash_filter.h"
#include "builtin/filter/glow_filter.h"
#include "builtin/filter/light_filter.h"
#include "effect/effect_context.h"
#include "effect/effect_service.h"
#include "gpu/direct3d_service.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"
#include "system/service_holder.h"
#include "system/setting_service.h"

namespace {

constexpr int kFilterBoundsWidth = 1280;
constexpr int kFilterBoundsHeight = 720;

// The device and the registry whose default radial blur the flash draws with.
struct FilterBoundsWorld {
  FilterBoundsWorld() { Effect::EffectService::instance()->registerEffect<Effect::BlurFilter>(); }
  System::ServiceHolder<Setting::SettingService> settings;
  System::ServiceHolder<Media::Direct3DService> direct3D;
  System::ServiceHolder<Resource::ResourceService> resources;
  System::ServiceHolder<Effect::EffectService> registry;
};

FilterBoundsWorld& filterBoundsWorld() {
  static FilterBoundsWorld world;
  return world;
}

Effect::OwnedImage opaquePicture() {
  auto image = std::make_unique<Media::ResourceBuffer>(kFilterBoundsWidth, kFilterBoundsHeight);
  const float grey[4] = {0.6f, 0.5f, 0.4f, 1.0f};
  image->clearRenderTarget(grey);
  return Effect::adoptBuffer(std::move(image));
}

void runFilterBounds(benchmark::State& state, const std::function<std::unique_ptr<Effect::EffectBase>()>& make) {
  filterBoundsWorld();
  const std::unique_ptr<Effect::EffectBase> filter = make();
  for (auto _ : state) {
    Effect::EffectContext context;
    Effect::OwnedImage image = filter->filterVideo(context, opaquePicture());
    Media::Direct3DService::Get().finish();
    if (image) state.counters["output_megapixels"] = static_cast<double>(image->width()) * image->height() / 1e6;
  }
}

// The flash at its default strength, centred far off as the review drew it.
void BM_FilterBoundsFlash(benchmark::State& state) {
  runFilterBounds(state, [] {
    auto f = std::make_unique<Effect::FlashFilter>();
    f->x.setValue(-500, 0);
    f->y.setValue(-300, 0);
    return f;
  });
}
BENCHMARK(BM_FilterBoundsFlash)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The radial blur at its largest range, centred at its farthest corner: the picture grows.
void BM_FilterBoundsRadialBlur(benchmark::State& state) {
  runFilterBounds(state, [] {
    auto f = std::make_unique<Effect::BlurFilter>();
    f->range.setValue(80, 0);
    f->x.setValue(-2000, 0);
    f->y.setValue(-2000, 0);
    return f;
  });
}
BENCHMARK(BM_FilterBoundsRadialBlur)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The directional blur at its largest range.
void BM_FilterBoundsDirectionalBlur(benchmark::State& state) {
  runFilterBounds(state, [] {
    auto f = std::make_unique<Effect::BlurDirectionFilter>();
    f->range.setValue(1000, 0);
    f->angle.setValue(45, 0);
    return f;
  });
}
BENCHMARK(BM_FilterBoundsDirectionalBlur)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The lens blur at its largest range and light.
void BM_FilterBoundsLensBlur(benchmark::State& state) {
  runFilterBounds(state, [] {
    auto f = std::make_unique<Effect::BokehFilter>();
    f->range.setValue(1000, 0);
    f->lightStrength.setValue(60, 0);
    return f;
  });
}
BENCHMARK(BM_FilterBoundsLensBlur)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The glow at its largest strength, spread and blur, every pixel over the threshold.
void BM_FilterBoundsGlow(benchmark::State& state) {
  runFilterBounds(state, [] {
    auto f = std::make_unique<Effect::GlowFilter>();
    f->strength.setValue(500, 0);
    f->spread.setValue(500, 0);
    f->threshold.setValue(0, 0);
    f->blur.setValue(50, 0);
    return f;
  });
}
BENCHMARK(BM_FilterBoundsGlow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The light at its largest strength and spread.
void BM_FilterBoundsLight(benchmark::State& state) {
  runFilterBounds(state, [] {
    auto f = std::make_unique<Effect::LightFilter>();
    f->strength.setValue(300, 0);
    f->spread.setValue(500, 0);
    return f;
  });
}
BENCHMARK(BM_FilterBoundsLight)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
