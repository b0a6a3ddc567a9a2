/*
 * Smooths a picture with one shader pass that reads a square window around each pixel and writes
 * to a new buffer of the same size. filterVideo derives the window, the strength per sample and
 * the threshold from the items. pictureReach reports the same rounded range, so the two
 * calculations have to change together.
 */
#include "builtin/filter/noise_reduction_filter.h"

#include <algorithm>
#include <cmath>

#include "gpu/device_work.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"

namespace Effect {

// The constant size is 0 because filterVideo passes its constants through the service's shared
// buffer.
NoiseReductionShaders::NoiseReductionShaders()
    : FilterShaderSet({"noise_reduction_ps"}, {}, 0) {}

NoiseReductionFilter::NoiseReductionFilter()
    : ShaderFilter(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      strength(items, "強さ", 100.0, 0.0, 100.0, 0.1),
      range(items, "範囲", 2.0, 1.0, 8.0, 1.0),
      threshold(items, "しきい値", 20.0, 0.0, 200.0, 1.0) {
  label = "加工";
}

std::shared_ptr<EffectBase> NoiseReductionFilter::create() const {
  return std::make_shared<NoiseReductionFilter>();
}

}  // namespace Effect

namespace Effect {

std::optional<PictureReach> NoiseReductionFilter::pictureReach(EffectContext& context) {
  // The window as filterVideo finds it, in 32 bits.
  const auto range = static_cast<int32_t>(std::lround(context.pixels(this->range.getValue(context))));
  return PictureReach::around(static_cast<double>(std::max(0, range)));
}

OwnedImage NoiseReductionFilter::filterVideo(EffectContext& context, OwnedImage image) {
  if (!image || image->empty()) return image;
  NoiseReductionConstants constants;
  // Never below 0, so the window is at least one pixel wide and the division by its area is
  // defined.
  constants.range = std::max(0, static_cast<int32_t>(std::lround(context.pixels(range.getValue(context)))));
  const float window = static_cast<float>(2 * constants.range + 1);
  // Spread over the window's area: range 2 gives a 5 x 5 window, so full strength becomes 1 / 25 =
  // 0.04.
  constants.level = static_cast<float>(strength.getValue(context)) / 100.0f / (window * window);
  constants.limit = static_cast<float>(threshold.getValue(context)) / 512.0f;
  // Written as negated comparisons so that a NaN also returns the input.
  if (!(constants.level > 0.0f) || !(constants.limit > 0.0f)) return image;

  auto output = std::make_unique<Media::ResourceBuffer>(static_cast<int32_t>(image->width()),
                                                        static_cast<int32_t>(image->height()));
  Resource::ResourceService& service = Resource::ResourceService::Get();
  CommonResource& shaders = resource();
  const auto lock = shaders.lock();
  // Each pixel reads its whole window.
  const auto side = static_cast<uint64_t>(2 * constants.range + 1);
  // Declared before the draw and alive until the function returns; range 2 states 25 samples.
  const Media::DeviceWork::Samples cost(side * side);
  service.drawWithSharedConstants(shaders.pixelShader(0), *output, *image, &constants,
                                  sizeof(constants), nullptr);
  return adoptBuffer(std::move(output));
}

}  // namespace Effect
