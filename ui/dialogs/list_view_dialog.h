#pragma once
// A read-only table in a dialog: columns with their widths, rows of one text per column;
// a header click sorts by that column. Used to show what is installed.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/dialogs/dialog_list_view.h"
#include "ui/dialogs/dialog_template.h"

namespace Dialog {

class ListViewDialog : public DialogTemplate {
 public:
  struct Column {
    std::string header;
    int32_t width = 0;
  };

  using DialogTemplate::DialogTemplate;
  // Moves the rows into the table and runs the dialog; true when it was closed with OK.
  bool open(QWidget* owner = nullptr);

  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;
  // The sum of the column widths: the table's height and the dialog's minimum width.
  int32_t size = 0;
};

}  // namespace Dialog
