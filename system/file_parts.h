#pragma once
// What the pieces of the file layer share (file.cpp, file_link.cpp, save_temporary.cpp,
// unfinished_saves.cpp, safe_file_writer.cpp): descriptor and folder handles, the failure of
// an open, the name of a save's temporary file and the list of unfinished saves. Not for
// use outside system/.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace System::FileParts {

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};
using DirectoryHandle = std::unique_ptr<DIR, DirectoryCloser>;

// Closes a descriptor at the end of a scope unless it was released.
class DescriptorGuard {
 public:
  explicit DescriptorGuard(int fd) : fd_(fd) {}
  DescriptorGuard(const DescriptorGuard&) = delete;
  DescriptorGuard& operator=(const DescriptorGuard&) = delete;
  ~DescriptorGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The failure of an open: the system's error is logged first, then replaced by the text the
// user sees ("failed to open file."), with the path as its note.
[[noreturn]] void throwOpenFailure(const char* call, const std::string& path, int error);

// The folder part and the name part of a path ("a" is in "."; "/a" in "/").
std::pair<std::string, std::string> splitPath(const std::string& path);

// ---- the temporary file of a save ----

// The process that began a save, as its temporary's name tells it.
struct SaveWriter {
  pid_t pid = 0;
  uint64_t start = 0;
};

// The writer named in the file name `name` when it is a save's temporary of `target` (of any
// target when that is empty).
std::optional<SaveWriter> saveWriterOf(std::string_view name, std::string_view target);
// Whether a file found under a temporary's name (its status, the link itself not followed)
// is one a clean-up may remove: a regular file of the user running the program. A link, a
// folder or another user's file (in a folder others write to) is never touched.
bool isOwnTemporary(const struct stat& info);
// Whether the process that began a save may still be writing it. Only a writer certainly
// gone counts as gone.
bool saveWriterRuns(const SaveWriter& writer);

// ---- the list of unfinished saves ----

// Enters a temporary (a full path) in the list; a list that cannot be had is logged and let
// be: the save goes on without it.
void addToList(const std::string& temporary);
// Takes a temporary off the list.
void removeFromList(const std::string& temporary);

}  // namespace System::FileParts
