#pragma once
// The dialog that names a new alias: its name (a valid file name) and its menu label,
// chosen among the labels the effects and aliases already use or typed anew.
#include <string>

namespace Dialog {

class AliasDialog {
 public:
  // The caption is "エイリアスを作成 - " and the suffix.
  explicit AliasDialog(std::string suffix);

  // Shows the two fields preset to `name` and `label`; true with both written back on OK.
  bool open(std::string& name, std::string& label);

  std::string caption;
};

}  // namespace Dialog
