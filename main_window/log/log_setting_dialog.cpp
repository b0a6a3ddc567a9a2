/*
 * Fills a form with the logger's current settings, runs it through create and copies the choices
 * back in one changeSettings call. The pointers returned while the controls are added are kept,
 * because the choices are read through them after create returns.
 */
#include "main_window/log/log_setting_dialog.h"

#include "system/logger.h"

namespace Dialog {
namespace {

// The entry index is the level; NONE turns the sink off.
DialogItemListBox* addLevelList(DialogTemplate& dialog, const char* label, int32_t level) {
  // A level needs no translation in either direction: 2 preselects INFO, and picking ERROR writes
  // back 4. Reordering the names below would change what the stored numbers mean.
  DialogItemListBox* list = dialog.addListBox(label, level);
  for (const char* name : {"NONE", "VERBOSE", "INFO", "WARN", "ERROR"}) list->addItem(name);
  return list;
}

}  // namespace

bool LogSettingDialog::open() {
  System::Logger* logger = System::Logger::instance();
  if (!logger) return false;
  const DialogItemListBox* view =
      addLevelList(*this, "ログウィンドウの表示対象レベル", logger->viewLogLevel);
  const DialogItemListBox* file =
      addLevelList(*this, "ログファイルの記録対象レベル", logger->fileLogLevel);
  const DialogItemListBox* debugger =
      addLevelList(*this, "OutputDebugStringの出力対象レベル", logger->debuggerLogLevel);
  const DialogItemInteger* lines = addInteger("ログウィンドウの最大行数", logger->maxViewLine,
                                              kMinimumViewLines, kMaximumViewLines);
  const DialogItemInteger* files =
      addInteger("ログファイルの最大ファイル数", logger->maxFileNum, kMinimumFiles, kMaximumFiles);
  if (!create(0)) return false;
  logger->changeSettings([&](System::Logger& settings) {
    settings.viewLogLevel = view->selected;
    settings.fileLogLevel = file->selected;
    settings.debuggerLogLevel = debugger->selected;
    settings.maxViewLine = lines->value;
    settings.maxFileNum = files->value;
  });
  return true;
}

}  // namespace Dialog
