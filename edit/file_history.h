#pragma once
// The two file histories of the edit service: the recently used project files (kept across
// runs in %AppData%/history.ini) and the backup files of %Backup%, which the automatic
// backup fills on a timer. Both are lists of paths, the most recent first, cut to a maximum;
// the backup history deletes the file of every entry it drops.
//
// Everything here runs on the UI thread.
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/timer.h"

namespace Edit {

class FileHistory {
 public:
  // The most a history may keep, whatever the settings ask.
  static constexpr int kMaximumLimit = 50;

  FileHistory() = default;
  FileHistory(const FileHistory&) = delete;
  FileHistory& operator=(const FileHistory&) = delete;
  virtual ~FileHistory() = default;

  // Fill the list from where the history is kept, and keep it there. The base keeps nothing.
  virtual void load() {}
  virtual void save() {}
  // Called with the path of an entry that trimToMax drops, before it goes.
  virtual void onRemove(const std::string& path) { (void)path; }
  // Whether trimToMax must keep this entry whatever the maximum.
  virtual bool keptWhileTrimming(const std::string& path) const {
    (void)path;
    return false;
  }

  // Puts the path at the front, after removing every equal entry (exact comparison: a path
  // that differs in letter case is another file here). Ignored for an empty path or one
  // without a file name after its last separator. Then trims to the maximum.
  void add(const std::string& path);
  // Drops entries from the back, the oldest first, while there are more than the maximum;
  // entries the history keeps (keptWhileTrimming) stay and are not counted.
  void trimToMax();
  // The paths, the most recent first.
  std::vector<std::string> getList() const;
  // Entry n counted from 0; empty for n outside the list.
  std::string getPath(int n) const;
  // Sets the maximum, kept to 0 .. kMaximumLimit, and trims.
  void setMaximum(int value);

  int maximum = kMaximumLimit;
  std::list<std::string> entries;
};

// The recently used project files.
class ProjectHistory : public FileHistory {
 public:
  // %AppData%/history.ini, expanded.
  static std::string getFilePath();
  // Reads keys 1 to 50 of section [project] in order (missing keys are skipped). A missing
  // or unreadable file gives what was read, without a message.
  void load() override;
  // Writes [project] with the entries as keys 1, 2 ... The file is replaced only once it is
  // complete; a failure is logged and dropped.
  void save() override;
};

// The backup files of %Backup% and the timer of the automatic backup.
class BackupHistory : public FileHistory {
 public:
  // Saves the project to a path without touching the project path or the recent files;
  // throws when it fails.
  using SaveProject = std::function<void(const std::string& path)>;
  // A number that changes whenever the project may have changed.
  using ChangeCount = std::function<uint64_t()>;

  BackupHistory() = default;
  // Stops the timer.
  ~BackupHistory() override;

  // Lists %Backup%/*.vlp2, the newest first. Nothing is deleted here; a missing folder
  // gives an empty list.
  void load() override;
  // Deletes the backup file; a failure is ignored.
  void onRemove(const std::string& path) override;
  // Only the program's own backups (by their names) are ever deleted, and of those never a
  // file the user keeps (userFile: the open project's file, a recent project; or one the user
  // saved, which carries the mark of userSaveMarkPath). A recovery backup (a quit's or a failure's) is kept whatever the
  // maximum while no start has offered it, and among the kRecoveryBackupsKept newest after
  // that: it may hold the only copy of the work a quit or a crash left unsaved, and a user
  // who did not open it at once may still want it.
  bool keptWhileTrimming(const std::string& path) const override;
  static constexpr int kRecoveryBackupsKept = 10;

  // Runs the timer every `intervalMinutes` minutes while `autoBackup` is on and both the
  // interval and `fileMax` are above 0; stops it otherwise.
  void updateTimer(int autoBackup, int intervalMinutes, int fileMax);
  // The same with the edit service's [Edit] settings; stops the timer without the service.
  void updateTimer();
  void stopTimer() { timer_.clear(); }
  const System::Timer& timer() const { return timer_; }

  // One automatic backup: %Backup%/AutoBackup_<time stamp>.vlp2 goes to the front of the
  // list (dropping and deleting the oldest files beyond the maximum), then the project is
  // saved there. A failed save posts "プロジェクトの保存に失敗しました" with its reason;
  // the entry stays and the timer runs on. With a change count, a tick whose count equals
  // that of the last backup that succeeded writes nothing: idle time must not push the
  // earlier, different states out of the list with copies of one.
  void autoBackupProject();

  // How the backup saves the project. Without one, the edit service's project is written
  // inside an edit-update scope.
  void setSaveProject(SaveProject save) { saveProject_ = std::move(save); }
  // Without one every tick writes a backup.
  void setChangeCount(ChangeCount count) { changeCount_ = std::move(count); }
  // Whether a path is one of the user's own files, which trimming never deletes. Without one
  // no backup is.
  using UserFile = std::function<bool(const std::string& path)>;
  void setUserFile(UserFile userFile) { userFile_ = std::move(userFile); }

 private:
  System::Timer timer_;
  SaveProject saveProject_;
  ChangeCount changeCount_;
  UserFile userFile_;
  // The change count of the last backup that was written.
  std::optional<uint64_t> backedUpCount_;
};

// Takes the edit service's [Edit] settings into both histories, at start and after the
// backup settings changed: the maxima become "HistoryFileMax" and "AutoBackupFileMax" (kept
// to 0 .. 50), both lists are trimmed (deleting surplus backup files), then the timer is
// started or stopped. Without the edit service nothing changes.
void applyHistorySettings(ProjectHistory& projects, BackupHistory& backups);

// %Backup%/<prefix>_YYYY-MM-DD_hh-mm-ss-mmm-<pid>.vlp2 for the local time now, expanded: two
// programs on one data folder that back up in the same millisecond (a logout ends both) never
// write over each other's backup.
std::string makeBackupFilePath(std::string_view prefix);
// `path` with "-<this process's id>" before its extension.
std::string withProcessId(const std::string& path);
// Whether the file's name is one the program gives its backups (AutoBackup_, QuitBackup_,
// ExceptionBackup_ followed by the time stamp), or a resume file a start kept aside in the
// data folder (isKeptResumeCopy).
bool isProgramBackupName(std::string_view path);
// The mark a user's save into the backup folder leaves beside the file, "<file>.user": the
// file is the user's, whatever its name, and no trimming deletes it in any later run.
std::string userSaveMarkPath(const std::string& path);
// Leaves that mark when `path` lies in the backup folder. Never throws.
void markWhenSavedIntoTheBackupFolder(const std::string& path) noexcept;
// Whether the backup is a recovery backup (a quit's or a failure's, or a resume file a start
// kept aside), by its name.
bool isRecoveryBackup(std::string_view path);
// Whether both paths name one file: the same path, or two paths that lead to one file by
// its device and inode (a link of another name, another spelling of its folder, a hard link).
bool isSameFile(const std::string& left, const std::string& right);

}  // namespace Edit
