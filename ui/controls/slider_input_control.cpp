/*
 * Keeps one integer count of units and lets the user change it through a draggable face, two step
 * buttons and a text field that takes the face's place. Drags, arrow keys and step buttons go
 * through setFromUser, typing and the wheel through applyText; both clamp, rebuild the text and
 * report only a value that is new. Neither closes the change: beginChange and endChange bracket a
 * whole gesture, and the code that handles the gesture's end has to close it. setRange must run
 * before values make sense, because it sets the scale, limits and digits that the other methods
 * read.
 */
#include "ui/controls/slider_input_control.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <regex>

#include "system/setting_service.h"
#include "ui/controls/bar_part_mouse.h"
#include "ui/controls/control_paint.h"
#include "ui/controls/inner_container.h"
#include "ui/virtual_key.h"

namespace Control {
namespace {

// The step buttons' icons: lines as fractions of the button, 0.15 of its height wide.
constexpr float kMinusLines[] = {0.15f, 0.5f, 0.7f, 0.5f, 0.15f};
constexpr float kPlusLines[] = {0.6f, 0.32f, 0.6f, 0.68f, 0.15f,  //
                                0.28f, 0.5f, 0.92f, 0.5f, 0.15f};

// The widest text a value shows: without room for it beside them, the buttons give way.
constexpr std::string_view kWidestValue = "-999999.000";

constexpr int32_t kGripWidth = 4;
constexpr int32_t kCursorWidth = 4;

// Rounded to the nearest integer, halves away from zero, kept inside the int range.
int32_t roundUnits(double value) {
  // Both int32 limits are exact in a double, and the clamp comes before the cast because casting
  // an out-of-range double is undefined. 2.5 gives 3, -2.5 gives -3 and 1e12 gives 2147483647.
  constexpr double low = std::numeric_limits<int32_t>::min();
  constexpr double high = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp(std::round(value), low, high));
}

// The next smaller step of the 1-2.5-5 series: half of an even step, a fifth of an odd one.
int32_t smallerStep(int32_t step) { return step % 2 == 0 ? step / 2 : step / 5; }

// Used as a divisor in updateMoveSpeed, hence at least 1; without a setting service a width of
// 1920 is assumed.
int32_t screenWidth() {
  const auto* settings = Setting::SettingService::instance();
  return std::max(1, settings ? settings->system.screenWidth : 1920);
}

}  // namespace

// Shared by all sliders. Writing to it does not touch the speeds a slider has already worked out:
// these follow at its next updateMoveSpeed, which setRange and procMove call.
SliderInputControl::MoveSetting SliderInputControl::moveSetting;

SliderInputControl::SliderButton::SliderButton(SliderInputControl& owner,
                                               Window::WindowControlContainer& container)
    : ButtonControl(container, 0, 0, 0, 0), owner_(owner) {}

void SliderInputControl::SliderButton::procMouseMove(int32_t, int32_t) {
  if (mouseService) mouseService->setCursor(Window::MouseCursor::Program129);
}

// Opens the change before anything can move the value, then records where the drag starts.
// procMouseDrag computes each value from this start, not from the previous value, so rounding does
// not add up over a long drag.
void SliderInputControl::SliderButton::procLButtonDown(int32_t x, int32_t y) {
  owner_.beginChange();
  if (mouseService && mouseService->pressedTarget()) {
    mouseService->beginDrag(x, y,
                            owner_.hidePointerWhileDragging ? Window::MouseCursor::Hidden
                                                            : Window::MouseCursor::PickColor);
  }
  startValue = owner_.value;
  startX = x;
  baseDx_ = 0;
  shiftAtStart = mouseService && mouseService->isKeyDown(Window::VirtualKey::kShift);
  redraw();
}

