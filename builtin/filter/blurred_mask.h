#pragma once
// The picture of a mask or a displacement map, blurred: a figure drawn at the size asked, or
// the picture of a file, a scene or a buffer, softened by a blur that grows it by the radius
// on every side.
#include "effect/effect_base.h"

namespace Effect {

class EffectItemMaskSelect;
struct EffectContext;

struct BlurredMask {
  OwnedImage picture;  // none when the choice gives no picture
  // The mask's pixels (of the side asked) per texel of the picture as it was drawn, before
  // its blur grew it: the picture stretched over its extent is its width times this.
  double scale = 1.0;
};

// The mask of `side` pixels, blurred by `radius` of its texels (none when 0). A blurred
// picture past the bound of a grown picture (a figure of 4000 pixels blurred by 1000: 6000 a
// side, 288 MB, with the blur's own beside it, seconds to make without a GPU) is blurred on a
// picture smaller by one share, the radius with it, and `scale` grows by that share, so that
// it is stretched over the same extent: a blur that wide loses little by it.
BlurredMask blurredMask(const EffectItemMaskSelect& mask, const EffectContext& context, long side,
                        long radius);

}  // namespace Effect
