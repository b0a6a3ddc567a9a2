#pragma once
// The two groups of three slider rows of the colour window: R, G, B in bytes and H, S, V in
// degrees and percent. A slider's drag, step buttons or typed value starts an edit of the
// window (one undo step for the whole change) and each value it passes is applied at once.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "ui/controls/edit_focus_group.h"
#include "ui/controls/slider_input_control.h"
#include "ui/controls/text_control.h"
#include "ui/window_control.h"

namespace Component {

class EffectColorSettingComponent;

class EffectColorInputBase : public Window::WindowControlRenderTarget {
 public:
  EffectColorInputBase(Window::WindowControlContainer& container,
                       EffectColorSettingComponent& window,
                       const std::array<const char*, 3>& labels);
  ~EffectColorInputBase() override;

  // Shows the window's colour again, and the slider options of the object setting window.
  virtual void updateValues();
  // A slider's new value for its row.
  virtual void applyRow(int row, double value) = 0;

  void procPaint() override;

  EffectColorSettingComponent& window;
  std::shared_ptr<Control::EditFocusGroup::Members> focusMembers;
  std::array<std::optional<Control::TextControl>, 3> labels;
  std::array<std::optional<Control::SliderInputControl>, 3> sliders;

 protected:
  // The slider's value in its own units (the shown number).
  static double shownValue(const Control::SliderInputControl& slider);
  static void show(Control::SliderInputControl& slider, double shown);
};

class EffectColorInputRGBControl : public EffectColorInputBase {
 public:
  EffectColorInputRGBControl(Window::WindowControlContainer& container,
                             EffectColorSettingComponent& window);
  void updateValues() override;
  void applyRow(int row, double value) override;
};

class EffectColorInputHSVControl : public EffectColorInputBase {
 public:
  EffectColorInputHSVControl(Window::WindowControlContainer& container,
                             EffectColorSettingComponent& window);
  void updateValues() override;
  void applyRow(int row, double value) override;
};

}  // namespace Component