void SliderInputControl::SliderButton::procMouseDrag(int32_t dx, int32_t) {
  const bool shift = mouseService && mouseService->isKeyDown(Window::VirtualKey::kShift);
  if (shift != shiftAtStart) {
    // Shift pressed or let go: the drag starts again here, so that the value does not jump
    // when the speed changes.
    shiftAtStart = shift;
    // For example, Shift pressed at dx = 40 with the value at 57 makes 57 the new start; at dx =
    // 43 only 3 pixels count, at the Shift speed.
    startValue = owner_.value;
    startX += dx - baseDx_;
    baseDx_ = dx;
  }
  const int32_t moved = dx - baseDx_;
  int64_t newValue;
  if (shift) {
    // Worked in 64 bits, so that a long drag near the int32 limits does not overflow before
    // setFromUser clamps it.
    newValue = static_cast<int64_t>(startValue) + static_cast<int64_t>(moved) * owner_.coarseStep;
  } else {
    // The distance is snapped, not the value: with a fineStep of 5, 13 units become 10 and -13
    // become -10, so a drag from 3 goes to 13 and keeps its offset from the round numbers.
    const int32_t units = roundUnits(static_cast<double>(moved) * owner_.unitsPerPixel);
    newValue = static_cast<int64_t>(startValue) + units - units % owner_.fineStep;
  }
  owner_.setFromUser(newValue);
}

// Takes only the left and right arrows and returns false for other keys. The nudge is one unit
// whatever fineStep is, so it reaches values that a snapped drag skips.
bool SliderInputControl::SliderButton::procDragKey(int32_t key) {
  int32_t nudge;
  if (key == Window::VirtualKey::kLeft)
    nudge = -1;
  else if (key == Window::VirtualKey::kRight)
    nudge = 1;
  else
    return false;
  // The drag's start moves with the value, so that the pointer goes on from the nudged value.
  startValue += nudge;
  owner_.setFromUser(static_cast<int64_t>(owner_.value) + nudge);
  return true;
}

// A press without movement is a click: enterEditMode ends the change that the press opened. After
// a real drag nothing happens here, and procCaptureCancel closes the change.
void SliderInputControl::SliderButton::procLButtonUp(int32_t, int32_t) {
  if (mouseService && !mouseService->isMoved()) owner_.enterEditMode();
}

void SliderInputControl::SliderButton::procCaptureCancel() {
  owner_.endChange();
  redraw();
}

void SliderInputControl::SliderButton::procPaint() {
  if (!isPaintable(*this)) return;
  ControlDrawScope scope(*this);
  Window::StyleBrushList& brushes = scope.brushes();
  // A disabled face is a plain fill without text, grips or cursor.
  if (!enabled) {
    scope.fillClip(*brushes.Grouping.get());
    return;
  }
  scope.fillClip(dragging  ? *brushes.ButtonBodySelect.get()
                 : hovered ? *brushes.ButtonBodyHover.get()
                           : *brushes.ButtonBody.get());
  const int32_t width = scope.width();
  const int32_t height = scope.height();
  Media::RenderTarget& target = scope.target();
  if (dragging || hovered) {
    // An empty range would divide by zero below, and a face of 8 pixels or less has no room for
    // the mark.
    if (owner_.valueCursor && owner_.minimum < owner_.maximum && width > 8) {
      // The mark's left edge runs from 0 to width - kCursorWidth, so it stays inside the face at
      // both limits: with a range of 0 to 100 and a width of 104, a value of 25 puts it at x = 25.
      const int32_t x = roundUnits(static_cast<double>(owner_.value - owner_.minimum) *
                                   (width - kCursorWidth) / (owner_.maximum - owner_.minimum));
      target.fillRectangle(x, 0, x + kCursorWidth, height, *brushes.SliderCursor.get());
    }
  } else if (width > 8) {
    const Media::Brush& border = *brushes.Border.get();
    // Each grip is a two-pixel line at the outer edge, a one-pixel gap and a one-pixel line; the
    // right one mirrors the left.
    if (owner_.leftGrip) {
      target.fillRectangle(0, 0, 2, height, border);
      target.fillRectangle(3, 0, kGripWidth, height, border);
    }
    if (owner_.rightGrip) {
      target.fillRectangle(width - kGripWidth, 0, width - 3, height, border);
      target.fillRectangle(width - 2, 0, width, height, border);
    }
  }
  const MeasuredText shown = measureText(*owner_.font, owner_.faceText());
  int32_t left = (width - shown.width) / 2;
  if (shown.width > width) {
    // Centred, a text wider than the field would lose its start (a minus sign first).
    Resource::TextLayout::setTrimming(shown.layout.get(), width,
                                      *Resource::TextFormat::getTrimmingSign(*owner_.font));
    left = 0;
  }
  scope.drawLayout(shown.layout.get(), left, (height - shown.height) / 2, *brushes.Text.get());
}

