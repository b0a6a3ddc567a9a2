#include "builtin/input/shown_part.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "effect/effect_context.h"
#include "gpu/pixel_format.h"
#include "gpu/render_buffer.h"
#include "render/effect_chain.h"
#include "render/transform.h"

namespace Effect {
namespace {

// Screen pixels added around the frame: a pixel at the frame's edge samples the picture over
// its footprint around its centre (at most a pixel across, however the picture is shrunk),
// and a little rounding.
constexpr double kScreenMargin = 2.0;
// Picture pixels added around the shown part: the filtered samples at its edge read their
// neighbours.
constexpr double kPictureMargin = 2.0;
// A plane whose directions (or whose plane and the eye) are nearer than this share of their
// lengths to lying in one line (one plane) is seen edge on, or at no size: it covers no area.
constexpr double kFlat = 1e-9;

// A point of the picture's plane (its centre at the origin) and where it lies in the frame's
// clip space: both change linearly along a side, so a side cut at a clip plane is cut at the
// same share in both.
struct Corner {
  double x, y;     // on the plane
  double cx, cy, w;  // in clip space
};

// The corners of `polygon` on the side of the plane where `inside` is not negative; `inside`
// is linear in the clip coordinates.
template <class Inside>
std::vector<Corner> clipped(const std::vector<Corner>& polygon, Inside inside) {
  std::vector<Corner> kept;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Corner& a = polygon[i];
    const Corner& b = polygon[(i + 1) % polygon.size()];
    const double da = inside(a);
    const double db = inside(b);
    if (da >= 0.0) kept.push_back(a);
    if ((da >= 0.0) != (db >= 0.0)) {
      const double t = da / (da - db);
      kept.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.cx + (b.cx - a.cx) * t,
                      a.cy + (b.cy - a.cy) * t, a.w + (b.w - a.w) * t});
    }
  }
  return kept;
}

// A picture coordinate cut to 0 .. `side`.
// Reaches this far are no reach: a part of them would be as large as the picture.
constexpr double kMostReach = 1 << 20;

int32_t within(double value, int32_t side) {
  return static_cast<int32_t>(std::clamp(value, 0.0, static_cast<double>(side)));
}

}  // namespace

