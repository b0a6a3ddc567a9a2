/*
 * Fits a picture size to the pixel bound and hands the resulting shares to the context, which
 * needs them to show the picture at its asked size.
 */
#include "builtin/filter/grown_picture.h"

#include <algorithm>
#include <cmath>

#include "gpu/pixel_format.h"

namespace Effect {

GrownSize boundedGrownSize(int width, int height) {
  const double asked = static_cast<double>(width) * height;
  const auto most = static_cast<double>(Media::kMostGrownPicturePixels);
  if (!(asked > most)) return {width, height, 1.0, 1.0};
  // The root, because both sides shrink: four times the bound gives 0.5 per side.
  const double share = std::sqrt(most / asked);
  const int drawnWidth = std::max(1, static_cast<int>(std::floor(width * share)));
  const int drawnHeight = std::max(1, static_cast<int>(std::floor(height * share)));
  // Taken from the rounded sides, so the two shares can differ slightly.
  return {drawnWidth, drawnHeight, static_cast<double>(drawnWidth) / width,
          static_cast<double>(drawnHeight) / height};
}

void showDrawnSmaller(EffectContext& context, const GrownSize& drawn) {
  if (drawn.shareX == 1.0 && drawn.shareY == 1.0) return;
  context.drawnSmaller(drawn.shareX, drawn.shareY);
  context.outputView.centerX *= static_cast<float>(drawn.shareX);
  context.outputView.centerY *= static_cast<float>(drawn.shareY);
}

}  // namespace Effect
