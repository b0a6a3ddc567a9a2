#pragma once
// The project as a file of the running program: creating, opening and saving it, the
// recently used files, the automatic backup, the resume file, the command line and the
// program's start, exit and end on an exception.
//
// Owned by the edit service, made after its edit data and released before it. Every change
// of the project runs in one edit-update scope of the service, so the render workers never
// see a half-loaded project. Saving only reads the edit data, on the UI thread that alone
// changes it, and opens no scope. The questions go through the edit model's UI
// (edit/edit_ui.h).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "edit/crash_copy.h"
#include "edit/file_history.h"
#include "edit/project.h"

namespace Edit {

class EditService;

// What ProjectSession::loadProject did. In a condition: whether a project was opened, whole
// or damaged.
struct ProjectLoadResult {
  // Whole, Damaged (opened with what could be read; `report` says what was lost), or Failed:
  // not opened, because the file is missing, the user kept their work, or it could not be
  // read as a project.
  ProjectLoad outcome = ProjectLoad::Failed;
  ProjectLoadReport report;  // what the load read; meaningful for Whole and Damaged
  // Failed because a quit signal came during the read: nothing was taken, no box shown, and
  // the resume file is not written over at this exit.
  bool givenUp = false;
  // The project was replaced (by what was read, or by an empty one) and the scene listeners
  // told: false only when the load stopped before it began (a missing file, work kept).
  bool sceneTold = false;

  explicit operator bool() const { return outcome != ProjectLoad::Failed; }
  bool whole() const { return outcome == ProjectLoad::Whole; }
};

class ProjectSession {
 public:
  // Loads both histories (with the largest maximum; the start applies the settings), has the
  // automatic backup copy the service's project, and listens to the start and exit events
  // when the event service exists.
  explicit ProjectSession(EditService& edit);
  // Stops listening and the backup timer, then writes history.ini.
  ~ProjectSession();
  ProjectSession(const ProjectSession&) = delete;
  ProjectSession& operator=(const ProjectSession&) = delete;

  // Asks to discard unsaved work, then for the settings of scene 0 of an empty project.
  bool createProject();
  // Opens a project file: `confirm` asks first when there is unsaved work; `adoptPath` makes
  // the opened file the project path (not so for the resume file). Failed (false) when the
  // file is missing or the user kept their work. A file that cannot be read as a project (not
  // a regular file, no [project] section, a bad value, too large) posts an error and gives
  // Failed; the project is left empty, without a path, and the recent files do not change. A
  // file cut short or damaged opens with what could be read, posts an error saying what was
  // lost and gives Damaged; the project path it leaves is then not saved over without asking
  // (saveProjectOverwrite). A quit signal during the read gives it up (givenUp).
  ProjectLoadResult loadProject(const std::string& path, bool confirm, bool adoptPath);
  // Writes the project to `path`; a silent save shows no status and leaves the recent files
  // alone. A failed write posts an error, keeps the modified flag and gives false.
  bool saveProject(const std::string& path, bool silent);
  // Asks for a path and saves there; only a save that succeeded makes it the project path
  // and a recent project (a failed one leaves the title, the path and the list as they
  // were). False on Cancel or a failure.
  bool saveProjectAs();
  // Saves to the project path, or asks for one when the project has none.
  //
  // Both ask first when the target is the file the project's work came from damaged
  // (Project::damagedFile, which the backups and the resume file carry into later runs): the
  // save would make the loss final. False when the user said no, and the file stays as it
  // was; a yes whose save succeeded drops the mark.
  bool saveProjectOverwrite();
  // Opens a backup as unsaved work under the path of the user's file it records (none when it
  // records none, so that the first save asks for one); `confirm` asks first when there is
  // unsaved work. The recovery offer and File > Backed-up projects open backups this way.
  ProjectLoadResult openBackup(const std::string& path, bool confirm);
  // Empties the project: no path, a fresh scene 0, nothing modified.
  void resetProject();
  // True when nothing is unsaved or the user agreed to discard it.
  bool confirmDiscard();

