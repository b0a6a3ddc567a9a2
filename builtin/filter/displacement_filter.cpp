/*
 * Deforms a picture by amounts read from a second image, the map, laid over it, with the pixel
 * work left to one of two shaders. filterVideo turns the item values into pixels, hands the image
 * back unchanged where there is no usable map, gets the map through blurredMask, then fills one
 * DisplacementConstants for the chosen method and draws once into a new image. pixelReads works
 * from those finished constants, so it has to run after they are filled and before the draw whose
 * cost it bounds. editEvent and updateItemState only serve the setting window.
 */
#include "builtin/filter/displacement_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "builtin/choice_lists.h"
#include "builtin/filter/area_sample.h"
#include "builtin/filter/blurred_mask.h"
#include "effect/item_links.h"
#include "edit/update_section.h"
#include "effect/effect_event_param.h"
#include "effect/effect_service.h"
#include "gpu/device_work.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/shader_binding.h"
#include "system/exception.h"

namespace Effect {

// The shaders in the order of the Shader numbers.
DisplacementShaders::DisplacementShaders()
    : FilterShaderSet({"displacement_move_ps", "displacement_turn_ps"},
                      {}, sizeof(DisplacementConstants)) {}

// Members are built in the header's order, so map receives the address of fitSceneLength before
// that check is constructed: map's constructor may keep the pointer but must not read through it.
DisplacementFilter::DisplacementFilter()
    : ShaderFilter(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      x(items, "X", 0.0, -5000.0, 5000.0, 0.1),
      y(items, "Y", 0.0, -5000.0, 5000.0, 0.1),
      rotation(items, "回転", 0.0, -3600.0, 3600.0, 0.01),
      size(items, "サイズ", 200.0, 0.0, 4000.0, 1.0),
      aspect(items, "縦横比", 0.0, -100.0, 100.0, 0.001),
      blur(items, "ぼかし", 5.0, 0.0, 1000.0, 1.0),
      moveX(items, "変形X", 0.0, -5000.0, 5000.0, 0.01),
      moveY(items, "変形Y", 0.0, -5000.0, 5000.0, 0.01),
      scale(items, "拡大変形", 0.0, -5000.0, 5000.0, 0.01),
      scaleAspect(items, "拡大縦横", 0.0, -100.0, 100.0, 0.001),
      turn(items, "回転変形", 0.0, -5000.0, 5000.0, 0.01),
      method(items, "変形方法", 0, DisplacementModeList()),
      map(items, "マップの種類", 1, &fitSceneLength),
      fitSceneLength(items, "シーンの長さを合わせる", false),
      fitOriginalSize(items, "元のサイズに合わせる", false) {
  linkItems(positionItems, {&x, &y});
  method.notify = true;
  label = "変形";
}

std::shared_ptr<EffectBase> DisplacementFilter::create() const {
  return std::make_shared<DisplacementFilter>();
}

}  // namespace Effect

namespace Effect {
namespace {

// Sampler state of the shared list: linear, transparent outside.
constexpr std::size_t kDisplacementFilterLinearBorderSampler = 0;

// The displacement of the scale method for a scale v (1 = 100 %): pixels read towards the
// centre when growing, away from it when shrinking.
float scaleLength(float v) { return v > 0.0f ? 2.0f / (v + 1.0f) - 2.0f : -2.0f * v; }

}  // namespace

void DisplacementFilter::preInputVideo(EffectContext& context) { map.preload(context); }

uint64_t DisplacementFilter::pixelReads(const DisplacementConstants& constants, int method,
                                        int32_t width, int32_t height) {
  // The farthest a pixel's corner lies from the map's centre along each axis.
  const auto farthest = [](float offset, int32_t side) {
    // Takes the farther of the two picture edges, plus one pixel of margin. For a side of 1920 and
    // an offset of -1060 the edges lie at -1060 and 860, which gives 1061.
    return std::max(std::fabs(static_cast<double>(offset)),
                    std::fabs(static_cast<double>(offset) + side)) + 1.0;
  };
  const double reachX = farthest(constants.offset[0], width);
  const double reachY = farthest(constants.offset[1], height);
  const double lenX = std::fabs(static_cast<double>(constants.len[0]));
  const double lenY = std::fabs(static_cast<double>(constants.len[1]));
  // A move shifts by len itself wherever the pixel lies, so this is its box already; the other
  // methods replace it because their shift grows with the distance from the centre.
  double boxX = lenX, boxY = lenY;
  if (method == kScale) {
    boxX = lenX * reachX;
    boxY = lenY * reachY;
  } else if (method == kTurn) {
    // The corners turned by angles up to len apart: within a chord of the circle, and the
    // pixel's own side and a half.
    boxX = boxY = std::min(2.0, lenX) * std::hypot(reachX, reachY) + 1.5;
  }
  return 4 * kBilinearTaps + areaSampleReads(boxX, boxY);
}

OwnedImage DisplacementFilter::filterVideo(EffectContext& context, OwnedImage image) {
  if (!image || image->empty()) return image;
  const auto turnAngle =
      static_cast<float>(rotation.getValue(context) * std::numbers::pi / 180.0);
  // Its size, blur, place and movement are the picture's own pixels, in the pixels of a
  // picture drawn smaller.
  const double ownSide = size.getValue(context);
  // The test for 0 uses the size before scaling, so a small map in a picture drawn smaller keeps
  // at least one pixel instead of vanishing.
  const auto side = std::lround(ownSide) <= 0
                        ? 0
                        : std::max(1, static_cast<int32_t>(std::lround(context.pixels(ownSide))));
  const auto squeeze = static_cast<float>(aspect.getValue(context)) * 0.01f;
  const bool fit = fitOriginalSize.value;
  if (side <= 0) return image;
  // A full squeeze would make one side of the map 0 and its inverse below infinite. When the map
  // is fitted to the picture the squeeze is not used, so it does not matter there.
  if (!fit && (squeeze <= -1.0f || squeeze >= 1.0f)) return image;

  BlurredMask blurred = blurredMask(map, context, side, std::lround(context.pixels(blur.getValue(context))));
  if (!blurred.picture) return image;
  const OwnedImage mask = std::move(blurred.picture);
  const auto mapScale = static_cast<float>(blurred.scale);

  const auto width = static_cast<int32_t>(image->width());
  const auto height = static_cast<int32_t>(image->height());
  // The map's size over the picture, in pixels.
  float mapWidth = static_cast<float>(width);
  float mapHeight = static_cast<float>(height);
  if (!fit) {
    // The mask may hold fewer texels than the pixels it covers: 100 texels at a scale of 2 span
    // 200 pixels.
    mapWidth = static_cast<float>(mask->width()) * mapScale;
    mapHeight = static_cast<float>(mask->height()) * mapScale;
    // Only one side shrinks, by the sign: 0.5 halves the width, -0.5 halves the height.
    if (squeeze > 0.0f) mapWidth *= 1.0f - squeeze;
    if (squeeze < 0.0f) mapHeight *= 1.0f + squeeze;
  }

  DisplacementConstants constants;
  // The choice goes to the shader as it is, so kMove and kScale must keep the values 0 and 1 that
  // the moving shader tells apart.
  constants.type = method.value;
  switch (method.value) {
    case kMove:
      // Map values reach half a unit either way, hence the doubling: an amount of 10 pixels gives
      // a len of 20 and moves a pixel by 10 at most.
      constants.len[0] = static_cast<float>(context.pixelsX(moveX.getValue(context))) * 2.0f;
      constants.len[1] = static_cast<float>(context.pixelsY(moveY.getValue(context))) * 2.0f;
      break;
    case kScale: {
      const float grow = static_cast<float>(scale.getValue(context)) * 0.01f;
      const float share = static_cast<float>(scaleAspect.getValue(context)) * 0.01f;
      // A positive share weakens the horizontal growth, a negative one the vertical. With a scale
      // of 100 and a share of 50, x gets 2 / 1.5 - 2 = -0.67 and y gets 2 / 2 - 2 = -1.
      constants.len[0] = scaleLength(share > 0.0f ? grow * (1.0f - share) : grow);
      constants.len[1] = scaleLength(share < 0.0f ? grow * (1.0f + share) : grow);
      break;
    }
    case kTurn:
      // An angle in radians per unit of map value: 100 gives -4 pi, so a value of half a unit
      // turns by one whole circle. len[1] stays 0, and pixelReads looks at len[0] alone for a
      // turn.
      constants.len[0] = static_cast<float>(turn.getValue(context)) * 0.01f * -4.0f *
                         std::numbers::pi_v<float>;
      break;
    default:
      return {};
  }
  // Positions relative to the map's centre, which lies at (X, Y) from the picture's.
  constants.offset[0] = -static_cast<float>(width) / 2.0f - static_cast<float>(context.pixelsX(x.getValue(context)));
  // With a height of 1080 and Y at 100 pixels this is -640, so the row at 640, 100 below the
  // middle, falls on the map's centre.
  constants.offset[1] =
      -static_cast<float>(height) / 2.0f - static_cast<float>(context.pixelsY(y.getValue(context)));
  constants.inverseMaskSize[0] = 1.0f / mapWidth;
  constants.inverseMaskSize[1] = 1.0f / mapHeight;
  constants.angleS = std::sin(turnAngle);
  constants.angleC = std::cos(turnAngle);

  auto output = std::make_unique<Media::ResourceBuffer>(width, height);
  Media::SamplerState* sampler =
      Resource::ResourceService::Get().samplerStates().get(kDisplacementFilterLinearBorderSampler);
  CommonResource& shaders = resource();
  // Held until the function returns, because the set has a single constant buffer: another write
  // between this one and the draw would replace the values the draw reads.
  const auto lock = shaders.lock();
  Media::ShaderBindings::setConstantBuffer(Media::ShaderStage::Pixel, 0,
                                           &shaders.writeConstants(&constants));
  Media::ShaderBindings::setSampler(0, sampler);
  // Named so that it lives past the draw; a temporary would be gone before the draw starts.
  const Media::DeviceWork::Samples cost(pixelReads(constants, method.value, width, height));
  shaders.pixelShader(method.value == kTurn ? kTurnShader : kMoveShader)
      .drawTwoInputs(*output, *image, *mask, nullptr);
  return adoptBuffer(std::move(output));
}

// The changed item is not looked at, so a change to any of them marks all four updates. An event
// without a scope has nothing to mark.
bool DisplacementFilter::editEvent(EffectEventParam& param) {
  if (param.kind == EffectEventParam::ItemChanged && param.scope) {
    param.scope->rebuildEffectSetting = true;
    param.scope->updateTimeSetting = true;
    param.scope->updateColorSetting = true;
    param.scope->updateTextSetting = true;
  }
  return false;
}

// Visibility is worked out afresh from the method each time, so no earlier state lingers; a value
// outside the three methods hides all five amounts.
void DisplacementFilter::updateItemState() {
  moveX.visible = moveY.visible = method.value == kMove;
  scale.visible = scaleAspect.visible = method.value == kScale;
  turn.visible = method.value == kTurn;
}

std::string DisplacementFilter::unreadMedia() { return map.missingPictureFile(); }

}  // namespace Effect
