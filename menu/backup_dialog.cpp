/*
 * Fills a dialog from the live edit settings, waits for the answer in create(), then copies the
 * items' values back into the same settings object. The item pointers taken while building serve
 * to read the answers afterwards.
 */
#include "menu/backup_dialog.h"

#include "edit/edit_service.h"
#include "edit/file_history.h"

namespace Dialog {
namespace {

// The order of the two items is the stored value: 0 is off, 1 is on.
DialogItemListBox* addSwitch(DialogTemplate& dialog, const char* label, int32_t value) {
  DialogItemListBox* list = dialog.addListBox(label, value);
  list->addItem("無効");
  list->addItem("有効");
  return list;
}

}  // namespace

bool BackupDialog::open() {
  Edit::EditService* edit = Edit::EditService::instance();
  if (!edit) return false;
  Edit::EditSettings& settings = edit->settings;
  const DialogItemListBox* resume = addSwitch(*this, "編集レジューム", settings.editResume);
  const DialogItemListBox* backup = addSwitch(*this, "自動バックアップ", settings.autoBackup);
  const DialogItemInteger* interval = addInteger(
      "バックアップの間隔(分)", settings.autoBackupInterval, kMinimumInterval, kMaximumInterval);
  const DialogItemInteger* backupFiles = addInteger(
      "バックアップファイルの最大数", settings.autoBackupFileMax, kMinimumFiles, kMaximumFiles);
  const DialogItemInteger* historyFiles = addInteger(
      "ファイル履歴の最大数", settings.historyFileMax, kMinimumFiles, kMaximumFiles);
  if (!create(0)) return false;
  settings.editResume = resume->selected;
  settings.autoBackup = backup->selected;
  settings.autoBackupInterval = interval->value;
  settings.autoBackupFileMax = backupFiles->value;
  settings.historyFileMax = historyFiles->value;
  Edit::ProjectSession& session = edit->projectSession();
  // Comes after the assignments above, since the histories are trimmed to the maxima just stored.
  Edit::applyHistorySettings(session.projectHistory, session.backupHistory);
  return true;
}

}  // namespace Dialog
