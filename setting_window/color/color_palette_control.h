#pragma once
// The colour window's palette: the 64 cells of one palette of the registry as an 8 x 8 grid.
// A click takes a cell's colour as the window's colour (and writes it to the target); the
// cell menu stores the current colour into a cell, copies and pastes cell colours, and names
// a cell as a preset colour or drops its name. The palette menu switches palettes and makes
// new ones. Changes are saved to the palette's file at once and make no undo step.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/window_control.h"

namespace Effect {
class Palette;
class PaletteManager;
}  // namespace Effect

namespace Window {
class BaseMenu;
}  // namespace Window

namespace Control {
class ControlDrawScope;
}  // namespace Control

namespace Component {

class EffectColorSettingComponent;

class EffectColorPaletteControl : public Window::WindowControlRenderTarget {
 public:
  EffectColorPaletteControl(Window::WindowControlContainer& container,
                            EffectColorSettingComponent& window);

  // Shows the palette of that name, or the registry's first one when none has it; the
  // window remembers the name shown.
  void setPalette(const std::string& name);
  // The menu of the palettes to show, and of a new one.
  void selectPalette();
  void fillPaletteMenu(Window::BaseMenu& menu);
  // Asks a name and makes a palette of it, a copy of the shown one without preset names,
  // which is then shown.
  void createPalette();
  // Asks a preset name and a label for the cell.
  void setPresetName(int32_t cell);
  // The hovered cell's menu, or the window's own without one.
  void fillCellMenu(Window::BaseMenu& menu, int32_t cell);
  // The tooltip lines of a cell: its preset name, the palette and the colour's bytes.
  std::string cellToolTip(int32_t cell) const;
  // The cell under a point of the control.
  int32_t cellAt(int32_t x, int32_t y) const;
  // The cell menu's actions.
  void storeCurrentColor(int32_t cell);
  void copyCell(int32_t cell);
  void pasteCell(int32_t cell);
  void clearPresetName(int32_t cell);
  // A click on the cell.
  void pickCell(int32_t cell);

  void procMouseMove(int32_t x, int32_t y) override;
  void procMouseLeave() override;
  void procLButtonDown(int32_t x, int32_t y) override;
  void procMouseHover() override;
  void procContextMenu(int32_t x, int32_t y) override;
  void procPaint() override;

  EffectColorSettingComponent& window;
  std::shared_ptr<Effect::Palette> palette;
  int32_t hoverCell = -1;
  bool menuOpen = false;

 private:
  // Writes the palette's file, then rebuilds the preset colours in an edit.
  void saveAndReload();
  static Effect::PaletteManager* manager();
  void paintPresetName(Control::ControlDrawScope& scope, const std::string& name, int32_t x0,
                       int32_t x1, int32_t y1);
};

}  // namespace Component
