#pragma once
// The number slider: one value, an integer count of steps (units) shown with a fixed number of
// decimal digits, changed by a horizontal drag of its face (finer under Shift, nudged by the
// arrow keys during the drag) or by a minus and a plus button at its ends that repeat while
// held; a plain click (or Tab from another field of its focus group) opens a text field for
// typing the value. Every change the user makes is bracketed by a change-begin and a change-end callback,
// so that the owner can make one undo step of it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "gpu/text/text_format.h"
#include "ui/controls/button_control.h"
#include "ui/controls/edit_control.h"
#include "ui/controls/icon_button_control.h"
#include "ui/window_control.h"

namespace Control {

class SliderInputControl : public Window::WindowControlRenderTarget {
 public:
  using Callback = std::function<void(SliderInputControl&)>;

  // How far a drag moves the value; the object setting window's options.
  struct MoveSetting {
    // 0: one pixel is 1.0; 1: the screen's width spans the range; other: the slider's width
    // spans the range.
    int32_t mode = 1;
    int32_t ratio = 100;  // percent of that
  };
  static MoveSetting moveSetting;

  // The face that shows the value and changes it by a horizontal drag.
  class SliderButton : public ButtonControl {
   public:
    SliderButton(SliderInputControl& owner, Window::WindowControlContainer& container);

    void procMouseMove(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t dx, int32_t dy) override;
    bool procDragKey(int32_t key) override;
    void procLButtonDown(int32_t x, int32_t y) override;
    // A press that did not move opens the text field.
    void procLButtonUp(int32_t x, int32_t y) override;
    void procCaptureCancel() override;
    // A text too wide for the field is cut at its end: the hover shows it whole.
    void procMouseHover() override;
    // The text is centred when it fits; otherwise it starts at the left edge and ends in the
    // trimming sign, so that its sign and first digits stay readable.
    void procPaint() override;
    // Whether the face's text fits between the field's edges.
    bool textFits() const;

    int32_t startValue = 0;
    int32_t startX = 0;
    bool shiftAtStart = false;

   private:
    SliderInputControl& owner_;
    // The displacement at the last re-basing: the drag counts from there.
    int32_t baseDx_ = 0;
  };

  // The text field for typing the value; it starts hidden. The value follows the typing;
  // Enter, Escape and losing the focus close it, and the wheel over it steps one unit. The
  // input method stays off: only digits, signs and the point are typed.
  class SliderEdit : public EditControl {
   public:
    SliderEdit(SliderInputControl& owner, Window::WindowControlContainer& container);
    void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
    bool procKeyDown(int32_t key) override;
    void procKillFocus(Window::WindowMouse* newTarget) override;
    bool procFocusIme(bool& inputMethodOn) override;
    void setFocus(bool on) override;
    bool canFocus() override { return owner_.visible && owner_.enabled; }

   private:
    SliderInputControl& owner_;
  };

  // At (x, y), `height` high, stretched to the parent's right edge.
  SliderInputControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t height);

  // The value, its limits and its default from a step that is a power of ten (1, 0.1, ...).
  void setRange(double value, double minimumValue, double maximumValue, double step);
  // Shows `value` (in whole numbers, not units), kept inside the limits; no callback.
  void setValue(double value);
  // The text of the value: units / 10^digits with exactly `digits` decimals.
  void updateText();
  // What the drag field shows: the zero text for 0 when there is one, else the value's text.
  const std::string& faceText() const;
  // A typed text (a decimal number) plus `offset` units becomes the value; an empty text
  // gives the default value, any other text that is not a number changes nothing. Opens a
  // change that the caller ends.
  void applyText(std::string_view typed, int32_t offset);
  // The drag's units per pixel and its two snapping steps, from the range and the setting.
  void updateMoveSpeed();

  // The text field in place of the face, holding the value all selected, with the keyboard
  // focus; an open change ends first.
  void enterEditMode();
  // The face back in place of the text field; an open change ends.
  void leaveEditMode();

  // The change brackets: each calls its callback only when it changes the state.
  void beginChange();
  void endChange();

  void procPaint() override;
  void procMove() override;

  const uint32_t minimumWidthForButtons;
  int32_t value;
  int32_t defaultValue = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t scale = 1;
  int32_t digits = 0;
  float unitsPerPixel = 1.0f;
  int32_t fineStep = 1;    // snapping of plain drags
  int32_t coarseStep = 1;  // units per pixel of Shift drags
  bool hidePointerWhileDragging = false;
  bool noStepButtons = false;
  bool alwaysShowStepButtons = false;
  std::string text;
  std::string zeroText;  // shown for 0 instead of the number when not empty
  Resource::TextFormatResource* font;
  bool leftGrip = false;
  bool rightGrip = false;
  bool valueCursor = false;
  bool changing = false;
  Callback valueChangedCallback;
  Callback changeBeginCallback;
  Callback changeEndCallback;
  Window::WindowControlContainer partContainer;
  RepeatClickButtonControl minusButton;
  RepeatClickButtonControl plusButton;
  SliderButton dragField;
  SliderEdit textField;

 private:
  // A value the user chose, kept inside the limits; shown and reported when it is new.
  void setFromUser(int64_t newValue);
  // The text field shows the formatted value (while it is open).
  void copyTextToField();
};

}  // namespace Control
