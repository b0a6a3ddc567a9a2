#pragma once
// The middle a filter measures from (a cut through it, a fan about it) when its picture is a
// part of a larger one.
#include "effect/effect_context.h"
#include "gpu/resource_buffer.h"

namespace Effect {

// How far right and down of the middle of `image` the middle of the picture it stands for
// lies, in its pixels: none on a whole picture; on a part of a larger one (a text drawn only
// where it shows), the whole's middle, found from the part's place in it.
struct WholeMiddle {
  double x = 0.0, y = 0.0;
};
inline WholeMiddle wholeMiddle(const EffectContext& context, const Media::ResourceBuffer& image) {
  if (!context.wholePicture) return {};
  const double width = image.width(), height = image.height();
  const EffectContext::PartPlace place = context.partPlace(width, height);
  return {context.wholePicture->width / 2.0 - place.left - width / 2.0,
          context.wholePicture->height / 2.0 - place.top - height / 2.0};
}

}  // namespace Effect
