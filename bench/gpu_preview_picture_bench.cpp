// Cost of one repaint of the preview's picture: a 1920 x 1080 frame shown shrunk to fit a
// 701 x 394 area (the smooth resampling the preview uses below 100 %), on a 1000 x 600
// target in main memory, as the preview's control draws it at each repaint (every edit, each
// key typed, repaints it).
//
// BM_PreviewPictureRepaint/R: R = 0 resamples the frame at each repaint; R = 1 draws the
//   frame resampled once for its size, as the preview keeps it.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/draw2d/render_target.h"
#include "system/service_holder.h"

namespace {

constexpr int kTargetWidth = 1000;
constexpr int kTargetHeight = 600;
constexpr uint32_t kFrameWidth = 1920;
constexpr uint32_t kFrameHeight = 1080;
constexpr int kShownWidth = 701;
constexpr int kShownHeight = 394;

void BM_PreviewPictureRepaint(benchmark::State& state) {
  System::ServiceHolder<Media::Direct2DService> service;
  std::vector<uint8_t> pixels(std::size_t{kFrameWidth} * kFrameHeight * 4);
  for (std::size_t at = 0; at < pixels.size(); ++at)
    pixels[at] = at % 4 == 3 ? 255 : static_cast<uint8_t>((at * 37) >> 5);
  const Media::Bitmap frame(kFrameWidth, kFrameHeight, pixels.data(), kFrameWidth * 4);
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTargetWidth, kTargetHeight);
  {
    Media::DrawTarget drawTarget(surface);
    Media::RenderTarget target(&drawTarget, kTargetWidth, kTargetHeight);
    const bool kept = state.range(0) != 0;
    std::unique_ptr<Media::Bitmap> shrunk;
    for (auto _ : state) {
      const Media::RenderTarget::DrawScope scope(target, 0, 0, kTargetWidth, kTargetHeight, true);
      if (kept && !shrunk)
        shrunk = Media::resampledBitmap(frame, kShownWidth, kShownHeight,
                                        Media::BitmapInterpolation::Smooth);
      target.drawBitmap(shrunk ? *shrunk : frame, 150, 100, 150 + kShownWidth,
                        100 + kShownHeight, 1.0f, Media::BitmapInterpolation::Smooth);
    }
  }
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_PreviewPictureRepaint)->ArgName("kept")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
