#pragma once
// The settings of the built-in AVI writer: its video and its audio format, each chosen
// from the writer's fixed list.
#include <string>

#include "ui/dialogs/dialog_template.h"

namespace Dialog {

class AviFileSaveDialog : public DialogTemplate {
 public:
  using DialogTemplate::DialogTemplate;
  // Selects the entries equal to the given texts (the first entry when none is equal); on
  // OK both texts become the selected entries' and the result is true.
  bool open(QWidget* owner, std::string& videoType, std::string& audioType);
};

}  // namespace Dialog
