/*
 * Keeps the palettes in a sorted map and derives the preset colours from their named cells.
 * Loading fills the map from the palette files, or with a built-in palette when nothing could be
 * registered, and ends by rebuilding the preset colours. Naming a cell edits the shared palettes
 * in place, writes the changed ones to disk and then requests the same rebuild. Lookups and lists
 * only read the two maps, so a direct change to a cell's name shows up among the preset colours
 * only after a rebuild.
 */
#include "effect/palette_manager.h"

#include <algorithm>
#include <exception>

#include "effect/edit_access.h"
#include "system/dialog.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/log.h"
#include "system/text.h"

namespace Effect {

namespace {

constexpr const char* kSaveFailedText = "パレットの保存に失敗しました";

// The variable stays unexpanded here: savePaletteFile expands it, and loadPalette does so itself
// before it tests for the file.
std::string palettePath(std::string_view name) {
  std::string path = "%Default%/";
  path += name;
  path += '.';
  path += PaletteManager::kExtension;
  return path;
}

// A name the file system can hold as one file in %Default%: a name with a separator, or
// "." or "..", would put the file somewhere else.
bool isFileTitle(std::string_view name) {
  // A NUL is refused too, because a C path string ends there: the rest of the name and the
  // extension would be lost.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

// Row k fills cells 8k to 8k+7 of the default palette, so the order here is the order in the grid,
// and the row count has to match kGridSize.
const std::array<PaletteManager::BuiltinColor, 8> PaletteManager::kBuiltinColors{{
    {"white", {1.0f, 1.0f, 1.0f, 1.0f}},
    {"red", {1.0f, 0.0f, 0.0f, 1.0f}},
    {"yellow", {1.0f, 1.0f, 0.0f, 1.0f}},
    {"green", {0.0f, 1.0f, 0.0f, 1.0f}},
    {"aqua", {0.0f, 1.0f, 1.0f, 1.0f}},
    {"blue", {0.0f, 0.0f, 1.0f, 1.0f}},
    {"magenta", {1.0f, 0.0f, 1.0f, 1.0f}},
    {"black", {0.0f, 0.0f, 0.0f, 1.0f}},
}};

// Byte order of UTF-8 would differ beyond the basic plane: U+1F600 starts with the unit D83D and
// so sorts before U+FF01, while its first byte F0 sorts after EF.
bool PaletteManager::Utf16Less::operator()(const std::string& left, const std::string& right) const {
  return System::utf8ToUtf16(left) < System::utf8ToUtf16(right);
}

std::shared_ptr<Palette> PaletteManager::makeDefaultPalette() {
  std::vector<PaletteEntry> cells(Palette::kCellCount);
  for (int k = 0; k < Palette::kGridSize; ++k) {
    const BuiltinColor& row = kBuiltinColors[static_cast<std::size_t>(k)];
    for (int j = 0; j < Palette::kGridSize; ++j) {
      // Column 0 gives 8/8 = 1 and column 7 gives 1/8, so no column turns fully black. For red (k
      // = 1), cell 11 is column 3 with 5/8 = 0.625, which a save writes as "11=9f0000".
      const float brightness = static_cast<float>(Palette::kGridSize - j) / Palette::kGridSize;
      PaletteEntry& cell = cells[static_cast<std::size_t>(k * Palette::kGridSize + j)];
      cell.color = {row.color[0] * brightness, row.color[1] * brightness,
                    row.color[2] * brightness, 1.0f};
      // Only the full-brightness cell is named, so the palette yields eight preset colours and not
      // 64.
      if (j == 0) cell.name = row.name;
    }
  }
  return std::make_shared<Palette>(kDefaultPaletteName, std::move(cells));
}

// Clearing the map drops only the manager's references. A failed save of the built-in palette is
// reported inside savePalette and does not throw, so that palette stays usable in memory and the
// preset colours are still rebuilt.
void PaletteManager::loadPalette() {
  palettes_.clear();
  const std::string pattern =
      System::FileName::expandVariable(std::string("%Default%/*.") + kExtension);
  for (const auto& file : System::File::findFiles(pattern, System::FileName::getDirectory(pattern)))
    registerPalette(file.path);

  if (palettes_.empty()) {
    auto palette = makeDefaultPalette();
    palettes_.emplace(palette->name, PaletteDefine(palette));
    // A default.palette that is there but could not be read (too large, unreadable) is the
    // user's file: it is not replaced by the built-in palette.
    const std::string path = System::FileName::expandVariable(palettePath(kDefaultPaletteName));
    if (!System::File::exists(path)) savePalette(*palette);
  }
  reloadPresetColor();
}

void PaletteManager::registerPalette(const std::string& path) {
  constexpr const char* place = "Effect::PaletteManager::registerPalette";
  // Starts as the given path so that the error box has something to show even when the expansion
  // itself throws.
  std::string expanded = path;
  try {
    expanded = System::FileName::expandVariable(path);
    std::string name = System::FileName::getTitle(expanded);
    auto cells = PaletteDefine::loadPaletteFile(expanded);
    if (!cells) return;
    // The first palette registered under a name stays. The check comes after the read, so a file
    // that gives no cells returns silently even if its name is taken.
    if (palettes_.contains(name)) {
      Dialog::showError("Failed to register palette. [%s]\n\n%s", name.c_str(),
                        "Duplicate palettes with the same name exist.");
      return;
    }
    auto palette = std::make_shared<Palette>(name, std::move(*cells));
    palettes_.emplace(name, PaletteDefine(std::move(palette)));
    System::Log::info(place, "register palette [%s]", name.c_str());
  } catch (const std::exception& exception) {
    Dialog::showError("Failed to register palette. [%s]\n\n%s", expanded.c_str(), exception.what());
  }
}

void PaletteManager::savePalette(const Palette& palette) {
  try {
    // Throwing here sends a bad name to the same error box as a failed write, before any path is
    // built from it.
    if (!isFileTitle(palette.name))
      throw System::makeFormattedException("Effect::PaletteManager::savePalette",
                                           "invalid palette name.", "%s", palette.name.c_str());
    PaletteDefine::savePaletteFile(palettePath(palette.name), palette.cells);
  } catch (const std::exception&) {
    Dialog::showError("%s", kSaveFailedText);
  }
}

// Walks palettes in name order and cells in index order, so when several cells share a name the
// first one met supplies the colour.
void PaletteManager::reloadPresetColor() {
  constexpr const char* place = "Effect::PaletteManager::reloadPresetColor";
  // Each definition writes its menu settings into the parameter store as it goes, and its
  // successor of the same name reads them back.
  presetColors_.clear();
  for (const auto& entry : palettes_) {
    for (const PaletteEntry& cell : entry.second.palette->cells) {
      if (cell.name.empty()) continue;
      // The number is taken before the duplicate test, so a repeated name uses one up: from 0, the
      // cells red, red, blue give red 0 and blue 2.
      const int32_t order = registerCount_++;
      if (!presetColors_.contains(cell.name))
        presetColors_.emplace(cell.name,
                              std::make_unique<PresetColorDefine>(cell.name, cell.color, order));
      System::Log::info(place, "register preset color [%s]", cell.name.c_str());
    }
  }
}

void PaletteManager::setPresetColorName(const std::shared_ptr<Palette>& palette, int cellIndex,
                                        std::optional<std::string_view> name) {
  if (!palette || cellIndex < 0 || static_cast<std::size_t>(cellIndex) >= palette->cells.size())
    return;
  // Clears the name from every matching cell and tells whether there was one. It dereferences
  // `name`, so it may run only in the branch that has checked it; an empty name would match every
  // unnamed cell.
  const auto takeName = [&](Palette& target) {
    bool changed = false;
    for (PaletteEntry& cell : target.cells) {
      if (cell.name == *name) {
        cell.name.clear();
        changed = true;
      }
    }
    return changed;
  };
  if (name && !name->empty()) {
    // The palette passed in may no longer be in the map, since a reload replaces the palettes
    // while a window keeps the old one. It is then cleaned separately below.
    bool givenVisited = false;
    for (auto& entry : palettes_) {
      Palette& other = *entry.second.palette;
      if (&other == palette.get()) {
        givenVisited = true;
        // The result is ignored because this palette is saved further down in any case, after its
        // cell has the new name.
        takeName(other);
      } else if (takeName(other)) {
        savePalette(other);
      }
    }
    if (!givenVisited) takeName(*palette);
    // Must follow the clearing: when the cell already carried this name, takeName has just emptied
    // it.
    palette->cells[static_cast<std::size_t>(cellIndex)].name = std::string(*name);
  } else {
    palette->cells[static_cast<std::size_t>(cellIndex)].name.clear();
  }
  // Saving reports its own failures without throwing, so the rebuild below is requested even when
  // the file could not be written.
  savePalette(*palette);

  const auto rebuild = [this] { reloadPresetColor(); };
  // Colour items show preset colours by name: the change runs as an edit when there is an
  // edit model to refresh its windows.
  editAccess().runPresetColorUpdate(rebuild);
}

std::vector<std::shared_ptr<Palette>> PaletteManager::getPaletteList() const {
  std::vector<std::shared_ptr<Palette>> list;
  list.reserve(palettes_.size());
  // The map already walks in Utf16Less order, so no sort is needed. The entries are shared
  // pointers, which keep a listed palette alive across a reload.
  for (const auto& entry : palettes_) list.push_back(entry.second.palette);
  return list;
}

std::shared_ptr<Palette> PaletteManager::findPalette(std::string_view name) const {
  const auto found = palettes_.find(std::string(name));
  return found == palettes_.end() ? nullptr : found->second.palette;
}

std::vector<PresetColorDefine*> PaletteManager::getPresetColorList() const {
  std::vector<PresetColorDefine*> list;
  list.reserve(presetColors_.size());
  for (const auto& entry : presetColors_) list.push_back(entry.second.get());
  // The hash map has no useful order of its own. Names are its keys and therefore unique, so the
  // tie-break gives the same list each time even when orders are equal.
  std::sort(list.begin(), list.end(), [](const PresetColorDefine* left, const PresetColorDefine* right) {
    if (left->order != right->order) return left->order < right->order;
    return left->name < right->name;
  });
  return list;
}

const PresetColorDefine* PaletteManager::findPresetColor(std::string_view name) const {
  const auto found = presetColors_.find(std::string(name));
  return found == presetColors_.end() ? nullptr : found->second.get();
}

std::vector<std::string> PaletteManager::getPresetColorLabelList() const {
  std::vector<std::string> labels;
  for (const PresetColorDefine* color : getPresetColorList()) {
    if (color->label.empty()) continue;
    // A linear search keeps the order of first appearance: labels B, A, B give B, A.
    if (std::find(labels.begin(), labels.end(), color->label) == labels.end())
      labels.push_back(color->label);
  }
  return labels;
}

}  // namespace Effect
