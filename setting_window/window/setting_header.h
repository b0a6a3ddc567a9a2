#pragma once
// The strip above the effect blocks: the shown object's section gauge and the button that
// adds a filter effect. On the gauge the user moves the cursor frame inside the object,
// jumps to a point, and adds or deletes midpoints from its menu.
#include <cstdint>
#include <memory>

#include "setting_window/rows/effect_item_base_control.h"
#include "ui/controls/icon_button_control.h"
#include "ui/window_control.h"

namespace Edit {
class Object;
}  // namespace Edit

namespace Window {
class BaseMenu;
}  // namespace Window

namespace Component {
class SettingComponent;
}  // namespace Component

namespace Control {

class SettingHeaderGaugeControl : public Window::WindowControlRenderTarget {
 public:
  SettingHeaderGaugeControl(Window::WindowControlContainer& container,
                            Component::SettingComponent& window, int32_t x, int32_t y, int32_t w,
                            int32_t h);

  void procMouseMove(int32_t x, int32_t y) override;
  void procMouseDrag(int32_t dx, int32_t dy) override;
  void procLButtonDown(int32_t x, int32_t y) override;
  void procMouseLeave() override;
  void procMouseHover() override;
  void procPaint() override;
  void procMove() override;

  // Track width and bottom from the current size.
  void updateMetrics();
  // The pixel of a frame offset from the start (from the track's left edge), or -1 for an
  // offset outside the object.
  int32_t pixelOf(int64_t offset) const;
  // The frame offset under x (the control's own coordinates).
  int32_t frameAt(int32_t x) const;
  // The point within 8 pixels of x, or -1.
  int32_t hitPoint(int32_t x) const;
  // The frame of point `index` as the gauge places it (the end point one after the end).
  int32_t pointFrame(int32_t index) const;
  // The midpoint menu, or the window's options when no object is shown.
  void showMenu();
  // Fills `menu` with the two midpoint items (with an object) or the window's options.
  void fillMenu(Window::BaseMenu& menu);
  void setCursorFromX(int32_t x);
  // "%s%02d:%02d.%02d" of a frame count in the scene's rate.
  static std::string formatShortTime(int64_t frames);

  Component::SettingComponent* window;
  const Edit::Object* object = nullptr;
  int32_t length = 0;
  int32_t start = 0;
  int32_t cursorFrame = 0;
  int32_t trackWidth = 0;
  int32_t trackBottom = 0;
  int32_t hoveredPoint = -1;
  int32_t markerHeight = 8;
  int32_t sideMargin = 12;
  int32_t topMargin = 12;
  int32_t dragStartX = 0;

 private:
  void drawMidpointMarker(Media::RenderTarget& target, int32_t x, const Media::Brush& brush);
  void drawPointMarker(Media::RenderTarget& target, int32_t point, const Media::Brush& brush);
  void drawEdgeLine(Media::RenderTarget& target, int32_t x, const Media::Brush& brush);
};

}  // namespace Control

namespace Component {

class SettingHeader : public Window::WindowControlRenderTarget {
 public:
  SettingHeader(Window::WindowControlContainer& container, SettingComponent& window,
                int32_t height);
  ~SettingHeader() override;

  void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
  void procContextMenu(int32_t x, int32_t y) override;
  void procPaint() override;
  void procMove() override;

  // Follows the window's shown object: the gauge's object and frames, the button's state.
  void refresh();
  // The filter list for the shown object, at the cursor.
  void showAddFilterMenu();

  SettingComponent* window;
  int32_t quarterHeight;
  Window::WindowControlContainer children;
  Control::SettingHeaderGaugeControl gauge;
  LayoutControl buttonArea;
  Control::IconButtonControl addFilterButton;
};

}  // namespace Component
