#include "menu/setting_menu.h"

#include <string>

#include "main_window/log/log_setting_dialog.h"
#include "menu/backup_dialog.h"
#include "menu/cache_size_dialog.h"
#include "menu/display_color_setting_dialog.h"
#include "menu/general_setting_dialog.h"
#include "menu/language_dialog.h"
#include "system/log.h"

namespace Menu {
namespace {

// An item whose dialog is captioned with the item's text; built, run and dropped at once.
template <class SettingDialog>
void addDialogItem(Window::BaseMenu& menu, const char* caption) {
  menu.insertItem(caption, [caption] {
        SettingDialog dialog{std::string(caption)};
        dialog.open();
      })
      .setShortcut(0);
}

// Items whose dialogs are not in the program yet: greyed, and a key bound to one only says
// so in the log.
bool notAvailable() { return false; }
void addPendingItem(Window::BaseMenu& menu, const char* caption) {
  menu.insertItem(caption, [caption] {
        System::Log::warn("Menu::SettingMenu", "dialog not available. %s", caption);
      })
      .setEnable(notAvailable)
      .setShortcut(0);
}

}  // namespace

void SettingMenu::initialize() {
  Window::BaseMenu& menu = targetMenu();
  // Connected to the shortcut key dialog when it lands.
  addPendingItem(menu, "ショートカットキーの設定");
  // Connected to the menu-definition dialogs when they land.
  addPendingItem(menu, "オブジェクト追加メニューの設定");
  addPendingItem(menu, "トラックバー移動メニューの設定");
  addPendingItem(menu, "時間制御メニューの設定");
  addPendingItem(menu, "プリセット色メニューの設定");
  addPendingItem(menu, "フォントメニューの設定");
  // Connected to the input plug-in dialog when it lands.
  addPendingItem(menu, "入力プラグインの設定");
  addDialogItem<Dialog::BackupDialog>(menu, "バックアップ履歴の設定");
  addDialogItem<Dialog::CacheSizeDialog>(menu, "キャッシュサイズの設定");
  addDialogItem<Dialog::GeneralSettingDialog>(menu, "共通操作の設定");
  addDialogItem<Dialog::DislpayColorSettingDialog>(menu, "画面・色の設定");
  addDialogItem<Dialog::LogSettingDialog>(menu, Dialog::LogSettingDialog::kTitle);
  addDialogItem<Dialog::LanguageDialog>(menu, "言語の設定");
}

}  // namespace Menu
