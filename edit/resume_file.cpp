// The resume file and the exception backup.
#include "edit/resume_file.h"

#include <exception>

#include "edit/file_history.h"
#include "edit/project.h"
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

std::string saveRecoveryBackup(const Project& project, std::string_view prefix,
                               const char* place) {
  try {
    const std::string path = makeBackupFilePath(prefix);
    System::Log::info(place, "recovery backup : %s", path.c_str());
    project.saveFile(path);
    return path;
  } catch (const std::exception&) {
    // Logged where it was raised; the program is ending already.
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
