#include "builtin/input/shown_part.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "effect/effect_context.h"
#include "gpu/render_buffer.h"
#include "render/effect_chain.h"
#include "render/transform.h"

namespace Effect {
namespace {

// Screen pixels added around the frame: the samples of its edge pixels reach half a pixel
// out, and a little rounding.
constexpr double kScreenMargin = 2.0;
// Picture pixels added around the shown part beyond the pixels one screen pixel spans: the
// filtered samples at its edge read their neighbours.
constexpr double kPictureMargin = 2.0;

using Matrix3 = std::array<std::array<double, 3>, 3>;

std::optional<Matrix3> inverted(const Matrix3& a) {
  const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  const double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  const double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  if (!std::isfinite(det) || det == 0.0) return std::nullopt;
  Matrix3 r;
  r[0] = {c00 / det, (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det,
          (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det};
  r[1] = {c01 / det, (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det,
          (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det};
  r[2] = {c02 / det, (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det,
          (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det};
  return r;
}

}  // namespace

std::optional<PictureRect> shownPart(EffectContext& context, int32_t width, int32_t height,
                                     double extra) {
  if (width <= 0 || height <= 0 || context.vertexList) return std::nullopt;
  const OutputView view = Render::Chain::getOutputView(context);
  if (!view.target || view.target->width() <= 0 || view.target->height() <= 0)
    return std::nullopt;
  // Under a camera the object is also drawn from its lights (their shadows), which see more
  // of it than the frame does.
  if (view.cameraControl) return std::nullopt;
  // The picture's plane (z = 0, its centre at the origin) to the frame's clip space: a
  // projective map of (x, y, 1) to (X, Y, W).
  const XMath::Matrix m = Render::getWorldViewMatrix(view);
  const Matrix3 toClip{{{m.m[0][0], m.m[1][0], m.m[3][0]},
                        {m.m[0][1], m.m[1][1], m.m[3][1]},
                        {m.m[0][3], m.m[1][3], m.m[3][3]}}};
  const std::optional<Matrix3> toPlane = inverted(toClip);
  if (!toPlane) return std::nullopt;
  const double frameWidth = view.target->width();
  const double frameHeight = view.target->height();
  const double m0 = -kScreenMargin;
  const std::array<std::array<double, 2>, 4> corners{{{m0, m0},
                                                      {frameWidth - m0, m0},
                                                      {frameWidth - m0, frameHeight - m0},
                                                      {m0, frameHeight - m0}}};
  std::array<std::array<double, 2>, 4> onPlane{};
  int inFront = 0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const double x = corners[i][0] / frameWidth * 2.0 - 1.0;
    const double y = 1.0 - corners[i][1] / frameHeight * 2.0;
    const auto& p = *toPlane;
    const double px = p[0][0] * x + p[0][1] * y + p[0][2];
    const double py = p[1][0] * x + p[1][1] * y + p[1][2];
    const double t = p[2][0] * x + p[2][1] * y + p[2][2];
    // The corner's ray meets the plane in front of the eye where the plane's point has a
    // positive depth (1 / t).
    if (!(t > 0.0)) continue;
    ++inFront;
    onPlane[i] = {px / t, py / t};
    if (!std::isfinite(onPlane[i][0]) || !std::isfinite(onPlane[i][1])) return std::nullopt;
  }
  // Every corner's ray misses the plane: the frame holds none of it.
  if (inFront == 0) return PictureRect{};
  // Some do and some do not: the plane's horizon is in the frame, and what shows of it has no
  // bound.
  if (inFront < 4) return std::nullopt;
  // The frame's corners lie on the plane within the quadrilateral they map to.
  double left = onPlane[0][0], right = left, top = onPlane[0][1], bottom = top;
  double texelsPerPixel = 0.0;
  for (std::size_t i = 0; i < onPlane.size(); ++i) {
    left = std::min(left, onPlane[i][0]);
    right = std::max(right, onPlane[i][0]);
    top = std::min(top, onPlane[i][1]);
    bottom = std::max(bottom, onPlane[i][1]);
    const auto& next = onPlane[(i + 1) % onPlane.size()];
    const double side = i % 2 == 0 ? frameWidth + 2 * kScreenMargin
                                   : frameHeight + 2 * kScreenMargin;
    texelsPerPixel =
        std::max(texelsPerPixel, std::hypot(next[0] - onPlane[i][0], next[1] - onPlane[i][1]) / side);
  }
  // A pixel of a shrunk picture samples the texels it spans around its centre.
  const double margin = kPictureMargin + 2.0 * std::ceil(texelsPerPixel) + std::max(extra, 0.0);
  const double halfWidth = width / 2.0;
  const double halfHeight = height / 2.0;
  const auto within = [](double value, int32_t most) {
    return static_cast<int32_t>(std::clamp(value, 0.0, static_cast<double>(most)));
  };
  PictureRect part{within(std::floor(left + halfWidth - margin), width),
                   within(std::floor(top + halfHeight - margin), height),
                   within(std::ceil(right + halfWidth + margin), width),
                   within(std::ceil(bottom + halfHeight + margin), height)};
  if (part.empty()) return PictureRect{};
  return part;
}

}  // namespace Effect
