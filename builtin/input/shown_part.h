#pragma once
// The part of an object's picture that its output can show in the frame, found from where
// the output will draw it (position, rotation, zoom, perspective and group). A picture larger
// than any image, a long text, is then drawn only there, at its own scale.
#include <cstdint>
#include <optional>

#include "effect/effect_context.h"

namespace Effect {

// The point of a picture that its output turns about, as an offset from the picture's middle,
// in its pixels.
struct PicturePivot {
  double x = 0.0, y = 0.0;
};

// A rectangle of a picture's pixels, right and bottom excluded.
struct PictureRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool operator==(const PictureRect&) const = default;
};

// The rectangle of a picture of `width` x `height` that the context's object can show in its
// frame, the context's view centred for the whole picture, with a margin for the sampling at
// the frame's edges: the picture's rectangle cut to what lies in front of the eye and within
// the frame, however the output turns, tilts or zooms it (a plane whose horizon is in view
// shows only the part of the picture before it). Empty when none of it can show: off the
// frame, behind the eye, zoomed to nothing, flattened by its aspect or turned edge on. Nothing
// when that cannot be told: the frame has no size, or the object draws through its own quads.
// Under a camera, the camera's view is the eye. `margin` more picture pixels are taken on
// every side, for what is drawn across the part's edge. `pivot`, when given, stands for the
// view's centre (a float, a whole pixel off or more on a picture past 2^24 pixels wide).
std::optional<PictureRect> shownPart(EffectContext& context, int32_t width, int32_t height,
                                     double margin = 0.0,
                                     std::optional<PicturePivot> pivot = std::nullopt);

// The rectangle of such a picture that filters reading `reach` around each point need for
// what they draw in the frame: the part whose reach shows, also where the picture itself
// does not (a shadow cast into the frame from a picture beside it), with the reach around
// it on each side. Empty and nothing as for shownPart; nothing too for a reach past any
// picture's size.
std::optional<PictureRect> shownPartReaching(EffectContext& context, int32_t width,
                                             int32_t height, const PictureReach& reach,
                                             std::optional<PicturePivot> pivot = std::nullopt);

// The same for filters that also scale the picture about its middle (a resize), with reaches
// before and after: the shown part of the last picture, found where the frame shows it, taken
// back through each scale and reach to the picture's own pixels. Nothing also when the scaled
// part a filter would draw would be past the bound of a grown picture (a part zoomed a
// hundredfold beside a far shadow).
std::optional<PictureRect> shownPartReading(EffectContext& context, int32_t width,
                                            int32_t height, const PictureReading& reading,
                                            std::optional<PicturePivot> pivot = std::nullopt);

}  // namespace Effect
