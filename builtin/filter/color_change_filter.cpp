/*
 * Recolours the pixels near a source colour towards a target colour on the GPU. filterVideo has
 * the registered chroma key filter build a key map of the picture, packs both colours and the
 * window size into one constant block, then draws picture and map together into a new image. The
 * shader set stays locked from the constant write through the draw. pictureReach reports the same
 * rounded radius that sizes the draw's window.
 */
#include "builtin/filter/color_change_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "builtin/filter/chroma_key_filter.h"
#include "builtin/filter/default_filter.h"
#include "builtin/filter/luma_chroma.h"
#include "gpu/device_work.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/shader_binding.h"

namespace Effect {

// The names stand in the order of the Shader enum, which indexes them: kChangeShader is 0 and
// kBorderShader is 1.
ColorChangeShaders::ColorChangeShaders()
    : FilterShaderSet({"color_change_ps", "color_change_border_ps"}, {},
                      sizeof(ColorChangeFilter::Constants)) {}

ColorChangeFilter::ColorChangeFilter()
    : ShaderFilter(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      hueRange(items, "色相範囲", 16.0, 0.0, 256.0, 1.0),
      saturationRange(items, "彩度範囲", 96.0, 0.0, 256.0, 1.0),
      borderCorrection(items, "境界補正", 1.0, 0.0, 8.0, 1.0),
      beforeColor(items, "変換前の色", EffectItemColor::kNoColor, ItemType::ColorOrNone),
      afterColor(items, "変換後の色", 0xFFFFFF, ItemType::ColorOrNone),
      colorCorrection(items, "色彩補正", false) {
  label = "色調整";
}

std::shared_ptr<EffectBase> ColorChangeFilter::create() const {
  return std::make_shared<ColorChangeFilter>();
}

}  // namespace Effect

namespace Effect {
namespace {

// The least luma of the source colour: a pixel's luma is scaled by the target's over it.
constexpr float kLeastBeforeLuma = 0.001f;

}  // namespace

std::optional<PictureReach> ColorChangeFilter::pictureReach(EffectContext& context) {
  // Rounded just as in filterVideo, and the two must agree: 1.5 gives a radius of 2 in both, while
  // a smaller reach here would leave out pixels the window reads.
  const int radius = static_cast<int>(std::lround(borderCorrection.getValue(context)));
  return PictureReach::around(static_cast<double>(std::max(radius, 0)));
}

OwnedImage ColorChangeFilter::filterVideo(EffectContext& context, OwnedImage image) {
  if (!image || image->empty() || beforeColor.none || afterColor.none) return image;
  const int radius = static_cast<int>(std::lround(borderCorrection.getValue(context)));
  const StraightColour source = straightColourOf(beforeColor);
  const float key[3] = {source.red, source.green, source.blue};
  // The key map comes from the registered key's own shaders and constants, under its lock.
  OwnedImage map = defaultEffect<ChromaKeyFilter>().makeDiffMap(
      *image, key, static_cast<float>(hueRange.getValue(context)),
      static_cast<float>(saturationRange.getValue(context)), radius, false, false);

  const LumaChroma before = lumaChromaOf(source);
  const LumaChroma after = lumaChromaOf(straightColourOf(afterColor));
  const float window = static_cast<float>(2 * radius + 1);
  // The floor under the source luma keeps the target-over-source ratio finite for a black source.
  // The window factor is one over its pixel count: radius 1 gives 3 x 3 and 1/9, radius 0 gives 1.
  const Constants constants{after.y,  after.u, after.v, std::max(before.y, kLeastBeforeLuma),
                            before.u, before.v, radius,  1.0f / (window * window),
                            colorCorrection.value ? 1.0f : 0.0f};
  CommonResource& shaders = resource();
  const auto lock = shaders.lock();
  // drawTwoInputs is handed no constants, so they are bound to pixel slot 0 before it runs.
  Media::ShaderBindings::setConstantBuffer(Media::ShaderStage::Pixel, 0,
                                           &shaders.writeConstants(&constants));
  auto changed = std::make_unique<Media::ResourceBuffer>(static_cast<int32_t>(image->width()),
                                                         static_cast<int32_t>(image->height()));
  // Each pixel at the border reads its whole window of the map.
  const uint64_t side = 2 * static_cast<uint64_t>(std::max(radius, 0)) + 1;
  // Sized per output pixel: radius 8 counts 17 x 17 = 289 samples.
  const Media::DeviceWork::Samples cost(radius < 1 ? 1 : side * side);
  shaders.pixelShader(radius < 1 ? kChangeShader : kBorderShader)
      .drawTwoInputs(*changed, *image, *map, nullptr);
  return adoptBuffer(std::move(changed));
}

}  // namespace Effect
