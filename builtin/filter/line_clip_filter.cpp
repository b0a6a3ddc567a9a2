/*
 * Clips a picture in place by drawing a mask over it whose alpha scales what is already there. The
 * filter turns its items into whole pixel widths and a centre, and clip() turns those into the
 * shader's constants, so clip() can also be called without any items.
 */
#include "builtin/filter/line_clip_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "builtin/filter/whole_middle.h"
#include "effect/item_links.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"

namespace Effect {

LineClipShaders::LineClipShaders()
    : FilterShaderSet({"line_clip_edge_ps", "line_clip_band_ps"}, {},
                      sizeof(LineClipFilter::Constants)) {}

LineClipFilter::LineClipFilter()
    : ShaderFilter(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      centerX(items, "中心X", 0.0, -5000.0, 5000.0, 0.1),
      centerY(items, "中心Y", 0.0, -5000.0, 5000.0, 0.1),
      angle(items, "角度", 0.0, -3600.0, 3600.0, 0.01),
      blur(items, "ぼかし", 1.0, 0.0, 2000.0, 1.0),
      width(items, "幅", 0.0, -2000.0, 2000.0, 1.0) {
  linkItems(positionItems, {&centerX, &centerY});
  label = "クリッピング";
}

std::shared_ptr<EffectBase> LineClipFilter::create() const {
  return std::make_shared<LineClipFilter>();
}

namespace {
// Blend state of the shared list: the picture multiplied by the mask's alpha.
constexpr std::size_t kLineClipFilterBlendScaleByAlpha = 7;
}  // namespace

std::optional<PictureReach> LineClipFilter::pictureReach(EffectContext&) {
  return PictureReach{};
}

OwnedImage LineClipFilter::filterVideo(EffectContext& context, OwnedImage image) {
  if (!image) return image;
  // On a part of a larger picture this shifts the centre, so the line stays where it would lie on
  // the whole.
  const WholeMiddle middle = wholeMiddle(context, *image);
  // Width and blur are rounded to integers here, so a width of 0.4 pixels arrives as 0 and selects
  // the half-plane, not a very thin band.
  clip(*image, static_cast<float>(angle.getValue(context)),
       static_cast<int>(std::lround(context.pixels(width.getValue(context)))),
       static_cast<float>(context.pixelsX(centerX.getValue(context)) + middle.x),
       static_cast<float>(context.pixelsY(centerY.getValue(context)) + middle.y),
       static_cast<int>(std::lround(context.pixels(blur.getValue(context)))));
  return image;
}

void LineClipFilter::clip(Media::ResourceBuffer& image, float angle, int width, float centerX,
                          float centerY, int softness) {
  if (image.empty()) return;
  const double theta = angle * std::numbers::pi / 180.0;
  Constants constants;
  // Measured from the top left: a picture 200 wide with centerX 10 gives -110.
  constants.offset[0] = -(static_cast<float>(image.width()) * 0.5f + centerX);
  constants.offset[1] = -(static_cast<float>(image.height()) * 0.5f + centerY);
  // With y pointing down, angle 0 gives (0, -1), which is up, and 90 gives (1, 0), which is right.
  constants.direction[0] = static_cast<float>(std::sin(theta));
  constants.direction[1] = static_cast<float>(-std::cos(theta));
  // At least 1, even for a softness of zero or less, so the edge never has zero width.
  constants.length = static_cast<float>(std::max(softness, 0) + 1);
  // The sign survives the halving: -30 gives -15, which tells the band shader to cut away.
  constants.range = static_cast<float>(width) * 0.5f;

  Resource::ResourceService& service = Resource::ResourceService::Get();
  CommonResource& shaders = resource();
  const auto lock = shaders.lock();
  shaders.pixelShader(width == 0 ? kEdgeShader : kBandShader)
      .drawWithConstants(image, shaders.writeConstants(&constants),
                         service.blendStates().get(kLineClipFilterBlendScaleByAlpha));
}

}  // namespace Effect
