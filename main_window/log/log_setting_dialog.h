#pragma once
// The log settings: the lowest level each of the logger's three sinks takes (the log
// window, the log file, the debugger output), how many lines the log window keeps and how
// many log files are kept. Opened from the Settings menu and from the log window's menu.
#include <string>

#include "ui/dialogs/dialog_template.h"

namespace Dialog {

class LogSettingDialog : public DialogTemplate {
 public:
  static constexpr const char* kTitle = "ログの設定";
  static constexpr int32_t kMinimumViewLines = 1;
  static constexpr int32_t kMaximumViewLines = 10000;
  static constexpr int32_t kMinimumFiles = 1;
  static constexpr int32_t kMaximumFiles = 100;

  explicit LogSettingDialog(std::string caption = kTitle) : DialogTemplate(std::move(caption)) {}

  // Shows the logger's values; on OK writes the five back into its [Logger] parameters,
  // which the logger follows from its next line on. False (nothing written) on Cancel or
  // without a logger.
  bool open();
};

}  // namespace Dialog
