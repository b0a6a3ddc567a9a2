#include "setting_window/color/color_palette_control.h"

#include <algorithm>

#include "effect/edit_access.h"
#include "effect/effect_service.h"
#include "effect/palette.h"
#include "effect/palette_manager.h"
#include "setting_window/color/color_setting_component.h"
#include "setting_window/rows/effect_item_base_control.h"
#include "system/log.h"
#include "ui/controls/control_paint.h"
#include "ui/menu_popup.h"

namespace Component {
namespace {

constexpr int32_t kGrid = Effect::Palette::kGridSize;

}  // namespace

EffectColorPaletteControl::EffectColorPaletteControl(Window::WindowControlContainer& container,
                                                     EffectColorSettingComponent& owner)
    : WindowControlRenderTarget(container, 0, 0, 0, 0), window(owner) {
  acceptsContextMenu = true;
}

Effect::PaletteManager* EffectColorPaletteControl::manager() {
  Effect::EffectService* registry = Effect::EffectService::instance();
  return registry ? &registry->palettes : nullptr;
}

void EffectColorPaletteControl::setPalette(const std::string& name) {
  Effect::PaletteManager* palettes = manager();
  if (!palettes) return;
  auto found = palettes->findPalette(name);
  if (!found) {
    const auto list = palettes->getPaletteList();
    if (list.empty()) return;
    found = list.front();
  }
  palette = found;
  window.selectedPalette = found->name;
}

void EffectColorPaletteControl::selectPalette() {
  Effect::PaletteManager* palettes = manager();
  if (!palettes) return;
  Window::PopupMenu menu;
  for (const auto& entry : palettes->getPaletteList()) {
    const std::string name = entry->name;
    menu.insertItem(name, [this, name] {
      System::Log::info("Component::EffectColorPaletteControl::selectPalette",
                        "change palette : %s", name.c_str());
      setPalette(name);
      Control::repaint(*this);
    }).setRadioCheck().setChecked(window.selectedPalette == name);
  }
  menu.show();
}

int32_t EffectColorPaletteControl::cellAt(int32_t x, int32_t y) const {
  const int32_t w = std::max(fullRect.width, 1), h = std::max(fullRect.height, 1);
  const int32_t column = std::clamp(kGrid * x / w, 0, kGrid - 1);
  const int32_t row = std::clamp(kGrid * y / h, 0, kGrid - 1);
  return row * kGrid + column;
}

void EffectColorPaletteControl::pickCell(int32_t cell) {
  if (!palette || cell < 0 || cell >= static_cast<int32_t>(palette->cells.size())) return;
  window.setColor(palette->cells[static_cast<size_t>(cell)].color);
  window.applyColor();
}

void EffectColorPaletteControl::storeCurrentColor(int32_t cell) {
  if (!palette) return;
  palette->cells.at(static_cast<size_t>(cell)).color = window.currentColor();
  saveAndReload();
}

void EffectColorPaletteControl::copyCell(int32_t cell) {
  if (palette) window.copiedColor = palette->cells.at(static_cast<size_t>(cell)).color;
}

void EffectColorPaletteControl::pasteCell(int32_t cell) {
  if (!palette) return;
  palette->cells.at(static_cast<size_t>(cell)).color = window.copiedColor;
  saveAndReload();
}

void EffectColorPaletteControl::clearPresetName(int32_t cell) {
  if (!palette) return;
  palette->cells.at(static_cast<size_t>(cell)).name.clear();
  saveAndReload();
}

void EffectColorPaletteControl::saveAndReload() {
  Effect::PaletteManager* palettes = manager();
  if (palettes && palette) {
    palettes->savePalette(*palette);
    // Colour items show preset colours by name: the rebuild runs as an edit.
    const auto rebuild = [palettes] { palettes->reloadPresetColor(); };
    if (Effect::EditAccess* access = Effect::editAccess()) access->runPresetColorUpdate(rebuild);
    else rebuild();
  }
  Control::repaint(*this);
}

void EffectColorPaletteControl::procMouseMove(int32_t x, int32_t y) {
  const int32_t cell = cellAt(x, y);
  if (cell == hoverCell) return;
  hoverCell = cell;
  Control::repaint(*this);
}

void EffectColorPaletteControl::procMouseLeave() {
  if (menuOpen) return;
  hoverCell = -1;
  Control::repaint(*this);
}

void EffectColorPaletteControl::procLButtonDown(int32_t x, int32_t y) { pickCell(cellAt(x, y)); }

void EffectColorPaletteControl::procContextMenu(int32_t x, int32_t y) {
  if (!palette) return;
  const int32_t cell = cellAt(x, y);
  const auto translated = [](const char* text) { return EffectItemBaseControl::translated(text); };
  Window::PopupMenu menu;
  menu.appendItem(translated("現在の色を登録"), [this, cell] { storeCurrentColor(cell); });
  menu.appendSeparator();
  menu.appendItem(translated("コピー"), [this, cell] { copyCell(cell); });
  menu.appendItem(translated("貼り付け"), [this, cell] { pasteCell(cell); });
  menu.appendSeparator();
  menu.appendItem(translated("プリセット名を解除"), [this, cell] { clearPresetName(cell); },
                  !palette->cells.at(static_cast<size_t>(cell)).name.empty());
  menuOpen = true;
  hoverCell = cell;
  menu.show([this] {
    menuOpen = false;
    hoverCell = -1;
    Control::repaint(*this);
  });
}

void EffectColorPaletteControl::procPaint() {
  if (!Control::isPaintable(*this)) return;
  Control::ControlDrawScope scope(*this);
  Media::RenderTarget& target = scope.target();
  scope.fillClip(*scope.brushes().Grouping.get());
  const int32_t width = scope.width(), height = scope.height();
  if (width < 16 || height < 16 || !palette) return;
  for (int32_t row = 0; row < kGrid; ++row) {
    for (int32_t column = 0; column < kGrid; ++column) {
      const int32_t cell = row * kGrid + column;
      if (cell >= static_cast<int32_t>(palette->cells.size())) continue;
      const auto& colour = palette->cells[static_cast<size_t>(cell)].color;
      const int32_t x0 = column * width / kGrid, x1 = (column + 1) * width / kGrid;
      const int32_t y0 = row * height / kGrid, y1 = (row + 1) * height / kGrid;
      target.fillRectangle(x0 + 1, y0 + 1, x1, y1,
                           Media::SolidColorBrush({colour[0], colour[1], colour[2], 1.0f}));
      if (cell == hoverCell) {
        target.drawRectangle(x0 + 2, y0 + 2, x1 - 1, y1 - 1, *scope.brushes().AnchorEdge.get(), 3,
                             nullptr);
        target.drawRectangle(x0 + 2, y0 + 2, x1 - 1, y1 - 1, *scope.brushes().AnchorHover.get(),
                             2, nullptr);
      }
    }
  }
}

}  // namespace Component
