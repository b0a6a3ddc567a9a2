#pragma once
// The media readers' settings: their priority order (the order of the rows, changed by
// dragging or the context menu) and the extensions each one claims (its cell edited as a
// comma-separated list). A reader with a settings dialog of its own opens it from the
// context menu at once. On OK the new order and lists take effect: the extension maps are
// rebuilt, and every open file and every decoded picture and sound block is dropped, so
// media open again through the new order.
#include <string>
#include <string_view>

#include "ui/dialogs/dialog_list_view.h"
#include "ui/dialogs/dialog_template.h"

namespace Plugin {
class InputPlugin;
}

namespace Dialog {

class InputPluginDialog : public DialogTemplate {
 public:
  static constexpr const char* kCaption = "入力プラグインの設定";

  class InputPluginItem : public DialogItemListViewBase::Item {
   public:
    explicit InputPluginItem(Plugin::InputPlugin& plugin);
    std::string_view getText(int column) override;
    void copyToEditor(int column, DialogItem& editor) override;
    // Takes the cleaned, lower-cased text; one that cleans to nothing is the default list.
    void copyFromEditor(int column, DialogItem& editor) override;
    // The extensions of the reader's own file filter.
    void resetExtension();

    std::string name;
    std::string extension;
    Plugin::InputPlugin* plugin;
  };

  // The context menu's entries.
  static constexpr const char* kMoveTop = "先頭に移動";
  static constexpr const char* kMoveBottom = "最後に移動";
  static constexpr const char* kResetExtension = "拡張子を標準に戻す";
  static constexpr const char* kPluginSetting = "プラグインの設定";

  explicit InputPluginDialog(std::string title = kCaption) : DialogTemplate(std::move(title)) {}

  // Runs the dialog over the main window; true after OK, when the readers' order and
  // extensions are applied. Without the input service there is nothing to show: false.
  bool open();
};

// Keeps the characters an extension list may hold (letters and digits of ASCII, ',', '_'
// and '-'); dots, spaces, wildcards, ';' and other letters are dropped.
std::string cleanExtensionText(std::string_view text);

}  // namespace Dialog
