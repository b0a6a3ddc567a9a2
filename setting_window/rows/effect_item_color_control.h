#pragma once
// The row of a colour item: a name that opens the preset colours (its icon opens the colour
// window on this item), a hexadecimal entry, a button that takes a colour from the screen,
// a swatch and the colour in decimal. A colour that may be unspecified becomes so when its
// entry is emptied. Typing in the entry is one undo step and reaches the same colour of the
// other selected objects.
#include <cstdint>
#include <optional>
#include <string>

#include "effect/effect_item_color.h"
#include "gpu/image/color.h"
#include "setting_window/rows/effect_item_base_control.h"
#include "ui/controls/button_control.h"
#include "ui/controls/button_input_control.h"
#include "ui/controls/rect_control.h"
#include "ui/controls/text_button_control.h"
#include "ui/controls/text_control.h"

namespace Component {

class EffectItemColorControl : public EffectItemControl<Effect::EffectItemColor> {
 public:
  static constexpr const char* kEditTip = "色を編集";
  static constexpr const char* kPickTip = "画面上から色を取得";
  static constexpr const char* kPickingText = "マウスクリックで色を取得";
  static constexpr const char* kUnspecified = "未指定";

  EffectItemColorControl(Window::WindowControlContainer& parent, ItemRowBlock& block,
                         Effect::EffectItem& item);

  void showPresetColorMenu();
  // The colour window edits this item.
  void openColorWindow();
  void beginColorEdit();
  // A text of six hexadecimal digits (or nothing, for a colour that may be unspecified).
  void applyColorText(const std::string& text);
  void endColorEdit();
  void startColorPick();
  void procPickColor(std::optional<Window::PickedColor> colour) override;
  // A picked or preset colour, or none (a cancelled pick): one undo step.
  void applyPickedColor(std::optional<Media::Color::Rgb8> colour);
  void updateValue() override;
  void paintSwatch(Control::RectControl& swatch);

  // The grey of the swatch's outline, away from the colour's luminance.
  static float outlineGrey(uint8_t red, uint8_t green, uint8_t blue);

  bool picking = false;
  Control::TextIconButtonControl label;
  Control::ButtonInputControl entry;
  Control::BitmapButtonControl pickButton;
  Control::RectControl swatch;
  Control::TextControl status;

 private:
  bool optional() const;
};

}  // namespace Component
