/*
 * Scales a picture's coverage by a mask picture drawn over it. The mask is first prepared at the
 * wanted side and blur, then its extent, centre and turn become shader constants, and the blend
 * state decides whether the mask keeps or cuts. The input image is also the target, so it comes
 * back changed in place. Masks without an extent are settled before any shader runs.
 */
#include "builtin/filter/mask_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "builtin/filter/blurred_mask.h"
#include "effect/item_links.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/shader_binding.h"

namespace Effect {

MaskShaders::MaskShaders()
    : FilterShaderSet({"mask_filter_ps"}, {},
                      sizeof(MaskFilter::Constants)) {}

MaskFilter::MaskFilter()
    : ShaderFilter(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      x(items, "X", 0.0, -5000.0, 5000.0, 0.1),
      y(items, "Y", 0.0, -5000.0, 5000.0, 0.1),
      rotation(items, "回転", 0.0, -3600.0, 3600.0, 0.01),
      size(items, "サイズ", 100.0, 0.0, 4000.0, 1.0),
      aspect(items, "縦横比", 0.0, -100.0, 100.0, 0.01),
      blur(items, "ぼかし", 0.0, 0.0, 1000.0, 1.0),
      mask(items, "マスクの種類", 1, &fitSceneLength),
      fitSceneLength(items, "シーンの長さを合わせる", false),
      invert(items, "マスクの反転", false),
      fitOriginalSize(items, "元のサイズに合わせる", false) {
  linkItems(positionItems, {&x, &y});
  label = "クリッピング";
}

std::shared_ptr<EffectBase> MaskFilter::create() const { return std::make_shared<MaskFilter>(); }

namespace {

// Blend states of the shared list: the picture multiplied by the mask's alpha, or by one
// minus it.
constexpr std::size_t kMaskFilterBlendScaleByAlpha = 7;
constexpr std::size_t kBlendCutAlpha = 8;
// The sampler of the shared list: linear, transparent outside the mask.
constexpr std::size_t kMaskFilterLinearBorderSampler = 0;

}  // namespace

OwnedImage MaskFilter::filterVideo(EffectContext& context, OwnedImage image) {
  if (!image || image->empty()) return image;
  const double theta = rotation.getValue(context) * std::numbers::pi / 180.0;
  // Its size, blur and place are the picture's own pixels, in the pixels of a picture drawn
  // smaller.
  const double ownSide = size.getValue(context);
  // Whether the mask has a size is decided on the item's own value, before scaling. A side of 4
  // drawn at a tenth would round to 0 but is raised to 1, so a small preview does not lose a mask
  // that the full picture shows.
  const long side = std::lround(ownSide) < 1 ? 0 : std::max(1L, std::lround(context.pixels(ownSide)));
  const double stretch = aspect.getValue(context) / 100.0;
  // A stretch of -1 or 1 would make one extent zero and its inverse below infinite. When the mask
  // is fitted to the picture the stretch is not used, so it is not tested.
  if (side < 1 || (!fitOriginalSize.value && (stretch <= -1.0 || stretch >= 1.0))) {
    // A mask of no size covers nothing: only the inverted mask keeps the picture.
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!invert.value) image->clearRenderTarget(transparent);
    return image;
  }

  BlurredMask blurred =
      blurredMask(mask, context, side, std::lround(context.pixels(blur.getValue(context))));
  // Without a mask picture the image is handed back unmasked, inverted or not.
  if (!blurred.picture) return image;
  const OwnedImage shape = std::move(blurred.picture);
  const double scale = blurred.scale;

  // Starts as the picture's own size, which stays when the mask is fitted to it, whatever the
  // mask's proportions.
  double extentX = image->width(), extentY = image->height();
  if (!fitOriginalSize.value) {
    // The prepared picture may differ in resolution from the mask it stands for; the scale brings
    // it back to the image's pixels.
    extentX = shape->width() * scale;
    extentY = shape->height() * scale;
    // The stretch only ever shrinks one side: at 25 a 200 by 200 mask becomes 150 by 200, at -25
    // it becomes 200 by 150.
    if (stretch > 0.0) extentX *= 1.0 - stretch;
    if (stretch < 0.0) extentY *= 1.0 + stretch;
  }
  Constants constants;
  // For a picture 640 wide and X at 20 this is -340.
  constants.offset[0] =
      -static_cast<float>(image->width()) * 0.5f - static_cast<float>(context.pixelsX(x.getValue(context)));
  constants.offset[1] =
      -static_cast<float>(image->height()) * 0.5f - static_cast<float>(context.pixelsY(y.getValue(context)));
  constants.inverseMaskSize[0] = static_cast<float>(1.0 / extentX);
  constants.inverseMaskSize[1] = static_cast<float>(1.0 / extentY);
  constants.angleS = static_cast<float>(std::sin(theta));
  constants.angleC = static_cast<float>(std::cos(theta));

  Resource::ResourceService& service = Resource::ResourceService::Get();
  // Both cases use the same shader and constants; inverting changes only the blend.
  const Media::BlendState* blend =
      service.blendStates().get(invert.value ? kBlendCutAlpha : kMaskFilterBlendScaleByAlpha);
  CommonResource& shaders = resource();
  const auto lock = shaders.lock();
  Media::ShaderBindings::setSampler(0, service.samplerStates().get(kMaskFilterLinearBorderSampler));
  shaders.pixelShader(kMaskShader)
      .drawInputWithConstants(*image, *shape, shaders.writeConstants(&constants), blend);
  // Unbinds the sampler so that it does not stay set for later draws.
  Media::ShaderBindings::setSampler(0, nullptr);
  return image;
}

std::string MaskFilter::unreadMedia() { return mask.missingPictureFile(); }

}  // namespace Effect
