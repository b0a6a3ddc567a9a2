/*
 * Paints buttons from a measured text and routes the extra input that some of them take. A press
 * on the icon square goes to a separate mouse target, which calls back through its button and has
 * the button redraw when its hover state changes. That target's area is set in procMove and read
 * again in procPaint, so drawing and hit testing share one rectangle. The wheel variant accepts
 * the wheel only while hovered and with a callback set.
 */
#include "ui/controls/text_button_control.h"

#include <algorithm>

#include "ui/controls/control_paint.h"

namespace Control {
namespace {

// Texts keep this far from the edges of a button.
constexpr int32_t kTextMargin = 3;

}  // namespace

TextButtonControl::TextButtonControl(Window::WindowControl& parent, int32_t x, int32_t y,
                                     int32_t w, int32_t h, int32_t mode)
    : ButtonControl(parent, x, y, w, h),
      font(&textFormat(Resource::ResourceService::kControl)),
      alignment(mode) {}

void TextButtonControl::procPaint() {
  if (!isPaintable(*this)) return;
  ControlDrawScope scope(*this);
  Window::StyleBrushList& brushes = scope.brushes();
  scope.fillClip(bodyBrush(*this, brushes));

  const int32_t w = scope.width(), h = scope.height();
  MeasuredText measured = measureText(*font, text);
  int32_t left = 0;
  switch (alignment) {
    case kCentred: left = (w - measured.width) / 2; break;
    // The inset grows with the font but is raised to kTextMargin below: a text 18 pixels high
    // gives 3, one 30 high gives 5.
    case kDropDown: left = measured.height / 6; break;
    case kTrimmed:
      Resource::TextLayout::setTrimming(measured.layout.get(), w - 4,
                                        *Resource::TextFormat::getTrimmingSign(*font));
      // The measured width is still the one before trimming, so a text that is too wide gives a
      // negative left, which the margin below replaces: 140 in a width of 100 gives -20, then 3.
      left = (w - measured.width) / 2;
      break;
    default: break;
  }
  // Other alignment values keep top at 0, which the margin turns into 3: the top-left corner.
  const bool placed = alignment >= kCentred && alignment <= kTrimmed;
  const int32_t top = placed ? (h - measured.height) / 2 : 0;
  const Media::Brush& textBrush =
      enabled ? static_cast<const Media::Brush&>(*brushes.Text.get()) : *brushes.TextDisable.get();
  scope.drawLayout(measured.layout.get(), std::max(kTextMargin, left), std::max(kTextMargin, top),
                   textBrush);

  if (alignment == kDropDown) {
    // The arrow scales with the text. For a text 20 high in a 100 by 30 button, f is 4 and the
    // corners are (95, 11), (83, 11) and (89, 19).
    const float f = static_cast<float>(measured.height) / 5.0f;
    const float x = static_cast<float>(w) - static_cast<float>(measured.height) * 0.25f;
    const float y = static_cast<float>(h) * 0.5f;
    const Media::Point2F arrow[3] = {{x, y - f}, {x - 3.0f * f, y - f}, {x - 1.5f * f, y + f}};
    scope.target().fillPath(arrow, *brushes.Text.get());
  }
  scope.drawBorder();
}

void TextButtonWheelControl::procMouseEnter() {
  // Without a callback the wheel is not claimed. The callback is looked up on entering, so one set
  // while the pointer is already inside counts from the next entry.
  acceptsWheel = static_cast<bool>(wheelCallback);
  redraw();
}

void TextButtonWheelControl::procMouseLeave() {
  acceptsWheel = false;
  redraw();
}

// A missing predicate means yes; the predicate is asked only when there is a callback and the
// pointer is on the button.
bool TextButtonWheelControl::acceptWheel() {
  if (!wheelCallback || !hovered) return false;
  return wheelPredicate ? wheelPredicate(*this) : true;
}

void TextButtonWheelControl::procMouseWheel(int32_t, int32_t, int32_t delta) {
  // Called from a copy, so that the handler may replace wheelCallback while it runs.
  if (WheelCallback callback = wheelCallback; callback && hovered) callback(*this, delta);
}

// The base class gets the address of area, so later writes to area in procMove move the target
// without registering it again.
TextIconButtonControl::IconControl::IconControl(TextIconButtonControl& button)
    : WindowMouse(&area, kPriority), button_(button) {
  visible = false;  // until the button has an icon and has been placed
}

void TextIconButtonControl::IconControl::procLButtonDown(int32_t, int32_t) {
  if (Callback callback = button_.iconClickCallback) callback(button_);
}

void TextIconButtonControl::IconControl::procMouseHover() {
  if (!button_.iconToolTipText.empty()) showToolTipAtCursor(button_.iconToolTipText);
}

TextIconButtonControl::TextIconButtonControl(Window::WindowControl& parent, int32_t w,
                                             std::string label)
    : ButtonControl(parent, 0, 0, w, 0),
      font(&textFormat(Resource::ResourceService::kControl)),
      text(std::move(label)),
      iconControl(*this) {}

void TextIconButtonControl::procMove() {
  // The icon becomes clickable only here, so procMove has to run after iconBitmap is set or
  // cleared.
  iconControl.visible = iconBitmap != nullptr;
  const Window::Rect& shown = visibleRect;
  // A square as wide as the visible part is high: for x = 10, width 200 and height 24 it starts at
  // 186.
  iconControl.area = {shown.x + shown.width - shown.height, shown.y, shown.height, shown.height};
}

void TextIconButtonControl::procPaint() {
  if (!isPaintable(*this)) return;
  ControlDrawScope scope(*this);
  Window::StyleBrushList& brushes = scope.brushes();
  scope.fillClip(bodyBrush(*this, brushes));

  // The text keeps to the part left of the icon square: centred there, and cut with an
  // ellipsis when too wide, so that a long name in a narrow window never runs under the icon.
  const int32_t room = scope.width() - (iconBitmap ? iconControl.area.height : 0);
  MeasuredText measured = measureText(*font, text);
  if (iconBitmap && measured.width > room - 2 * kTextMargin)
    Resource::TextLayout::setTrimming(measured.layout.get(),
                                      std::max(0, room - 2 * kTextMargin),
                                      *Resource::TextFormat::getTrimmingSign(*font));
  const Media::Brush& textBrush =
      enabled ? static_cast<const Media::Brush&>(*brushes.Text.get()) : *brushes.TextDisable.get();
  // A trimmed text still has its full measured width, so the centring can go negative; the margin
  // then holds it at the left edge.
  scope.drawLayout(measured.layout.get(), std::max(kTextMargin, (room - measured.width) / 2),
                   std::max(kTextMargin, (scope.height() - measured.height) / 2), textBrush);

  if (iconBitmap) {
    const Window::Rect& square = iconControl.area;
    // The area is in the coordinates of fullRect, while drawing starts at the button's own corner,
    // so the button's origin is subtracted.
    const int32_t left = square.x - fullRect.x, top = square.y - fullRect.y;
    const int32_t right = left + square.width, bottom = top + square.height;
    if (iconControl.hovered) {
      const Media::Brush& face = !iconControl.enabled ? *brushes.ButtonBodyDisable.get()
                                 : iconControl.dragging ? *brushes.ButtonBodyPress.get()
                                                        : *brushes.ButtonBodyHover.get();
      scope.target().fillRectangle(left, top, right, bottom, face);
    }
    // The bitmap keeps 3 pixels from each side of the square and is dimmed until the pointer is on
    // the icon itself, not just on the button.
    scope.target().drawBitmap(*iconBitmap, left + 3, top + 3, right - 3, bottom - 3,
                              iconControl.hovered ? 1.0f : 0.7f);
  }
  scope.drawBorder();
}

}  // namespace Control
