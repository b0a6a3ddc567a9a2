#pragma once
// The bound of a picture that a filter grows past its input (Media::kMostGrownPicturePixels):
// a larger one is drawn smaller by one share on both sides, and the output shows it as large
// as asked. Making a picture is one step that nothing gives up, and without a GPU its cost
// grows with its bytes.
#include "effect/effect_context.h"

namespace Effect {

// The size a picture asked as width x height is drawn at, and the share of each side drawn.
struct GrownSize {
  int width = 0;
  int height = 0;
  double shareX = 1.0;
  double shareY = 1.0;
};

// The asked size when it is within the bound; else each side by the same share, at least 1.
GrownSize boundedGrownSize(int width, int height);

// Has the output show a picture drawn at `drawn` as large as it was asked: its scale grows by
// the inverse of each share, and its centre is in the drawn picture's pixels.
void showDrawnSmaller(EffectContext& context, const GrownSize& drawn);

}  // namespace Effect
