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
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Edit {

class Project;

// %AppData%/resume.vlp2, expanded.
std::string getResumeFilePath();

// The mark beside the resume file, "<resume file>.saved": an exit whose project held no unsaved
// work writes it once the resume file is written, so the file holds only what the user's own
// project file holds. The mark names the file it speaks of, by its size, its modification time
// and a digest of its bytes. A resume file the mark does not name (one written after it by an
// older version, a copy, another program), one without a mark (written with unsaved work, cut
// short), or one beside an empty or unreadable mark (the older versions' mark is an empty
// file) counts as unsaved work: a start that does not open it keeps it.
std::string resumeSavedMarkPath();
bool resumeHoldsOnlySavedWork();
// Leaves the mark, naming the resume file as it is now, or removes it. Never throws; false
// when that failed (then there is no mark).
bool markResumeSaved(bool saved) noexcept;

// What a mark says of the resume file it vouches for. The digest is FNV-1a (64 bits) over the
// file's bytes. Written as "key=value" lines (numbers in decimal, the digest in hex).
struct ResumeFileStamp {
  uint64_t size = 0;
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  uint64_t digest = 0;
  bool operator==(const ResumeFileStamp&) const = default;
  std::string toText() const;
  // Nothing for a text that lacks a key, holds a value that does not read, or is cut short.
  static std::optional<ResumeFileStamp> fromText(std::string_view text);
};
// The stamp of a regular file (never through a link), read whole; nothing for anything else,
// for a file larger than the project reader takes, or one that changed while it was read.
std::optional<ResumeFileStamp> stampResumeFile(const std::string& path);

// The resume files a start moved aside, %AppData%/resume_kept_<time stamp>-<pid>.vlp2 (one the
// start did not open) and resume_damaged_... (one that did not load whole). The backup history
// lists them with the backups (in the menu of backed-up projects) and trims them as it trims
// the recovery backups. Whether the path is one, by its name and its folder.
bool isKeptResumeCopy(std::string_view path);
// Whether it is one that is a folder (a resume file that was a folder, moved aside whole): it
// holds files the program never wrote, and no trimming deletes it.
bool isKeptResumeFolder(const std::string& path);
// The kept copies in the data folder: regular files (or links to them) and folders.
std::vector<std::string> listKeptResumeCopies();
// The part of a backup's or a kept copy's name that orders them by the time they were made:
// from the "_" before the time stamp on (the whole name when it has no "_").
std::string_view backupTimeStamp(std::string_view path);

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

// The folders a recovery backup goes to when the data folder cannot take it, in the order they
// are tried: TMPDIR, /tmp (which survives the end of the desktop session), the home folder.
std::vector<std::string> recoveryFallbackFolders();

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
