/*
 * Connects two sets of three sliders to the owning window's colour. The base class builds the rows
 * and routes each slider's start, change and end to the window; the derived classes set the ranges
 * and convert between slider numbers and the colour. Values flow in through applyRow, which
 * changes one component and applies the result, and out through updateValues, which reads the
 * window again.
 */
#include "setting_window/color/color_input_rows.h"

#include <algorithm>
#include <cmath>

#include "gpu/image/color.h"
#include "setting_window/color/color_setting_component.h"
#include "setting_window/window/setting_component.h"
#include "system/setting_service.h"
#include "ui/controls/control_paint.h"

namespace Component {

EffectColorInputBase::EffectColorInputBase(Window::WindowControlContainer& container,
                                           EffectColorSettingComponent& owner,
                                           const std::array<const char*, 3>& rowLabels)
    : WindowControlRenderTarget(container, 0, 0, 0, 0),
      window(owner),
      focusMembers(std::make_shared<Control::EditFocusGroup::Members>()) {
  const int32_t h = Setting::Style::settingItemHeight;
  for (int row = 0; row < 3; ++row) {
    // Rows are one item height tall with a gap of 2 pixels, and the label is a square in front of
    // the slider. An item height of 24 puts the rows at 0, 26 and 52.
    labels[row].emplace(*this, 0, row * (h + 2), h, h, rowLabels[row],
                        Control::TextControl::kCentred);
    auto& slider = sliders[row].emplace(*this, h, row * (h + 2), h);
    slider.alwaysShowStepButtons = true;
    slider.textField.joinGroup(focusMembers);
    // One change of a slider (a drag, a held step button, a typed value) is one edit.
    slider.changeBeginCallback = [this](Control::SliderInputControl&) {
      window.beginColorEdit();
    };
    slider.changeEndCallback = [this](Control::SliderInputControl&) { window.endColorEdit(); };
    // The row index is captured by value, as the loop variable is gone when the callback runs. The
    // callback hands on the shown number, not the slider's scaled one.
    slider.valueChangedCallback = [this, row](Control::SliderInputControl& changed) {
      applyRow(row, shownValue(changed));
    };
  }
}

EffectColorInputBase::~EffectColorInputBase() = default;

double EffectColorInputBase::shownValue(const Control::SliderInputControl& slider) {
  // The slider holds its number multiplied by its scale: with a scale of 10, a held 1234 is shown
  // as 123.4.
  return static_cast<double>(slider.value) / slider.scale;
}

void EffectColorInputBase::show(Control::SliderInputControl& slider, double shown) {
  slider.setValue(shown);
  slider.updateText();
}

void EffectColorInputBase::updateValues() {
  const SettingComponent* settings = SettingComponent::instance();
  for (auto& slider : sliders) {
    // Without the object setting component the sliders keep the options they have.
    if (!settings) continue;
    slider->hidePointerWhileDragging = settings->options().slideMouseHidden != 0;
    slider->valueCursor = settings->options().sliderCursorHidden == 0;
  }
}

void EffectColorInputBase::procPaint() {
  if (!Control::isPaintable(*this)) return;
  Control::ControlDrawScope scope(*this);
  scope.fillClip(*scope.brushes().Grouping.get());
}

EffectColorInputRGBControl::EffectColorInputRGBControl(Window::WindowControlContainer& container,
                                                       EffectColorSettingComponent& owner)
    : EffectColorInputBase(container, owner, {"R", "G", "B"}) {
  for (auto& slider : sliders) slider->setRange(0, 0, 255, 1);
  // Called here and not in the base constructor, where the override would not run yet and the
  // ranges would not be set.
  updateValues();
}

void EffectColorInputRGBControl::updateValues() {
  EffectColorInputBase::updateValues();
  const ColorValue& colour = window.currentColor();
  const auto bytes = Media::Color::toRgb8(colour[0], colour[1], colour[2]);
  show(*sliders[0], bytes.red);
  show(*sliders[1], bytes.green);
  show(*sliders[2], bytes.blue);
}

void EffectColorInputRGBControl::applyRow(int row, double value) {
  ColorValue colour = window.currentColor();
  // Cuts off any fraction so that the channel is a whole byte: 128.7 is stored as 128 / 255. The
  // other two channels keep their float values.
  colour[row] = static_cast<float>(std::trunc(value)) / 255.0f;
  window.setColor(colour);
  window.applyColor();
}

EffectColorInputHSVControl::EffectColorInputHSVControl(Window::WindowControlContainer& container,
                                                       EffectColorSettingComponent& owner)
    : EffectColorInputBase(container, owner, {"H", "S", "V"}) {
  sliders[0]->setRange(0, 0, 360, 0.1);
  sliders[1]->setRange(0, 0, 100, 0.1);
  sliders[2]->setRange(0, 0, 100, 0.1);
  updateValues();
}

void EffectColorInputHSVControl::updateValues() {
  EffectColorInputBase::updateValues();
  const ColorHsvState& hsv = window.hsv();
  show(*sliders[0], hsv.hue * 360.0);
  show(*sliders[1], hsv.saturation * 100.0);
  show(*sliders[2], hsv.value * 100.0);
}

void EffectColorInputHSVControl::applyRow(int row, double value) {
  // Degrees and percent both become 0 to 1: 180 in the first row and 50 in the others each give
  // 0.5.
  const float fraction =
      std::clamp(static_cast<float>(value / (row == 0 ? 360.0 : 100.0)), 0.0f, 1.0f);
  ColorHsvState hsv = window.hsv();
  (row == 0 ? hsv.hue : row == 1 ? hsv.saturation : hsv.value) = fraction;
  // The HSV itself is handed over, not a colour made from it, so a hue chosen while the saturation
  // is 0 is still passed on.
  window.setHsv(hsv);
  window.applyColor();
}

}  // namespace Component
