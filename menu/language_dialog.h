#pragma once
// The choice of the language: "Default" (the program's own texts) or one of the language
// files of the language folder.
#include <string>

#include "ui/dialogs/dialog_template.h"

namespace Dialog {

class LanguageDialog : public DialogTemplate {
 public:
  static constexpr const char* kPlace = "Dialog::LanguageDialog::open";

  explicit LanguageDialog(std::string caption) : DialogTemplate(std::move(caption)) {}

  // Shows the languages with the current one selected ("Default" when none matches); on OK
  // stores the chosen title ("Default": the empty text) and updates the language, which
  // rebuilds the menus and redraws every window. A language file that cannot be read is
  // refused with a warning and the language in use stays. False on Cancel, on a refused
  // file or without the translation service.
  bool open();
};

}  // namespace Dialog