  // The arguments of the process: the program name first. The entry point hands them over
  // before the start event.
  void setCommandLine(std::vector<std::string> arguments) { commandLine_ = std::move(arguments); }
  // The last argument that names a project file (.vlp2 in any letter case), or "".
  std::string processCommandLine() const;
  // Listeners of the start and exit events. The start offers the newest recovery backup that
  // no start has offered yet (opened, it counts as modified), else opens the command line's
  // project or the resume file (a resumed project counts as modified; one that does not load
  // whole is moved aside to %AppData%/resume_damaged_<time stamp>-<pid>.vlp2, one the start
  // did not open, with resume on, to resume_kept_..., the user told and the copy listed
  // with the backups), and applies the
  // history settings. The offer's mark goes only once the user answered. The exit stops the
  // backup timer and writes the resume file (exitSaveFailed when it could not).
  void onStart();
  void onExit();
  // An exception ended the event loop: show it, back the project up into %Backup% and remove
  // the resume file, so that the next start does not reopen an older state. Never throws: a
  // step that fails is logged and the shut-down goes on.
  void applicationException(const std::exception& exception) noexcept;

  // The copy of unsaved work a crash writes: made after edits from the start to the exit.
  CrashCopy& crashCopy() { return crashCopy_; }
  // The file the work was opened from, whole, while no edit ended since: it holds the work as
  // it is (a resume file, a recovery backup, the user's file). Empty otherwise. UI thread.
  std::string fileHoldingTheWork() const;

  // Set once an exception ended the message loop.
  bool exceptionExit = false;
  // Set when the exit could not write the resume file: the work it held is still unsaved.
  bool exitSaveFailed = false;
  // Set, beside exitSaveFailed, when that save failed as too large (EFBIG: past the size a
  // project file may hold, or past a file-size limit of the environment): no other file can
  // take the project either, so no end writes it again. Read by the forced end's thread.
  std::atomic<bool> exitSaveTooLarge{false};
  // Why the last failed save failed, in the user's words (empty when it gave no reason), and
  // whether it failed as too large.
  std::string lastSaveFailure;
  bool lastSaveTooLarge = false;
  // The recently used project files and the backup files with the automatic backup timer.
  ProjectHistory projectHistory;
  BackupHistory backupHistory;

 private:
  struct RecoveryOffer {
    bool answered = false;  // the user said OK or Cancel
    bool opened = false;    // the backup was opened (as unsaved work)
    bool sceneTold = false;  // a load began: the scene listeners were told of its project
  };
  // Asks whether to open the newest of the recovery backups no start has offered yet.
  RecoveryOffer offerRecoveryBackup(const std::vector<std::string>& backups);
  // Opens the resume file as unsaved work; one that does not load whole moves aside. False
  // when there is none: nothing was opened and the scene listeners were not told.
  bool resumeProject();
  // After a load of a file of `fileBytes`: when the project's saved form would pass the
  // size a project file may hold, the user is told that it cannot be saved as it is and
  // what to do. Measured only for files large enough to come near it.
  void tellWhenTooLargeToSave(uint64_t fileBytes);
  // Tells the user of the movies and pictures the project names that would draw nothing
  // or, for a movie cut short, not all of its frames.
  void tellUnreadMedia();
  // The objects measured for that.
  static constexpr std::size_t kSavedSizeSample = 1000;
  // True unless `target` is the project's damaged file and the user says no.
  bool confirmSaveOverDamaged(const std::string& target);
  // Runs `save`; when `target` is the damaged file (the user agreed), the written file
  // records no mark, and only a failed save keeps it.
  bool writeOverDamagedAgreed(const std::string& target, const std::function<bool()>& save);
  // Moves an existing resume file that this start did not open aside.
  void keepUnopenedResumeFile();
  // Renames the resume file to %AppData%/<kind>_<time stamp>-<pid>.vlp2, logs why (`reason`)
  // and posts `told` with that path; when the rename fails, this run never writes the resume
  // file.
  void moveResumeFileAside(const char* kind, const char* reason, const char* told);

  EditService& edit_;
  // The resume file was not opened whole and could not be moved aside: this run never
  // writes over it.
  bool keepResumeFile_ = false;
  std::vector<std::string> commandLine_;
  // The start and exit listeners outlive the session in the event service's lists; they
  // reach it through this token, which dies with it.
  std::shared_ptr<ProjectSession*> listenerToken_;
  // The project the command line named: the user's file even where its load was given up
  // or failed, so trimming never takes it.
  std::string commandLineProject_;
  // The file the project was last opened from whole (empty: none, or not whole) and the edit
  // generation then.
  std::string openedFile_;
  uint64_t openedAt_ = 0;
  // The copy of unsaved work a crash writes; last, so that its thread stops first.
  CrashCopy crashCopy_{edit_};
};

}  // namespace Edit
