// The resume file and the exception backup.
#include "edit/resume_file.h"

#include <cstdlib>
#include <exception>
#include <vector>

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

// The folders for a recovery backup the data folder cannot take (full, or read-only), in the
// order they are tried: TMPDIR, /tmp (which survives the end of the desktop session), the
// home folder.
std::vector<std::string> fallbackFolders() {
  std::vector<std::string> folders;
  if (const char* folder = std::getenv("TMPDIR"); folder && folder[0] == '/')
    folders.emplace_back(folder);
  folders.emplace_back("/tmp");
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') folders.emplace_back(home);
  return folders;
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
  // Outside the data folder other users may read the folder: the copy is the owner's only.
  const System::OwnerOnlyFiles ownerOnly;
  for (const std::string& folder : fallbackFolders()) {
    try {
      path = withProcessId(System::FileName::makeTimeStampName(
          folder + "/", "velumo2-" + std::string(prefix), "vlp2"));
      project.saveFile(path);
      System::Log::warn(place, "recovery backup, outside the data folder : %s", path.c_str());
      return path;
    } catch (const std::exception&) {
      // Logged where it was raised; the next folder is tried.
    }
  }
  System::Log::error(place, "the recovery backup could not be written anywhere");
  return {};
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
