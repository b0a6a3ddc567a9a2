/*
 * Keys a colour out of a picture in two draws. The first writes a map of how far each pixel lies
 * from the key, the second reads picture and map together and writes the keyed picture. Both read
 * one set of constants, worked out beforehand from the item values. The constant buffer belongs to
 * the shared shader set, so the set's lock is held from writing it until the last draw that reads
 * it.
 */
#include "builtin/filter/chroma_key_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "builtin/filter/luma_chroma.h"
#include "gpu/device_work.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/shader_binding.h"

namespace Effect {

// The order has to match the Shader enum, whose values pick the shaders from this list.
ChromaKeyShaders::ChromaKeyShaders()
    : FilterShaderSet({"chroma_key_map_ps", "chroma_key_apply_ps", "chroma_key_border_ps"}, {},
                      sizeof(ChromaKeyFilter::Constants)) {}

// The key starts as no colour, so a new filter passes the picture through until one is chosen.
ChromaKeyFilter::ChromaKeyFilter()
    : ShaderFilter(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      hueRange(items, "色相範囲", 16.0, 0.0, 256.0, 1.0),
      saturationRange(items, "彩度範囲", 96.0, 0.0, 256.0, 1.0),
      borderCorrection(items, "境界補正", 1.0, 0.0, 8.0, 1.0),
      keyColor(items, "基準色", EffectItemColor::kNoColor, ItemType::ColorOrNone),
      colorCorrection(items, "色彩補正", false),
      transparencyCorrection(items, "透過補正", false) {
  label = "抽出";
}

std::shared_ptr<EffectBase> ChromaKeyFilter::create() const {
  return std::make_shared<ChromaKeyFilter>();
}

}  // namespace Effect

namespace Effect {
namespace {

// Below this saturation a key counts as grey: its hue is taken as 0, as the map shader
// takes the hue of grey pixels, rather than the angle of rounding noise.
constexpr float kGreySaturation = 1.0e-5f;
// The least saturation of the key: the map divides by it.
constexpr float kLeastKeySaturation = 0.001f;

}  // namespace

// Turns item values into shader units. Hue is an angle divided by pi, so a hue range of 16 gives a
// half-width of 16 / 256 = 0.0625, or 11.25 degrees.
ChromaKeyFilter::Constants ChromaKeyFilter::keyConstants(const float key[3], float hueRange,
                                                         float saturationRange, int radius,
                                                         bool colourCorrection,
                                                         bool transparencyCorrection) {
  const LumaChroma k = lumaChromaOf(key[0], key[1], key[2]);
  const float saturation = std::hypot(k.u, k.v);
  Constants constants;
  // The hue in the map shader's measure: the same angle for key and pixels, so that only
  // their difference counts.
  constants.keyH =
      saturation > kGreySaturation ? std::atan2(k.u, k.v) / std::numbers::pi_v<float> : 0.0f;
  // The saturation half-width below is a share of this raised value: a range of 96 accepts 0.375
  // of the key's saturation either way.
  constants.keyS = std::max(saturation, kLeastKeySaturation);
  constants.lenH = hueRange / 256.0f;
  constants.lenS = saturationRange * constants.keyS / 256.0f;
  constants.keyU = k.u;
  constants.keyV = k.v;
  constants.range = radius;
  // A radius of 1 gives a window 3 wide and a divisor of 1/9; a radius of 0 gives 1.
  const float window = static_cast<float>(2 * radius + 1);
  constants.divie = 1.0f / (window * window);
  constants.correct = colourCorrection ? 1.0f : 0.0f;
  // This switch runs the opposite way to the one above: checked gives 0, unchecked gives 1.
  constants.transparent = transparencyCorrection ? 0.0f : 1.0f;
  return constants;
}

OwnedImage ChromaKeyFilter::drawDiffMap(Media::ResourceBuffer& input,
                                        const Media::ConstantBufferCommon& constants) {
  // The map has the input's size, one texel for each pixel.
  auto map = std::make_unique<Media::ResourceBuffer>(static_cast<int32_t>(input.width()),
                                                     static_cast<int32_t>(input.height()));
  resource().pixelShader(kMapShader).drawInputWithConstants(*map, input, constants, nullptr);
  return adoptBuffer(std::move(map));
}

OwnedImage ChromaKeyFilter::makeDiffMap(Media::ResourceBuffer& input, const float key[3],
                                        float hueRange, float saturationRange, int radius,
                                        bool colourCorrection, bool transparencyCorrection) {
  const Constants constants = keyConstants(key, hueRange, saturationRange, radius,
                                           colourCorrection, transparencyCorrection);
  CommonResource& shaders = resource();
  // Held until the map is drawn, so that no other user of the set overwrites the constants in
  // between.
  const auto lock = shaders.lock();
  return drawDiffMap(input, shaders.writeConstants(&constants));
}

std::optional<PictureReach> ChromaKeyFilter::pictureReach(EffectContext& context) {
  // Rounded as in filterVideo(), so that the reach reported matches the window drawn.
  const int radius = static_cast<int>(std::lround(borderCorrection.getValue(context)));
  return PictureReach::around(static_cast<double>(std::max(radius, 0)));
}

OwnedImage ChromaKeyFilter::filterVideo(EffectContext& context, OwnedImage image) {
  if (!image || image->empty() || keyColor.none) return image;
  const int radius = static_cast<int>(std::lround(borderCorrection.getValue(context)));
  // keyConstants() works on straight components from 0 to 1, not on the item's own form.
  const StraightColour colour = straightColourOf(keyColor);
  const float key[3] = {colour.red, colour.green, colour.blue};
  const Constants constants = keyConstants(
      key, static_cast<float>(hueRange.getValue(context)),
      static_cast<float>(saturationRange.getValue(context)), radius, colorCorrection.value,
      transparencyCorrection.value);

  CommonResource& shaders = resource();
  // Covers both draws, since the second one reads the same constant buffer as the first.
  const auto lock = shaders.lock();
  const Media::ConstantBufferCommon& buffer = shaders.writeConstants(&constants);
  OwnedImage map = drawDiffMap(*image, buffer);
  // The map's constants are the keying's too.
  Media::ShaderBindings::setConstantBuffer(Media::ShaderStage::Pixel, 0, &buffer);
  auto keyed = std::make_unique<Media::ResourceBuffer>(static_cast<int32_t>(image->width()),
                                                       static_cast<int32_t>(image->height()));
  // Each pixel at the border reads its whole window of the map.
  const uint64_t side = 2 * static_cast<uint64_t>(std::max(radius, 0)) + 1;
  // The cost grows with the window's area: a radius of 8 reads 17 x 17 = 289 texels per pixel.
  const Media::DeviceWork::Samples cost(radius < 1 ? 1 : side * side);
  // drawTwoInputs() is passed no constants, so it depends on the buffer bound to slot 0 above.
  // Without a radius the plain shader does, as there is no window to sum.
  shaders.pixelShader(radius < 1 ? kApplyShader : kBorderShader)
      .drawTwoInputs(*keyed, *image, *map, nullptr);
  return adoptBuffer(std::move(keyed));
}

}  // namespace Effect
