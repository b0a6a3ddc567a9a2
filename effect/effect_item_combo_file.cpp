/*
 * Holds a choice that is either a list entry, named by id, or a file, marked by id -1 with its
 * path. Text is matched against the list first and only then tried as a path, so an entry name
 * wins over a file of the same name. selectIndex and setFilePath keep id and path in step. The
 * figure item adds its own list, filter and starting entry, and its copies are plain combo file
 * items.
 */
#include "effect/effect_item_combo_file.h"

#include <stdexcept>

#include "effect/render_access.h"
#include "effect/effect_item_file.h"
#include "effect/text_conversion.h"
#include "system/log.h"

namespace Effect {

EffectItemComboFile::EffectItemComboFile(EffectItemList& items, uint8_t code,
                                         std::string_view itemName,
                                         std::shared_ptr<SharedList> choices,
                                         const System::Filter* dialogFilter, int initial)
    : EffectItem(items, code, itemName),
      list(choices ? std::move(choices) : EffectItemSelect::createSharedList()),
      filter(dialogFilter ? dialogFilter : &EffectItemFile::allFileFilter()),
      id(initial) {}

void EffectItemComboFile::copyFrom(const EffectItem& other) {
  // Only the choice is copied; list and filter stay, so the copied id is looked up in this item's
  // own list.
  const auto& source = sameKind<EffectItemComboFile>(other);
  id = source.id;
  path = source.path;
}

bool EffectItemComboFile::equals(const EffectItem& other) const {
  const auto& source = sameKind<EffectItemComboFile>(other);
  return id == source.id && path == source.path;
}

std::unique_ptr<EffectItem> EffectItemComboFile::clone() const {
  return std::make_unique<EffectItemComboFile>(*this);
}

std::string EffectItemComboFile::toString() const {
  if (id == -1) return path;
  return std::string(list->nameOf(id));
}

bool namesChoiceFile(std::string_view text) {
  return text.find_first_of("./") != std::string_view::npos;
}

void EffectItemComboFile::fromString(std::string_view text) {
  if (list->contains(text)) {
    selectIndex(list->getValue(text));
  } else {
    // The qualified name calls this class's version directly, even if a derived class overrides
    // setFilePath.
    EffectItemComboFile::setFilePath(text);
  }
}

void EffectItemComboFile::loadKvoParameter(std::string_view text, std::string_view key,
                                           std::string_view effectName, bool currentForm) {
  // "12" selects by number here, while "123" goes straight to the name and path reading.
  if (text.size() <= 2) {
    try {
      selectIndex(readInteger(text));
      return;
    } catch (const std::logic_error&) {
      // Not a number: read as a name or a path below.
    }
  }
  fromString(text);
}

const std::string* EffectItemComboFile::getFilePath() const { return &path; }

void EffectItemComboFile::setFilePath(std::string_view newPath) {
  // The test sees the text before expansion. With no such entries, "shape.svg" is taken as a file
  // and "shape" is ignored.
  if (list->contains(newPath) || !namesChoiceFile(newPath)) return;
  path = System::FileName::expandVariable(newPath);
  id = -1;
}

ControlKind EffectItemComboFile::getControlKind() const { return ControlKind::ComboFile; }

void EffectItemComboFile::selectIndex(int wanted) {
  // The path is cleared even when the wanted entry is missing, since the fallback is an entry too.
  // With an empty list id becomes -1 and toString returns the empty path.
  path.clear();
  if (list->entries.contains(wanted))
    id = wanted;
  else
    id = list->entries.empty() ? -1 : list->firstValue();
}

const System::Filter& EffectItemFigureSelect::figureFilter() {
  static const System::Filter filter = {{"SvgFile (*.svg)", "*.svg"}, {"AllFile (*.*)", "*.*"}};
  return filter;
}

EffectItemFigureSelect::EffectItemFigureSelect(EffectItemList& items, std::string_view itemName,
                                               const char* figure, uint8_t code)
    : EffectItemComboFile(items, code, itemName, getFigureList(), &figureFilter(), 1) {
  // The id stays at the 1 given to the base constructor, without a check against the list.
  if (!figure) return;
  if (list->contains(figure)) {
    id = list->getValue(figure);
    return;
  }
  System::Log::warn("Effect::EffectItemFigureSelect::EffectItemFigureSelect",
                    "figure not found [%s]; using the first figure", figure);
  // Entry 1 is taken if the list has it, and the smallest entry otherwise.
  selectIndex(1);
}

std::unique_ptr<EffectItem> EffectItemFigureSelect::clone() const {
  // The copy shares the list and borrows the same filter, which stays valid because figureFilter
  // keeps it in a static.
  return std::make_unique<EffectItemComboFile>(static_cast<const EffectItemComboFile&>(*this));
}

std::shared_ptr<EffectItemComboFile::SharedList> EffectItemFigureSelect::getFigureList() {
  std::shared_ptr<SharedList> list = renderAccess().figureList();
  return list ? list : EffectItemSelect::createSharedList();
}

}  // namespace Effect
