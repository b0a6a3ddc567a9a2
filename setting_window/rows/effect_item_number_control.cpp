/*
 * Shows one value of a number item, or two neighbouring ones, and writes slider changes back to
 * the right place in its value list. displayIndex is the first value shown; it follows the
 * window's displayed section through updateSection, and the slider callbacks use it to find the
 * value to change. setValue then updates the item, notifies the effect and passes the value on to
 * matching items of linked objects. The label opens the movement menu, and its icon opens the time
 * control or the movement's settings.
 */
#include "setting_window/rows/effect_item_number_control.h"

#include <algorithm>

#include "edit/edit_command_movement.h"
#include "effect/movement_base.h"
#include "popup_menu/popup_menu_builders.h"
#include "setting_window/rows/setting_sub_windows.h"
#include "ui/menu_popup.h"
#include "ui/window_service.h"
#include "system/setting_service.h"
#include "system/text.h"

namespace Component {
namespace {

// Appends the movement's first parameter to the name, separated by " : ". Both lists are checked
// because a movement may define parameters while the item's own list is empty, and front() needs
// an element.
std::string labelText(const Effect::EffectItemNumber& item) {
  std::string text = EffectItemBaseControl::translatedName(item);
  if (item.movement() && !item.movement()->defaultParams.empty()) {
    const std::vector<double>& params = item.getMovementParams();
    if (!params.empty()) text += " : " + System::formatNumber(params.front());
  }
  return text;
}

}  // namespace

EffectItemNumberControl::EffectItemNumberControl(Window::WindowControlContainer& parent,
                                                 ItemRowBlock& rowBlock,
                                                 Effect::EffectItem& numberItem)
    : EffectItemControl(parent, rowBlock, Setting::Style::settingItemHeightPlus2, numberItem),
      valueCount(0),
      displayIndex(0),
      label(layout, headerWidth, labelText(*item)),
      valueArea(layout, headerWidth + marginWidth, 0, 0, 0),
      startSlider(valueArea, 0, 0, 0),
      endSlider(valueArea, 0, 0, 0) {
  auto* windows = Window::WindowService::instance();
  // A movement with both a time control and parameters gets the clock. openTimeControl tests in
  // the same order, so the icon matches what a click on it opens; keep the two in step.
  if (item->movement() && item->movement()->timeControl) {
    label.iconToolTipText = translated(kTimeControlTip);
    if (windows) label.iconBitmap = windows->bitmaps().Clock.get();
  } else if (item->movement() && !item->movement()->defaultParams.empty()) {
    label.iconToolTipText = translated(kSettingsTip);
    if (windows) label.iconBitmap = windows->bitmaps().Gear.get();
  }
  label.clickCallback = [this](Control::ButtonControl&) { showMovementMenu(); };
  label.iconClickCallback = [this](Control::ButtonControl&) { openTimeControl(); };
  setUpSlider(startSlider, false);
  setUpSlider(endSlider, true);
  valueCount = static_cast<int32_t>(item->values.size());
  // Must be set before updateValue, which picks the values to show from it.
  displayIndex = getDisplayIndex();
  updateValue();
}

void EffectItemNumberControl::setUpSlider(Control::SliderInputControl& slider, bool endValue) {
  const SettingRowOptions options = block->window ? block->window->options() : SettingRowOptions{};
  slider.valueCursor = options.sliderCursorHidden == 0;
  slider.hidePointerWhileDragging = options.slideMouseHidden != 0;
  slider.noStepButtons = options.sliderButtonHidden != 0;
  slider.alwaysShowStepButtons = true;
  Control::SliderInputControl::moveSetting = {options.sliderMoveMode, options.sliderMoveRatio};
  slider.textField.joinGroup(block->focusMembers());
  // The sliders work in displayed units. With a scale of 100, stored limits of 0 and 1000 become 0
  // and 10, with a last argument of 0.01.
  const double scale = item->scale();
  slider.setRange(item->defaultValue() / scale, item->minimum() / scale, item->maximum() / scale,
                  1.0 / scale);
  if (item->zeroText()) slider.zeroText = item->zeroText();
  slider.changeBeginCallback = [this](Control::SliderInputControl&) { beginDragStep(true); };
  slider.changeEndCallback = [this](Control::SliderInputControl&) { endDragStep(); };
  slider.valueChangedCallback = [this, endValue](Control::SliderInputControl& source) {
    // With three values and displayIndex 1, the start slider writes value 1 and the end slider
    // value 2. The clamp keeps the index inside the list, and an empty list gives 0 rather than
    // -1.
    const int32_t last = std::max(valueCount - 1, 0);
    const int32_t index = std::max(0, std::min(displayIndex + (endValue ? 1 : 0), last));
    setValue(index, static_cast<double>(source.value) / source.scale);
  };
}

// Mode 2 shows two sliders as soon as there are two values, mode 1 only when there are exactly
// two, and other modes show one. Three values thus give two sliders in mode 2 and one in mode 1.
// Without a window mode 2 is assumed.
bool EffectItemNumberControl::showsTwoValues() const {
  const int32_t mode = block->window ? block->window->options().sectionViewMode : 2;
  const auto count = static_cast<int32_t>(item->values.size());
  return (mode == 2 && count >= 2) || (mode == 1 && count == 2);
}

int32_t EffectItemNumberControl::getDisplayIndex() const {
  const auto count = static_cast<int32_t>(item->values.size());
  // The last start leaves room for what is shown. With four values and two sliders it is 2, so
  // section 3 still shows values 2 and 3; with one slider it is 3. The outer max covers an empty
  // list.
  const int32_t lastStart = std::max(count - (showsTwoValues() ? 2 : 1), 0);
  const int32_t section = block->window ? block->window->displaySection() : 0;
  return std::min(lastStart, section);
}

void EffectItemNumberControl::updateValue() {
  const int32_t count = static_cast<int32_t>(item->values.size());
  const int32_t index = item->clampValueIndex(displayIndex);
  startSlider.setValue(item->getDisplayValue(index));
  // The grips mark the ends of the whole value list, not of the visible pair. With three values
  // and index 1, neither grip of the start slider is set, and the end slider has its right one
  // because 1 + 2 == 3.
  startSlider.leftGrip = index == 0;
  startSlider.rightGrip = index + 1 == count;
  if (showsTwoValues()) {
    endSlider.setValue(item->getDisplayValue(std::min(index + 1, count - 1)));
    endSlider.leftGrip = false;
    endSlider.rightGrip = index + 2 == count;
  }
}

void EffectItemNumberControl::updateSection() {
  const int32_t index = getDisplayIndex();
  // Most of the work is skipped while the same values stay in view, so this can be called on
  // section changes that do not affect the row.
  if (index == displayIndex) return;
  displayIndex = index;
  updateValue();
  // Without a render target the sliders already hold the new values; just the immediate painting
  // is left out.
  if (!drawing.renderTarget) return;
  Media::RenderTarget::DrawScope scope(*drawing.renderTarget, visibleRect.x, visibleRect.y,
                                       visibleRect.x + visibleRect.width,
                                       visibleRect.y + visibleRect.height, true);
  // Repaints the two sliders directly instead of the whole row, inside the draw scope opened
  // above.
  startSlider.procPaint();
  endSlider.procPaint();
}

void EffectItemNumberControl::procMove() {
  if (showsTwoValues()) {
    const int32_t column = fullRect.width - 3 * marginWidth - headerWidth;
    // Each slider gets half the column less one, so a column of 200 gives two widths of 99 with a
    // gap of 2 between them. Below a half of 3 the width is fixed at 1, which keeps it from
    // reaching zero or less.
    const int32_t width = column / 2 < 3 ? 1 : column / 2 - 1;
    startSlider.layoutX = 0;
    startSlider.layoutW = width;
    endSlider.layoutX = -width;
    endSlider.layoutW = width;
    endSlider.visible = true;
  } else {
    startSlider.layoutX = 0;
    startSlider.layoutW = 0;
    endSlider.visible = false;
  }
  // Runs last, so that the base class moves the row with the layout fields set above.
  EffectItemBaseControl::procMove();
}

// The item is set before the effect is notified, so the effect sees the new value. Linked objects
// follow only when editsLinkedObjects allows it.
void EffectItemNumberControl::setValue(int32_t index, double value) {
  runEdit(false, [&](Edit::UpdateSection& scope) {
    item->setValue(value, index);
    notifyItemChange(*block->effect, scope, *item);
    if (!editsLinkedObjects()) return;
    for (const auto& effect : getLinkedEffects()) {
      auto* linked = linkedItem<Effect::EffectItemNumber>(*effect);
      // A value is passed on only where its index means the same thing: the linked item must have
      // the same movement and the same number of values. A track with two values is passed over
      // when this one has three, even for index 0.
      if (!linked || linked->movement() != item->movement() ||
          linked->values.size() != item->values.size() ||
          index >= static_cast<int32_t>(linked->values.size()))
        continue;
      linked->setValue(value, index);
    }
  });
}

void EffectItemNumberControl::fillMovementMenu(Window::BaseMenu& menu) {
  const std::shared_ptr<Edit::Object> object =
      block->window ? block->window->currentObject() : nullptr;
  // Without an object the menu stays empty.
  if (!object) return;
  Menu::buildMovementMenu(menu, object, *item);
  const Effect::MovementBase* movement = item->movement();
  if (!movement) return;
  // The entries keep the object and the effect (which owns the item) alive while the menu
  // is open.
  const std::shared_ptr<Effect::EffectBase> effect = block->effect;
  Effect::EffectItemNumber* track = item;
  // Puts one separator in front of the first flag entry, and none when the movement offers no
  // flags.
  bool separated = false;
  const auto addFlag = [&](const char* text, int flag) {
    if (!separated) menu.insertSeparator();
    separated = true;
    // The flags are bits of one number: 5 ticks accelerate (1) and ignore midpoints (4). The tick
    // is worked out by a function that reads the track, not by a value fixed when the entry is
    // added.
    menu.insertItem(text, [object, effect, track, flag] {
      Edit::EditCommand::toggleMovementFlag(object, *track, flag);
    }).setCheck([effect, track, flag] { return (track->flags & flag) != 0; });
  };
  // A negative accelerate or decelerate means that the movement does not offer that flag, so its
  // entry is left out.
  if (movement->accelerate >= 0) addFlag(kAccelerate, 1);
  if (movement->decelerate >= 0) addFlag(kDecelerate, 2);
  // Offered only when ignoreMidpoints is 0 or 1 and valueCount is negative; a movement with a
  // valueCount of 2 never gets this entry.
  if ((movement->ignoreMidpoints == 0 || movement->ignoreMidpoints == 1) &&
      movement->valueCount < 0)
    addFlag(kIgnoreMidpoints, 4);
  if (movement->defaultParams.empty()) return;
  menu.insertSeparator();
  const std::vector<double>& params = item->getMovementParams();
  if (params.empty()) return;
  // The number is not translated; the menu translates the text, so it is joined after.
  std::string text = Window::translateMenuText(kSettings) + " : " +
                     System::formatNumber(params.front());
  menu.appendItem(text, [object, effect, track] {
    Edit::EditCommand::showMovementSettingsDialog(object, *track);
  });
}

void EffectItemNumberControl::showMovementMenu() {
  Window::PopupMenu menu;
  fillMovementMenu(menu);
  menu.show();
}

// Also serves movements without a time control: if they have parameters, the settings dialog opens
// instead. With neither, or without an object, the click does nothing.
void EffectItemNumberControl::openTimeControl() {
  const std::shared_ptr<Edit::Object> object =
      block->window ? block->window->currentObject() : nullptr;
  if (!object || !item->movement()) return;
  if (item->movement()->timeControl)
    SettingSubWindows::instance().openTimeControl(object, *item);
  else if (!item->movement()->defaultParams.empty())
    Edit::EditCommand::showMovementSettingsDialog(object, *item);
}

}  // namespace Component
