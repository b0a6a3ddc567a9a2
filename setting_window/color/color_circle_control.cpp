/*
 * Turns mouse drags on a hue ring and its inner square into colour changes of the owning window,
 * and paints that picture with its markers. A move or resize fits the geometry. A press picks the
 * dragged part by hit test, opens an edit and applies the point; drag steps apply further points,
 * and endDrag closes the edit. The control keeps no colour of its own: it reads the window's HSV,
 * changes a copy and hands it back.
 */
#include "setting_window/color/color_circle_control.h"

#include <cmath>
#include <memory>

#include "gpu/com_resource.h"
#include "gpu/draw2d/draw_resource.h"
#include "setting_window/color/color_setting_component.h"
#include "ui/controls/control_paint.h"
#include "ui/window_mouse.h"

namespace Component {
namespace {

constexpr float kTwoPi = 6.2831855f;

}  // namespace

EffectColorCircleControl::EffectColorCircleControl(Window::WindowControlContainer& container,
                                                   EffectColorSettingComponent& owner)
    : WindowControlRenderTarget(container, 0, 0, 0, 0), window(owner) {}

EffectColorCircleControl::~EffectColorCircleControl() = default;

void EffectColorCircleControl::procMove() {
  geometry = ColorCircleGeometry::fit(fullRect.width, fullRect.height);
  updateBitmap();
}

void EffectColorCircleControl::updateBitmap() {
  // The bitmap is dropped only when the pixels really changed. The position is not part of that
  // test, so a control that moves without changing its circle's diameter keeps its bitmap.
  if (image.update(geometry, window.hsv().hue, window.circleAngle)) deviceBitmap.reset();
}

void EffectColorCircleControl::procMouseMove(int32_t x, int32_t y) {
  const int32_t part = geometry.hitTest(x, y);
  if (part == hoverPart) return;
  hoverPart = part;
  Control::repaint(*this);
}

void EffectColorCircleControl::procMouseLeave() {
  hoverPart = ColorCircleGeometry::kNone;
  Control::repaint(*this);
}

void EffectColorCircleControl::procLButtonDown(int32_t x, int32_t y) {
  hoverPart = geometry.hitTest(x, y);
  if (hoverPart == ColorCircleGeometry::kNone || dragPart != ColorCircleGeometry::kNone) return;
  // The part is fixed for the whole drag and applyPosition reads it, so it is set first. The
  // pointer may then cross from the ring into the square and still turn only the hue.
  dragPart = hoverPart;
  // Drag steps report positions inside the control.
  if (mouseService) mouseService->beginDrag(0, 0, Window::MouseCursor::Program143);
  // The edit opens before the first point is applied, so that the press itself belongs to the same
  // edit as the drag steps.
  window.beginColorEdit();
  applyPosition(x, y);
}

void EffectColorCircleControl::procMouseDrag(int32_t x, int32_t y) {
  if (dragPart != ColorCircleGeometry::kNone) applyPosition(x, y);
}

void EffectColorCircleControl::procLButtonUp(int32_t, int32_t) { endDrag(); }

void EffectColorCircleControl::applyPosition(int32_t x, int32_t y) {
  ColorHsvState hsv = window.hsv();
  const auto px = static_cast<float>(x), py = static_cast<float>(y);
  if (dragPart == ColorCircleGeometry::kRing) {
    // The exact centre has no direction; the hue then stays as it was and nothing is applied.
    if (!geometry.hueAt(px, py, static_cast<float>(window.circleAngle), hsv.hue)) return;
  } else if (dragPart == ColorCircleGeometry::kSquare) {
    geometry.shadeAt(px, py, hsv.saturation, hsv.value);
  } else {
    return;
  }
  window.setHsv(hsv);
  window.applyColor();
}

void EffectColorCircleControl::endDrag() {
  // Button release, key release and both cancel calls can all arrive for one drag. Clearing
  // dragPart on the first of them keeps one endColorEdit for each beginColorEdit.
  if (dragPart == ColorCircleGeometry::kNone) return;
  dragPart = ColorCircleGeometry::kNone;
  window.endColorEdit();
}

void EffectColorCircleControl::procPaint() {
  if (!Control::isPaintable(*this)) return;
  Control::ControlDrawScope scope(*this);
  Media::RenderTarget& target = scope.target();
  scope.fillClip(*scope.brushes().Grouping.get());
  const int32_t d = geometry.diameter;
  if (d == 0) return;
  // The hue may have changed since procMove, for example through applyPosition, so the picture is
  // brought up to date before the bitmap is tested.
  updateBitmap();
  if (!deviceBitmap) {
    // The picture is kept in the drawing layer's own pixel format: the bitmap copies it as
    // it is.
    const auto side = static_cast<uint32_t>(d);
    deviceBitmap = std::make_unique<Media::ComResource<Media::Bitmap>>();
    deviceBitmap->adopt(
        std::make_unique<Media::Bitmap>(side, side, image.devicePixels.data(), side * 4));
  }
  if (deviceBitmap)
    target.drawBitmap(*deviceBitmap->get(), geometry.left, geometry.top, geometry.left + d,
                      geometry.top + d, 1.0f);
  // Halving the diameter as an integer matches the centre used by the renderer and the hit test: a
  // diameter of 101 gives 50 in all three.
  const float cx = static_cast<float>(geometry.left) + static_cast<float>(d / 2);
  const float cy = static_cast<float>(geometry.top) + static_cast<float>(d / 2);
  auto& brushes = scope.brushes();
  if (hoverPart == ColorCircleGeometry::kRing) {
    target.drawCircle({cx, cy}, static_cast<float>(d / 2), *brushes.AnchorHover.get(), 1.5f, nullptr);
    target.drawCircle({cx, cy}, static_cast<float>((d - 2 * geometry.ring) / 2),
                      *brushes.AnchorHover.get(), 1.5f, nullptr);
  } else if (hoverPart == ColorCircleGeometry::kSquare) {
    const float q = static_cast<float>(geometry.side / 2) + 0.5f;
    scope.drawLine({cx - q, cy - q}, {cx + q, cy - q}, 1.2f, *brushes.AnchorHover.get());
    scope.drawLine({cx + q, cy - q}, {cx + q, cy + q}, 1.2f, *brushes.AnchorHover.get());
    scope.drawLine({cx + q, cy + q}, {cx - q, cy + q}, 1.2f, *brushes.AnchorHover.get());
    scope.drawLine({cx - q, cy + q}, {cx - q, cy - q}, 1.2f, *brushes.AnchorHover.get());
  }
  // The hue marker: a small bar across the ring at the hue.
  const ColorHsvState& hsv = window.hsv();
  // This is the inverse of hueAt: the angle runs clockwise from the top. Hue 0.25 with base angle
  // 0 gives a quarter turn, so u is (1, 0), pointing right, and t is the direction along the ring.
  const float a = (hsv.hue - static_cast<float>(window.circleAngle) / 360.0f) * kTwoPi;
  const Media::Point2F u{std::sin(a), -std::cos(a)}, t{-std::cos(a), -std::sin(a)};
  // The middle of the ring's width. With diameter 200 and ring 25, reach is 87 and half is 11, so
  // the bar spans radii 76 to 98 inside a ring of 75 to 100.
  const float reach = static_cast<float>((d - geometry.ring) / 2);
  const float half = static_cast<float>((geometry.ring - 2) / 2);
  const Media::Point2F p{cx + reach * u.x, cy + reach * u.y};
  const Media::Point2F r{half * u.x, half * u.y}, w{1.5f * t.x, 1.5f * t.y};
  const auto at = [&](float sr, float sw) {
    return Media::Point2F{p.x + sr * r.x + sw * w.x, p.y + sr * r.y + sw * w.y};
  };
  const Media::Brush& anchor = *brushes.Anchor.get();
  scope.drawLine(at(1, 1), at(-1, 1), 2.0f, anchor);
  scope.drawLine(at(1, -1), at(-1, -1), 2.0f, anchor);
  scope.drawLine(at(1, 1), at(1, -1), 2.0f, anchor);
  scope.drawLine(at(-1, 1), at(-1, -1), 2.0f, anchor);
  // The saturation/value marker.
  const Media::Point2F shade{cx + (hsv.saturation - 0.5f) * static_cast<float>(geometry.side),
                             cy + (0.5f - hsv.value) * static_cast<float>(geometry.side)};
  // The wider stroke goes first on the same radius, so it stays visible on both sides of the
  // narrower one.
  target.drawCircle(shade, 3.5f, *brushes.AnchorEdge.get(), 4.0f, nullptr);
  target.drawCircle(shade, 3.5f, anchor, 2.0f, nullptr);
}

}  // namespace Component
