// The resume file and the exception backup.
#include "edit/resume_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <optional>
#include <vector>

#include "edit/file_history.h"
#include "edit/project.h"
#include "edit/recovery_backup.h"
#include "system/exception.h"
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

std::vector<std::string> recoveryFallbackFolders() {
  std::vector<std::string> folders;
  if (const char* folder = std::getenv("TMPDIR"); folder && folder[0] == '/')
    folders.emplace_back(folder);
  folders.emplace_back("/tmp");
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') folders.emplace_back(home);
  return folders;
}

namespace {

// Why a write failed, in the system's words, and whether it was the size the reader takes,
// which no other folder cures.
struct WriteFailure {
  std::string reason;
  bool tooLarge = false;
};

WriteFailure describe(const std::exception& failure) {
  const auto* exception = dynamic_cast<const System::Exception*>(&failure);
  if (!exception || exception->code() == 0) {
    const std::string text = failure.what();
    return {text.substr(0, text.find('\n')), false};
  }
  return {System::systemMessage(exception->code()), System::failedWithErrno(failure, EFBIG)};
}

// Writes the marked backup into the data folder; the failure when it could not.
std::optional<WriteFailure> saveMarkedBackup(const Project& project, std::string_view prefix,
                                             const char* place, std::string& path) {
  try {
    path = makeBackupFilePath(prefix);
    project.saveFile(path);
  } catch (const std::exception& failure) {
    // Logged where it was raised; the program is ending already.
    path.clear();
    return describe(failure);
  }
  // Logged once the file is whole: a log line can wait (a standard error nobody reads)
  // where the backup must not.
  System::Log::info(place, "recovery backup : %s", path.c_str());
  if (!markForOffer(path))
    System::Log::warn(place, "the next start will not offer the recovery backup : %s",
                      path.c_str());
  return std::nullopt;
}

}  // namespace

std::string saveRecoveryBackup(const Project& project, std::string_view prefix,
                               const char* place) {
  std::string path;
  (void)saveMarkedBackup(project, prefix, place, path);
  return path;
}

std::string RecoveryBackupResult::refusalText() const {
  std::string text;
  for (const BackupRefusal& refusal : refused) {
    if (!text.empty()) text += "; ";
    text += refusal.folder + ": " + refusal.reason;
  }
  return text;
}

RecoveryBackupResult saveRecoveryBackupAnywhere(const Project& project, std::string_view prefix,
                                                const char* place) {
  return saveRecoveryBackupAnywhere(project, prefix, place, recoveryFallbackFolders());
}

RecoveryBackupResult saveRecoveryBackupAnywhere(const Project& project, std::string_view prefix,
                                                const char* place,
                                                const std::vector<std::string>& fallbacks) {
  RecoveryBackupResult result;
  std::optional<WriteFailure> failed = saveMarkedBackup(project, prefix, place, result.path);
  if (!failed) return result;
  result.refused.push_back({System::FileName::getVariable("%Backup%"), failed->reason});
  // Outside the data folder other users may read the folder: the copy is the owner's only.
  const System::OwnerOnlyFiles ownerOnly;
  for (auto folder = fallbacks.begin(); folder != fallbacks.end() && !failed->tooLarge;
       ++folder) {
    try {
      const std::string path = withProcessId(System::FileName::makeTimeStampName(
          *folder + "/", "velumo2-" + std::string(prefix), "vlp2"));
      project.saveFile(path);
      System::Log::warn(place, "recovery backup, outside the data folder : %s", path.c_str());
      result.path = path;
      return result;
    } catch (const std::exception& failure) {
      // Logged where it was raised; the next folder is tried.
      failed = describe(failure);
      result.refused.push_back({*folder, failed->reason});
    }
  }
  System::Log::error(place, "the recovery backup could not be written anywhere. Tried: %s",
                     result.refusalText().c_str());
  return result;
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
