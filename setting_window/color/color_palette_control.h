#pragma once
// The colour window's palette: the 64 cells of one palette of the registry as an 8 x 8 grid.
// A click takes a cell's colour as the window's colour (and writes it to the target); the
// cell menu stores the current colour into a cell, copies and pastes cell colours and drops
// a cell's preset name. Changes are saved to the palette's file at once and make no undo
// step.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/window_control.h"

namespace Effect {
class Palette;
class PaletteManager;
}  // namespace Effect

namespace Component {

class EffectColorSettingComponent;

class EffectColorPaletteControl : public Window::WindowControlRenderTarget {
 public:
  EffectColorPaletteControl(Window::WindowControlContainer& container,
                            EffectColorSettingComponent& window);

  // Shows the palette of that name, or the registry's first one when none has it; the
  // window remembers the name shown.
  void setPalette(const std::string& name);
  // The menu of the palettes to show.
  void selectPalette();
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
};

}  // namespace Component
