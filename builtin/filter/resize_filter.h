#pragma once
// "リサイズ": resamples the picture to a new size.
#include <memory>
#include <optional>
#include <utility>

#include "effect/effect_base.h"
#include "effect/effect_item_check.h"
#include "effect/effect_item_number.h"

namespace Effect {

class ResizeFilter : public EffectBase {
 public:
  static constexpr const char* kName = "リサイズ";

  ResizeFilter();
  std::shared_ptr<EffectBase> create() const override;
  // The picture resampled to its new size; the very input when the size stays, none when a
  // side would vanish.
  OwnedImage filterVideo(EffectContext& context, OwnedImage image) override;
  // The zoom and the X and Y shares (of a size in pixels, of `width` x `height`), and how far
  // each new pixel reads around where it falls.
  std::optional<PictureScale> pictureScale(EffectContext& context, double width,
                                           double height) override;
  // The picture resampled to width x height: bilinear where it grows, averaged over each new
  // pixel's footprint where it shrinks (a filter that draws a smaller picture of its input).
  static std::unique_ptr<Media::ResourceBuffer> resampled(Media::ResourceBuffer& input, int width,
                                                          int height);

  EffectItemNumber zoom;
  EffectItemNumber x;
  EffectItemNumber y;
  EffectItemCheck nearest;
  EffectItemCheck pixelSize;

 private:
  // The scale across and down of a whole picture of `width` x `height`.
  std::pair<double, double> scaleOf(EffectContext& context, double width, double height);
  // A part of a larger picture (the context's wholePicture): the part of the whole scaled by
  // sx x sy that it gives, placed where it lies in that whole, which becomes the whole.
  OwnedImage resizePart(EffectContext& context, OwnedImage image, double sx, double sy);
};

}  // namespace Effect
