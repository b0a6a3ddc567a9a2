/*
 * Fills a table from the caller's columns and rows, then runs it as a dialog.
 */
#include "ui/dialogs/list_view_dialog.h"

#include <memory>

namespace Dialog {

bool ListViewDialog::open(QWidget* owner) {
  auto* list = addItem(std::make_unique<DialogItemListView<ListViewItem>>(size, false));
  for (const Column& column : columns)
    list->columns.push_back({column.header, column.width, nullptr, true});
  for (auto& row : rows) list->addRow(std::make_unique<ListViewItem>(std::move(row)));
  // The loop has moved these rows' texts into the table; what is left is discarded.
  rows.clear();
  return create(size, owner);
}

}  // namespace Dialog
