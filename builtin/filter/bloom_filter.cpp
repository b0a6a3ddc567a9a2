/*
 * Builds a glow by drawing a bright-pass copy of the picture, recolouring it if a light colour is
 * set, and adding four blurs of it onto a canvas holding the original. filterVideo prepares the
 * bright copy and the canvas, then calls addGlowLayer once per layer, which blurs and blends into
 * that same canvas. pictureReach repeats filterVideo's radius arithmetic without drawing, so a
 * change to one must be made in the other.
 */
#include "builtin/filter/bloom_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "builtin/filter/bokashi_filter.h"
#include "builtin/filter/default_filter.h"
#include "effect/effect_service.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"
#include "system/exception.h"

namespace Effect {
namespace {

// Blend states of the shared list.
constexpr std::size_t kBlendAddColour = 11;     // colour added, alpha "over"
constexpr std::size_t kBlendInsideTarget = 14;  // the source scaled by the target's alpha

// The bright-pass shader's constants.
struct BrightConstants {
  // Handed to the shader as raw bytes, so the order and types of the fields must stay in step with
  // what it reads.
  float threshold;
  float ratio;
  float limit;
};

BokashiFilter& registeredBlur() { return defaultEffect<BokashiFilter>(); }

}  // namespace

BloomFilter::BloomFilter()
    : EffectBase(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      strength(items, "強さ", 100.0, 0.0, 500.0, 0.1),
      spread(items, "拡散", 250.0, 10.0, 1000.0, 1.0),
      threshold(items, "しきい値", 80.0, 0.0, 200.0, 0.1),
      spreadSpeed(items, "拡散速度", 0.0, 0.0, 60.0, 1.0),
      lightColor(items, "光色", EffectItemColor::kNoColor, ItemType::ColorOrNone),
      fixedSize(items, "サイズ固定", false) {
  label = "光効果";
}

std::shared_ptr<EffectBase> BloomFilter::create() const { return std::make_shared<BloomFilter>(); }

std::optional<PictureReach> BloomFilter::pictureReach(EffectContext& context) {
  // The layers' radii as filterVideo finds them: each the speed's share of the one before.
  const auto radius = static_cast<int32_t>(std::lround(context.pixels(spread.getValue(context))));
  // Runs from 50 to 110 over the item's range of 0 to 60. A radius of 250 at speed 0 gives 250,
  // 125, 62, 31; at speed 60 it gives 250, 275, 302, 332, the integer division dropping fractions.
  const auto share = static_cast<int32_t>(std::lround(spreadSpeed.getValue(context))) + 50;
  int32_t layerRadius = radius, widest = 0;
  for (int layer = 0; layer < 4; ++layer) {
    // Above a speed of 50 the later layers are the wider ones, so the first radius alone would not
    // do.
    widest = std::max(widest, layerRadius);
    layerRadius = share * layerRadius / 100;
  }
  return PictureReach::around(static_cast<double>(widest));
}

OwnedImage BloomFilter::filterVideo(EffectContext& context, OwnedImage image) {
  if (!image || image->empty()) return image;
  // Above 100 % the strength climbs three times as fast.
  float power = static_cast<float>(strength.getValue(context)) * 0.01f;
  // Both formulas give 1 at 100 %, so the strength has no jump there; 200 % gives 4, and so a gain
  // of 5.
  if (power > 1.0f) power = 3.0f * power - 2.0f;
  const float gain = 1.25f * power;

  const auto width = static_cast<int32_t>(image->width());
  const auto height = static_cast<int32_t>(image->height());
  Resource::ResourceService& service = Resource::ResourceService::Get();
  Resource::PixelShaderList& builtin = service.pixelShaders();
  auto bright = std::make_unique<Media::ResourceBuffer>(width, height);
  const BrightConstants pass{static_cast<float>(threshold.getValue(context)) * 0.01f, gain, gain};
  service.drawWithSharedConstants(builtin.entry(Resource::PixelShaderList::kBrightPass), *bright,
                                  *image, &pass, sizeof(pass), nullptr);
  if (!lightColor.none) {
    // Each bright pixel takes the light's colour at its own alpha.
    const float fill[4] = {static_cast<float>(lightColor.red) / 255.0f,
                           static_cast<float>(lightColor.green) / 255.0f,
                           static_cast<float>(lightColor.blue) / 255.0f, 1.0f};
    const Resource::ResourceService::SharedConstantsScope shared(service, fill, sizeof(fill));
    builtin.entry(Resource::PixelShaderList::kFill)
        .drawWithConstants(*bright, shared.buffer(), service.blendStates().get(kBlendInsideTarget));
  }

  const auto radius = static_cast<int32_t>(std::lround(context.pixels(spread.getValue(context))));
  const bool sizeFixed = fixedSize.value;
  // The margin is the first layer's radius: a 100 x 50 picture with radius 20 gets a 140 x 90
  // canvas. A later, wider layer is cut at the canvas edge.
  OwnedImage canvas = adoptBuffer(sizeFixed ? image->clone()
                                            : image->crop(width + 2 * radius, height + 2 * radius,
                                                          radius, radius));
  // The canvas now stands in for the input, whose size was read earlier.
  image.reset();

  // Each further layer's radius is the speed's share of the one before: 50 halves it, 100
  // keeps it.
  const auto share = static_cast<int32_t>(std::lround(spreadSpeed.getValue(context))) + 50;
  int32_t layerRadius = radius;
  for (int layer = 0; layer < 3; ++layer) {
    // The blur consumes its layer, so three layers take clones and the last takes the bright
    // picture itself, saving a copy.
    addGlowLayer(*canvas, adoptBuffer(bright->clone()), layerRadius, sizeFixed);
    layerRadius = share * layerRadius / 100;
  }
  addGlowLayer(*canvas, adoptBuffer(std::move(bright)), layerRadius, sizeFixed);
  return canvas;
}

void BloomFilter::addGlowLayer(Media::ResourceBuffer& target, OwnedImage layer, int radius,
                               bool sizeFixed) {
  const int mode = sizeFixed ? BokashiFilter::kKeepTransparent : BokashiFilter::kGrow;
  OwnedImage blurred = registeredBlur().blur(std::move(layer), radius, 0.0f, mode);
  Resource::ResourceService& service = Resource::ResourceService::Get();
  Resource::PixelShaderList& builtin = service.pixelShaders();
  Media::BlendState* add = service.blendStates().get(kBlendAddColour);
  // Equal sizes need no shift, as when the size is fixed.
  if (blurred->width() == target.width() && blurred->height() == target.height()) {
    builtin.entry(Resource::PixelShaderList::kCopy).drawInput(target, *blurred, add);
    return;
  }
  // Half the size difference centres the layer: 120 wide on a 140 wide target gives -10. The casts
  // come before the subtraction so that a smaller layer yields a negative number.
  const int32_t offset[2] = {
      (static_cast<int32_t>(blurred->width()) - static_cast<int32_t>(target.width())) / 2,
      (static_cast<int32_t>(blurred->height()) - static_cast<int32_t>(target.height())) / 2};
  service.drawWithSharedConstants(builtin.entry(Resource::PixelShaderList::kCopyOffset), target,
                                  *blurred, offset, sizeof(offset), add);
}

}  // namespace Effect
