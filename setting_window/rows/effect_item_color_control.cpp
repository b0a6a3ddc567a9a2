/*
 * Lets the user change one colour item and keeps the hexadecimal entry, the swatch and the decimal
 * text in step with it. Typed text runs through beginColorEdit, applyColorText and endColorEdit,
 * which together make one undo step and also write the linked objects. Presets and screen picks
 * end in applyPickedColor, which begins its own undo step and writes this item. A screen pick
 * spans two calls, startColorPick and later procPickColor, with the picking flag holding the state
 * in between.
 */
#include "setting_window/rows/effect_item_color_control.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "edit/undo_service.h"
#include "effect/palette_preset_color.h"
#include "popup_menu/popup_menu_builders.h"
#include "setting_window/rows/setting_sub_windows.h"
#include "system/setting_service.h"
#include "system/text.h"
#include "ui/menu_popup.h"
#include "ui/window_service.h"

namespace Component {
namespace {

// With channels up to 255 the longest text is "255,255,255", 11 characters and the terminator, so
// 16 bytes hold it.
std::string decimalText(const Effect::EffectItemColor& colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%d,%d,%d", colour.red, colour.green, colour.blue);
  return text;
}

}  // namespace

EffectItemColorControl::EffectItemColorControl(Window::WindowControlContainer& parent,
                                               ItemRowBlock& rowBlock,
                                               Effect::EffectItem& colourItem)
    : EffectItemControl(parent, rowBlock, Setting::Style::settingItemHeightPlus2, colourItem),
      label(layout, headerWidth, translatedName(*item)),
      entry(layout, headerWidth + marginWidth, headerWidth),
      pickButton(layout, 2 * headerWidth + marginWidth + 2, 0,
                 Setting::Style::settingItemHeight, 0),
      swatch(layout, 2 * headerWidth + 2 * marginWidth + 2 + Setting::Style::settingItemHeight, 0,
             Setting::Style::settingItemHeight, 0),
      status(layout, 2 * headerWidth + 3 * marginWidth + 2 + 2 * Setting::Style::settingItemHeight,
             0, 0, 0, "", Control::TextControl::kLeft) {
  // Without a window service the row is still built, but without its two icons.
  if (auto* windows = Window::WindowService::instance()) {
    label.iconBitmap = windows->bitmaps().ColorCircles.get();
    pickButton.bitmap = windows->bitmaps().Eyedropper.get();
  }
  label.iconToolTipText = translated(kEditTip);
  // The menu's actions keep the effect alive while the menu is open.
  label.clickCallback = [this, effect = block->effect](Control::ButtonControl&) {
    showPresetColorMenu();
  };
  label.iconClickCallback = [this](Control::ButtonControl&) { openColorWindow(); };
  // The pattern is wider than hexadecimal: "12345G" matches it, and so does an empty text for a
  // colour that must have a value. applyColorText is what keeps such texts out of the item.
  entry.setPattern("^([0-9a-zA-Z]{6}|)$");
  entry.edit.inputPattern = std::wregex(L"[0-9a-zA-Z]");
  if (optional()) entry.placeholder = translated(kUnspecified);
  entry.edit.joinGroup(block->focusMembers());
  entry.editBeginCallback = [this](Control::ButtonInputControl&) { beginColorEdit(); };
  entry.valueChangedCallback = [this](Control::ButtonInputControl& field) {
    applyColorText(field.value);
  };
  entry.editEndCallback = [this](Control::ButtonInputControl&) { endColorEdit(); };
  pickButton.toolTipText = translated(kPickTip);
  pickButton.clickCallback = [this](Control::ButtonControl&) { startColorPick(); };
  swatch.paintCallback = [this](Control::RectControl& rect) { paintSwatch(rect); };
  updateValue();
}

// Decides whether an emptied entry is accepted, whether the placeholder is set and whether
// starting a pick clears the colour.
bool EffectItemColorControl::optional() const { return item->typeCode == Effect::ItemType::ColorOrNone; }

void EffectItemColorControl::showPresetColorMenu() {
  Window::PopupMenu menu;
  Menu::buildPresetColorMenu(menu, [this](const Effect::PresetColorDefine& preset) {
    applyPickedColor(Media::Color::toRgb8(preset.color[0], preset.color[1], preset.color[2]));
  });
  menu.show();
}

void EffectItemColorControl::openColorWindow() {
  // A block may have no window, and a window may have no current object; in both cases nothing
  // opens.
  const auto object = block->window ? block->window->currentObject() : nullptr;
  if (object) SettingSubWindows::instance().openColor(object, *item);
}

// applyColorText begins no undo step of its own, so the step opened here must be closed by
// endColorEdit.
void EffectItemColorControl::beginColorEdit() { beginDragStep(true); }

void EffectItemColorControl::applyColorText(const std::string& text) {
  runEdit(false, [&](Edit::UpdateSection&) {
    Media::Color::Rgb8 colour;
    bool none = false;
    if (optional() && text.empty()) {
      none = true;
    } else {
      // Text that is not six hexadecimal digits leaves the colour as it was.
      if (text.size() != 6) return;
      // Parsing works on a local copy, so a text that fails to parse cannot leave the item half
      // changed.
      colour = {item->red, item->green, item->blue};
      try {
        Media::Color::parseRgbW(System::utf8ToUtf16(text), colour);
      } catch (const std::invalid_argument&) {
        return;
      }
    }
    // An unspecified colour is stored as 0,0,0 with the none flag set, the same form that
    // startColorPick writes.
    const auto store = [&](Effect::EffectItemColor& target) {
      target.red = none ? 0 : colour.red;
      target.green = none ? 0 : colour.green;
      target.blue = none ? 0 : colour.blue;
      target.none = none;
    };
    store(*item);
    if (!editsLinkedObjects()) return;
    for (const auto& effect : getLinkedEffects())
      if (auto* linked = linkedItem<Effect::EffectItemColor>(*effect)) store(*linked);
    updateValue();
    SettingSubWindows::instance().updateTargetColor();
  });
}

// Text that applyColorText ignored is still in the entry here; after typing "12" the item has kept
// its former colour, and updateValue shows that again.
void EffectItemColorControl::endColorEdit() {
  endDragStep();
  updateValue();
}

void EffectItemColorControl::startColorPick() {
  // Must be set before updateValue below, which shows the picking hint in place of the numbers
  // while it is true.
  picking = true;
  startPickColor();
  runEdit(false, [&](Edit::UpdateSection& scope) {
    scope.updateEffectSetting = scope.updateColorSetting = true;
    scope.beginUndo();
    // An optional colour is cleared as soon as the pick starts, and its former value is recorded
    // first. With 255,0,0 set, a cancelled pick therefore leaves the item unspecified; a colour
    // that is not optional keeps its value.
    if (optional() && !item->none) {
      if (undoService) undoService->pushEffectUpdate(block->effect);
      item->red = item->green = item->blue = 0;
      item->none = true;
    }
    updateValue();
  });
}

void EffectItemColorControl::procPickColor(std::optional<Window::PickedColor> colour) {
  // Cleared before applyPickedColor, whose updateValue then replaces the picking hint with the
  // item's own text.
  picking = false;
  if (colour)
    applyPickedColor(Media::Color::Rgb8{colour->red, colour->green, colour->blue});
  else
    applyPickedColor(std::nullopt);
}

void EffectItemColorControl::applyPickedColor(std::optional<Media::Color::Rgb8> colour) {
  runEdit(false, [&](Edit::UpdateSection& scope) {
    scope.updateEffectSetting = scope.updateColorSetting = true;
    scope.beginUndo();
    // An empty colour writes and records nothing, but updateValue still runs so that the status
    // text is brought up to date.
    if (colour) {
      if (undoService) undoService->pushEffectUpdate(block->effect);
      item->red = colour->red;
      item->green = colour->green;
      item->blue = colour->blue;
      item->none = false;
    }
    updateValue();
  });
}

void EffectItemColorControl::updateValue() {
  const std::string hex =
      item->none ? std::string()
                 : System::utf16ToUtf8(Media::Color::toHexString({item->red, item->green, item->blue}));
  entry.setText(hex, true, false);
  status.text = picking ? translated(kPickingText) : item->none ? std::string() : decimalText(*item);
}

// Black gives 0.66 and white 1 - 0.66 = 0.34. Near the middle the shift overshoots and the clamp
// takes over: a luminance of 0.49 gives 1.15, cut to 0.8, and 0.5 gives -0.16, raised to 0.2.
float EffectItemColorControl::outlineGrey(uint8_t red, uint8_t green, uint8_t blue) {
  const float luminance = 0.299f * red / 255.0f + 0.587f * green / 255.0f + 0.114f * blue / 255.0f;
  const float grey = luminance < 0.5f ? luminance + 0.66f : luminance - 0.66f;
  return std::clamp(grey, 0.2f, 0.8f);
}

void EffectItemColorControl::paintSwatch(Control::RectControl& rect) {
  if (!rect.drawing.renderTarget) return;
  Media::RenderTarget& target = *rect.drawing.renderTarget;
  const int32_t width = rect.fullRect.width, height = rect.fullRect.height;
  // The channels of an unspecified colour are 0, so filling the swatch would make it look black; a
  // plain grey frame tells the two apart.
  if (item->none) {
    const Media::SolidColorBrush grey({0.66f, 0.66f, 0.66f, 1.0f});
    target.drawRectangle(0, 0, width, height, grey, 1, nullptr);
    return;
  }
  const Media::SolidColorBrush fill(
      {item->red / 255.0f, item->green / 255.0f, item->blue / 255.0f, 1.0f});
  target.fillRectangle(1, 1, width - 1, height - 1, fill);
  const float g = outlineGrey(item->red, item->green, item->blue);
  const Media::SolidColorBrush outline({g, g, g, 1.0f});
  target.drawRectangle(0, 0, width, height, outline, 1, nullptr);
}

}  // namespace Component
