#pragma once
// The rows of whole-number items: a name and a slider. A drag is one undo step of the
// block's effect; the layer-range row instead records the object's layer range, so that
// undo rebuilds the layers the control effect governs, and shows "---" for 0.
#include "effect/effect_item_integer.h"
#include "setting_window/rows/effect_item_base_control.h"
#include "ui/controls/slider_input_control.h"
#include "ui/controls/text_control.h"

namespace Component {

class EffectItemIntegerControl : public EffectItemControl<Effect::EffectItemInteger> {
 public:
  EffectItemIntegerControl(Window::WindowControlContainer& parent, ItemRowBlock& block,
                           Effect::EffectItem& item);

  // The slider's value, rounded to a whole number, into the item.
  virtual void applyValue();
  void updateValue() override;

  Control::TextControl label;
  LayoutControl valueArea;
  Control::SliderInputControl slider;

 protected:
  int32_t sliderWholeValue() const;
};

class EffectItemLayerRangeControl : public EffectItemIntegerControl {
 public:
  static constexpr const char* kZeroText = "---";

  EffectItemLayerRangeControl(Window::WindowControlContainer& parent, ItemRowBlock& block,
                              Effect::EffectItem& item);

  void beginEdit();
  void applyValue() override;
};

}  // namespace Component
