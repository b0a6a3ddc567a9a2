/*
 * Computes where the hue ring and the saturation/value square lie, maps points to colours and back
 * to parts, and renders both into pixel buffers. The geometry from fit feeds the hit test, the
 * point conversions and the renderer, which must agree on centre, offset and span so that a click
 * picks the colour drawn there. The image keeps an RGBA and a BGRA copy in step and redraws as
 * little as it can: a new size or base angle redraws everything, a new hue just the square.
 */
#include "setting_window/color/color_circle_image.h"

#include <algorithm>
#include <cmath>

#include "gpu/image/color.h"

namespace Component {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kColorCircleImageTwoPi = 6.2831855f;
constexpr int32_t kHitSlack = 8;

float fraction(float value) { return value - std::floor(value); }

}  // namespace

ColorCircleGeometry ColorCircleGeometry::fit(int32_t width, int32_t height) {
  ColorCircleGeometry g;
  // A control of 202 by 300 gives diameter 200, ring 25, side 102, offset 49, left 1 and top 50.
  // The 2 taken off leaves a pixel free on either side.
  g.diameter = std::max(std::min(width, height) - 2, 0);
  g.ring = g.diameter / 8;
  // 0.7071 times the inner diameter is the largest square that fits inside the ring; the 4 taken
  // off keeps its corners clear of it. For diameter 200: 150 gives 106, then 102.
  g.side = std::max(static_cast<int32_t>((g.diameter - 2 * g.ring) * 0.70710677f) - 4, 0);
  g.offset = (g.diameter - g.side) / 2;
  // A zero diameter is the one sign of "no circle" that hitTest, update and the painting test. It
  // happens when the shorter side of the control is below 12 pixels.
  if (g.side == 0) g.diameter = 0;
  g.left = (width - g.diameter) / 2;
  g.top = (height - g.diameter) / 2;
  return g;
}

ColorCircleGeometry::Part ColorCircleGeometry::hitTest(int32_t x, int32_t y) const {
  if (diameter == 0) return kNone;
  const int32_t dx = x - left, dy = y - top;
  const float half = static_cast<float>(diameter / 2);
  const auto distance = static_cast<int32_t>(
      std::hypot(static_cast<float>(dx) - half, static_cast<float>(dy) - half));
  // Both distances are negative inside their part. With diameter 200, a point 60 pixels above the
  // centre is 15 from the ring and 9 from the square, so it hits neither.
  const int32_t ringDistance = std::abs(distance - (diameter - ring) / 2) - ring / 2;
  const int32_t squareDistance =
      std::max({offset - dx, dx - offset - side, offset - dy, dy - offset - side});
  if (ringDistance > kHitSlack && squareDistance > kHitSlack) return kNone;
  return ringDistance >= squareDistance ? kSquare : kRing;
}

bool ColorCircleGeometry::hueAt(float x, float y, float baseAngle, float& hue) const {
  const float half = static_cast<float>(diameter / 2);
  const float ex = x - static_cast<float>(left) - half;
  const float ey = y - static_cast<float>(top) - half;
  if (ex == 0.0f && ey == 0.0f) return false;
  // Passing x first and the negated y second makes the angle 0 at the top and growing clockwise. A
  // point right of the centre gives 0.25; a base angle of 90 makes it 0.5.
  hue = fraction(std::atan2(ex, -ey) / kColorCircleImageTwoPi + baseAngle / 360.0f + 1.0f);
  return true;
}

void ColorCircleGeometry::shadeAt(float x, float y, float& saturation, float& value) const {
  // Using side - 1 lets the first and last pixel reach exactly 0 and 1, as in renderSquare; the
  // lower bound of 1 avoids a division by zero.
  const float span = static_cast<float>(std::max(side - 1, 1));
  saturation = std::clamp((x - static_cast<float>(left + offset)) / span, 0.0f, 1.0f);
  value = std::clamp(1.0f - (y - static_cast<float>(top + offset)) / span, 0.0f, 1.0f);
}

bool ColorCircleImage::update(const ColorCircleGeometry& geometry, float hue, int32_t baseAngle) {
  const int32_t d = geometry.diameter;
  if (d <= 0) return false;
  const bool ringChanged = !ringValid_ || d != size || baseAngle != renderedAngle;
  if (!ringChanged && hue == renderedHue) return false;
  if (ringChanged) {
    size = d;
    // Stored before the call because renderRing takes its shift from renderedAngle.
    renderedAngle = baseAngle;
    renderRing(geometry);
    ringValid_ = true;
  }
  renderedHue = hue;
  // Needed after a ring change too, even with the same hue, because renderRing clears both
  // buffers, the square included.
  renderSquare(geometry, hue);
  return true;
}

