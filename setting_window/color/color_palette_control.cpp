/*
 * Shows the cells of a palette as a grid and lets the user pick, store, copy, paste and name
 * colours. The palette manager owns the list; this control holds the shown palette and writes its
 * name to the window's selectedPalette. A click sends the cell's colour to the window, while the
 * menu commands change the cell itself, then save the palette and rebuild the preset colours
 * inside an edit. The hovered cell drives the marker, the tooltip and the cell that the context
 * menu acts on, so it must survive while that menu is open.
 */
#include "setting_window/color/color_palette_control.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "effect/edit_access.h"
#include "effect/effect_service.h"
#include "effect/palette.h"
#include "effect/palette_manager.h"
#include "gpu/image/color.h"
#include "setting_window/color/color_setting_component.h"
#include "setting_window/rows/cursor_tool_tip.h"
#include "setting_window/rows/effect_item_base_control.h"
#include "setting_window/rows/effect_item_color_control.h"
#include "system/file.h"
#include "system/dialog.h"
#include "system/log.h"
#include "ui/controls/control_paint.h"
#include "ui/dialogs/dialog_template.h"
#include "ui/dialogs/input_dialogs.h"
#include "ui/menu_base.h"
#include "ui/menu_popup.h"
#include "ui/message_box.h"

namespace Component {
namespace {

constexpr int32_t kGrid = Effect::Palette::kGridSize;
constexpr const char* kPlace = "Component::EffectColorPaletteControl";

std::string translated(const char* text) { return EffectItemBaseControl::translated(text); }

// Asks whether the user wants to go on over an existing palette or preset of that name.
bool confirmed(const char* question) {
  return Window::showMessageBox({Window::MessageBoxIcon::Warning,
                                 Window::MessageBoxButtons::OkCancel, Dialog::kApplicationCaption,
                                 translated(question)}) == Window::MessageBoxAnswer::Ok;
}

// The preset colour of that name as the registry lists it (its label can be changed).
Effect::PresetColorDefine* presetNamed(Effect::PaletteManager& palettes, const std::string& name) {
  for (Effect::PresetColorDefine* preset : palettes.getPresetColorList())
    if (preset->name == name) return preset;
  return nullptr;
}

}  // namespace

EffectColorPaletteControl::EffectColorPaletteControl(Window::WindowControlContainer& container,
                                                     EffectColorSettingComponent& owner)
    : WindowControlRenderTarget(container, 0, 0, 0, 0), window(owner) {
  acceptsContextMenu = true;
}

// Null while there is no effect service, so callers test the result before using it.
Effect::PaletteManager* EffectColorPaletteControl::manager() {
  Effect::EffectService* registry = Effect::EffectService::instance();
  return registry ? &registry->palettes : nullptr;
}

void EffectColorPaletteControl::setPalette(const std::string& name) {
  Effect::PaletteManager* palettes = manager();
  if (!palettes) return;
  auto found = palettes->findPalette(name);
  // An unknown name, such as that of a palette that is gone, falls back to the first in the list.
  // With an empty list, both the shown palette and the window's selection stay as they were.
  if (!found) {
    const auto list = palettes->getPaletteList();
    if (list.empty()) return;
    found = list.front();
  }
  palette = found;
  // The name of the palette really found is stored, which after a fallback differs from the one
  // asked for.
  window.selectedPalette = found->name;
}

void EffectColorPaletteControl::selectPalette() {
  Window::PopupMenu menu;
  fillPaletteMenu(menu);
  menu.show();
}

void EffectColorPaletteControl::fillPaletteMenu(Window::BaseMenu& menu) {
  if (Effect::PaletteManager* palettes = manager()) {
    for (const auto& entry : palettes->getPaletteList()) {
      // The callback keeps its own copy of the name, since it runs later and must not depend on
      // the list entry still being there.
      const std::string name = entry->name;
      menu.insertItem(name, [this, name] {
            System::Log::info("Component::EffectColorPaletteControl::selectPalette",
                              "change palette : %s", name.c_str());
            setPalette(name);
            Control::repaint(*this);
          })
          .setRadioCheck()
          .setChecked(window.selectedPalette == name);
    }
  }
  menu.insertSeparator();
  menu.insertItem(translated("新しいパレットを作成"), [this] {
    createPalette();
    Control::repaint(*this);
  });
}

void EffectColorPaletteControl::createPalette() {
  Effect::PaletteManager* palettes = manager();
  if (!palettes) return;
  std::string name;
  Dialog::InputNameDialog dialog("パレットを作成 - 色設定");
  if (!dialog.open("パレット名", name)) return;
  const std::string path = System::FileName::expandVariable(
      "%Default%\\" + name + "." + Effect::PaletteManager::kExtension);
  // The test looks at the file on disk, not at the loaded list, because saving would overwrite the
  // file whether or not it was loaded. Declining ends the command with nothing written.
  if (System::File::exists(path) &&
      !confirmed("同名のパレットが存在しています\n上書きしますか？"))
    return;
  System::Log::info("Component::EffectColorPaletteControl::createPalette", "create palette : %s",
                    name.c_str());
  // A copy of the shown palette's colours; the names stay with the cells they were given to.
  std::vector<Effect::PaletteEntry> cells =
      palette ? palette->cells
              : std::vector<Effect::PaletteEntry>(Effect::Palette::kCellCount);
  for (auto& cell : cells) cell.name.clear();
  {
    Effect::Palette created(name, std::move(cells));
    palettes->savePalette(created);
  }
  // Every palette is read again (the new file among them) inside an edit: the render
  // workers read preset colours under the edit lock.
  const auto reload = [palettes] { palettes->loadPalette(); };
  Effect::editAccess().runPresetColorUpdate(reload);
  // Comes after the reload because setPalette searches the manager's list; called earlier, it
  // would not find the new name and would show the first palette.
  setPalette(name);
}

void EffectColorPaletteControl::setPresetName(int32_t cell) {
  Effect::PaletteManager* palettes = manager();
  if (!palettes || !palette || cell < 0 || cell >= static_cast<int32_t>(palette->cells.size()))
    return;
  const std::string ownName = palette->cells[static_cast<size_t>(cell)].name;
  std::string name = ownName;
  const Effect::PresetColorDefine* own = ownName.empty() ? nullptr : palettes->findPresetColor(ownName);
  std::string label = own ? own->label : std::string();
  // The name and label live outside the loop, so declining the question opens the dialog again
  // with what was typed. Cancelling the dialog leaves the function with nothing changed.
  for (;;) {
    Dialog::InputNameLabelDialog dialog("プリセット名を設定 - 色設定");
    if (!dialog.open("プリセット名", name, "ラベル", label,
                     [palettes](std::vector<std::string>& choices) {
                       choices = palettes->getPresetColorLabelList();
                     }))
      return;
    // The question is asked only when another preset has the name. Keeping the cell's own name, to
    // change just the label, passes without it.
    if (name == ownName || !palettes->findPresetColor(name) ||
        confirmed("同名のプリセットが存在しています\n変更しますか？"))
      break;
  }
  // The registry takes the name from any other cell, saves and rebuilds the preset colours.
  const std::shared_ptr<Effect::Palette> shown = palette;
  palettes->setPresetColorName(shown, cell, name);
  // The preset is looked up again by name, since the rebuild in the call above may have replaced
  // the one that own points to. The label is set after that rebuild so that it lands on the
  // current entry.
  if (Effect::PresetColorDefine* preset = presetNamed(*palettes, name)) {
    preset->label = label;
    preset->markUserSaved();
  }
  Control::repaint(*this);
}

std::string EffectColorPaletteControl::cellToolTip(int32_t cell) const {
  // An invalid cell gives an empty text. For a pure red cell without a name, the text is the
  // palette line followed by R : 255, G : 0 and B : 0.
  if (!palette || cell < 0 || cell >= static_cast<int32_t>(palette->cells.size()))
    return std::string();
  const Effect::PaletteEntry& entry = palette->cells[static_cast<size_t>(cell)];
  std::string text;
  if (!entry.name.empty()) text += translated("プリセット名") + " : " + entry.name + "\n";
  text += translated("パレット") + " : " + palette->name + "\n";
  const auto bytes = Media::Color::toRgb8(entry.color[0], entry.color[1], entry.color[2]);
  text += "R : " + std::to_string(bytes.red) + "\nG : " + std::to_string(bytes.green) +
          "\nB : " + std::to_string(bytes.blue);
  return text;
}

int32_t EffectColorPaletteControl::cellAt(int32_t x, int32_t y) const {
  // The lower bound of 1 avoids a division by zero before the control has a size.
  const int32_t w = std::max(fullRect.width, 1), h = std::max(fullRect.height, 1);
  // Multiplying before dividing keeps the precision: with a grid of 10 and a width of 200, x = 57
  // gives 570 / 200 = 2. The clamp sends points on or past an edge to the nearest cell.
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
  // The menu checked the cell when it was filled, but the command runs later; at() throws instead
  // of writing outside if the palette has become shorter.
  palette->cells.at(static_cast<size_t>(cell)).color = window.currentColor();
  saveAndReload();
}

void EffectColorPaletteControl::copyCell(int32_t cell) {
  // The copy is held by the window, not by this palette, so it can be pasted after another palette
  // has been selected. Nothing is saved here.
  if (palette) window.copiedColor = palette->cells.at(static_cast<size_t>(cell)).color;
}

void EffectColorPaletteControl::pasteCell(int32_t cell) {
  if (!palette) return;
  // Only the colour is replaced; the cell keeps its preset name.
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
    // The palette is saved before the preset colours are rebuilt, so the rebuild comes after the
    // change has been stored. Without a manager both are skipped and only the repaint remains.
    palettes->savePalette(*palette);
    // Colour items show preset colours by name: the rebuild runs as an edit.
    const auto rebuild = [palettes] { palettes->reloadPresetColor(); };
    Effect::editAccess().runPresetColorUpdate(rebuild);
  }
  Control::repaint(*this);
}

