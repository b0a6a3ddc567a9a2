#pragma once
// The backup and history settings of the edit model: resuming the last edit at start, the
// automatic backup (on or off, its interval, how many backup files are kept) and how many
// recent projects the File menu lists.
#include <string>

#include "ui/dialogs/dialog_template.h"

namespace Dialog {

class BackupDialog : public DialogTemplate {
 public:
  static constexpr int32_t kMinimumInterval = 1;
  static constexpr int32_t kMaximumInterval = 1000;
  static constexpr int32_t kMinimumFiles = 1;
  static constexpr int32_t kMaximumFiles = 50;

  explicit BackupDialog(std::string caption) : DialogTemplate(std::move(caption)) {}

  // Shows the [Edit] values; on OK writes them back, trims both histories to their new
  // maxima at once (a dropped backup entry deletes its file) and restarts the backup timer.
  // False (nothing written) on Cancel or without the edit service.
  bool open();
};

}  // namespace Dialog
