// The resume files a start moved aside (resume_kept_*, resume_damaged_*): listed and trimmed
// with the backups, so that they are seen and do not pile up.
#include <sys/stat.h>

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "edit/resume_file.h"
#include "system/file.h"

namespace Edit {
namespace {

constexpr std::string_view kKeptKinds[] = {"resume_kept", "resume_damaged"};

std::string_view nameOf(std::string_view path) {
  return path.substr(path.find_last_of('/') + 1);
}

// The kind of a kept copy's name ("resume_kept" for "resume_kept_2026-..."), or empty.
std::string_view keptKindOf(std::string_view name) {
  for (const std::string_view kind : kKeptKinds)
    if (name.size() > kind.size() + 1 && name.rfind(kind, 0) == 0 && name[kind.size()] == '_' &&
        name[kind.size() + 1] >= '0' && name[kind.size() + 1] <= '9')
      return kind;
  return {};
}

}  // namespace

bool isKeptResumeCopy(std::string_view path) {
  const auto separator = path.find_last_of('/');
  if (separator == std::string_view::npos) return false;
  const std::string_view name = path.substr(separator + 1);
  if (keptKindOf(name).empty() || !name.ends_with(".vlp2")) return false;
  // Only in the data folder, where the start puts them: a file of that name elsewhere (the
  // backup folder, the user's own folders) is not the program's.
  return path.substr(0, separator) == System::FileName::getVariable("%AppData%");
}

bool isKeptResumeFolder(const std::string& path) {
  struct stat info {};
  return isKeptResumeCopy(path) && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> listKeptResumeCopies() {
  std::vector<std::string> found;
  const std::string folder = System::FileName::getVariable("%AppData%");
  for (const std::string_view kind : kKeptKinds) {
    const std::string pattern = folder + "/" + std::string(kind) + "_*.vlp2";
    try {
      for (System::File::FileInfo& file : System::File::findFilesByPattern(pattern))
        if (isKeptResumeCopy(file.path)) found.push_back(std::move(file.path));
      // A resume file that was a folder is moved aside whole: it is listed, never deleted.
      for (const std::string& name : System::File::findDirectories(pattern))
        if (isKeptResumeCopy(folder + "/" + name)) found.push_back(folder + "/" + name);
    } catch (const std::exception&) {
      // A folder that cannot be listed lists nothing; its files stay where they are.
    }
  }
  return found;
}

std::string_view backupTimeStamp(std::string_view path) {
  std::string_view name = nameOf(path);
  name.remove_prefix(keptKindOf(name).size());
  const auto underscore = name.find('_');
  return underscore == std::string_view::npos ? name : name.substr(underscore);
}

}  // namespace Edit
