/*
 * Multiplies a fan-shaped mask into a picture in place. filterVideo() turns the item values into
 * degrees and pixels and passes them to clip(), which reads no items and so also serves callers
 * with ready values. clip() first brings the fan to a positive span, settles the empty and full
 * cases without a shader, and describes the rest by side normals and soft widths for one draw.
 */
#include "builtin/filter/angle_clip_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "builtin/filter/whole_middle.h"
#include "effect/item_links.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"

namespace Effect {

// The names must keep the order of the Shader enum, because clip() picks a shader by that index.
AngleClipShaders::AngleClipShaders()
    : FilterShaderSet({"angle_clip_outside_ps", "angle_clip_inside_ps"}, {},
                      sizeof(AngleClipFilter::Constants)) {}

AngleClipFilter::AngleClipFilter()
    : ShaderFilter(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      centerX(items, "中心X", 0.0, -5000.0, 5000.0, 0.1),
      centerY(items, "中心Y", 0.0, -5000.0, 5000.0, 0.1),
      baseAngle(items, "基準角", 0.0, -3600.0, 3600.0, 0.01),
      rangeAngle(items, "範囲角", 90.0, -360.0, 360.0, 0.01),
      blur(items, "ぼかし", 1.0, 0.0, 2000.0, 1.0),
      centerOnBase(items, "基準角を中央にする", false) {
  linkItems(positionItems, {&centerX, &centerY});
  label = "クリッピング";
}

std::shared_ptr<EffectBase> AngleClipFilter::create() const {
  return std::make_shared<AngleClipFilter>();
}

namespace {

// Blend state of the shared list: the picture multiplied by the mask's alpha.
constexpr std::size_t kBlendScaleByAlpha = 7;
constexpr double kRadian = std::numbers::pi / 180.0;

// The unit normal of a side at `degrees`: (-sin, cos).
void normalOf(double degrees, float (&out)[2]) {
  out[0] = static_cast<float>(-std::sin(degrees * kRadian));
  out[1] = static_cast<float>(std::cos(degrees * kRadian));
}

}  // namespace

std::optional<PictureReach> AngleClipFilter::pictureReach(EffectContext&) {
  return PictureReach{};
}

OwnedImage AngleClipFilter::filterVideo(EffectContext& context, OwnedImage image) {
  if (!image) return image;
  const WholeMiddle middle = wholeMiddle(context, *image);
  // Adding the whole's middle keeps the tip in the same place when the image is only a part.
  clip(*image, static_cast<float>(baseAngle.getValue(context)),
       static_cast<float>(rangeAngle.getValue(context)),
       static_cast<float>(context.pixelsX(centerX.getValue(context)) + middle.x),
       static_cast<float>(context.pixelsY(centerY.getValue(context)) + middle.y),
       static_cast<int>(std::lround(context.pixels(blur.getValue(context)))), centerOnBase.value);
  return image;
}

void AngleClipFilter::clip(Media::ResourceBuffer& image, float baseAngle, float fanAngle,
                           float centerX, float centerY, int softness, bool centring) {
  double start = baseAngle, angle = fanAngle;
  // Base 0 with fan 90 gives -45 to 45. Fan -90 gives start 225, which the sign flip below turns
  // into 135 to 225, centred opposite the base.
  if (centring) {
    if (angle < 0.0) start += 180.0;
    start -= angle / 2.0;
  }
  if (angle < 0.0) {
    start += angle;
    angle = -angle;
  }
  if (image.empty() || !(angle > 0.0)) return;
  // At a full turn both sides fall on one line, so the normals could no longer describe the fan.
  if (angle >= 360.0) {
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    image.clearRenderTarget(transparent);
    return;
  }

  Constants constants;
  constants.offset[0] = -(static_cast<float>(image.width()) * 0.5f + centerX);
  constants.offset[1] = -(static_cast<float>(image.height()) * 0.5f + centerY);
  normalOf(start, constants.directionS);
  // The extra half turn makes both normals point into the span: for 0 to 90 they are (0, 1) and
  // (1, 0).
  normalOf(start + angle + 180.0, constants.directionE);
  normalOf(start + angle / 2.0 - 90.0, constants.directionL);
  // A negative softness would leave no edge at all: it counts as none.
  const double range = (std::max(softness, 0) + 1) / 2.0;
  constants.range = static_cast<float>(range);
  // The tip's soft width grows as the fan nears a half turn, where its sides meet flattest.
  const double nearHalfTurn = std::max(90.0 - std::abs(angle - 180.0), 0.0) / 45.0;
  // As multiples of range: about 1.35 for a fan of 90, and 2 + 0.5 + 1 = 3.5 for 180.
  constants.limit =
      static_cast<float>((nearHalfTurn + std::sin(angle / 2.0 * kRadian) * 0.5 + 1.0) * range);

  Resource::ResourceService& service = Resource::ResourceService::Get();
  CommonResource& shaders = resource();
  // Held until the function returns, so that writing the constants and drawing with them happen
  // under one lock.
  const auto lock = shaders.lock();
  shaders.pixelShader(angle < 180.0 ? kOutsideShader : kInsideShader)
      .drawWithConstants(image, shaders.writeConstants(&constants),
                         service.blendStates().get(kBlendScaleByAlpha));
}

}  // namespace Effect
