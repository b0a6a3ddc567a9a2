/*
 * Fills the Settings menu from nothing, one entry per dialog type in the order of the calls. The
 * base class finds the top menu, or throws before an item is added when no target is set; a
 * template then turns a dialog type and a caption into an item. No state is kept between runs, so
 * a rebuild after a language change gives the same entries.
 */
#include "menu/setting_menu.h"

#include <string>

#include "main_window/log/log_setting_dialog.h"
#include "menu/backup_dialog.h"
#include "menu/cache_size_dialog.h"
#include "menu/display_color_setting_dialog.h"
#include "menu/general_setting_dialog.h"
#include "menu/language_dialog.h"
#include "ui/dialogs/input_plugin_dialog.h"
#include "ui/dialogs/menu_define_dialog.h"
#include "ui/dialogs/shortcut_key_dialog.h"

namespace Menu {
namespace {

// An item whose dialog is captioned with the item's text; built, run and dropped at once.
template <class SettingDialog>
void addDialogItem(Window::BaseMenu& menu, const char* caption) {
  // The action captures the pointer, not the text, and runs long after this call returns. The
  // caption must therefore have static storage, as a string literal does; the buffer of a
  // temporary string would dangle.
  menu.insertItem(caption, [caption] {
        SettingDialog dialog{std::string(caption)};
        dialog.open();
      })
      .setShortcut(0);
}

}  // namespace

void SettingMenu::initialize() {
  Window::BaseMenu& menu = targetMenu();
  addDialogItem<Dialog::ShortcutKeyDialog>(menu, "ショートカットキーの設定");
  addDialogItem<Dialog::EffectMenuDialog>(menu, "オブジェクト追加メニューの設定");
  addDialogItem<Dialog::MovementMenuDialog>(menu, "トラックバー移動メニューの設定");
  addDialogItem<Dialog::MovementParamsMenuDialog>(menu, "時間制御メニューの設定");
  addDialogItem<Dialog::PresetColorMenuDialog>(menu, "プリセット色メニューの設定");
  addDialogItem<Dialog::FontMenuDialog>(menu, "フォントメニューの設定");
  addDialogItem<Dialog::InputPluginDialog>(menu, "入力プラグインの設定");
  addDialogItem<Dialog::BackupDialog>(menu, "バックアップ履歴の設定");
  addDialogItem<Dialog::CacheSizeDialog>(menu, "キャッシュサイズの設定");
  addDialogItem<Dialog::GeneralSettingDialog>(menu, "共通操作の設定");
  addDialogItem<Dialog::DislpayColorSettingDialog>(menu, "画面・色の設定");
  addDialogItem<Dialog::LogSettingDialog>(menu, Dialog::LogSettingDialog::kTitle);
  addDialogItem<Dialog::LanguageDialog>(menu, "言語の設定");
}

}  // namespace Menu
