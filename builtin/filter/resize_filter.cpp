#include "builtin/filter/resize_filter.h"

#include <algorithm>
#include <cmath>

#include "builtin/filter/area_sample.h"
#include "builtin/filter/grown_picture.h"
#include "builtin/filter/sampler_binding.h"
#include "gpu/device_work.h"
#include "gpu/pixel_format.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"

namespace Effect {

ResizeFilter::ResizeFilter()
    : EffectBase(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      zoom(items, "拡大率", 100.0, 0.0, 10000.0, 0.001),
      x(items, "X", 100.0, 0.0, 10000.0, 0.001),
      y(items, "Y", 100.0, 0.0, 10000.0, 0.001),
      nearest(items, "補間なし", false),
      pixelSize(items, "ピクセル数でサイズ指定", false) {
  label = "変形";
}

std::shared_ptr<EffectBase> ResizeFilter::create() const {
  return std::make_shared<ResizeFilter>();
}

namespace {

// A new side: the nearest integer to side x scale, kept within what a texture holds; 0 when
// nothing of it would be left.
int scaledSide(uint32_t side, double scale) {
  const double scaled = std::round(static_cast<double>(side) * scale);
  if (!(scaled >= 1.0)) return 0;
  return static_cast<int>(std::min(scaled, static_cast<double>(Media::kMaxTextureSide)));
}

// Each new pixel centre maps to centre x inverse ratio in the input; shrinking averages the
// pixel's footprint there.
void drawResampled(Media::ResourceBuffer& output, Media::ResourceBuffer& input, double inverseX,
                   double inverseY) {
  Resource::ResourceService& service = Resource::ResourceService::Get();
  const float inverseRatio[2] = {static_cast<float>(inverseX), static_cast<float>(inverseY)};
  const SamplerBinding sampler(SamplerEntry::LinearClamp);
  const Media::DeviceWork::Samples cost(areaSampleReads(inverseRatio[0], inverseRatio[1]));
  service.drawWithSharedConstants(
      service.pixelShaders().entry(Resource::PixelShaderList::kResample), output, input,
      inverseRatio, sizeof(inverseRatio), nullptr);
}

}  // namespace

OwnedImage ResizeFilter::filterVideo(EffectContext& context, OwnedImage image) {
  // An empty picture has no size to scale (and a size in pixels would divide by it).
  if (!image || image->empty() || image->width() == 0 || image->height() == 0) return image;
  const double width = image->width();
  const double height = image->height();
  const double z = zoom.getValue(context) / 100.0;
  double rx = x.getValue(context) / 100.0;
  double ry = y.getValue(context) / 100.0;
  if (pixelSize.value) {
    // A size of the picture's own pixels; a picture drawn smaller takes it in its own.
    rx = context.pixelsX(static_cast<double>(std::lround(x.getValue(context)))) / width;
    ry = context.pixelsY(static_cast<double>(std::lround(y.getValue(context)))) / height;
  }
  const double sx = z * rx;
  const double sy = z * ry;
  if (sx == 1.0 && sy == 1.0) return image;
  if (!(sx > 0.0) || !(sy > 0.0)) return {};
  int newWidth = scaledSide(image->width(), sx);
  int newHeight = scaledSide(image->height(), sy);
  if (newWidth < 1 || newHeight < 1) return {};
  // A picture past the bound of a grown picture is drawn smaller, by the same share on both
  // sides, and the output shows it as large as it was asked for: an enlarged picture holds no
  // more than its input, and loses little of its sharpness.
  // Within the bound the pixel centres map through the exact ratio, not the rounded size.
  double drawnX = sx, drawnY = sy;
  const GrownSize drawn = boundedGrownSize(newWidth, newHeight);
  if (drawn.width != newWidth || drawn.height != newHeight) {
    showDrawnSmaller(context, drawn);
    // Without interpolation the output enlarges the smaller picture as this draws it, pixel
    // by pixel, so that its edges stay hard.
    if (nearest.value) context.outputView.samplerState = static_cast<int>(SamplerEntry::PointClamp);
    drawnX = static_cast<double>(drawn.width) / width;
    drawnY = static_cast<double>(drawn.height) / height;
    newWidth = drawn.width;
    newHeight = drawn.height;
  }

  auto output = std::make_unique<Media::ResourceBuffer>(newWidth, newHeight);
  if (nearest.value) {
    const SamplerBinding sampler(SamplerEntry::PointClamp);
    Resource::ResourceService::Get()
        .pixelShaders()
        .entry(Resource::PixelShaderList::kSampledCopy)
        .drawInput(*output, *image, nullptr);
  } else {
    drawResampled(*output, *image, 1.0 / drawnX, 1.0 / drawnY);
  }
  return adoptBuffer(std::move(output));
}

std::unique_ptr<Media::ResourceBuffer> ResizeFilter::resampled(Media::ResourceBuffer& input,
                                                               int width, int height) {
  auto output = std::make_unique<Media::ResourceBuffer>(width, height);
  drawResampled(*output, input, static_cast<double>(input.width()) / output->width(),
                static_cast<double>(input.height()) / output->height());
  return output;
}

}  // namespace Effect
