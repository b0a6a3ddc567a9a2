// The edit control's pointer, focus and input-method handling.
#include <algorithm>
#include <cmath>

#include "ui/controls/control_paint.h"
#include "ui/controls/edit_control.h"
#include "ui/menu_popup.h"
#include "ui/virtual_key.h"

namespace Control {
namespace {

// What ends a word for a double click.
constexpr std::u16string_view kWordDelimiters = u" ,(){}[]=+-/*<>#|\"\n\t";

}  // namespace

// Does nothing when the edit is already focused, so a press in a focused field does not take the
// focus again. With inputMethodOff set, the focus is taken with the input method off.
void EditControl::takeEditFocus() {
  if (!focused && mouseService) mouseService->takeFocus(this, !inputMethodOff);
}

void EditControl::setFocus(bool on) {
  if (!on) {
    procKillFocus(nullptr);
    return;
  }
  // The member flag records that the edit itself turned the wheel on, so procKillFocus gives back
  // only what was taken here. An owner that had set acceptsWheel beforehand keeps it; the right
  // button below works the same way.
  if (scrollBar && !acceptsWheel) acceptsWheel = wheelFromScrollBar_ = true;
  if (rightButtonMenu && !acceptsRightButton) acceptsRightButton = rightButtonFromFlag_ = true;
  takeEditFocus();
  showCaret();
  repaint(*this);
}

void EditControl::openSelected(std::string_view utf8) {
  setTextUtf8(utf8);
  updateTextLayout();
  // The anchor goes to the end with the caret, although the selection starts at 0. For "abc" both
  // are 3, so a Shift click at 1 then selects 1 to 3.
  caret = anchor = length;
  updateScroll();
  selectStart = 0;
  selectEnd = length;
  // Shows the caret, takes the wheel and the right button as the options say and the
  // keyboard focus, and repaints the edit.
  EditControl::setFocus(true);
}

// The composition is committed before the selection is cleared, because the committed text
// replaces the selection. setFocus(false) comes through here too, and the new target plays no
// part.
void EditControl::procKillFocus(Window::WindowMouse*) {
  // What was being composed stays, as the user saw it.
  commitComposition();
  if (wheelFromScrollBar_) acceptsWheel = wheelFromScrollBar_ = false;
  if (rightButtonFromFlag_) acceptsRightButton = rightButtonFromFlag_ = false;
  anchor = caret;
  selectStart = selectEnd = 0;
  caretTimer_.clear();
  repaint(*this);
}

void EditControl::procMouseMove(int32_t, int32_t) {
  if (focused && mouseService) mouseService->setCursor(Window::MouseCursor::IBeam);
}

void EditControl::procLButtonDown(int32_t x, int32_t y) {
  // A click ends the composition before the caret moves away from it.
  commitComposition();
  if (scrollBar && !acceptsWheel) acceptsWheel = wheelFromScrollBar_ = true;
  if (rightButtonMenu && !acceptsRightButton) acceptsRightButton = rightButtonFromFlag_ = true;
  takeEditFocus();
  showCaret();
  if (mouseService && mouseService->pressedTarget() == this) {
    mouseService->beginDrag(x, y, Window::MouseCursor::IBeam);
    // Drag positions are then relative to the visible corner, as the press's are.
    mouseService->setDragOrigin(visibleRect.x, visibleRect.y);
  }
  // Input positions start at the visible corner; the text lies in the full rectangle.
  const int32_t cx = x + visibleRect.x - fullRect.x, cy = y + visibleRect.y - fullRect.y;
  // Control coordinates become text coordinates by adding the scroll and taking off the 4-pixel
  // inset: cx 20 with scrollX 100 gives 116.
  caret = getTextPosition(static_cast<float>(cx + scrollX - 4), static_cast<float>(cy + scrollY - 4));
  moveCaretOffLowSurrogate();
  // A double click wins over Shift. A plain click puts the anchor at the caret, and a drag that
  // follows selects from there.
  if (mouseService && mouseService->isDoubleClick()) {
    selectWordAtCaret();
  } else if (mouseService && mouseService->isKeyDown(Window::VirtualKey::kShift)) {
    selectFromAnchor();
  } else {
    anchor = caret;
    selectStart = selectEnd = 0;
  }
  updateImePosition();
  repaint(*this);
}

// Looks outwards from the caret for the nearest delimiter on each side, or the end of the text. In
// "ab cd" with the caret at 4 the word is 3 to 5.
void EditControl::selectWordAtCaret() {
  auto lastBefore = [&](std::u16string_view delimiters) {
    for (int32_t i = caret; i > 0; --i)
      if (delimiters.find(text[i - 1]) != std::u16string_view::npos) return i;
    return 0;
  };
  auto firstFrom = [&](std::u16string_view delimiters) {
    for (int32_t i = caret; i < length; ++i)
      if (delimiters.find(text[i]) != std::u16string_view::npos) return i;
    return length;
  };
  int32_t start = lastBefore(kWordDelimiters), end = firstFrom(kWordDelimiters);
  // A double click on the word already selected takes the whole line.
  if (start == selectStart && end == selectEnd) {
    start = lastBefore(u"\n");
    end = firstFrom(u"\n");
  }
  selectStart = std::min(start, end);
  selectEnd = std::max(start, end);
  // Between two delimiters both ends meet, as at 2 in "a, b"; this is stored as 0 and 0, the form
  // that means no selection.
  if (selectStart == selectEnd) selectStart = selectEnd = 0;
}

// The further the pointer is outside, the faster the text moves: a quarter of the distance for
// each drag event, so x = -20 scrolls by -5. The limits are the first distances at which the
// integer division gives a whole pixel.
void EditControl::dragScroll(int32_t x, int32_t y) {
  int32_t nextX = scrollX, nextY = scrollY;
  const int32_t width = fullRect.width, height = fullRect.height;
  if (x < -3) nextX += x / 4;
  else if (x >= width + 4) nextX += (x - width) / 4;
  if (y < -3) nextY += y / 4;
  else if (y >= height + 4) nextY += (y - height) / 4;
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow;
  // text that fits the field stays at 0.
  nextX = std::clamp(nextX, 0, std::max(0, textWidth + marginX() / 2 - innerWidth()));
  nextY = std::clamp(nextY, 0, std::max(0, textHeight + marginY() / 2 - innerHeight()));
  // Centring comes after the clamp, since a centred position is negative and the clamp would raise
  // it to 0.
  centre(nextX, nextY);
  if (nextX == scrollX && nextY == scrollY) return;
  scrollX = nextX;
  scrollY = nextY;
  // Calls a copy, so the callback may replace scrollCallback while it runs. The new position is
  // already stored for it to read.
  if (Callback callback = scrollCallback) callback(*this);
}

// Scrolls first, so that the hit test below uses the new position. The pointer is then clamped to
// the field, and one far outside picks the text at the nearest edge.
void EditControl::procMouseDrag(int32_t x, int32_t y) {
  const int32_t cx = x + visibleRect.x - fullRect.x, cy = y + visibleRect.y - fullRect.y;
  dragScroll(cx, cy);
  caret = getTextPosition(static_cast<float>(std::clamp(cx, 0, fullRect.width) + scrollX - 4),
                          static_cast<float>(std::clamp(cy, 0, fullRect.height) + scrollY - 4));
  moveCaretOffLowSurrogate();
  selectFromAnchor();
  repaint(*this);
}

// The bar does the scrolling, so the point is moved from the edit's coordinates to the bar's: x 50
// in an edit at 10 becomes -150 for a bar at 210.
void EditControl::procMouseWheel(int32_t x, int32_t y, int32_t delta) {
  if (!scrollBar) return;
  scrollBar->procMouseWheel(x + rect->x - scrollBar->rect->x, y + rect->y - scrollBar->rect->y,
                            delta);
}

void EditControl::procRButtonDown(int32_t, int32_t) {
  commitComposition();
  if (mouseService && mouseService->pressedTarget()) mouseService->ownPress();
  Window::PopupMenu menu;
  createEditMenu(menu);
  menu.show();
}

// The items go through procChar, the same way as typed command characters. They hold a plain
// pointer to this edit, which must outlive the menu.
void EditControl::createEditMenu(Window::PopupMenu& menu) {
  auto item = [&](const char* label, char16_t command) {
    menu.insertItem(label, [this, command] { procChar(command); });
  };
  if (selectStart < selectEnd) {
    item("切り取り", kCut);
    item("コピー", kCopy);
    item("貼り付け", kPaste);
    item("削除", kDelete);
  } else {
    item("貼り付け", kPaste);
    item("すべてを選択", kSelectAll);
  }
}

bool EditControl::procFocusIme(bool& inputMethodOn) {
  inputMethodOn = true;
  if (!mouseService) return true;
  mouseService->setImeComposition(compositionAtCaret());
  mouseService->setImeFont(font->format.get()->family,
                           static_cast<int32_t>(std::ceil(font->format.get()->size)));
  return true;
}

// Without the focus check, an edit changed by its owner could move the composition window of
// another field.
void EditControl::updateImePosition() {
  if (!mouseService || mouseService->focusTarget() != this || !mouseService->inputMethodOn())
    return;
  mouseService->setImeComposition(compositionAtCaret());
}

// Turns the caret's box into window coordinates: with fullRect.x 100, box.left 30.4 and scrollX
// 10, x is 124.
Window::WindowMouseService::ImeComposition EditControl::compositionAtCaret() const {
  const EditTextLayout::Box box = shownLayout().hitTestTextPosition(shownCaret());
  return {fullRect.x + static_cast<int32_t>(std::lround(box.left)) - scrollX + 4,
          fullRect.y + static_cast<int32_t>(std::lround(box.top)) - scrollY + 5, fullRect};
}

}  // namespace Control
