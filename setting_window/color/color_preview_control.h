#pragma once
// The colour window's preview: the current colour as a large square and, in its lower right
// quarter, the colour the target had when it became the target. A click on that small
// square swaps the two colours (a second click swaps them back).
#include <cstdint>

#include "ui/window_control.h"

namespace Component {

class EffectColorSettingComponent;

class EffectColorPreviewControl : public Window::WindowControlRenderTarget {
 public:
  EffectColorPreviewControl(Window::WindowControlContainer& container,
                            EffectColorSettingComponent& window);

  void procMouseMove(int32_t x, int32_t y) override;
  void procMouseLeave() override;
  void procLButtonDown(int32_t x, int32_t y) override;
  void procMove() override;
  void procPaint() override;

  EffectColorSettingComponent& window;
  int32_t splitX = 0;
  int32_t splitY = 0;
  bool hover = false;
};

}  // namespace Component
