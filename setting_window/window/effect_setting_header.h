#pragma once
// The title bar of an effect block: the fold button, the effect's name, and the toggles of
// the effect (on, locked) and of the object (clipping, camera) with the switch button.
#include <cstdint>
#include <string>

#include "setting_window/rows/effect_item_base_control.h"
#include "ui/controls/check_button_control.h"
#include "ui/controls/icon_button_control.h"
#include "ui/controls/text_control.h"
#include "ui/window_control.h"

namespace Component {

class EffectSetting;

class EffectSettingHeader : public Window::WindowControlRenderTarget {
 public:
  EffectSettingHeader(Window::WindowControl& parent, EffectSetting& block);
  ~EffectSettingHeader() override;

  void procLButtonDown(int32_t x, int32_t y) override;
  void procMouseEnter() override;
  void procMouseLeave() override { procMouseEnter(); }
  void procPaint() override;
  void procMove() override;

  // Puts the button into the next slot from the right and narrows the title.
  void addButton(Window::WindowControl& button);
  void setFolded(bool folded);

  EffectSetting* block;
  int32_t buttonSize;
  int32_t buttonCount = 0;
  Window::WindowControlContainer children;
  LayoutControl innerLine;
  Control::IconButtonControl foldButton;
  Control::TextControl titleText;
  LayoutControl buttonLine;
  Control::CheckBitmapButtonControl lockToggle;
  Control::CheckButtonControl enableToggle;
  Control::CheckBitmapButtonControl cameraToggle;
  Control::CheckBitmapButtonControl clippingToggle;
  Control::BitmapButtonControl switchButton;
};

}  // namespace Component
