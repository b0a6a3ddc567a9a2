/*
 * Computes a picture's coverage from its luma in a single shader pass. The items are scaled to the
 * shader's range and sent through the service's shared constants, and the result goes into a new
 * buffer that replaces the input.
 */
#include "builtin/filter/luminance_key_filter.h"

#include "builtin/choice_lists.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"

namespace Effect {

LuminanceKeyShaders::LuminanceKeyShaders() : FilterShaderSet({"luminance_key_filter_ps"}, {}, 0) {}

LuminanceKeyFilter::LuminanceKeyFilter()
    : ShaderFilter(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      baseLuminance(items, "基準輝度", 2048.0, -4096.0, 8192.0, 1.0),
      luminanceRange(items, "輝度範囲", 512.0, 0.0, 4096.0, 1.0),
      mode(items, "モード", 0, LuminanceKeyModeList()) {
  label = "抽出";
}

std::shared_ptr<EffectBase> LuminanceKeyFilter::create() const {
  return std::make_shared<LuminanceKeyFilter>();
}

}  // namespace Effect

namespace Effect {

// Each pixel's colour from its own alone.
std::optional<PictureReach> LuminanceKeyFilter::pictureReach(EffectContext&) { return PictureReach{}; }

OwnedImage LuminanceKeyFilter::filterVideo(EffectContext& context, OwnedImage image) {
  // Returns before a buffer of zero size would be created.
  if (!image || image->empty()) return image;
  Constants constants;
  constants.type = mode.value;
  // 4096 stands for a luma of 1: the default reference 2048 becomes 0.5 and the default range 512
  // becomes 0.125. The reference may lie outside 0 to 1, as its item runs from -4096 to 8192.
  constants.offset = static_cast<float>(baseLuminance.getValue(context)) / 4096.0f;
  constants.range = static_cast<float>(luminanceRange.getValue(context)) / 4096.0f;

  // A separate target, because the shader reads the input while it draws.
  auto output = std::make_unique<Media::ResourceBuffer>(static_cast<int32_t>(image->width()),
                                                        static_cast<int32_t>(image->height()));
  Resource::ResourceService& service = Resource::ResourceService::Get();
  CommonResource& shaders = resource();
  const auto lock = shaders.lock();
  // Without a blend state, the shader's result is written as it is.
  service.drawWithSharedConstants(shaders.pixelShader(kKeyShader), *output, *image, &constants,
                                  sizeof(constants), nullptr);
  return adoptBuffer(std::move(output));
}

}  // namespace Effect
