#include "builtin/filter/blurred_mask.h"

#include <algorithm>
#include <cmath>

#include "builtin/filter/bokashi_filter.h"
#include "builtin/filter/default_filter.h"
#include "builtin/filter/resize_filter.h"
#include "builtin/input/image_load.h"
#include "effect/effect_item_mask_select.h"
#include "gpu/pixel_format.h"
#include "gpu/resource_buffer.h"

namespace Effect {
namespace {

// The share by which a width x height picture blurred by `reach` of its texels is drawn, to
// stay within the bound of a grown picture; 1 when it does.
double shareFor(double width, double height, double reach) {
  const double grown = (width + 2.0 * reach) * (height + 2.0 * reach);
  const auto most = static_cast<double>(Media::kMostGrownPicturePixels);
  return reach > 0.0 && grown > most + 1.0 ? std::sqrt(most / grown) : 1.0;
}

int shared(uint32_t side, double share) {
  return static_cast<int>(std::max(1.0, std::floor(static_cast<double>(side) * share)));
}

}  // namespace

BlurredMask blurredMask(const EffectItemMaskSelect& mask, const EffectContext& context, long side,
                        long radius) {
  // A figure is drawn at the smaller size at once; another picture is drawn smaller after.
  const double figureShare =
      mask.figure >= 0 ? shareFor(static_cast<double>(side), static_cast<double>(side),
                                  static_cast<double>(radius))
                       : 1.0;
  const auto drawnSide =
      static_cast<unsigned>(std::max(1.0, std::floor(static_cast<double>(side) * figureShare)));
  BlurredMask result;
  result.picture = mask.getMaskImage(context, drawnSide, drawnSide);
  if (!result.picture || result.picture->empty()) {
    // A picture file that cannot be read is told to the user as an object's picture is; the
    // frame is drawn without the mask.
    if (!result.picture) {
      if (const std::string file = mask.pictureFile(); !file.empty())
        UnreadPictureNotice::shared().tell(file);
    }
    return {};
  }
  double share = figureShare;
  const double more = shareFor(result.picture->width(), result.picture->height(),
                               static_cast<double>(radius) * share);
  if (more < 1.0) {
    result.picture = adoptBuffer(ResizeFilter::resampled(
        *result.picture, shared(result.picture->width(), more),
        shared(result.picture->height(), more)));
    share *= more;
  }
  result.scale = static_cast<double>(side) /
                 std::max(result.picture->width(), result.picture->height());
  if (radius > 0) {
    const int drawnRadius =
        std::max(1, static_cast<int>(std::floor(static_cast<double>(radius) * share)));
    result.picture = defaultEffect<BokashiFilter>().blur(std::move(result.picture), drawnRadius,
                                                         0.0f, BokashiFilter::kGrow);
  }
  return result;
}

}  // namespace Effect
