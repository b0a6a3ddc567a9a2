/*
 * Draws a two-colour gradient into a texture of the picture's size, then composites it onto that
 * same picture. filterVideo turns the items into Constants and runs the gradient shader under the
 * lock of the shader set. Blend mode 0 is then composited by the opacity shader alone, while the
 * other modes use the blend-mode shader, which also reads a copy of the picture.
 */
#include "builtin/filter/gradation_filter.h"

#include <cmath>
#include <numbers>

#include "builtin/choice_lists.h"
#include "builtin/filter/whole_middle.h"
#include "effect/item_links.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/shader_binding.h"

namespace Effect {

GradationShaders::GradationShaders()
    : FilterShaderSet({"gradation_ps"}, {},
                      sizeof(GradationFilter::Constants)) {}

GradationFilter::GradationFilter()
    : ShaderFilter(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      strength(items, "強さ", 100.0, 0.0, 100.0, 0.1),
      centerX(items, "中心X", 0.0, -5000.0, 5000.0, 0.1),
      centerY(items, "中心Y", 0.0, -5000.0, 5000.0, 0.1),
      angle(items, "角度", 0.0, -3600.0, 3600.0, 0.01),
      width(items, "幅", 100.0, 0.0, 2000.0, 1.0),
      blendMode(items, "合成モード", 0, BlendModeList()),
      shape(items, "形状", 0, GradationShapeList()),
      startColor(items, "開始色", 0xFFFFFF, ItemType::ColorOrNone),
      endColor(items, "終了色", EffectItemColor::kNoColor, ItemType::ColorOrNone) {
  linkItems(positionItems, {&centerX, &centerY});
  label = "色調整";
}

std::shared_ptr<EffectBase> GradationFilter::create() const {
  return std::make_shared<GradationFilter>();
}

namespace {

constexpr std::size_t kGradationFilterBlendOver = 0;
// The shape whose width counts one pixel more: a gradient 0 wide still takes a pixel.
constexpr int32_t kLinearShape = 0;

// An opaque colour, or transparent black for an item without one.
void colorOf(const EffectItemColor& item, float (&out)[4]) {
  if (item.none) {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    return;
  }
  // Alpha is 1 here and the colour above is all zeros, so both are already premultiplied, as the
  // shader takes them.
  out[0] = static_cast<float>(item.red) / 255.0f;
  out[1] = static_cast<float>(item.green) / 255.0f;
  out[2] = static_cast<float>(item.blue) / 255.0f;
  out[3] = 1.0f;
}

// The blend-mode shader's shared constants.
struct BlendConstants {
  // The value of the blend mode item, unchanged; it is never 0 here, since mode 0 returns before
  // this struct is filled.
  int32_t blend;
  float alpha;
};

}  // namespace

std::optional<PictureReach> GradationFilter::pictureReach(EffectContext&) {
  return PictureReach{};
}

OwnedImage GradationFilter::filterVideo(EffectContext& context, OwnedImage image) {
  if (!image || image->empty()) return image;
  const double theta = angle.getValue(context) * std::numbers::pi / 180.0;
  Constants constants;
  colorOf(startColor, constants.col0);
  colorOf(endColor, constants.col1);
  // The gradient's centre lies off the picture's middle; on a part of a larger picture (a text
  // drawn only where it shows), off the whole's middle.
  const WholeMiddle whole = wholeMiddle(context, *image);
  const auto middleX = static_cast<float>(image->width() * 0.5 + whole.x);
  const auto middleY = static_cast<float>(image->height() * 0.5 + whole.y);
  // For a picture 200 pixels wide, with whole.x at 0 and a centre moved by 30 pixels, middleX is
  // 100 and offset[0] is -130.
  constants.offset[0] = -(middleX + static_cast<float>(context.pixelsX(centerX.getValue(context))));
  constants.offset[1] = -(middleY + static_cast<float>(context.pixelsY(centerY.getValue(context))));
  // An angle of 0 gives (0, -1), towards the top because y grows downwards, and 90 gives (1, 0):
  // the direction turns clockwise.
  constants.direction[0] = static_cast<float>(std::sin(theta));
  constants.direction[1] = static_cast<float>(-std::cos(theta));
  constants.type = shape.value;
  constants.range = static_cast<float>(context.pixels(width.getValue(context)));
  if (shape.value == kLinearShape) constants.range += 1.0f;

  // The gradient, on the picture's coverage.
  Media::ResourceBuffer gradient(static_cast<int32_t>(image->width()),
                                 static_cast<int32_t>(image->height()));
  {
    // The lock spans writing the constants and the draw, so no other instance can replace them in
    // between. It ends with this block, as the compositing below uses the service's shared
    // constants instead of this set's buffer.
    CommonResource& shaders = resource();
    const auto lock = shaders.lock();
    shaders.pixelShader(kGradationShader)
        .drawInputWithConstants(gradient, *image, shaders.writeConstants(&constants), nullptr);
  }

  const float alpha = static_cast<float>(strength.getValue(context)) * 0.01f;
  Resource::ResourceService& service = Resource::ResourceService::Get();
  Resource::PixelShaderList& builtin = service.pixelShaders();
  const Media::BlendState* over = service.blendStates().get(kGradationFilterBlendOver);
  if (blendMode.value == 0) {
    service.drawWithSharedConstants(builtin.entry(Resource::PixelShaderList::kOpacity), *image,
                                    gradient, &alpha, sizeof(alpha), over);
    return image;
  }
  // The other modes mix with what lies below, read from a copy of the picture.
  const auto below = image->clone();
  const BlendConstants blend{blendMode.value, alpha};
  // Must outlive the draw below, because the pixel stage reads this scope's buffer from slot 0.
  const Resource::ResourceService::SharedConstantsScope shared(service, &blend, sizeof(blend));
  Media::ShaderBindings::setConstantBuffer(Media::ShaderStage::Pixel, 0, &shared.buffer());
  // The picture is the render target here, and Direct3D does not let a texture be read while it is
  // drawn to, so the shader gets the copy.
  builtin.entry(Resource::PixelShaderList::kBlendMode)
      .drawTwoInputs(*image, gradient, *below, over);
  // Cleared while the scope is still alive, so that slot 0 does not keep pointing at the shared
  // buffer after the return.
  Media::ShaderBindings::setConstantBuffer(Media::ShaderStage::Pixel, 0, nullptr);
  return image;
}

}  // namespace Effect