void EffectColorPaletteControl::procMouseMove(int32_t x, int32_t y) {
  const int32_t cell = cellAt(x, y);
  // Movement inside one cell ends here, so neither the repaint nor the hover tracking restarts
  // until the cell changes.
  if (cell == hoverCell) return;
  hoverCell = cell;
  Control::repaint(*this);
  // The tooltip follows the cell: the next rest of the mouse shows the new cell's.
  trackHover();
}

void EffectColorPaletteControl::procMouseHover() {
  if (hoverCell < 0) return;
  showCursorToolTip(cellToolTip(hoverCell), kUntilPointerMoves);
}

void EffectColorPaletteControl::procMouseLeave() {
  // Going to the open menu takes the pointer off the control. Clearing the cell then would remove
  // the marker from the cell the menu belongs to, so the menu's closing callback does it instead.
  if (menuOpen) return;
  hoverCell = -1;
  Control::repaint(*this);
}

void EffectColorPaletteControl::procLButtonDown(int32_t x, int32_t y) { pickCell(cellAt(x, y)); }

void EffectColorPaletteControl::fillCellMenu(Window::BaseMenu& menu, int32_t cell) {
  // Outside the cells, or without a palette, the window's own menu is shown. The check also guards
  // the direct indexing of cells below.
  if (!palette || cell < 0 || cell >= static_cast<int32_t>(palette->cells.size())) {
    window.createPopupMenu(menu);
    return;
  }
  // Read once while the menu is filled, so the last item is enabled only for a cell that had a
  // name at that moment.
  const bool named = !palette->cells[static_cast<size_t>(cell)].name.empty();
  menu.insertItem(translated("現在の色を登録"), [this, cell] { storeCurrentColor(cell); });
  menu.insertSeparator();
  menu.insertItem(translated("コピー"), [this, cell] { copyCell(cell); });
  menu.insertItem(translated("貼り付け"), [this, cell] { pasteCell(cell); });
  menu.insertSeparator();
  menu.insertItem(translated("プリセット名を設定"), [this, cell] { setPresetName(cell); });
  menu.insertItem(translated("プリセット名を解除"), [this, cell] { clearPresetName(cell); })
      .setEnable([named] { return named; });
}

