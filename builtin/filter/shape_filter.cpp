/*
 * Blurs a copy of the picture and has a pixel shader weigh the picture against that blur, writing
 * into a new buffer. The blur is borrowed from the default BokashiFilter, so the one shader held
 * here only combines the two. The reach and the drawing round the same item to a radius
 * separately, so the two must be changed together.
 */
#include "builtin/filter/shape_filter.h"

#include <cmath>

#include "builtin/filter/bokashi_filter.h"
#include "builtin/filter/default_filter.h"
#include "effect/effect_service.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/shader_binding.h"
#include "system/exception.h"

namespace Effect {

SharpenShaders::SharpenShaders()
    : FilterShaderSet({"sharpen_ps"}, {}, 0) {}

ShapeFilter::ShapeFilter()
    : ShaderFilter(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      strength(items, "強さ", 50.0, 0.0, 800.0, 0.1),
      range(items, "範囲", 5.0, 0.0, 100.0, 1.0) {
  label = "加工";
}

std::shared_ptr<EffectBase> ShapeFilter::create() const { return std::make_shared<ShapeFilter>(); }

}  // namespace Effect

namespace Effect {

std::optional<PictureReach> ShapeFilter::pictureReach(EffectContext& context) {
  // The radius as filterVideo finds it, in 32 bits.
  const auto radius = static_cast<int>(std::lround(context.pixels(range.getValue(context))));
  // A range of 0.4 pixels rounds to 0 and reports no reach; 4.6 reports 5.
  return PictureReach::around(radius > 0 ? static_cast<double>(radius) : 0.0);
}

OwnedImage ShapeFilter::filterVideo(EffectContext& context, OwnedImage image) {
  if (!image || image->empty()) return image;
  SharpenConstants constants;
  // The item is a percentage: 50 becomes a level of 0.5, and the top value 800 becomes 8.
  constants.level = static_cast<float>(strength.getValue(context)) / 100.0f;
  if (!(constants.level > 0.0f)) return image;
  const int radius = static_cast<int>(std::lround(context.pixels(range.getValue(context))));

  // The blur takes over the buffer it is given, so it gets a clone: the unblurred picture is still
  // needed for the draw.
  OwnedImage blurred = defaultEffect<BokashiFilter>().blur(
      adoptBuffer(image->clone()), radius, 0.0f, BokashiFilter::kKeepEdge);

  auto output = std::make_unique<Media::ResourceBuffer>(static_cast<int32_t>(image->width()),
                                                        static_cast<int32_t>(image->height()));
  Resource::ResourceService& service = Resource::ResourceService::Get();
  CommonResource& shaders = resource();
  // Instances share the shader set, so the lock is held until the draw is done; declared before
  // the constants scope, it also outlives it.
  const auto lock = shaders.lock();
  Media::PixelShader& shader = shaders.pixelShader(0);
  const Resource::ResourceService::SharedConstantsScope shared(service, &constants,
                                                               sizeof(constants));
  Media::ShaderBindings::setConstantBuffer(Media::ShaderStage::Pixel, 0, &shared.buffer());
  shader.drawTwoInputs(*output, *image, *blurred, nullptr);
  return adoptBuffer(std::move(output));
}

}  // namespace Effect
