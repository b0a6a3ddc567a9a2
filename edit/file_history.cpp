// The recent project files, the backup files and the automatic backup.
#include "edit/file_history.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <iterator>

#include "edit/edit_service.h"
#include "edit/project.h"
#include "edit/recovery_backup.h"
#include "edit/resume_file.h"
#include "edit/update_section.h"
#include "system/dialog.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/ini_file.h"
#include "system/log.h"

namespace Edit {

// ---- the list ----------------------------------------------------------------------------------

void FileHistory::add(const std::string& path) {
  const auto separator = path.find_last_of("/\\");
  if (path.empty() || (separator != std::string::npos && separator + 1 == path.size())) return;
  entries.remove(path);
  entries.push_front(path);
  trimToMax();
}

void FileHistory::trimToMax() {
  int64_t counted = 0;
  for (const std::string& entry : entries)
    if (!keptWhileTrimming(entry)) ++counted;
  for (auto entry = entries.end(); counted > std::max(maximum, 0) && entry != entries.begin();) {
    --entry;
    if (keptWhileTrimming(*entry)) continue;
    onRemove(*entry);
    entry = entries.erase(entry);
    --counted;
  }
}

std::vector<std::string> FileHistory::getList() const {
  return std::vector<std::string>(entries.begin(), entries.end());
}

std::string FileHistory::getPath(int n) const {
  if (n < 0 || static_cast<std::size_t>(n) >= entries.size()) return {};
  return *std::next(entries.begin(), n);
}

void FileHistory::setMaximum(int value) {
  maximum = std::clamp(value, 0, kMaximumLimit);
  trimToMax();
}

// ---- recent project files ---------------------------------------------------------------------

std::string ProjectHistory::getFilePath() {
  return System::FileName::expandVariable("%AppData%/history.ini");
}

void ProjectHistory::load() {
  entries.clear();
  try {
    System::IniFile file;
    file.loadFile(getFilePath());
    const System::IniFile::SectionRef section = file.getSection("project");
    if (!section.exists()) return;
    for (int i = 1; i <= kMaximumLimit; ++i) {
      const std::string key = std::to_string(i);
      if (!section.hasKey(key)) continue;
      std::string path = section.findValue(key).toString();
      // An empty key names no file; the menu would only show a blank line for it.
      if (!path.empty()) entries.push_back(std::move(path));
    }
  } catch (const std::exception&) {
    // What was read stays; the history is a convenience, never a reason for a message.
  }
}

void ProjectHistory::save() {
  const std::string path = getFilePath();
  System::Log::verbose("System::IniFile::Save::Save", "saveFile : %s", path.c_str());
  try {
    System::SafeFileWriter writer(path);
    writer.write("[project]\r\n");
    int counter = 1;
    for (const std::string& entry : entries) {
      // A path with a line break cannot stand on one line of the file; it would come back
      // as a different path and stray lines.
      if (entry.find_first_of("\r\n") != std::string::npos) continue;
      System::IniFile::writeValueLine(writer.file(), std::to_string(counter++), entry);
    }
    // Saved at every exit: a history that did not change leaves its file alone, and one that
    // did is written back without a flush of the disk's cache. The list is a convenience;
    // after a power cut the menu may show the one before, and nothing of the user's work
    // waits on it.
    writer.commitIfChanged(System::SafeFileWriter::Commit::Written);
  } catch (const std::exception&) {
    // The failure was logged where it was raised; the next start has the older history.
  }
}

// ---- backups ---------------------------------------------------------------------------------

std::string makeBackupFilePath(std::string_view prefix) {
  return withProcessId(System::FileName::makeTimeStampName("%Backup%/", prefix, "vlp2"));
}

std::string withProcessId(const std::string& path) {
  const auto dot = path.find_last_of('.');
  const auto separator = path.find_last_of('/');
  const std::string id = "-" + std::to_string(::getpid());
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
    return path + id;
  return path.substr(0, dot) + id + path.substr(dot);
}

bool isProgramBackupName(std::string_view path) {
  const std::string_view name = path.substr(path.find_last_of('/') + 1);
  for (const std::string_view prefix : {"AutoBackup_2", "QuitBackup_2", "ExceptionBackup_2",
                                         "CrashBackup_2"})
    if (name.rfind(prefix, 0) == 0) return true;
  return isKeptResumeCopy(path);
}

std::string userSaveMarkPath(const std::string& path) { return path + ".user"; }

void markWhenSavedIntoTheBackupFolder(const std::string& path) noexcept {
  try {
    const auto separator = path.find_last_of('/');
    if (separator == std::string::npos) return;
    struct stat folder {};
    struct stat backups {};
    const std::string backupFolder = System::FileName::expandVariable("%Backup%");
    if (::stat(path.substr(0, separator).c_str(), &folder) != 0 ||
        ::stat(backupFolder.c_str(), &backups) != 0 || folder.st_dev != backups.st_dev ||
        folder.st_ino != backups.st_ino)
      return;
    if (!makeMarkFile(userSaveMarkPath(path), 0644))
      System::Log::warn("Edit::BackupHistory", "the mark that keeps a saved file from the "
                        "trimming of the backups could not be made : %s", path.c_str());
  } catch (const std::exception&) {
    // The file stays a backup by its name: the open project and the recent files keep it.
  }
}

bool isRecoveryBackup(std::string_view path) {
  const std::string_view name = path.substr(path.find_last_of('/') + 1);
  return name.rfind("QuitBackup_", 0) == 0 || name.rfind("ExceptionBackup_", 0) == 0 ||
         name.rfind("CrashBackup_", 0) == 0 || isKeptResumeCopy(path);
}

bool isSameFile(const std::string& left, const std::string& right) {
  if (left.empty() || right.empty()) return false;
  if (left == right) return true;
  // Decided by the file, never by its name: a link of any name (in any folder, a chain of
  // them) and a second hard link name the user's file as well as its own path does. A path
  // that names nothing (a dangling link) is no file to keep.
  struct stat a {};
  struct stat b {};
  return ::stat(left.c_str(), &a) == 0 && ::stat(right.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

BackupHistory::~BackupHistory() { timer_.clear(); }

void BackupHistory::load() {
  entries.clear();
  try {
    const std::string pattern = System::FileName::expandVariable("%Backup%/*.vlp2");
    std::vector<System::File::FileInfo> files = System::File::findFilesByPattern(pattern);
    // The resume files a start kept aside are the work of earlier runs too: listed and
    // trimmed with the backups, never left to pile up unseen.
    for (std::string& kept : listKeptResumeCopies())
      files.push_back(System::File::FileInfo{std::move(kept)});
    // The directory lists its files in no particular order here. The time stamps in the
    // names ("AutoBackup_2026-01-04_..." and "ExceptionBackup_...", the text from the "_"
    // before the time on) put them in the order they were made, so the newest stands first
    // and trimming deletes the oldest.
    const auto stamp = [](const std::string& path) { return backupTimeStamp(path); };
    std::sort(files.begin(), files.end(), [&](const auto& a, const auto& b) {
      const auto left = stamp(a.path);
      const auto right = stamp(b.path);
      return left != right ? left < right : a.path < b.path;
    });
    for (auto& file : files) entries.push_front(std::move(file.path));
  } catch (const std::exception&) {
    entries.clear();
  }
}

void BackupHistory::onRemove(const std::string& path) { System::File::removeFile(path); }

bool BackupHistory::keptWhileTrimming(const std::string& path) const {
  if (isKeptResumeFolder(path)) return true;
  if (!isProgramBackupName(path) || System::File::exists(userSaveMarkPath(path))) return true;
  if (userFile_ && userFile_(path)) return true;
  if (!isRecoveryBackup(path)) return false;
  if (isOfferPending(path)) return true;
  // Among the newest recovery backups: the list holds the newest first.
  int newer = 0;
  for (const std::string& entry : entries) {
    if (entry == path) return newer < kRecoveryBackupsKept;
    if (isRecoveryBackup(entry)) ++newer;
  }
  return false;
}

void BackupHistory::updateTimer(int autoBackup, int intervalMinutes, int fileMax) {
  if (autoBackup == 0 || intervalMinutes <= 0 || fileMax <= 0) {
    timer_.clear();
    return;
  }
  // Minutes to milliseconds without overflow: no interval waits longer than the timer can.
  const int64_t period = std::min<int64_t>(int64_t{intervalMinutes} * 60000, UINT32_MAX);
  timer_.set(static_cast<uint32_t>(period), [this] { autoBackupProject(); });
}

void BackupHistory::updateTimer() {
  const EditService* edit = EditService::instance();
  if (!edit) {
    timer_.clear();
    return;
  }
  const EditSettings& settings = edit->settings;
  updateTimer(settings.autoBackup, settings.autoBackupInterval, settings.autoBackupFileMax);
}

void BackupHistory::autoBackupProject() {
  std::optional<uint64_t> count;
  if (changeCount_) {
    count = changeCount_();
    if (count == backedUpCount_) {
      System::Log::verbose("Edit::BackupHistory::autoBackupProject",
                           "auto backup skipped : no change since the last one");
      return;
    }
  }
  const std::string path = makeBackupFilePath("AutoBackup");
  add(path);
  System::Log::info("Edit::BackupHistory::autoBackupProject", "auto backup : %s", path.c_str());
  try {
    if (saveProject_) {
      saveProject_(path);
    } else {
      EditService* edit = EditService::instance();
      if (!edit)
        throw System::makeException("Edit::BackupHistory::autoBackupProject",
                                    "edit service not found.");
      UpdateSection scope = edit->beginUpdate();
      edit->project.saveFile(path);
      scope.close();
    }
    // A failed backup is not one: the next tick tries again, changed or not.
    backedUpCount_ = count;
  } catch (const std::exception& failure) {
    Dialog::postSaveFailure("プロジェクトの保存に失敗しました", failure);
  }
}

void applyHistorySettings(ProjectHistory& projects, BackupHistory& backups) {
  const EditService* edit = EditService::instance();
  if (!edit) return;
  projects.setMaximum(edit->settings.historyFileMax);
  backups.setMaximum(edit->settings.autoBackupFileMax);
  backups.updateTimer();
}

}  // namespace Edit