bool SliderInputControl::SliderButton::textFits() const {
  const std::string& shown = owner_.faceText();
  // Compared in 64 bits, so that a mix of signed and unsigned widths cannot turn a negative width
  // into a huge one.
  return shown.empty() ||
         static_cast<int64_t>(Resource::FontResource::getTextWidth(*owner_.font, shown)) <=
             fullRect.width;
}

// The tooltip text is decided anew on each hover, before the base class handles it, because both
// the value and the width may have changed since the last one.
void SliderInputControl::SliderButton::procMouseHover() {
  toolTipText = textFits() ? std::string() : owner_.faceText();
  ButtonControl::procMouseHover();
}

SliderInputControl::SliderEdit::SliderEdit(SliderInputControl& owner,
                                           Window::WindowControlContainer& container)
    : EditControl(container), owner_(owner) {
  visible = false;
  acceptsWheel = true;
  centerHorizontally = centerVertically = true;
  inputPattern = std::wregex(L"[0-9+-.]");
  inputMethodOff = true;
}

void SliderInputControl::SliderEdit::procMouseWheel(int32_t, int32_t, int32_t delta) {
  // A wheel turned away from the user steps down. Each step is a change of its own, so
  // that the owner records one undo step per wheel step.
  owner_.applyText(textUtf8(), delta > 0 ? -1 : 1);
  owner_.endChange();
  setTextUtf8(owner_.text);
  updateTextLayout();
  updateScroll();
  repaint(*this);
}

bool SliderInputControl::SliderEdit::procKeyDown(int32_t key) {
  if (key != Window::VirtualKey::kReturn && key != Window::VirtualKey::kEscape)
    return EditControl::procKeyDown(key);
  // Clearing the focus closes the field (procKillFocus).
  if (focused && mouseService) mouseService->setFocus(nullptr);
  return true;
}

void SliderInputControl::SliderEdit::procKillFocus(Window::WindowMouse* newTarget) {
  EditControl::procKillFocus(newTarget);
  owner_.leaveEditMode();
}

bool SliderInputControl::SliderEdit::procFocusIme(bool& inputMethodOn) {
  // No composition: the field takes digits, signs and the point only.
  inputMethodOn = false;
  return false;
}

// Focus requests are turned into mode switches, so that focusing the hidden field also shows it
// and hides the face.
void SliderInputControl::SliderEdit::setFocus(bool on) {
  if (on)
    owner_.enterEditMode();
  else
    owner_.leaveEditMode();
}

// The value starts at the largest int32 instead of 0, because setValue ignores an unchanged value:
// a first setValue(0) would otherwise leave the text unbuilt.
SliderInputControl::SliderInputControl(Window::WindowControl& parent, int32_t x, int32_t y,
                                       int32_t height)
    : WindowControlRenderTarget(parent, x, y, 0, height),
      minimumWidthForButtons(Resource::FontResource::getTextWidth(
          textFormat(Resource::ResourceService::kEditControl), kWidestValue)),
      value(std::numeric_limits<int32_t>::max()),
      font(&textFormat(Resource::ResourceService::kEditControl)),
      partContainer(innerContainer(*this)),
      minusButton(partContainer, IconShape{.lines = kMinusLines}),
      plusButton(partContainer, IconShape{.lines = kPlusLines}),
      dragField(*this, partContainer),
      textField(*this, partContainer) {
  textField.font = font;
  // The value follows the typing at once.
  textField.changeCallback = [this](EditControl& edit) { applyText(edit.textUtf8(), 0); };
  // The change spans press to release, so all the clicks repeated while a button is held fall into
  // one change.
  for (RepeatClickButtonControl* button : {&minusButton, &plusButton}) {
    button->pressCallback = [this](ButtonControl&) { beginChange(); };
    button->releaseCallback = [this](ButtonControl&) { endChange(); };
  }
  // The 64-bit 1 keeps the sum from overflowing at the int32 limits; setFromUser then clamps it.
  minusButton.clickCallback = [this](ButtonControl&) { setFromUser(value - int64_t{1}); };
  plusButton.clickCallback = [this](ButtonControl&) { setFromUser(value + int64_t{1}); };
  partContainer.updateLayout();
  procMove();
}

