#include "render/texel_footprint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "gpu/shader/vertex_list.h"

namespace Render {
namespace {

// The flat shader samples a grid once the footprint reaches 1.05 texels; one texel and a
// little rounding stays well below that.
constexpr double kMaxFootprint = 1.001;
// The depths of the corners may differ by this much (relative) and still count as equal:
// the footprint then varies by about twice as much over the quad.
constexpr double kDepthTolerance = 1e-4;
// How far (in pixels) a corner may lie from a pixel corner, and a side from the texture's
// length, for pixel centres to count as texel centres: a filtered sample then weighs a
// neighbour by at most about this much, a fraction of a level in 8 bits.
constexpr double kAlignTolerance = 1e-3;

struct ScreenPoint {
  double x = 0.0, y = 0.0, w = 0.0;
};

ScreenPoint project(const float m[16], double x, double y, int32_t width, int32_t height) {
  const double clipX = m[0] * x + m[1] * y + m[3];
  const double clipY = m[4] * x + m[5] * y + m[7];
  const double clipW = m[12] * x + m[13] * y + m[15];
  return {(clipX / clipW * 0.5 + 0.5) * width, (0.5 - clipY / clipW * 0.5) * height, clipW};
}

// The quad on the screen: the corner of texture coordinate (0, 0) and the steps from it to
// the corners (1, 0) and (0, 1). The fourth corner follows from them once the depth is the
// same everywhere.
struct FlatQuad {
  double x = 0.0, y = 0.0;
  double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
};

// Nothing for an empty texture or target, or for a quad whose corners do not share one depth
// in front of the eye.
std::optional<FlatQuad> flatQuadOnScreen(const float projection[16], float halfWidth,
                                         float halfHeight, uint32_t textureWidth,
                                         uint32_t textureHeight, int32_t targetWidth,
                                         int32_t targetHeight) {
  if (textureWidth == 0 || textureHeight == 0 || targetWidth <= 0 || targetHeight <= 0)
    return std::nullopt;
  const ScreenPoint origin = project(projection, -halfWidth, -halfHeight, targetWidth, targetHeight);
  const ScreenPoint alongU = project(projection, halfWidth, -halfHeight, targetWidth, targetHeight);
  const ScreenPoint alongV = project(projection, -halfWidth, halfHeight, targetWidth, targetHeight);
  const ScreenPoint across = project(projection, halfWidth, halfHeight, targetWidth, targetHeight);
  if (!(origin.w > 0.0)) return std::nullopt;
  const double tolerance = origin.w * kDepthTolerance;
  for (const ScreenPoint& corner : {alongU, alongV, across})
    if (!(std::abs(corner.w - origin.w) <= tolerance)) return std::nullopt;
  return FlatQuad{origin.x,          origin.y,          alongU.x - origin.x,
                  alongU.y - origin.y, alongV.x - origin.x, alongV.y - origin.y};
}

bool near(double value, double expected) { return std::abs(value - expected) <= kAlignTolerance; }

bool onTexelCentres(const FlatQuad& quad, uint32_t textureWidth, uint32_t textureHeight) {
  if (!near(std::abs(quad.ax), textureWidth) || !near(quad.ay, 0.0) || !near(quad.bx, 0.0) ||
      !near(std::abs(quad.by), textureHeight))
    return false;
  return near(quad.x, std::round(quad.x)) && near(quad.y, std::round(quad.y));
}

}  // namespace

bool mapsAtMostOneTexel(const float projection[16], float halfWidth, float halfHeight,
                        uint32_t textureWidth, uint32_t textureHeight, int32_t targetWidth,
                        int32_t targetHeight) {
  const auto quad = flatQuadOnScreen(projection, halfWidth, halfHeight, textureWidth,
                                     textureHeight, targetWidth, targetHeight);
  if (!quad) return false;
  // Screen = origin + u * a + v * b; the pixel's steps in (u, v) come from the inverse.
  const double determinant = quad->ax * quad->by - quad->ay * quad->bx;
  if (!std::isfinite(determinant) || determinant == 0.0) return false;
  const double duDx = quad->by / determinant, duDy = -quad->bx / determinant;
  const double dvDx = -quad->ay / determinant, dvDy = quad->ax / determinant;
  const double footprintU = (std::abs(duDx) + std::abs(duDy)) * textureWidth;
  const double footprintV = (std::abs(dvDx) + std::abs(dvDy)) * textureHeight;
  return footprintU <= kMaxFootprint && footprintV <= kMaxFootprint;
}

bool landsOnTexelCentres(const float projection[16], float halfWidth, float halfHeight,
                         uint32_t textureWidth, uint32_t textureHeight, int32_t targetWidth,
                         int32_t targetHeight) {
  const auto quad = flatQuadOnScreen(projection, halfWidth, halfHeight, textureWidth,
                                     textureHeight, targetWidth, targetHeight);
  return quad && onTexelCentres(*quad, textureWidth, textureHeight);
}

std::optional<PixelOrigin> pixelForPixelOrigin(const float projection[16], float halfWidth,
                                               float halfHeight, uint32_t textureWidth,
                                               uint32_t textureHeight, int32_t targetWidth,
                                               int32_t targetHeight) {
  const auto quad = flatQuadOnScreen(projection, halfWidth, halfHeight, textureWidth,
                                     textureHeight, targetWidth, targetHeight);
  if (!quad || !onTexelCentres(*quad, textureWidth, textureHeight)) return std::nullopt;
  if (!(quad->ax > 0.0 && quad->by > 0.0)) return std::nullopt;
  // Far outside the target the origin is of no use; it stays within int32 this way.
  const double limit = 1e9;
  if (!(std::abs(quad->x) < limit && std::abs(quad->y) < limit)) return std::nullopt;
  return PixelOrigin{static_cast<int32_t>(std::lround(quad->x)),
                     static_cast<int32_t>(std::lround(quad->y))};
}

bool coversTarget(PixelOrigin origin, uint32_t textureWidth, uint32_t textureHeight,
                  int32_t targetWidth, int32_t targetHeight) {
  return origin.x <= 0 && origin.y <= 0 &&
         static_cast<int64_t>(origin.x) + textureWidth >= targetWidth &&
         static_cast<int64_t>(origin.y) + textureHeight >= targetHeight;
}

namespace {

// The flat shader's 2 x 2 variant serves footprints under three texels. The margin covers the
// rounding of the derivatives on the GPU and, under perspective, the differences that the
// GPU's 2 x 2 pixel blocks take just beside a triangle's edge.
constexpr double kMaxSmallFootprint = 2.9;

// A corner on the screen: its position in pixels, 1 / w, and its texture coordinates in
// texels divided by w, which the rasteriser interpolates linearly across the screen.
struct ScreenCorner {
  double x = 0.0, y = 0.0, q = 0.0, u = 0.0, v = 0.0;
};

template <class Vertex>
std::optional<ScreenCorner> screenCorner(const float m[16], const Vertex& vertex,
                                         double textureWidth, double textureHeight,
                                         int32_t targetWidth, int32_t targetHeight) {
  const double x = vertex.x, y = vertex.y, z = vertex.z;
  const double clipX = m[0] * x + m[1] * y + m[2] * z + m[3];
  const double clipY = m[4] * x + m[5] * y + m[6] * z + m[7];
  const double clipW = m[12] * x + m[13] * y + m[14] * z + m[15];
  if (!(clipW > 0.0)) return std::nullopt;
  const double q = 1.0 / clipW;
  return ScreenCorner{(clipX * q * 0.5 + 0.5) * targetWidth, (0.5 - clipY * q * 0.5) * targetHeight,
                      q, vertex.u * textureWidth * q, vertex.v * textureHeight * q};
}

// Whether no pixel inside triangle a, b, c spans kMaxSmallFootprint texels along u or v.
// The texture coordinate is u = U / Q, with U and Q affine on the screen, so
// du/dx = (Ux Q - Qx U) / Q^2: the numerator is affine as well, largest in size at a corner,
// and Q is smallest at a corner, which bounds the footprint |du/dx| + |du/dy| over the whole
// triangle (exactly, without perspective). A triangle of no area covers no pixel.
bool triangleSpansUnderThree(const ScreenCorner& a, const ScreenCorner& b, const ScreenCorner& c) {
  const double e1x = b.x - a.x, e1y = b.y - a.y;
  const double e2x = c.x - a.x, e2y = c.y - a.y;
  const double determinant = e1x * e2y - e1y * e2x;
  if (determinant == 0.0) return true;
  const auto gradient = [&](double fa, double fb, double fc) {
    return std::pair{((fb - fa) * e2y - (fc - fa) * e1y) / determinant,
                     ((fc - fa) * e1x - (fb - fa) * e2x) / determinant};
  };
  const auto [qx, qy] = gradient(a.q, b.q, c.q);
  const auto [ux, uy] = gradient(a.u, b.u, c.u);
  const auto [vx, vy] = gradient(a.v, b.v, c.v);
  double uxMost = 0.0, uyMost = 0.0, vxMost = 0.0, vyMost = 0.0;
  double qLeast = a.q;
  for (const ScreenCorner* corner : {&a, &b, &c}) {
    uxMost = std::max(uxMost, std::abs(ux * corner->q - qx * corner->u));
    uyMost = std::max(uyMost, std::abs(uy * corner->q - qy * corner->u));
    vxMost = std::max(vxMost, std::abs(vx * corner->q - qx * corner->v));
    vyMost = std::max(vyMost, std::abs(vy * corner->q - qy * corner->v));
    qLeast = std::min(qLeast, corner->q);
  }
  const double squared = qLeast * qLeast;
  const double footprintU = (uxMost + uyMost) / squared;
  const double footprintV = (vxMost + vyMost) / squared;
  // Written so that a NaN answers no.
  return footprintU < kMaxSmallFootprint && footprintV < kMaxSmallFootprint;
}

template <class Vertex>
bool quadsSpanUnderThree(const float projection[16], const std::vector<Vertex>& vertices,
                         uint32_t textureWidth, uint32_t textureHeight, int32_t targetWidth,
                         int32_t targetHeight) {
  // Only whole quads are drawn.
  const std::size_t quads = vertices.size() / 4;
  for (std::size_t quad = 0; quad < quads; ++quad) {
    std::array<ScreenCorner, 4> c;
    for (std::size_t i = 0; i < 4; ++i) {
      const auto corner = screenCorner(projection, vertices[quad * 4 + i], textureWidth,
                                       textureHeight, targetWidth, targetHeight);
      if (!corner) return false;
      c[i] = *corner;
    }
    // Both ways of splitting the quad: the list draws it along Q-S, or along P-R when folded.
    if (!triangleSpansUnderThree(c[0], c[1], c[3]) || !triangleSpansUnderThree(c[1], c[2], c[3]) ||
        !triangleSpansUnderThree(c[0], c[1], c[2]) || !triangleSpansUnderThree(c[0], c[2], c[3]))
      return false;
  }
  return true;
}

}  // namespace

bool spansUnderThreeTexels(const float projection[16], const Media::VertexList& list,
                           uint32_t textureWidth, uint32_t textureHeight, int32_t targetWidth,
                           int32_t targetHeight) {
  if (textureWidth == 0 || textureHeight == 0 || targetWidth <= 0 || targetHeight <= 0)
    return false;
  if (const auto* plain = dynamic_cast<const Media::VertexListTemplate<Media::XYZ_UV>*>(&list))
    return quadsSpanUnderThree(projection, plain->vertices, textureWidth, textureHeight,
                               targetWidth, targetHeight);
  if (const auto* normal = dynamic_cast<const Media::VertexListTemplate<Media::XYZ_UV_NORM>*>(&list))
    return quadsSpanUnderThree(projection, normal->vertices, textureWidth, textureHeight,
                               targetWidth, targetHeight);
  return false;
}

}  // namespace Render
