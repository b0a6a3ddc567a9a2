/*
 * Makes pixels near a key colour transparent by multiplying the picture with a mask. filterVideo
 * first draws the mask from the untouched picture, then blends it back onto that same picture,
 * either as a plain copy or through the border shader when a radius is set. One constant block
 * serves both of the set's shaders, so the lock spans both draws. pictureReach gives the radius of
 * the border window.
 */
#include "builtin/filter/color_key_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "builtin/filter/luma_chroma.h"
#include "gpu/device_work.h"
#include "gpu/direct3d_service.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"

namespace Effect {

ColorKeyShaders::ColorKeyShaders()
    : FilterShaderSet({"color_key_mask_ps", "color_key_border_ps"}, {},
                      sizeof(ColorKeyFilter::Constants)) {}

ColorKeyFilter::ColorKeyFilter()
    : ShaderFilter(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      luminanceRange(items, "輝度範囲", 400.0, 0.0, 4096.0, 1.0),
      chromaRange(items, "色差範囲", 400.0, 0.0, 4096.0, 1.0),
      borderCorrection(items, "境界補正", 1.0, 0.0, 80.0, 1.0),
      keyColor(items, "基準色", EffectItemColor::kNoColor, ItemType::ColorOrNone) {
  label = "抽出";
}

std::shared_ptr<EffectBase> ColorKeyFilter::create() const {
  return std::make_shared<ColorKeyFilter>();
}

}  // namespace Effect

namespace Effect {
namespace {

// Blend state of the shared list: the picture multiplied by the mask's alpha.
constexpr std::size_t kColorKeyFilterBlendScaleByAlpha = 7;

}  // namespace

std::optional<PictureReach> ColorKeyFilter::pictureReach(EffectContext& context) {
  // The same rounding as in filterVideo, so that the reported reach and the window drawn there
  // cannot differ.
  const int radius = static_cast<int>(std::lround(borderCorrection.getValue(context)));
  return PictureReach::around(static_cast<double>(std::max(radius, 0)));
}

OwnedImage ColorKeyFilter::filterVideo(EffectContext& context, OwnedImage image) {
  if (!image || image->empty() || keyColor.none) return image;
  const int radius = static_cast<int>(std::lround(borderCorrection.getValue(context)));
  const LumaChroma key = lumaChromaOf(straightColourOf(keyColor));
  // The items count in 4096ths of the full range: the default 400 becomes about 0.098 either side
  // of the key.
  const auto luma = static_cast<float>(luminanceRange.getValue(context) / 4096.0);
  const auto chroma = static_cast<float>(chromaRange.getValue(context) / 4096.0);
  const float window = static_cast<float>(2 * radius + 1);
  // Chroma has one range for both U and V, hence the repeated value. A radius of 2 gives a 5 x 5
  // window and a factor of 1/25.
  const Constants constants{{key.y, key.u, key.v}, radius, {luma, chroma, chroma},
                            1.0f / (window * window)};

  Resource::ResourceService& service = Resource::ResourceService::Get();
  CommonResource& shaders = resource();
  const auto lock = shaders.lock();
  // The mask: opaque where the pixel is kept, clear where it is keyed out.
  Media::ResourceBuffer mask(static_cast<int32_t>(image->width()),
                             static_cast<int32_t>(image->height()),
                             Media::Direct3DService::Get().maskFormat);
  const Media::ConstantBufferCommon& buffer = shaders.writeConstants(&constants);
  // This must come before the blend below: the mask is worked out from the picture's own colours,
  // which the multiply then overwrites in place.
  shaders.pixelShader(kMaskShader).drawInputWithConstants(mask, *image, buffer, nullptr);
  const Media::BlendState* multiply = service.blendStates().get(kColorKeyFilterBlendScaleByAlpha);
  if (radius < 1) {
    // Without a border the mask is copied as it is, and the blend state does the keying.
    service.pixelShaders().entry(Resource::PixelShaderList::kCopy).drawInput(*image, mask, multiply);
  } else {
    // Kept pixels among keyed ones fade by how much of their window is kept: each reads its
    // whole window of the mask.
    const uint64_t side = 2 * static_cast<uint64_t>(radius) + 1;
    // The cost grows with the square of the radius: at the item's limit of 80 it is 161 x 161 =
    // 25921 samples per pixel.
    const Media::DeviceWork::Samples cost(side * side);
    shaders.pixelShader(kBorderShader).drawInputWithConstants(*image, mask, buffer, multiply);
  }
  return image;
}

}  // namespace Effect
