#pragma once
// The strip across the top of the colour window. A click on it outside its buttons (the
// window's icon included, which is only a picture) opens the menu of the focus object's
// colour items; it lights up while the mouse is over it.
#include <cstdint>

#include "ui/controls/rect_control.h"

namespace Component {

class EffectColorSettingComponent;

class EffectColorSettingHeader : public Control::RectControl {
 public:
  // Across the top of the container, `height` high.
  EffectColorSettingHeader(Window::WindowControlContainer& container,
                           EffectColorSettingComponent& window, int32_t height);

  void procLButtonDown(int32_t x, int32_t y) override;
  void procMouseEnter() override;
  void procMouseLeave() override;
  void procPaint() override;

  EffectColorSettingComponent& window;
};

}  // namespace Component
