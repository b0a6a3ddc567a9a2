#pragma once
// The colour circle's geometry and its picture: a hue ring (the hue at the top set by the
// base angle, hues growing clockwise) around a square of saturation (left to right) and
// value (top to bottom) of one hue, rendered pixel by pixel into an RGBA image with
// premultiplied alpha. Kept apart from the control so that it can be measured and checked
// without a window.
#include <cstdint>
#include <vector>

namespace Component {

struct ColorCircleGeometry {
  int32_t diameter = 0;  // D: 0 when the control is too small for a square
  int32_t ring = 0;      // T: the ring's width
  int32_t side = 0;      // S: the inner square's side
  int32_t offset = 0;    // O: the square's offset inside the circle's box
  int32_t left = 0;      // the circle's box in the control
  int32_t top = 0;

  // The largest circle centred in a control of the size.
  static ColorCircleGeometry fit(int32_t width, int32_t height);

  enum Part : int32_t { kNone = 0, kRing = 1, kSquare = 2 };
  // The part a point of the control is on or within 8 pixels of; the nearer of the two,
  // the square on a tie.
  Part hitTest(int32_t x, int32_t y) const;
  // The hue (0..1) of a point of the control seen from the centre; false at the centre.
  bool hueAt(float x, float y, float baseAngle, float& hue) const;
  // Saturation and value of a point of the control, clamped into the square.
  void shadeAt(float x, float y, float& saturation, float& value) const;
};

struct ColorCircleImage {
  int32_t size = 0;           // D of the picture held
  float renderedHue = -1.0f;  // the hue of the square; -1: render again
  int32_t renderedAngle = 0;
  std::vector<uint8_t> pixels;  // size x size x RGBA, premultiplied
  // The same picture in the drawing layer's pixel format (premultiplied B, G, R, A), which
  // a bitmap takes as it is.
  std::vector<uint8_t> devicePixels;

  // Renders the picture again when the size, the hue or the base angle changed; true when
  // it did. A new hue renders the square only: the ring does not depend on it, so a drag
  // along the ring keeps the ring's pixels.
  bool update(const ColorCircleGeometry& geometry, float hue, int32_t baseAngle);
  void invalidate() {
    renderedHue = -1.0f;
    ringValid_ = false;
  }

 private:
  void renderRing(const ColorCircleGeometry& geometry);
  void renderSquare(const ColorCircleGeometry& geometry, float hue);

  bool ringValid_ = false;
  std::vector<float> columnShades_;  // the square's per-column factors, three a column
};

}  // namespace Component