void SliderInputControl::setRange(double valueIn, double minimumValue, double maximumValue,
                                  double step) {
  // A step that is not a positive number, or above 1, counts as 1: the scale must be a
  // whole number of units per 1.0 to divide by.
  const bool usable = std::isfinite(step) && step > 0.0 && step <= 1.0;
  // With a step of 0.1, a default of 2.5 and limits of 0 and 10 become 25, 0 and 100 units, with
  // scale 10 and digits 1.
  const double unit = usable ? step : 1.0;
  defaultValue = roundUnits(valueIn / unit);
  minimum = roundUnits(minimumValue / unit);
  maximum = roundUnits(maximumValue / unit);
  scale = std::max(1, roundUnits(1.0 / unit));
  // The small addition keeps a logarithm that comes out just under a whole number, such as
  // 2.9999999999 for 1000, from losing a digit.
  digits = static_cast<int32_t>(std::floor(std::log10(static_cast<double>(scale)) + 1e-9));
  // Must follow the limits, scale and digits, which setValue and updateText read.
  setValue(valueIn);
  updateMoveSpeed();
}

void SliderInputControl::setValue(double newValue) {
  const int32_t units = limitTo(roundUnits(static_cast<double>(scale) * newValue), minimum,
                                maximum);
  if (units == value) return;
  value = units;
  updateText();
  copyTextToField();
}

void SliderInputControl::updateText() {
  // With a zero text the value's own text is empty, so the text field opens blank at 0. Reading
  // that blank back through applyText gives defaultValue, which need not be 0.
  if (value == 0 && !zeroText.empty()) {
    text.clear();
    return;
  }
  // Widened first, because the absolute value of the smallest int32 does not fit in an int32.
  const int64_t magnitude = std::abs(static_cast<int64_t>(value));
  std::string digitsText = std::to_string(magnitude);
  if (digits > 0) {
    const auto wanted = static_cast<std::size_t>(digits);
    // Pads until one digit stands before the point: -5 units with 3 digits go from "5" to "0005",
    // then "0.005" and last "-0.005".
    if (digitsText.size() <= wanted) digitsText.insert(0, wanted - digitsText.size() + 1, '0');
    digitsText.insert(digitsText.size() - wanted, 1, '.');
  }
  text = value < 0 ? "-" + digitsText : digitsText;
}

const std::string& SliderInputControl::faceText() const {
  return value == 0 && !zeroText.empty() ? zeroText : text;
}

void SliderInputControl::applyText(std::string_view typed, int32_t offset) {
  beginChange();
  std::string_view number = typed;
  // from_chars accepts a leading minus but not a plus.
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  double parsed = 0.0;
  // Reads the longest number at the front and ignores what follows, so "1.5-" counts as 1.5. A
  // lone "-" is an error: the value waits for more typing while the change stays open.
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed);
  int64_t newValue;
  if (error == std::errc() && end != number.data()) {
    newValue = static_cast<int64_t>(offset) + roundUnits(static_cast<double>(scale) * parsed);
  } else if (typed.empty()) {
    newValue = defaultValue;
  } else {
    return;
  }
  // std::clamp needs its upper bound to be no less than the lower one, so a maximum below the
  // minimum is raised to it.
  newValue = std::clamp<int64_t>(newValue, minimum, std::max(minimum, maximum));
  if (newValue == value) return;
  value = static_cast<int32_t>(newValue);
  updateText();
  // The callback runs from a copy, so it may replace valueChangedCallback while it runs. The field
  // is not rewritten here, which would disturb the user's typing.
  if (Callback callback = valueChangedCallback) callback(*this);
}

