// The edit control's painting: the field, the selection, the text and the blinking caret.
#include <algorithm>
#include <cmath>

#include "ui/controls/control_paint.h"
#include "ui/controls/edit_control.h"
#include "ui/window_service.h"

namespace Control {

// Both the full paint and the erasing of the caret take their brush from here, so the erased strip
// matches the field around it.
const Media::Brush& EditControl::background() const {
  return backgroundBrush ? *backgroundBrush : *brushes()->Background.get();
}

void EditControl::procPaint() {
  if (!isPaintable(*this)) return;
  ControlDrawScope scope(*this);
  Media::RenderTarget& target = scope.target();
  scope.fillClip(background());
  target.drawRectangle(0, 0, scope.width(), scope.height(),
                       focused ? *brushes()->BorderFocus.get() : *brushes()->Border.get(), 2,
                       nullptr);
  // The text area is the field less its 4-pixel inset, cut to the visible part. When a parent
  // hides all of it, left reaches right or top reaches bottom and no text is drawn.
  const int32_t left = std::max(fullRect.x + 4, visibleRect.x);
  const int32_t top = std::max(fullRect.y + 4, visibleRect.y);
  const int32_t right = std::min(fullRect.x + fullRect.width - 4, visibleRect.x + visibleRect.width);
  const int32_t bottom =
      std::min(fullRect.y + fullRect.height - 4, visibleRect.y + visibleRect.height);
  if (left < right && top < bottom) {
    Media::RenderTarget::DrawScope area(target, left, top, right, bottom, true);
    // With this origin, text coordinates can be drawn as they are: for fullRect.x 100 and scrollX
    // 30 it is 74, so text x 30 lands on 104, the inner left edge.
    target.originX = fullRect.x - scrollX + 4;
    target.originY = fullRect.y - scrollY + 4;
    // The selection goes first, because a fill drawn later would lie over the characters.
    drawSelectRange();
    drawText(scope, top, bottom);
  }
  // A paint draws the caret whatever caretPhase says; drawCursor itself leaves it out when the
  // edit has no focus.
  drawCursor(true);
}

void EditControl::drawSelectRange() {
  const EditTextLayout& shown = shownLayout();
  if (selectStart >= selectEnd || shown.empty()) return;
  Media::RenderTarget& target = *drawing.renderTarget;
  // Stored indexes are mapped around the composition, which is not highlighted. With the caret at
  // 5 and two composed units, a selection of 2 to 5 stays as it is, and one of 5 to 8 becomes 7 to
  // 10.
  for (const EditTextLayout::Box& box :
       shown.hitTestTextRange(shownIndex(selectStart, false), shownIndex(selectEnd, true))) {
    // Rounding outwards covers partly filled pixels, so neighbouring boxes leave no gaps.
    target.fillRectangle(static_cast<int32_t>(std::floor(box.left)),
                         static_cast<int32_t>(std::floor(box.top)),
                         static_cast<int32_t>(std::ceil(box.left + box.width)),
                         static_cast<int32_t>(std::ceil(box.top + box.height)),
                         *brushes()->TextSelect.get());
  }
}

// Draws or removes the caret without repainting the field, so it works out its own clip and can be
// called outside procPaint.
void EditControl::drawCursor(bool visibleCaret) {
  if (!focused || !caretShown() || !isPaintable(*this)) return;
  const EditTextLayout& shown = shownLayout();
  const EditTextLayout::Box box = shown.hitTestTextPosition(shownCaret());
  // The 1-pixel strip in control coordinates, then clipped to the visible part.
  const int32_t stripLeft = static_cast<int32_t>(std::floor(box.left)) - scrollX + 4;
  const int32_t stripTop = static_cast<int32_t>(std::lround(box.top)) - scrollY + 4;
  const int32_t stripBottom = stripTop + static_cast<int32_t>(std::lround(box.height));
  const int32_t left = std::max(fullRect.x + stripLeft, visibleRect.x);
  const int32_t right = std::min(fullRect.x + stripLeft + 1, visibleRect.x + visibleRect.width);
  const int32_t top = std::max(fullRect.y + stripTop, visibleRect.y);
  const int32_t bottom = std::min(fullRect.y + stripBottom, visibleRect.y + visibleRect.height);
  if (left >= right || top >= bottom) return;
  ControlDrawScope scope(*this);
  Media::RenderTarget& target = scope.target();
  // The clip is at most one pixel wide, so the text redrawn below changes nothing beside the
  // caret.
  Media::RenderTarget::DrawScope strip(target, left, top, right, bottom, true);
  target.originX = fullRect.x;
  target.originY = fullRect.y;
  if (visibleCaret) {
    target.fillRectangle(stripLeft, stripTop, stripLeft + 1, stripBottom, *brushes()->Text.get());
    return;
  }
  // Hidden: the strip shows what lies under the caret again.
  target.fillRectangle(stripLeft, stripTop, stripLeft + 1, stripBottom, background());
  // The fill above used control coordinates; drawText needs the text origin, as in procPaint.
  target.originX = fullRect.x - scrollX + 4;
  target.originY = fullRect.y - scrollY + 4;
  drawText(scope, top, bottom);
}

// The caller sets the target's origin first, since the visible range is worked out from it: top 4
// with originY -96 asks for lines from text row 100 on.
void EditControl::drawText(ControlDrawScope& scope, int32_t top, int32_t bottom) {
  // Only the lines in the clip's rows: a long text costs what its visible lines cost.
  // Of a very long line, only its pieces in the visible columns.
  const int32_t originX = scope.target().originX;
  const int32_t originY = scope.target().originY;
  shownLayout().drawLines(static_cast<float>(top - originY), static_cast<float>(bottom - originY),
                          [&](PangoLayout* line, double x, double y) {
                            scope.drawLayoutAt(line, x, y, *brushes()->Text.get());
                          },
                          static_cast<float>(visibleRect.x - originX),
                          static_cast<float>(visibleRect.x + visibleRect.width - originX));
}

// Only the caret strip is redrawn, and the result is presented here at once. The phase flips even
// when the edit is unfocused or cannot be painted, but then nothing is drawn or presented.
void EditControl::blink() {
  caretPhase = !caretPhase;
  drawCursor(caretPhase);
  if (focused && isPaintable(*this)) {
    if (Window::WindowService* service = Window::WindowService::instance()) service->present();
  }
}

}  // namespace Control
