#pragma once
// The strip at the top of the text window: the window's icon, its title and a button that
// closes the window.
#include <cstdint>

#include "gpu/text/text_format.h"
#include "setting_window/rows/effect_item_base_control.h"
#include "ui/controls/button_control.h"
#include "ui/controls/icon_button_control.h"
#include "ui/controls/text_control.h"
#include "ui/window_control.h"

namespace Component {

class EffectTextSettingComponent;

class EffectTextSettingHeader : public Window::WindowControlRenderTarget {
 public:
  // Across the top of the container, `height` high.
  EffectTextSettingHeader(Window::WindowControlContainer& container,
                          EffectTextSettingComponent& window, int32_t height);
  ~EffectTextSettingHeader() override;

  void procPaint() override;
  void procMove() override;

  EffectTextSettingComponent* window;
  Window::WindowControlContainer children;
  Control::BitmapButtonControl icon;
  Control::TextControl title;
  LayoutControl buttonArea;
  Control::IconButtonControl closeButton;
};

}  // namespace Component