void SliderInputControl::updateMoveSpeed() {
  double pixels;
  double range;
  if (moveSetting.mode == 0) {
    pixels = 1.0;
    range = scale;
  } else if (moveSetting.mode == 1) {
    pixels = screenWidth();
    range = static_cast<double>(maximum) - minimum;
  } else {
    pixels = std::max(1, visibleRect.width);
    range = static_cast<double>(maximum) - minimum;
  }
  // The speed is capped at 10.0 per pixel before the ratio applies. A range of 19200 units over
  // 1920 pixels gives 10 units per pixel at 100 percent.
  unitsPerPixel = static_cast<float>(std::min(scale * 10.0, range / pixels) * moveSetting.ratio /
                                     100.0);
  // Goes down from 1.0 until a step is no larger than one pixel's movement. At scale 100 and 10
  // units per pixel: 100, 50, 25, 5, so plain drags snap to 5.
  fineStep = scale;
  while (fineStep > unitsPerPixel && fineStep > 1) fineStep = std::max(1, smallerStep(fineStep));
  coarseStep = scale;
  // The Shift step must be at most a tenth of the plain speed, but never under 1: in the same
  // example 5 is still too large and it ends at 1.
  while (coarseStep * 10.0f > unitsPerPixel && coarseStep > 1)
    coarseStep = std::max(1, smallerStep(coarseStep));
}

void SliderInputControl::beginChange() {
  if (changing) return;
  // Set before the callback, so that a nested beginChange returns at once.
  changing = true;
  if (Callback callback = changeBeginCallback) callback(*this);
}

void SliderInputControl::endChange() {
  if (!changing) return;
  changing = false;
  if (Callback callback = changeEndCallback) callback(*this);
}

// The text, the open field and the face are brought up to date before the callback, which
// therefore sees the new state. Opening and closing the change is left to the caller.
void SliderInputControl::setFromUser(int64_t newValue) {
  newValue = std::clamp<int64_t>(newValue, minimum, std::max(minimum, maximum));
  if (newValue == value) return;
  value = static_cast<int32_t>(newValue);
  updateText();
  copyTextToField();
  dragField.redraw();
  if (Callback callback = valueChangedCallback) callback(*this);
}

void SliderInputControl::copyTextToField() {
  // A hidden field is filled when it opens.
  if (!textField.visible) return;
  textField.setTextUtf8(text);
  textField.updateTextLayout();
  textField.updateScroll();
  repaint(textField);
}

void SliderInputControl::enterEditMode() {
  // Closes the change of the press that led here, so that the typing becomes a change of its own,
  // opened by the first applyText.
  endChange();
  dragField.visible = false;
  textField.visible = true;
  // The input method stays off (the field's option).
  textField.openSelected(text);
  repaint(dragField);
}

void SliderInputControl::leaveEditMode() {
  if (textField.focused && mouseService) {
    // The field's procKillFocus comes back here without the focus.
    mouseService->setFocus(nullptr);
    return;
  }
  // Ends the change that typing left open; without typing there is none and this does nothing.
  endChange();
  dragField.visible = true;
  textField.visible = false;
  if (mouseService) {
    mouseService->setCursor(mouseService->defaultCursor());
    mouseService->updateWindowCursor();
  }
  repaint(textField);
  repaint(dragField);
}

void SliderInputControl::procMove() {
  // Each step button is half the height wide: at a height of 24 the minus takes the first 12
  // pixels, the plus the last 12, and the two fields share the space between. The buttons need the
  // widest text's width plus 24, unless they are forced on.
  const int32_t half = fullRect.height / 2;
  const bool shown =
      !noStepButtons &&
      (alwaysShowStepButtons ||
       fullRect.width >= static_cast<int32_t>(minimumWidthForButtons) + 2 * half);
  minusButton.visible = plusButton.visible = shown;
  if (shown) {
    minusButton.layoutX = 0;
    minusButton.layoutW = half;
    plusButton.layoutX = -half;
    plusButton.layoutW = half;
    dragField.layoutX = textField.layoutX = half;
    dragField.layoutW = textField.layoutW = -half;
  } else {
    dragField.layoutX = textField.layoutX = 0;
    dragField.layoutW = textField.layoutW = 0;
  }
  partContainer.updateLayout();
  // The speed can depend on the visible width, so it is worked out again after each move.
  updateMoveSpeed();
}

void SliderInputControl::procPaint() {
  if (!isPaintable(*this)) return;
  ControlDrawScope scope(*this);
  for (Window::WindowControl* part : partContainer.children) part->procPaint();
}

}  // namespace Control