void EffectColorPaletteControl::procContextMenu(int32_t x, int32_t y) {
  // The hovered cell is used instead of the pointer's position, so the menu acts on the cell that
  // is marked on screen.
  const int32_t cell = hoverCell >= 0 ? hoverCell : -1;
  (void)x;
  (void)y;
  Window::PopupMenu menu;
  fillCellMenu(menu, cell);
  if (cell < 0) {
    menu.show();
    return;
  }
  // The cell stays marked while its menu is open; closing it is leaving the control.
  menuOpen = true;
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
  // A control this small, or one without a palette, shows just the background.
  if (width < 16 || height < 16 || !palette) return;
  // A cell shows its preset name when it is higher than two lines of the font.
  const int32_t nameRoom = 2 * static_cast<int32_t>(std::ceil(Resource::TextFormat::getLineHeight(
                                   Control::textFormat(Resource::ResourceService::kControl))));
  for (int32_t row = 0; row < kGrid; ++row) {
    for (int32_t column = 0; column < kGrid; ++column) {
      const int32_t cell = row * kGrid + column;
      if (cell >= static_cast<int32_t>(palette->cells.size())) continue;
      const auto& colour = palette->cells[static_cast<size_t>(cell)].color;
      // Each cell ends where the next begins, which spreads the remainder over the grid. With a
      // grid of 10 and a width of 205, the first cells run from 0 to 20 and from 20 to 41.
      const int32_t x0 = column * width / kGrid, x1 = (column + 1) * width / kGrid;
      const int32_t y0 = row * height / kGrid, y1 = (row + 1) * height / kGrid;
      // Starting one pixel in leaves a line of background between neighbouring cells.
      target.fillRectangle(x0 + 1, y0 + 1, x1, y1,
                           Media::SolidColorBrush({colour[0], colour[1], colour[2], 1.0f}));
      const std::string& name = palette->cells[static_cast<size_t>(cell)].name;
      if (!name.empty()) {
        if (height / kGrid > nameRoom) {
          paintPresetName(scope, name, x0, x1, y1);
        } else {
          // Too low for the name: a small outline marks the preset colour.
          const auto bytes = Media::Color::toRgb8(colour[0], colour[1], colour[2]);
          const float grey = EffectItemColorControl::outlineGrey(bytes.red, bytes.green, bytes.blue);
          target.drawRectangle(x0 + 2, y0 + 2, x1 - 2, y1 - 2,
                               Media::SolidColorBrush({grey, grey, grey, 1.0f}), 2, nullptr);
        }
      }
      if (cell == hoverCell) {
        // Drawn after the fill and the name so that they cannot cover it. The wider edge stroke
        // goes first and shows around the narrower hover stroke.
        target.drawRectangle(x0 + 2, y0 + 2, x1 - 1, y1 - 1, *scope.brushes().AnchorEdge.get(), 3,
                             nullptr);
        target.drawRectangle(x0 + 2, y0 + 2, x1 - 1, y1 - 1, *scope.brushes().AnchorHover.get(),
                             2, nullptr);
      }
    }
  }
}

