// Cost of the preview's picture on the window's thread, on a target in main memory, drawn
// with the smooth resampling the preview uses below 100 %.
//
// BM_PreviewPictureRepaint/kept:K: one repaint of a 1920 x 1080 frame shrunk to fit a
//   701 x 394 area of a 1000 x 600 target, as the preview's control draws it at each repaint
//   (every edit, each key typed, repaints it). K = 0 resamples the frame at each repaint;
//   K = 1 draws the frame resampled once for its size, as the preview keeps it.
// BM_PreviewPictureRepaint/new_frame_4k_at_67/kept:K: a new 3840 x 2160 frame shown at 67 %
//   (2572 x 1447, larger than the area: scroll bars) in a 700 x 400 area, its middle shown;
//   each iteration is a new frame, so whatever is kept is made again. K = 0 resamples the
//   frame into the area at the repaint (nothing kept); K = 1 keeps the whole zoomed frame
//   shrunk; K = 2 keeps only the part the area shows, as the preview does.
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

// An opaque frame of fine detail (each channel of each pixel differs from its neighbours).
std::unique_ptr<Media::Bitmap> detailedFrame(uint32_t width, uint32_t height) {
  std::vector<uint8_t> pixels(std::size_t{width} * height * 4);
  for (std::size_t at = 0; at < pixels.size(); ++at)
    pixels[at] = at % 4 == 3 ? 255 : static_cast<uint8_t>((at * 37) >> 5);
  return std::make_unique<Media::Bitmap>(width, height, pixels.data(), width * 4);
}

void BM_PreviewPictureRepaint(benchmark::State& state) {
  System::ServiceHolder<Media::Direct2DService> service;
  const std::unique_ptr<Media::Bitmap> picture = detailedFrame(kFrameWidth, kFrameHeight);
  const Media::Bitmap& frame = *picture;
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

constexpr uint32_t k4kWidth = 3840;
constexpr uint32_t k4kHeight = 2160;
// 67 % of the frame, as the preview places it (its size truncated).
constexpr int kZoomedWidth = 2572;
constexpr int kZoomedHeight = 1447;
// The area: 700 x 400 at (150, 100) of the target, scrolled to the zoomed frame's middle.
constexpr int kAreaLeft = 150;
constexpr int kAreaTop = 100;
constexpr int kAreaWidth = 700;
constexpr int kAreaHeight = 400;
constexpr int kScrollX = (kZoomedWidth - kAreaWidth) / 2;
constexpr int kScrollY = (kZoomedHeight - kAreaHeight) / 2;

void newFrameAt67(benchmark::State& state) {
  System::ServiceHolder<Media::Direct2DService> service;
  const std::unique_ptr<Media::Bitmap> picture = detailedFrame(k4kWidth, k4kHeight);
  const Media::Bitmap& frame = *picture;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTargetWidth, kTargetHeight);
  {
    Media::DrawTarget drawTarget(surface);
    Media::RenderTarget target(&drawTarget, kTargetWidth, kTargetHeight);
    const int64_t kept = state.range(0);
    const Media::PixelRect shown{kScrollX, kScrollY, kAreaWidth, kAreaHeight};
    for (auto _ : state) {
      const Media::RenderTarget::DrawScope scope(target, kAreaLeft, kAreaTop,
                                                 kAreaLeft + kAreaWidth, kAreaTop + kAreaHeight,
                                                 true);
      if (kept == 0) {
        target.drawBitmap(frame, -kScrollX, -kScrollY, kZoomedWidth - kScrollX,
                          kZoomedHeight - kScrollY, 1.0f, Media::BitmapInterpolation::Smooth);
      } else if (kept == 1) {
        const std::unique_ptr<Media::Bitmap> whole = Media::resampledBitmap(
            frame, kZoomedWidth, kZoomedHeight, Media::BitmapInterpolation::Smooth);
        target.drawBitmap(*whole, -kScrollX, -kScrollY, kZoomedWidth - kScrollX,
                          kZoomedHeight - kScrollY, 1.0f, Media::BitmapInterpolation::Smooth);
      } else {
        const std::unique_ptr<Media::Bitmap> part = Media::resampledBitmapPart(
            frame, kZoomedWidth, kZoomedHeight, shown, Media::BitmapInterpolation::Smooth);
        target.drawBitmap(*part, 0, 0, kAreaWidth, kAreaHeight, 1.0f,
                          Media::BitmapInterpolation::Smooth);
      }
    }
  }
  cairo_surface_destroy(surface);
}
[[maybe_unused]] const benchmark::internal::Benchmark* const kNewFrameAt67 =
    benchmark::RegisterBenchmark("BM_PreviewPictureRepaint/new_frame_4k_at_67", newFrameAt67)
        ->ArgName("kept")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