std::optional<PictureRect> shownPart(EffectContext& context, int32_t width, int32_t height,
                                     double extra, std::optional<PicturePivot> pivot) {
  if (width <= 0 || height <= 0 || context.vertexList) return std::nullopt;
  OutputView view = Render::Chain::getOutputView(context);
  // The plane's origin at the pivot, and the picture's corners placed about it in doubles: the
  // map's floats would place a corner a billion pixels off the pivot tens of pixels off.
  if (!pivot) pivot = PicturePivot{view.centerX, view.centerY};
  view.centerX = view.centerY = 0.0f;
  if (!view.target || view.target->width() <= 0 || view.target->height() <= 0)
    return std::nullopt;
  // The picture's plane (z = 0, the pivot at the origin) to the frame's clip space: a
  // projective map of (x, y, 1) to (X, Y, W), as the frame draws it (under a camera, the
  // camera's view; its lights light what the frame shows).
  const XMath::Matrix m =
      XMath::multiply(Render::getDrawnObjectMatrix(view), Render::getViewMatrix(view));
  const std::array<std::array<double, 3>, 3> toClip{{{m.m[0][0], m.m[1][0], m.m[3][0]},
                                                     {m.m[0][1], m.m[1][1], m.m[3][1]},
                                                     {m.m[0][3], m.m[1][3], m.m[3][3]}}};
  const auto& a = toClip;
  // The images of the plane's two directions and of its centre.
  const std::array<double, 3> alongX{a[0][0], a[1][0], a[2][0]};
  const std::array<double, 3> alongY{a[0][1], a[1][1], a[2][1]};
  const std::array<double, 3> centre{a[0][2], a[1][2], a[2][2]};
  const std::array<double, 3> normal{alongX[1] * alongY[2] - alongX[2] * alongY[1],
                                     alongX[2] * alongY[0] - alongX[0] * alongY[2],
                                     alongX[0] * alongY[1] - alongX[1] * alongY[0]};
  const auto length = [](const std::array<double, 3>& v) { return std::hypot(v[0], v[1], v[2]); };
  const double spread = length(normal);
  const double facing =
      std::abs(normal[0] * centre[0] + normal[1] * centre[1] + normal[2] * centre[2]);
  if (!std::isfinite(spread) || !std::isfinite(facing) || !std::isfinite(length(centre)))
    return std::nullopt;
  // Zoomed to nothing or flattened by its aspect (its directions meet), or turned edge on to
  // the eye (the eye lies in its plane): it covers no area of the frame.
  if (!(spread > kFlat * length(alongX) * length(alongY)) ||
      !(facing > kFlat * spread * length(centre)))
    return PictureRect{};

  // The picture's rectangle cut to what lies in front of the eye and within the frame (and its
  // margin).
  const double halfWidth = width / 2.0;
  const double halfHeight = height / 2.0;
  std::vector<Corner> polygon;
  const std::array<std::array<double, 2>, 4> corners{
      {{-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {halfWidth, halfHeight}, {-halfWidth, halfHeight}}};
  for (const auto& [x, y] : corners) {
    const double px = x - pivot->x, py = y - pivot->y;
    polygon.push_back({x, y, a[0][0] * px + a[0][1] * py + a[0][2],
                       a[1][0] * px + a[1][1] * py + a[1][2],
                       a[2][0] * px + a[2][1] * py + a[2][2]});
  }
  double deepest = 0.0;
  for (const Corner& c : polygon) deepest = std::max(deepest, std::abs(c.w));
  // In front of the eye: a positive depth, kept off zero so that the frame's sides below
  // divide by it safely.
  const double nearest = deepest * 1e-12;
  polygon = clipped(polygon, [nearest](const Corner& c) { return c.w - nearest; });
  const double reachX = 1.0 + 2.0 * kScreenMargin / view.target->width();
  const double reachY = 1.0 + 2.0 * kScreenMargin / view.target->height();
  polygon = clipped(polygon, [reachX](const Corner& c) { return reachX * c.w - c.cx; });
  polygon = clipped(polygon, [reachX](const Corner& c) { return reachX * c.w + c.cx; });
  polygon = clipped(polygon, [reachY](const Corner& c) { return reachY * c.w - c.cy; });
  polygon = clipped(polygon, [reachY](const Corner& c) { return reachY * c.w + c.cy; });
  if (polygon.empty()) return PictureRect{};

  double left = polygon[0].x, right = left, top = polygon[0].y, bottom = top;
  for (const Corner& c : polygon) {
    left = std::min(left, c.x);
    right = std::max(right, c.x);
    top = std::min(top, c.y);
    bottom = std::max(bottom, c.y);
  }
  const double margin = kPictureMargin + std::max(extra, 0.0);
  // What shows of the picture's pixels, with the margin around it for the samples (and the
  // caller's) that read across the part's edge.
  PictureRect part{within(std::floor(left + halfWidth - margin), width),
                   within(std::floor(top + halfHeight - margin), height),
                   within(std::ceil(right + halfWidth + margin), width),
                   within(std::ceil(bottom + halfHeight + margin), height)};
  if (part.empty()) return PictureRect{};
  return part;
}

std::optional<PictureRect> shownPartReaching(EffectContext& context, int32_t width,
                                             int32_t height, const PictureReach& reach,
                                             std::optional<PicturePivot> pivot) {
  const double most = reach.most();
  if (!(most <= kMostReach)) return std::nullopt;
  // What shows of the picture grown by the reach on every side: a point whose reach meets the
  // picture lies in it.
  const auto grow = static_cast<int64_t>(std::ceil(most));
  const int64_t grownWidth = width + 2 * grow;
  const int64_t grownHeight = height + 2 * grow;
  if (grownWidth > INT32_MAX || grownHeight > INT32_MAX) return std::nullopt;
  const std::optional<PictureRect> shown = shownPart(context, static_cast<int32_t>(grownWidth),
                                                     static_cast<int32_t>(grownHeight), 0.0, pivot);
  if (!shown || shown->empty()) return shown;
  const double g = static_cast<double>(grow);
  PictureRect part{within(std::floor(shown->left - g - reach.left), width),
                   within(std::floor(shown->top - g - reach.top), height),
                   within(std::ceil(shown->right - g + reach.right), width),
                   within(std::ceil(shown->bottom - g + reach.bottom), height)};
  if (part.empty()) return PictureRect{};
  return part;
}

namespace {

// A span of one axis, in a picture's pixels measured from the point its output turns about.
struct Span {
  double low, high;
};

// One axis of a reading: the reach on each side before the first scale, then each scale with
// its resampling's reach and the reach after it.
struct AxisReading {
  double before, after;  // towards lower and higher coordinates
  struct Scaled {
    double scale, read, before, after;
  };
  std::vector<Scaled> scaled;
};

}  // namespace

std::optional<PictureRect> shownPartReading(EffectContext& context, int32_t width,
                                            int32_t height, const PictureReading& reading,
                                            std::optional<PicturePivot> pivot) {
  if (reading.scaled.empty())
    return shownPartReaching(context, width, height, reading.reach, pivot);
  if (width <= 0 || height <= 0) return std::nullopt;
  if (!pivot) {
    const OutputView view = Render::Chain::getOutputView(context);
    pivot = PicturePivot{view.centerX, view.centerY};
  }
  if (!(reading.reach.most() <= kMostReach)) return std::nullopt;
  AxisReading across{reading.reach.left, reading.reach.right, {}};
  AxisReading down{reading.reach.top, reading.reach.bottom, {}};
  for (const PictureReading::Scaled& s : reading.scaled) {
    if (!(s.reach.most() <= kMostReach) || !(s.scale.readX <= kMostReach) ||
        !(s.scale.readY <= kMostReach))
      return std::nullopt;
    across.scaled.push_back({s.scale.x, s.scale.readX, s.reach.left, s.reach.right});
    down.scaled.push_back({s.scale.y, s.scale.readY, s.reach.top, s.reach.bottom});
  }
  // Forward: where each picture of the chain can lie about the pivot, and where the middle that
  // each scale turns about can lie. A filter reading so far around each point grows (or moves)
  // its picture by no more than that on a side, and so moves its middle by no more than its
  // larger side; a scale keeps its middle (to its rounding of the new size) and scales the
  // rest about it.
  struct Forward {
    Span extent;
    std::vector<Span> middles;  // of the picture each scale is given
  };
  const auto forward = [](const AxisReading& axis, double side, double centre) {
    Forward f{{-side / 2.0 - centre, side / 2.0 - centre}, {}};
    Span middle{-centre, -centre};
    const auto grow = [&](double low, double high) {
      const double most = std::max(low, high);
      f.extent.low -= most;
      f.extent.high += most;
      middle.low -= most;
      middle.high += most;
    };
    grow(axis.before, axis.after);
    for (const AxisReading::Scaled& s : axis.scaled) {
      f.middles.push_back(middle);
      const auto scaled = [&](double at, double m) { return s.scale * (at - m) + m; };
      f.extent = {
          std::min(scaled(f.extent.low, middle.low), scaled(f.extent.low, middle.high)) - 1.0,
          std::max(scaled(f.extent.high, middle.low), scaled(f.extent.high, middle.high)) + 1.0};
      middle.low -= 0.5;
      middle.high += 0.5;
      grow(s.before, s.after);
    }
    return f;
  };
  const Forward x = forward(across, width, pivot->x);
  const Forward y = forward(down, height, pivot->y);
  const double boxWidth = std::ceil(x.extent.high - x.extent.low);
  const double boxHeight = std::ceil(y.extent.high - y.extent.low);
  if (!(boxWidth <= INT32_MAX && boxHeight <= INT32_MAX)) return std::nullopt;
  // What shows of the last picture, as a box about the pivot that holds it wherever it lies.
  const std::optional<PictureRect> shown = shownPart(
      context, static_cast<int32_t>(boxWidth), static_cast<int32_t>(boxHeight), 0.0,
      PicturePivot{-(x.extent.low + x.extent.low + boxWidth) / 2.0,
                   -(y.extent.low + y.extent.low + boxHeight) / 2.0});
  if (!shown || shown->empty()) return shown;
  // Backward: what each picture must hold for what shows of the next, through each reach and
  // each scale (its new pixels' centres sample the input about the middle, the resampling
  // reading around them).
  const auto backward = [](const AxisReading& axis, const Forward& f, Span need,
                           double& largestScaled) {
    for (std::size_t k = axis.scaled.size(); k-- > 0;) {
      const AxisReading::Scaled& s = axis.scaled[k];
      need.low -= s.before;
      need.high += s.after;
      const double turn = 1.0 - 1.0 / s.scale;
      const Span m = f.middles[k];
      const double margin = s.read + 1.0 / s.scale + 1.0;
      need = {need.low / s.scale + std::min(turn * m.low, turn * m.high) - margin,
              need.high / s.scale + std::max(turn * m.low, turn * m.high) + margin};
      // The scaled part the filter draws from what it is given of this: what the filters
      // before it grew the part by too.
      const double grown = k == 0 ? axis.before + axis.after
                                  : axis.scaled[k - 1].before + axis.scaled[k - 1].after;
      largestScaled = std::max(largestScaled, (need.high - need.low + grown) * s.scale);
    }
    need.low -= axis.before;
    need.high += axis.after;
    return need;
  };
  double scaledWidth = 0.0, scaledHeight = 0.0;
  const Span needX = backward(across, x, {x.extent.low + shown->left, x.extent.low + shown->right},
                              scaledWidth);
  const Span needY = backward(down, y, {y.extent.low + shown->top, y.extent.low + shown->bottom},
                              scaledHeight);
  if (!(scaledWidth * scaledHeight <= static_cast<double>(Media::kMostGrownPicturePixels)) ||
      !(std::max(scaledWidth, scaledHeight) <= static_cast<double>(Media::kMaxTextureSide)))
    return std::nullopt;
  const double originX = width / 2.0 + pivot->x, originY = height / 2.0 + pivot->y;
  PictureRect part{within(std::floor(needX.low + originX), width),
                   within(std::floor(needY.low + originY), height),
                   within(std::ceil(needX.high + originX), width),
                   within(std::ceil(needY.high + originY), height)};
  if (part.empty()) return PictureRect{};
  return part;
}

}  // namespace Effect
