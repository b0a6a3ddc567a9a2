/*
 * Lists the shortcut entries in a table, one row per entry, and applies the changed keys after OK.
 * A row remembers its entry's index in the manager along with a copy of the code, so key capture
 * and the resets change the rows alone. The index, not the position on screen, leads back to the
 * entry.
 */
#include "ui/dialogs/shortcut_key_dialog.h"

#include <memory>

#include "ui/dialogs/dialog_item_key_code.h"
#include "ui/keyboard_shortcut.h"

namespace Dialog {
namespace {

using ShortcutList = DialogItemListView<ShortcutKeyDialog::ShortcutItem>;

constexpr int32_t kShortcutKeyDialogListHeight = 600;
constexpr int32_t kShortcutKeyDialogMinimumWidth = 600;

}  // namespace

ShortcutKeyDialog::ShortcutItem::ShortcutItem(std::size_t entry) : entry(entry) {
  // A row needs a running manager; open returns before making rows when there is none.
  const Window::Shortcut& shortcut = *Window::Shortcut::instance();
  name = shortcut.displayName(entry);
  setCode(shortcut.entries().at(entry).code);
}

std::string_view ShortcutKeyDialog::ShortcutItem::getText(int column) {
  if (column == 0) return name;
  if (column == 1) return keyText;
  return {};
}

void ShortcutKeyDialog::ShortcutItem::copyToEditor(int column, DialogItem& editor) {
  if (column == 1) static_cast<DialogItemKeyCode&>(editor).code = code;
}

void ShortcutKeyDialog::ShortcutItem::copyFromEditor(int column, DialogItem& editor) {
  if (column == 1) setCode(static_cast<DialogItemKeyCode&>(editor).code);
}

// The code and its text change together here; getText returns a view of keyText, so a code set
// directly would leave the old key on screen.
void ShortcutKeyDialog::ShortcutItem::setCode(int32_t value) {
  code = value;
  keyText = keyCodeText(code);
}

void ShortcutKeyDialog::ShortcutItem::resetCode() {
  setCode(Window::Shortcut::instance()->entries().at(entry).defaultCode);
}

bool ShortcutKeyDialog::open() {
  Window::Shortcut* shortcut = Window::Shortcut::instance();
  if (!shortcut) return false;
  auto* list = addItem(std::make_unique<ShortcutList>(kShortcutKeyDialogListHeight, false));
  list->columns.push_back({"操作", 400, nullptr, true});
  list->columns.push_back({"ショートカットキー", 200, std::make_unique<DialogItemKeyCode>(), true});
  for (std::size_t i = 0; i < shortcut->entries().size(); ++i)
    list->addRow(std::make_unique<ShortcutItem>(i));

  list->contextMenu.insertItem(kResetOne, [list] {
    auto* row = static_cast<ShortcutItem*>(list->contextItem);
    if (!row) return;
    row->resetCode();
    list->update();
  });
  list->contextMenu.insertSeparator();
  list->contextMenu.insertItem(kResetAll, [list] {
    // dataItems covers the rows whatever the sort order, and the manager keeps its codes until OK.
    for (ShortcutItem* row : list->dataItems()) row->resetCode();
    list->update();
  });

  if (!create(kShortcutKeyDialogMinimumWidth)) return false;
  // The rows may be sorted on screen: what is applied is each row's entry, in list order.
  for (const ShortcutItem* row : list->dataItems()) {
    // The index is checked against the entries as they are now, after the dialog has run; a row
    // without an entry is skipped.
    if (row->entry >= shortcut->entries().size()) continue;
    // Only keys that differ are passed on, so unchanged entries cause no setCode call.
    if (shortcut->entries()[row->entry].code != row->code) shortcut->setCode(row->entry, row->code);
  }
  // Saving comes after the loop so that it includes the new keys; it runs even when none changed.
  shortcut->save();
  return true;
}

}  // namespace Dialog
