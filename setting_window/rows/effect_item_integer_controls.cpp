/*
 * Connects a slider to a whole-number item. The start of a drag opens an undo step, value changes
 * go through the virtual applyValue, and the end of the drag closes the step. The layer-range row
 * keeps this flow but swaps in its own start and its own applyValue, because its value also
 * decides which layers are affected.
 */
#include "setting_window/rows/effect_item_integer_controls.h"

#include <cmath>

#include "edit/object.h"
#include "edit/scene.h"
#include "edit/undo_service.h"
#include "system/setting_service.h"

namespace Component {

EffectItemIntegerControl::EffectItemIntegerControl(Window::WindowControlContainer& parent,
                                                   ItemRowBlock& rowBlock,
                                                   Effect::EffectItem& integerItem)
    : EffectItemControl(parent, rowBlock, Setting::Style::settingItemHeightPlus2, integerItem),
      label(layout, 0, 0, headerWidth, 0, translatedName(*item), Control::TextControl::kLeft),
      valueArea(layout, headerWidth + marginWidth, 0, 0, 0),
      slider(valueArea, 0, 0, 0) {
  const SettingRowOptions options =
      block->window ? block->window->options() : SettingRowOptions{};
  // moveSetting is a static member, so building a row sets it for all slider inputs, not just this
  // one.
  Control::SliderInputControl::moveSetting = {options.sliderMoveMode, options.sliderMoveRatio};
  slider.hidePointerWhileDragging = options.slideMouseHidden != 0;
  slider.noStepButtons = options.sliderButtonHidden != 0;
  slider.setRange(item->defaultValue, item->minimum, item->maximum, 1.0);
  if (item->zeroText) slider.zeroText = item->zeroText;
  slider.textField.joinGroup(block->focusMembers());
  slider.changeBeginCallback = [this](Control::SliderInputControl&) { beginDragStep(false); };
  slider.changeEndCallback = [this](Control::SliderInputControl&) { endDragStep(); };
  // The call is virtual, so the layer-range row's own applyValue runs through this same callback.
  slider.valueChangedCallback = [this](Control::SliderInputControl&) { applyValue(); };
  updateValue();
}

int32_t EffectItemIntegerControl::sliderWholeValue() const {
  // The slider holds its value multiplied by its scale. Dividing as double keeps the fraction for
  // rounding: 250 at a scale of 100 is 2.5 and becomes 3, and -250 becomes -3.
  return static_cast<int32_t>(
      std::round(static_cast<double>(slider.value) / static_cast<double>(slider.scale)));
}

void EffectItemIntegerControl::applyValue() {
  const int32_t value = sliderWholeValue();
  runEdit(false, [&](Edit::UpdateSection&) { item->value = value; });
}

void EffectItemIntegerControl::updateValue() { slider.setValue(item->value); }

EffectItemLayerRangeControl::EffectItemLayerRangeControl(Window::WindowControlContainer& parent,
                                                         ItemRowBlock& rowBlock,
                                                         Effect::EffectItem& rangeItem)
    : EffectItemIntegerControl(parent, rowBlock, rangeItem) {
  slider.zeroText = kZeroText;
  // The base constructor has already set the value, so the text must be made again for "---" to
  // appear on a row that starts at 0.
  slider.updateText();
  // Replaces the base's start callback but leaves its end callback, so endDragStep still closes
  // the step that beginEdit opens.
  slider.changeBeginCallback = [this](Control::SliderInputControl&) { beginEdit(); };
}

void EffectItemLayerRangeControl::beginEdit() {
  if (!undoService) return;
  // The step is opened even without a current object; in that case no layer range is recorded in
  // it.
  undoService->beginStep();
  if (auto object = block->window ? block->window->currentObject() : nullptr)
    undoService->pushObjectLayerRange(object);
}

void EffectItemLayerRangeControl::applyValue() {
  const int32_t value = sliderWholeValue();
  runEdit(false, [&](Edit::UpdateSection& scope) {
    scope.updateLayer = true;
    scope.notifyLayer = true;
    item->value = value;
    // The layers the control object governs change with the value.
    if (scope.scene && scope.object) scope.scene->markRange(*scope.object);
  });
}

}  // namespace Component
