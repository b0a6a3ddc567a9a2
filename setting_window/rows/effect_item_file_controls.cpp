/*
 * Puts a chosen file or list entry into an item, tells the effect and shows the result in the row.
 * In both rows the open dialog leads to updateFile, which takes a snapshot of the effect's items,
 * sets the path, notifies the effect and refreshes the text, in that order. The snapshot lets a
 * refused file be undone completely. List choices of the second row go through selectIndex, which
 * takes no snapshot.
 */
#include "setting_window/rows/effect_item_file_controls.h"

#include <memory>
#include <vector>

#include "setting_window/rows/choice_list.h"
#include "system/setting_service.h"
#include "ui/file_dialog.h"

namespace Component {
namespace {

// The values of an effect's items, to put back what the effect refused.
class ItemSnapshot {
 public:
  // Copies all items, not just the file item, because an effect that is told of a new file may
  // change its other items too.
  explicit ItemSnapshot(const Effect::EffectBase& effect) {
    for (const Effect::EffectItem* item : effect.items) values_.push_back(item->clone());
  }
  // Matches items by position and stops at the shorter list. The values are copied into the
  // existing items, so pointers to them, such as the one a row holds, stay valid.
  void restore(Effect::EffectBase& effect) const {
    for (size_t index = 0; index < values_.size() && index < effect.items.size(); ++index)
      effect.items[index]->copyFrom(*values_[index]);
  }

 private:
  std::vector<std::unique_ptr<Effect::EffectItem>> values_;
};

// Tells the effect of the new file. An effect that refuses it clears or replaces what was
// set (and tells the user so); the item then gets its former file back rather than none.
void notifyFileChange(EffectItemBaseControl& row, Edit::UpdateSection& scope,
                      Effect::EffectItem& item, const ItemSnapshot& before) {
  Effect::EffectBase& effect = *row.block->effect;
  // Taken after the new path is set but before the effect sees it, so that a later difference can
  // only come from the notification.
  const std::unique_ptr<Effect::EffectItem> wanted = item.clone();
  // Both conditions are needed. If "a.png" is replaced by "b.png" and the effect reports failure
  // and empties the path, the item differs from wanted and "a.png" returns. If it reports failure
  // but leaves "b.png" in place, the new file stays.
  if (!row.notifyItemChange(effect, scope, item) && !item.equals(*wanted)) before.restore(effect);
}

}  // namespace

// Accepts both kinds of separator. A path without one is returned whole, and a path that ends in
// one gives an empty name.
std::string fileNamePart(const std::string& path) {
  const auto separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

EffectItemFileControl::EffectItemFileControl(Window::WindowControlContainer& parent,
                                             ItemRowBlock& rowBlock, Effect::EffectItem& fileItem)
    : EffectItemControl(parent, rowBlock, Setting::Style::settingItemHeightPlus2, fileItem),
      label(layout, 0, 0, headerWidth, 0, Control::TextButtonControl::kCentred),
      fileName(layout, headerWidth + marginWidth, 0, 0, 0, "", Control::TextControl::kTrimmed) {
  label.text = translatedName(*item);
  label.clickCallback = [this](Control::ButtonControl&) { chooseFile(); };
  updateValue();
}

void EffectItemFileControl::chooseFile() {
  // The dialog works on a copy, so the item changes only inside updateFile.
  std::string path = item->path;
  if (Window::showOpenFileDialog(path, item->filter ? *item->filter
                                                    : Effect::EffectItemFile::allFileFilter()))
    updateFile(path);
  else if (item->clearOnCancel)
    updateFile("");
}

void EffectItemFileControl::updateFile(const std::string& path) {
  runEdit(true, [&](Edit::UpdateSection& scope) {
    // Must come before setFilePath; a later snapshot would hold the new file and could not bring
    // back the old one.
    const ItemSnapshot before(*block->effect);
    item->setFilePath(path);
    notifyFileChange(*this, scope, *item, before);
    // Comes after the notification, so a refused file shows the restored name.
    updateValue();
  });
}

void EffectItemFileControl::updateValue() {
  if (!item->path.empty())
    fileName.text = fileNamePart(item->path);
  else
    fileName.text = translated(item->emptyText.empty() ? "未選択" : item->emptyText);
}

EffectItemComboFileControl::EffectItemComboFileControl(Window::WindowControlContainer& parent,
                                                       ItemRowBlock& rowBlock,
                                                       Effect::EffectItem& comboItem)
    : EffectItemControl(parent, rowBlock, Setting::Style::settingItemHeightPlus2, comboItem),
      label(layout, 0, 0, headerWidth, 0, Control::TextButtonControl::kCentred),
      valueButton(layout, headerWidth + marginWidth, 0, 0, 0,
                  Control::TextButtonControl::kDropDown) {
  label.text = translatedName(*item);
  label.clickCallback = [this](Control::ButtonControl&) { chooseFile(); };
  // The list gets functions rather than values, so it reads the entries and the current id at the
  // time it needs them.
  attachChoiceList(
      *this, valueButton, [this]() -> const ChoiceEntries& { return item->list->entries; },
      [this] { return item->id; });
  updateValue();
}

void EffectItemComboFileControl::chooseFile() {
  std::string path = item->path;
  if (Window::showOpenFileDialog(path, item->filter ? *item->filter
                                                    : Effect::EffectItemFile::allFileFilter()))
    updateFile(path);
}

void EffectItemComboFileControl::updateFile(const std::string& path) {
  runEdit(true, [&](Edit::UpdateSection& scope) {
    const ItemSnapshot before(*block->effect);
    item->setFilePath(path);
    notifyFileChange(*this, scope, *item, before);
    updateValue();
  });
}

void EffectItemComboFileControl::selectIndex(int32_t value) {
  runEdit(true, [&](Edit::UpdateSection& scope) {
    item->selectIndex(value);
    notifyItemChange(*block->effect, scope, *item);
    updateValue();
  });
}

void EffectItemComboFileControl::updateValue() {
  // A negative id means that no list entry is selected and the custom file is in use.
  if (item->id < 0)
    valueButton.text = fileNamePart(item->path);
  else
    valueButton.text = shownChoiceName(item->list->entries, item->id);
}

}  // namespace Component