void ColorCircleImage::renderRing(const ColorCircleGeometry& geometry) {
  const int32_t d = geometry.diameter;
  pixels.assign(static_cast<size_t>(d) * static_cast<size_t>(d) * 4, 0);
  devicePixels.assign(pixels.size(), 0);
  const float c = static_cast<float>(d / 2);
  const float inner = c - static_cast<float>(geometry.ring);
  const float shift = 6.0f - static_cast<float>(renderedAngle) / 60.0f;
  for (int32_t i = 0; i < d; ++i) {
    uint8_t* row = pixels.data() + static_cast<size_t>(i) * d * 4;
    uint8_t* deviceRow = devicePixels.data() + static_cast<size_t>(i) * d * 4;
    const float y = static_cast<float>(i) - c;
    for (int32_t j = 0; j < d; ++j) {
      const float x = static_cast<float>(j) - c;
      const float r = std::hypot(x, y);
      if (r < inner || r > c || (x == 0.0f && y == 0.0f)) continue;
      // The position on the six sextants of the wheel, taken modulo the full turn of six.
      const float turn = (std::atan2(x, y) + kPi) * 3.0f / kPi + shift;
      // The position falls as the hue grows: it is six minus six times the hue. Right of the
      // centre with base angle 0, turn is 10.5 and s is 4.5, which gives full green with red at
      // about half, hue 0.25.
      const float s = turn - 6.0f * std::floor(turn / 6.0f);
      const auto k = static_cast<int32_t>(s);
      const auto f = static_cast<int32_t>(std::lround(fraction(s) * 255.0f));
      int32_t red = 0, green = 0, blue = 0;
      switch (k) {
        case 0: red = 255, blue = f; break;
        case 1: red = 255 - f, blue = 255; break;
        case 2: green = f, blue = 255; break;
        case 3: green = 255, blue = 255 - f; break;
        case 4: red = f, green = 255; break;
        case 5: red = 255, green = 255 - f; break;
        default: break;
      }
      // The ring's edges fade out over one pixel.
      const auto a = std::min<int32_t>(
          static_cast<int32_t>(std::lround(std::min(r - inner, c - r) * 255.0f)), 255);
      // Premultiplied pixels need their colour scaled by alpha. Half a pixel inside the edge alpha
      // is 128, and a channel of 255 becomes 128.
      if (a < 255) {
        red = red * a / 255, green = green * a / 255, blue = blue * a / 255;
      }
      uint8_t* pixel = row + static_cast<size_t>(j) * 4;
      pixel[0] = static_cast<uint8_t>(red), pixel[1] = static_cast<uint8_t>(green);
      pixel[2] = static_cast<uint8_t>(blue), pixel[3] = static_cast<uint8_t>(a);
      uint8_t* device = deviceRow + static_cast<size_t>(j) * 4;
      device[0] = pixel[2], device[1] = pixel[1], device[2] = pixel[0], device[3] = pixel[3];
    }
  }
}

void ColorCircleImage::renderSquare(const ColorCircleGeometry& geometry, float hue) {
  const auto pure = Media::Color::hsvToRgb(hue, 1.0f, 1.0f);
  const float base[3] = {pure.red, pure.green, pure.blue};
  const int32_t d = geometry.diameter, s = geometry.side, o = geometry.offset;
  const float span = static_cast<float>(std::max(s - 1, 1));
  // Saturation runs along a row, value down the columns: a pixel is the value of its row
  // times its column's blend of white and the pure hue.
  columnShades_.resize(static_cast<size_t>(s) * 3);
  for (int32_t i = 0; i < s; ++i) {
    const float f = static_cast<float>(i) / span;
    for (int channel = 0; channel < 3; ++channel)
      columnShades_[static_cast<size_t>(i) * 3 + channel] = 1.0f + (base[channel] - 1.0f) * f;
  }
  for (int32_t j = 0; j < s; ++j) {
    // The top row has full value and the bottom row none. For pure red and a side of 101, the
    // middle pixel has t 127.5 and shades 1, 0.5, 0.5, which gives 128, 64, 64.
    const float t = 255.0f * static_cast<float>(s - j - 1) / span;
    const size_t start = (static_cast<size_t>(o + j) * d + o) * 4;
    uint8_t* pixel = pixels.data() + start;
    uint8_t* device = devicePixels.data() + start;
    const float* shade = columnShades_.data();
    for (int32_t i = 0; i < s; ++i, pixel += 4, device += 4, shade += 3) {
      // Rounded half away from zero, as lround does for these non-negative values: the
      // sum is exact in double precision.
      const auto red = static_cast<uint8_t>(static_cast<double>(t * shade[0]) + 0.5);
      const auto green = static_cast<uint8_t>(static_cast<double>(t * shade[1]) + 0.5);
      const auto blue = static_cast<uint8_t>(static_cast<double>(t * shade[2]) + 0.5);
      pixel[0] = red, pixel[1] = green, pixel[2] = blue, pixel[3] = 255;
      device[0] = blue, device[1] = green, device[2] = red, device[3] = 255;
    }
  }
}

}  // namespace Component
