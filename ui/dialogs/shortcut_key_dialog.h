#pragma once
// The keyboard settings: every shortcut entry in a table of its name and key. A click on a
// key cell captures the next key pressed; the context menu restores one default or all.
// Nothing changes until OK, which gives the entries their new keys, rewrites the key texts
// of their menu items and saves keyboard.ini.
#include <string>

#include "ui/dialogs/dialog_list_view.h"
#include "ui/dialogs/dialog_template.h"

namespace Dialog {

class ShortcutKeyDialog : public DialogTemplate {
 public:
  static constexpr const char* kCaption = "ショートカットキーの設定";

  // One entry of the shortcut manager, by its place in the manager's list.
  class ShortcutItem : public DialogItemListViewBase::Item {
   public:
    explicit ShortcutItem(std::size_t entry);
    std::string_view getText(int column) override;
    void copyToEditor(int column, DialogItem& editor) override;
    void copyFromEditor(int column, DialogItem& editor) override;

    // Takes the code and shows its key text.
    void setCode(int32_t value);
    // The entry's default code.
    void resetCode();

    std::size_t entry;
    int32_t code = 0;
    std::string name;
    std::string keyText;
  };

  explicit ShortcutKeyDialog(std::string title = kCaption) : DialogTemplate(std::move(title)) {}

  // Runs the dialog over the main window; true after OK, when the keys are applied and
  // saved. Without a shortcut manager there is nothing to show: false.
  bool open();

  // The menu entries: restore the clicked row's default, and every row's.
  static constexpr const char* kResetOne = "ショートカットキーを標準に戻す";
  static constexpr const char* kResetAll = "全てのショートカットキーを標準に戻す";
};

}  // namespace Dialog