void EffectColorPaletteControl::paintPresetName(Control::ControlDrawScope& scope,
                                                const std::string& name, int32_t x0, int32_t x1,
                                                int32_t y1) {
  Media::RenderTarget& target = scope.target();
  Resource::TextFormatResource& font = Control::textFormat(Resource::ResourceService::kControl);
  Control::MeasuredText measured = Control::measureText(font, name);
  // The strip grows upwards from the cell's bottom: a text height of 14 with the bottom at 100
  // puts its top at 85. procPaint calls this only for cells higher than two lines, so the colour
  // stays visible above it.
  const int32_t top = y1 - measured.height - 1;
  // A dark strip along the cell's bottom edge, the name on it cut to the strip's width.
  target.fillRectangle(x0 + 1, top, x1, y1, Media::SolidColorBrush({0.0f, 0.0f, 0.0f, 128.0f / 255.0f}));
  // The width matches the strip less the pixel at which the text starts, and never falls below 1
  // however narrow the cell is.
  Resource::TextLayout::setTrimming(measured.layout.get(), std::max(x1 - x0 - 2, 1),
                                    *Resource::TextFormat::getTrimmingSign(font));
  // The name is drawn at 1, 0 within this scope, so the scope has to stay open until drawLayout
  // has run.
  Media::RenderTarget::DrawScope strip(target, x0 + 1, top, x1, y1, false);
  scope.drawLayout(measured.layout.get(), 1, 0, *scope.brushes().Text.get());
}

}  // namespace Component
