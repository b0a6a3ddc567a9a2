#include "builtin/filter/resize_filter.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

// Each new pixel centre maps to centre x inverse ratio + offset in the input (the offset places
// a part of a larger picture); shrinking averages the pixel's footprint there, and without
// interpolation one point sample takes the texel it falls in.
void drawResampled(Media::ResourceBuffer& output, Media::ResourceBuffer& input, double inverseX,
                   double inverseY, double offsetX = 0.0, double offsetY = 0.0,
                   bool nearest = false) {
  Resource::ResourceService& service = Resource::ResourceService::Get();
  const float constants[6] = {static_cast<float>(inverseX), static_cast<float>(inverseY),
                              static_cast<float>(offsetX),  static_cast<float>(offsetY),
                              nearest ? 0.0f : static_cast<float>(inverseX),
                              nearest ? 0.0f : static_cast<float>(inverseY)};
  const SamplerBinding sampler(nearest ? SamplerEntry::PointClamp : SamplerEntry::LinearClamp);
  const Media::DeviceWork::Samples cost(areaSampleReads(constants[4], constants[5]));
  service.drawWithSharedConstants(
      service.pixelShaders().entry(Resource::PixelShaderList::kResample), output, input,
      constants, sizeof(constants), nullptr);
}

// How far past where a new pixel's centre falls the resampling reads, in input pixels: the
// texels about a bilinear sample or the one a point sample takes, and half the footprint
// averaged.
double readAround(double inverse, bool nearest) {
  if (nearest) return 0.5;
  return (inverse < 1.05 ? 0.0 : inverse / 2.0) + 1.0;
}

}  // namespace

std::optional<PictureScale> ResizeFilter::pictureScale(EffectContext& context, double width,
                                                       double height) {
  const auto [sx, sy] = scaleOf(context, width, height);
  if (!(sx > 0.0) || !(sy > 0.0)) return std::nullopt;
  // Without interpolation the new pixels fall through the rounded size: up to half a new
  // pixel off the scale at the sides, about the middle.
  const auto offScale = [this](double scale) { return nearest.value ? 0.5 / scale + 1.0 : 0.0; };
  return PictureScale{sx, sy, readAround(1.0 / sx, nearest.value) + offScale(sx),
                      readAround(1.0 / sy, nearest.value) + offScale(sy), pixelSize.value};
}

std::pair<double, double> ResizeFilter::scaleOf(EffectContext& context, double width,
                                                double height) {
  const double z = zoom.getValue(context) / 100.0;
  double rx = x.getValue(context) / 100.0;
  double ry = y.getValue(context) / 100.0;
  if (pixelSize.value) {
    // A size of the picture's own pixels; a picture drawn smaller takes it in its own.
    rx = context.pixelsX(static_cast<double>(std::lround(x.getValue(context)))) / width;
    ry = context.pixelsY(static_cast<double>(std::lround(y.getValue(context)))) / height;
  }
  return {z * rx, z * ry};
}

OwnedImage ResizeFilter::filterVideo(EffectContext& context, OwnedImage image) {
  // An empty picture has no size to scale (and a size in pixels would divide by it).
  if (!image || image->empty() || image->width() == 0 || image->height() == 0) return image;
  // On a part of a larger picture the size in pixels is of the whole.
  const double width = context.wholePicture ? context.wholePicture->width : image->width();
  const double height = context.wholePicture ? context.wholePicture->height : image->height();
  const auto [sx, sy] = scaleOf(context, width, height);
  if (sx == 1.0 && sy == 1.0) return image;
  if (!(sx > 0.0) || !(sy > 0.0)) return {};
  if (context.wholePicture) return resizePart(context, std::move(image), sx, sy);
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

OwnedImage ResizeFilter::resizePart(EffectContext& context, OwnedImage image, double sx,
                                    double sy) {
  EffectContext::WholePicture& whole = *context.wholePicture;
  OutputView& view = context.outputView;
  const double partWidth = image->width(), partHeight = image->height();
  const auto [partLeft, partTop] = context.partPlace(partWidth, partHeight);
  // The whole scaled, as a whole picture is: its sides rounded, each new pixel's centre falling
  // at centre / scale in the whole (without interpolation, through the rounded size, as the
  // whole's quad is sampled), and the point the output turns about as far off its middle.
  const double newWidth = std::round(whole.width * sx);
  const double newHeight = std::round(whole.height * sy);
  // A side of less than half a pixel leaves nothing of the whole, as it does of a picture
  // resized whole.
  if (!(newWidth >= 1.0) || !(newHeight >= 1.0)) return {};
  const double inverseX = nearest.value ? whole.width / newWidth : 1.0 / sx;
  const double inverseY = nearest.value ? whole.height / newHeight : 1.0 / sy;
  // The new pixels whose samples lie within the part (or reach past the whole's own edge,
  // where the whole clamps them too): those the part gives as the whole does.
  const auto given = [](double left, double side, double wholeSide, double newSide,
                        double inverse, double read) {
    const double first = left <= 0.0 ? 0.0 : std::ceil((left + read) / inverse - 0.5);
    const double end = left + side >= wholeSide
                           ? newSide
                           : std::floor((left + side - read) / inverse - 0.5) + 1.0;
    return std::pair{std::clamp(first, 0.0, newSide), std::clamp(end, 0.0, newSide)};
  };
  auto [x0, x1] = given(partLeft, partWidth, whole.width, newWidth, inverseX,
                        readAround(inverseX, nearest.value));
  auto [y0, y1] = given(partTop, partHeight, whole.height, newHeight, inverseY,
                        readAround(inverseY, nearest.value));
  if (x1 <= x0 || y1 <= y0) return {};  // nothing of the part is given: none of it shows
  // Bounded as a grown picture is (the part found for the frame is far smaller): a part
  // larger keeps its middle.
  const auto side = [](double pixels) {
    return static_cast<int>(std::min(pixels, static_cast<double>(Media::kMaxTextureSide)));
  };
  const GrownSize bounded = boundedGrownSize(side(x1 - x0), side(y1 - y0));
  const auto keep = [](double& first, double& end, int most) {
    if (end - first <= most) return;
    first = std::floor((first + end - most) / 2.0);
    end = first + most;
  };
  keep(x0, x1, bounded.width);
  keep(y0, y1, bounded.height);

  auto output = std::make_unique<Media::ResourceBuffer>(static_cast<int>(x1 - x0),
                                                        static_cast<int>(y1 - y0));
  drawResampled(*output, *image, inverseX, inverseY, x0 * inverseX - partLeft,
                y0 * inverseY - partTop, nearest.value);
  // The scaled whole keeps its centre's offset, and the part its place in it.
  view.centerX = static_cast<float>(newWidth / 2.0 + whole.centerX - x0 - (x1 - x0) / 2.0);
  view.centerY = static_cast<float>(newHeight / 2.0 + whole.centerY - y0 - (y1 - y0) / 2.0);
  whole.width = newWidth;
  whole.height = newHeight;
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
