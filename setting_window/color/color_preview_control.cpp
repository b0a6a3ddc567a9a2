/*
 * Paints the current colour as a large square with the previous colour in its lower right corner,
 * and swaps the two on a click there. Both colours are read from the window at each paint, so
 * nothing is cached here. procMove derives the corner (splitX, splitY) from the control's size,
 * and the painting and the mouse tests share it, so what is drawn and what reacts stay the same
 * area.
 */
#include "setting_window/color/color_preview_control.h"

#include "setting_window/color/color_setting_component.h"
#include "gpu/image/color.h"
#include "setting_window/rows/effect_item_color_control.h"
#include "ui/controls/control_paint.h"

namespace Component {
namespace {

Media::SolidColorBrush brushOf(const ColorValue& colour) {
  return Media::SolidColorBrush({colour[0], colour[1], colour[2], 1.0f});
}

// The grey that stands out against the colour, for its outline.
Media::SolidColorBrush contrastOf(const ColorValue& colour) {
  const auto bytes = Media::Color::toRgb8(colour[0], colour[1], colour[2]);
  const float grey = EffectItemColorControl::outlineGrey(bytes.red, bytes.green, bytes.blue);
  return Media::SolidColorBrush({grey, grey, grey, 1.0f});
}

}  // namespace

EffectColorPreviewControl::EffectColorPreviewControl(Window::WindowControlContainer& container,
                                                     EffectColorSettingComponent& owner)
    : WindowControlRenderTarget(container, 0, 0, 0, 0), window(owner) {}

void EffectColorPreviewControl::procMouseMove(int32_t x, int32_t y) {
  const bool inside = x >= splitX && y >= splitY;
  // Moves within the same area end here; a repaint is due only when the pointer crosses the small
  // square's border.
  if (inside == hover) return;
  hover = inside;
  Control::repaint(*this);
}

void EffectColorPreviewControl::procMouseLeave() {
  if (!hover) return;
  hover = false;
  Control::repaint(*this);
}

void EffectColorPreviewControl::procLButtonDown(int32_t x, int32_t y) {
  if (x >= splitX && y >= splitY) window.swapWithPreviousColor();
}

void EffectColorPreviewControl::procMove() {
  // Multiplying before the integer division keeps the rounding small: a width of 50 gives 150 / 4
  // = 37, while 50 / 4 * 3 would give 36.
  splitX = 3 * fullRect.width / 4;
  splitY = 3 * fullRect.height / 4;
}

void EffectColorPreviewControl::procPaint() {
  if (!Control::isPaintable(*this)) return;
  Control::ControlDrawScope scope(*this);
  Media::RenderTarget& target = scope.target();
  const int32_t width = scope.width(), height = scope.height();
  const ColorValue& current = window.currentColor();
  const ColorValue& previous = window.previousColor();
  scope.fillClip(*scope.brushes().Grouping.get());
  // The large square ends 3 pixels short of the control, so the small one, painted later up to the
  // full size, juts out of it.
  target.fillRectangle(0, 0, width - 3, height - 3, brushOf(current));
  target.drawRectangle(0, 0, width - 3, height - 3, contrastOf(current), 1, nullptr);
  target.fillRectangle(splitX, splitY, width, height, brushOf(previous));
  target.drawRectangle(splitX, splitY, width, height, contrastOf(previous), 2, nullptr);
  // The wider outline goes first and the narrower one over it, which leaves a rim of the first
  // visible.
  if (hover) {
    target.drawRectangle(splitX + 1, splitY + 1, width - 1, height - 1,
                         *scope.brushes().AnchorEdge.get(), 3, nullptr);
    target.drawRectangle(splitX + 1, splitY + 1, width - 1, height - 1,
                         *scope.brushes().AnchorHover.get(), 2, nullptr);
  }
}

}  // namespace Component
