#pragma once
// The resume file and the exception backup: the project as it stood when the program ended.
//
// At a normal exit (when the user asked for it) the project is written to
// %AppData%/resume.vlp2 and reopened at the next start, with the path of the user's own
// project file kept, so that the next save goes there. When an unhandled exception ends the
// program, the project goes to %Backup%/ExceptionBackup_<time stamp>.vlp2 instead and the
// resume file is removed, so that the next start does not reopen an older state. When the
// end of the program is forced (its orderly shut-down was held past its bound), the project
// goes to %Backup%/QuitBackup_<time stamp>.vlp2.
#include <string>
#include <string_view>
#include <vector>

namespace Edit {

class Project;

// %AppData%/resume.vlp2, expanded.
std::string getResumeFilePath();

// The mark beside the resume file, "<resume file>.saved": an exit whose project held no unsaved
// work leaves it once the resume file is written, so the file holds only what the user's own
// project file holds. A resume file without it (written with unsaved work, cut short, or by an
// older version) counts as unsaved work: a start that does not open it keeps it.
std::string resumeSavedMarkPath();
bool resumeHoldsOnlySavedWork();
// Leaves or removes the mark. Never throws; false when that failed.
bool markResumeSaved(bool saved) noexcept;

// Writes the project to the resume file (replaced only once complete; a failure throws).
void saveResumeFile(const Project& project);

// Reads the resume file into the project, which the caller has reset; false (nothing done)
// when there is none. The project's path becomes the "file" the resume file names, not the
// resume file's own. The file stays. A damaged file throws as Project::loadFile does.
bool loadResumeFile(Project& project);

// Writes the project to %Backup%/<prefix>_<time stamp>.vlp2, marked for the next start to
// offer, logging the path under `place` once it is written. Gives the path, or empty when the
// file could not be written. Never throws.
std::string saveRecoveryBackup(const Project& project, std::string_view prefix,
                               const char* place);
// One folder that could not take a recovery backup, and why (the system's words).
struct BackupRefusal {
  std::string folder;
  std::string reason;
};

// Where a recovery backup went: its path, or empty when no folder took it; and the folders
// tried before, each with its reason.
struct RecoveryBackupResult {
  std::string path;
  std::vector<BackupRefusal> refused;
  // The refusals as one line: "<folder>: <reason>; ...".
  std::string refusalText() const;
};

// The same as saveRecoveryBackup, and when the data folder cannot take it (full, read-only)
// the project goes to the first of TMPDIR, /tmp and the home folder that takes it, as
// velumo2-<prefix>_<time stamp>-<pid>.vlp2, instead: the quit's last chance to keep the work.
// A failure that no other folder cures (the written form passes the size the reader takes)
// is not tried again elsewhere. Logs where it tried when nothing took it. Never throws.
RecoveryBackupResult saveRecoveryBackupAnywhere(const Project& project, std::string_view prefix,
                                                const char* place);
// The same with the folders tried after the data folder given.
RecoveryBackupResult saveRecoveryBackupAnywhere(const Project& project, std::string_view prefix,
                                                const char* place,
                                                const std::vector<std::string>& fallbacks);

// Writes the exception backup and then removes the resume file; gives the backup's path.
// Never throws: this runs while the program ends on an exception. When the backup cannot be
// written the result is empty and the resume file stays, as the last good state there is.
std::string saveExceptionBackup(const Project& project);

}  // namespace Edit
