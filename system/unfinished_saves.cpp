// The list of unfinished saves in the data folder: a writer whose target may lie anywhere
// (an export) enters its temporary file there while it writes, so that the next start
// removes what a kill or a power cut left of it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "system/file.h"
#include "system/file_parts.h"
#include "system/log.h"

namespace System {
namespace {

using FileParts::DescriptorGuard;

constexpr const char* kListPlace = "System::SafeFileWriter::list";
// How long a change of the list waits for another program that changes it.
constexpr int kListLockTries = 50;

// The list opened and locked, or -1 (logged unless the list is simply not there). A list
// that is not there is made only by a save that enters itself (`create`). The last entry's
// removal removes the file: a list another program unlinked while this one waited for it is
// opened anew.
int openLockedList(const std::string& path, bool create) {
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0);
  for (int opened = 0; opened < 3; ++opened) {
    int fd;
    do fd = ::open(path.c_str(), flags, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && !create && errno == ENOENT) return -1;
    if (fd < 0) {
      Log::warn(kListPlace, "the list of unfinished saves cannot be opened. %s\n%s",
                std::strerror(errno), path.c_str());
      return -1;
    }
    DescriptorGuard guard(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      Log::warn(kListPlace, "the list of unfinished saves is no file : %s", path.c_str());
      return -1;
    }
    // Another program's change takes a moment; one that holds the list for longer is stuck,
    // and this save does not wait for it.
    bool locked = false;
    for (int attempt = 0; attempt < kListLockTries && !locked; ++attempt) {
      locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
      if (!locked) ::usleep(10'000);
    }
    if (!locked) {
      Log::warn(kListPlace, "the list of unfinished saves is held by another program : %s",
                path.c_str());
      return -1;
    }
    if (::fstat(fd, &info) == 0 && info.st_nlink > 0) return guard.release();
  }
  return -1;
}

// Opens and locks the list, reads its entries, lets `change` change them and writes them
// back. False when the list cannot be had: a save goes on without it.
template <class Change>
bool changeList(bool create, Change change) {
  const std::string path = SafeFileWriter::listPath();
  if (path.empty()) return false;
  const int fd = openLockedList(path, create);
  if (fd < 0) return false;
  DescriptorGuard guard(fd);
  std::string text(SafeFileWriter::kListLimitBytes, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t read = ::pread(fd, text.data() + got, text.size() - got,
                                 static_cast<off_t>(got));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) break;
    got += static_cast<std::size_t>(read);
  }
  text.resize(got);
  std::vector<std::string> entries;
  std::size_t at = 0;
  while (at < text.size() && entries.size() < SafeFileWriter::kListLimitEntries) {
    std::size_t end = text.find('\n', at);
    // A last line without its end was cut by a kill while it was written: not an entry.
    if (end == std::string::npos) break;
    std::string entry = text.substr(at, end - at);
    at = end + 1;
    if (entry.empty() || entry.front() != '/' || entry.find('\0') != std::string::npos)
      continue;
    entries.push_back(std::move(entry));
  }
  change(entries);
  // An empty list leaves no file behind in the data folder.
  if (entries.empty() && ::unlink(path.c_str()) == 0) return true;
  std::string written;
  for (const std::string& entry : entries) written += entry + "\n";
  if (::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, written.data(), written.size(), 0) != static_cast<ssize_t>(written.size())) {
    Log::warn(kListPlace, "the list of unfinished saves cannot be written. %s\n%s",
              std::strerror(errno), path.c_str());
    return false;
  }
  return true;
}

// Whether `entry` still names something: an entry whose file is gone is dropped.
bool listedFileExists(const std::string& entry) {
  struct stat info {};
  return ::lstat(entry.c_str(), &info) == 0;
}

}  // namespace

void FileParts::addToList(const std::string& temporary) {
  changeList(true, [&](std::vector<std::string>& entries) {
    std::erase_if(entries, [](const std::string& entry) { return !listedFileExists(entry); });
    if (entries.size() < SafeFileWriter::kListLimitEntries) entries.push_back(temporary);
    else
      Log::warn(kListPlace, "the list of unfinished saves is full; not listed : %s",
                temporary.c_str());
  });
}

void FileParts::removeFromList(const std::string& temporary) {
  changeList(false, [&](std::vector<std::string>& entries) {
    std::erase(entries, temporary);
  });
}

std::string SafeFileWriter::listPath() {
  const std::string folder = FileName::getVariable("%AppData%");
  return folder.empty() ? std::string() : folder + "/unfinished_saves.txt";
}

namespace {

// What becomes of one entry of the list of unfinished saves.
enum class ListedEntry { Keep, Forget, Remove };

// Goes through the list: `decide` tells from the entry's writer (none when the name is not a
// save's temporary) whether it is kept, forgotten or its file removed. A file is removed only
// when it is a temporary of the running user's, looked at and removed within its folder as
// opened once (what the name is checked as is what goes): never a link, a folder, a file of
// another name or another user's file (a program run by root whose list names one in a shared
// folder). An entry whose file is gone is forgotten.
template <class Decide>
std::size_t removeListed(Decide decide, const char* place, const char* removedSays) {
  std::size_t removed = 0;
  changeList(false, [&](std::vector<std::string>& entries) {
    std::erase_if(entries, [&](const std::string& entry) {
      const auto [folder, name] = FileParts::splitPath(entry);
      const ListedEntry decision = decide(FileParts::saveWriterOf(name, {}));
      if (decision != ListedEntry::Remove) return decision == ListedEntry::Forget;
      const int folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (folderFd < 0) return true;
      const DescriptorGuard folderGuard(folderFd);
      struct stat info {};
      if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
          !FileParts::isOwnTemporary(info))
        return true;
      if (::unlinkat(folderFd, name.c_str(), 0) == 0) {
        ++removed;
        Log::info(place, "%s : %s", removedSays, entry.c_str());
      }
      return true;
    });
  });
  return removed;
}

}  // namespace

std::size_t SafeFileWriter::removeListedLeftovers() {
  // A live writer's entry stays, its file made or not yet.
  return removeListed(
      [](const std::optional<FileParts::SaveWriter>& writer) {
        if (!writer) return ListedEntry::Forget;
        return FileParts::saveWriterRuns(*writer) ? ListedEntry::Keep : ListedEntry::Remove;
      },
      "System::SafeFileWriter::removeListedLeftovers",
      "removed the temporary file of a save that did not end");
}

std::size_t SafeFileWriter::removeOwnListedTemporaries() {
  const pid_t self = ::getpid();
  return removeListed(
      [self](const std::optional<FileParts::SaveWriter>& writer) {
        return writer && writer->pid == self ? ListedEntry::Remove : ListedEntry::Keep;
      },
      "System::SafeFileWriter::removeOwnListedTemporaries",
      "removed the temporary file of a save the end did not wait for");
}

}  // namespace System
