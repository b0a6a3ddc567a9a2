#include "builtin/filter/bevel_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gpu/device_work.h"
#include "gpu/resource_buffer.h"

namespace Effect {

BevelShaders::BevelShaders()
    : FilterShaderSet({"bevel_ps"}, {}, sizeof(BevelConstants)) {}

BevelFilter::BevelFilter()
    : ShaderFilter(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      width(items, "幅", 4.0, 0.0, 100.0, 1.0),
      height(items, "高さ", 1.0, 0.0, 3.0, 0.01),
      angle(items, "角度", 45.0, -3600.0, 3600.0, 0.01) {
  label = "装飾";
}

std::shared_ptr<EffectBase> BevelFilter::create() const { return std::make_shared<BevelFilter>(); }

// The steps either way end at most the width from the pixel, along each axis.
std::optional<PictureReach> BevelFilter::pictureReach(EffectContext& context) {
  // As filterVideo finds them: a width past the range of 32 bits (a script's) wraps round
  // there when it is below the whole's half sides, which a negative one always is.
  const auto steps = static_cast<int64_t>(std::lround(context.pixels(width.getValue(context))));
  if (steps < 0) return PictureReach::around(std::max(0.0, static_cast<double>(static_cast<int32_t>(steps))));
  return PictureReach::around(static_cast<double>(steps));
}

OwnedImage BevelFilter::filterVideo(EffectContext& context, OwnedImage image) {
  if (!image || image->empty()) return image;
  const auto imageWidth = static_cast<int32_t>(image->width());
  const auto imageHeight = static_cast<int32_t>(image->height());
  // The steps never reach past the middle of the picture: beyond it the sums only repeat
  // the other side's edge. On a part of a larger picture (a text drawn only where it shows),
  // the middle of the whole: the part then takes the steps the whole does.
  int64_t wholeWidth = imageWidth, wholeHeight = imageHeight;
  if (context.wholePicture) {
    wholeWidth = std::llround(context.wholePicture->width);
    wholeHeight = std::llround(context.wholePicture->height);
  }
  const auto steps = static_cast<int32_t>(
      std::min({static_cast<int64_t>(std::lround(context.pixels(width.getValue(context)))),
                wholeWidth / 2, wholeHeight / 2}));
  if (steps <= 0) return image;

  const float turn =
      -static_cast<float>(angle.getValue(context)) * std::numbers::pi_v<float> / 180.0f;
  BevelConstants constants;
  constants.step[0] = std::sin(turn);
  constants.step[1] = std::cos(turn);
  constants.depth = static_cast<float>(height.getValue(context)) * 0.5f / static_cast<float>(steps);
  constants.sampleNum = steps;

  auto output = std::make_unique<Media::ResourceBuffer>(imageWidth, imageHeight);
  CommonResource& shaders = resource();
  const auto lock = shaders.lock();
  // Each pixel reads the alpha at every step on both sides.
  const Media::DeviceWork::Samples cost(2 * static_cast<uint64_t>(steps));
  shaders.pixelShader(0).drawInputWithConstants(*output, *image, shaders.writeConstants(&constants),
                                                nullptr);
  return adoptBuffer(std::move(output));
}

}  // namespace Effect
