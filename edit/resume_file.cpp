// The resume file and the exception backup.
#include "edit/resume_file.h"

#include <cstdlib>
#include <exception>

#include "edit/file_history.h"
#include "edit/project.h"
#include "edit/recovery_backup.h"
#include "system/file.h"
#include "system/log.h"

namespace Edit {

std::string getResumeFilePath() {
  return System::FileName::expandVariable("%AppData%/resume.vlp2");
}

void saveResumeFile(const Project& project) { project.saveFile(getResumeFilePath()); }

bool loadResumeFile(Project& project) {
  const std::string path = getResumeFilePath();
  if (!System::File::exists(path)) return false;
  project.loadFile(path);
  return true;
}

namespace {

// The folder of temporary files, for a recovery backup the data folder cannot take (full, or
// read-only): /tmp survives the end of the desktop session, where the work would otherwise go.
std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && folder[0] == '/' ? std::string(folder) : std::string("/tmp");
}

}  // namespace

std::string saveRecoveryBackup(const Project& project, std::string_view prefix,
                               const char* place) {
  try {
    const std::string path = makeBackupFilePath(prefix);
    project.saveFile(path);
    // Logged once the file is whole: a log line can wait (a standard error nobody reads)
    // where the backup must not.
    System::Log::info(place, "recovery backup : %s", path.c_str());
    if (!markForOffer(path))
      System::Log::warn(place, "the next start will not offer the recovery backup : %s",
                        path.c_str());
    return path;
  } catch (const std::exception&) {
    // Logged where it was raised; the program is ending already.
    return {};
  }
}

std::string saveRecoveryBackupAnywhere(const Project& project, std::string_view prefix,
                                       const char* place) {
  std::string path = saveRecoveryBackup(project, prefix, place);
  if (!path.empty()) return path;
  try {
    path = System::FileName::makeTimeStampName(temporaryFolder() + "/",
                                               "velumo2-" + std::string(prefix), "vlp2");
    project.saveFile(path);
    System::Log::warn(place, "recovery backup, outside the data folder : %s", path.c_str());
    return path;
  } catch (const std::exception&) {
    System::Log::error(place, "the recovery backup could not be written anywhere");
    return {};
  }
}

std::string saveExceptionBackup(const Project& project) {
  const std::string path =
      saveRecoveryBackup(project, "ExceptionBackup", "Edit::EditService::applicationException");
  // The resume file goes only once the backup holds the project.
  try {
    if (!path.empty()) System::File::removeFile(getResumeFilePath());
  } catch (const std::exception&) {
    // The backup is written: the next start may reopen the older resume file.
  }
  return path;
}

}  // namespace Edit
