#include "output/export_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output/output_file.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/log.h"

namespace Plugin {
namespace {

constexpr const char* kTargetPlace = "Plugin::ExportTarget";

// Something other than a folder is at `path` (a file, a link, a pipe).
bool holdsFile(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

// The name the earlier file at `path` is kept under while the writer runs: beside it, and
// within the file system's limit of a name however long the target's is.
std::string asidePattern(const std::string& path) {
  constexpr std::string_view kAside = ".earlier.XXXXXX";
  const std::size_t nameStart = path.rfind('/') + 1;  // npos + 1 is 0
  const std::string_view name = std::string_view(path).substr(nameStart);
  return path.substr(0, nameStart) +
         std::string(System::FileName::cutToFit(
             name, System::SafeFileWriter::kLongestName - kAside.size())) +
         std::string(kAside);
}

}  // namespace

ExportTarget::ExportTarget(std::string path) {
  try {
    path_ = System::File::writeTarget(path);
  } catch (const System::Exception& error) {
    throw System::PathFailure(System::kFileNotWritten, path, error.code());
  }
  // A link's target is the file the writer's output lands on, so that is the file moved
  // aside, within its own folder.
  if (!holdsFile(path_)) return;
  // The name is taken first, then the earlier file is renamed onto it: nothing else of that
  // name is ever replaced.
  std::string pattern = asidePattern(path_);
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    const System::Exception error = System::makeErrnoException("mkstemp", kTargetPlace, errno);
    throw System::PathFailure(System::kFileNotWritten, path_, error.code());
  }
  ::close(fd);
  if (::rename(path_.c_str(), pattern.c_str()) != 0) {
    const int renameError = errno;
    ::unlink(pattern.c_str());
    const System::Exception error = System::makeErrnoException("rename", kTargetPlace, renameError);
    throw System::PathFailure(System::kFileNotWritten, path_, error.code());
  }
  aside_ = std::move(pattern);
}

ExportTarget::~ExportTarget() {
  if (!finished_) putBack();
}

bool ExportTarget::finish(bool keepWritten) {
  if (finished_) return false;
  finished_ = true;
  if (keepWritten && holdsFile(path_)) {
    if (!aside_.empty() && ::unlink(aside_.c_str()) != 0)
      System::Log::warn(kTargetPlace, "the earlier file could not be removed. %s\n%s",
                        std::strerror(errno), aside_.c_str());
    return true;
  }
  putBack();
  return false;
}

void ExportTarget::putBack() {
  finished_ = true;
  // What the writer left is no export: the earlier file takes its place in one step, or,
  // when there was none, it goes.
  if (!aside_.empty()) {
    if (::rename(aside_.c_str(), path_.c_str()) != 0)
      System::Log::error(kTargetPlace, "the earlier file could not be put back. %s\n%s -> %s",
                         std::strerror(errno), aside_.c_str(), path_.c_str());
    return;
  }
  if (holdsFile(path_) && ::unlink(path_.c_str()) != 0)
    System::Log::warn(kTargetPlace, "the unfinished file could not be removed. %s\n%s",
                      std::strerror(errno), path_.c_str());
}

bool finishExportTarget(OutputFile& file, ExportTarget& target, bool written) {
  // A frame or sound that could not be made reached the plug-in as zeros or silence: its
  // file is not the export.
  const bool whole = written && !file.isAborted() && !file.failure() && file.claimTarget();
  // A plug-in may name its files otherwise (a picture sequence): its word counts, not
  // whether a file of the chosen name is there.
  if (whole) {
    target.finish(true);
    return true;
  }
  // The user's stop keeps what the plug-in wrote, also when it says it failed because it
  // was stopped.
  const bool userStop = file.abortKind() == OutputFile::Abort::KeepWritten;
  const bool kept = target.finish(userStop);
  return userStop && (kept || written);
}

}  // namespace Plugin
