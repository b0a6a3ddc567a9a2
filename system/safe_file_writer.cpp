// The safe writer: a whole file written beside its target and renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "system/exception.h"
#include "system/file.h"
#include "system/file_parts.h"

namespace System {
namespace {

// Replaces the pattern's closing "XXXXXX" with random letters and digits, as mkstemp would.
void fillTemporaryName(std::string& pattern) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const std::size_t at = pattern.size() >= 6 ? pattern.size() - 6 : 0;
  for (std::size_t i = at; i < pattern.size(); ++i)
    pattern[i] = kLetters[random() % (sizeof kLetters - 1)];
}

}  // namespace
namespace {

using FileParts::DescriptorGuard;
using FileParts::throwOpenFailure;

// How much a safely written file grows between two starts of its writeback to disk.
constexpr uint64_t kWritebackInterval = uint64_t{32} << 20;

// The permission bits a new file gets from the process's file-creation mask.
mode_t newFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      const unsigned long mask = std::strtoul(line.c_str() + 6, nullptr, 8);
      return static_cast<mode_t>(0666 & ~mask);
    }
  }
  return 0644;
}

// Whether this thread's safe writers make private files (OwnerOnlyFiles).
thread_local bool ownerOnlyFiles = false;

// Whether the file at `path` holds exactly the `size` bytes that `file` holds from its start.
// A target that cannot be read counts as different (it is then replaced).
bool sameBytes(File& file, uint64_t size, const std::string& path) {
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode) ||
      static_cast<uint64_t>(target.st_size) != size)
    return false;
  std::ifstream old(path, std::ios::binary);
  std::string theirs(static_cast<std::size_t>(size), '\0');
  if (!old.read(theirs.data(), static_cast<std::streamsize>(size))) return false;
  std::string ours(static_cast<std::size_t>(size), '\0');
  file.seek(0);
  file.readBlock(ours.data(), ours.size());
  return ours == theirs;
}

}  // namespace

OwnerOnlyFiles::OwnerOnlyFiles() : previous_(std::exchange(ownerOnlyFiles, true)) {}
OwnerOnlyFiles::~OwnerOnlyFiles() { ownerOnlyFiles = previous_; }
bool OwnerOnlyFiles::active() { return ownerOnlyFiles; }

SafeFileWriter::SafeFileWriter(std::string path, Temporary temporary)
    : ownerOnly_(OwnerOnlyFiles::active()) {
  // A link is written where it points, as a plain write through it would; the temporary
  // goes beside that file, so that the rename stays within one file system. A private file
  // is never written through a link.
  path_ = ownerOnly_ ? std::move(path) : File::writeTarget(path);
  // What an earlier save of this target left when its program was killed goes first: on a
  // full disk its space is what this save needs.
  const auto [folder, name] = FileParts::splitPath(path_);
  removeLeftovers(folder, name);
  // A listed temporary is named and listed before it is made: a kill from its making on
  // leaves a file the next start finds (a name listed but never made is dropped there).
  const bool listing = temporary == Temporary::Listed;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    std::string name = temporaryPattern(path_);
    fillTemporaryName(name);
    if (listing && name.front() != '/') {
      std::error_code error;
      name = std::filesystem::absolute(name, error).string();
    }
    const bool listed = listing && !name.empty() && name.front() == '/';
    if (listed) FileParts::addToList(name);
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      temporaryPath_ = std::move(name);
      listed_ = listed;
      break;
    }
    const int error = errno;
    if (listed) FileParts::removeFromList(name);
    if (error != EEXIST || attempt >= 100) throwOpenFailure("mkstemp", path_, error);
  }
  DescriptorGuard guard(fd);
  // The new file keeps the permissions of the one it replaces; a new one gets the usual
  // ones rather than the private mode of a temporary file.
  struct stat target {};
  const mode_t mode = ownerOnly_ ? mode_t{0600}
                      : ::stat(path_.c_str(), &target) == 0 ? (target.st_mode & 07777)
                                                             : newFileMode();
  if (::fchmod(fd, mode) != 0) {
    const int error = errno;
    ::unlink(temporaryPath_.c_str());
    unlist();
    throwOpenFailure("fchmod", path_, error);
  }
  file_.fd_ = guard.release();
  file_.setWritebackInterval(kWritebackInterval);
}

SafeFileWriter::~SafeFileWriter() {
  if (!committed_) {
    file_.close();
    ::unlink(temporaryPath_.c_str());
  }
  unlist();
}

void SafeFileWriter::unlist() {
  if (listed_) FileParts::removeFromList(temporaryPath_);
  listed_ = false;
}

bool SafeFileWriter::commitIfChanged(Commit how) {
  if (committed_) return true;
  if (file_.isOpen()) {
    const uint64_t size = file_.size();
    if (size <= kLargestCompared && sameBytes(file_, size, path_)) {
      file_.close();
      ::unlink(temporaryPath_.c_str());
      committed_ = true;
      unlist();
      return false;
    }
  }
  commit(how);
  return true;
}

SafeFileWriter::Commit SafeFileWriter::effectiveCommit(Commit how) const {
  if (how != Commit::DurableOverExisting) return how;
  // Only a target that is certainly missing goes without the flush.
  struct stat target {};
  return ::lstat(path_.c_str(), &target) != 0 && errno == ENOENT ? Commit::Written
                                                                  : Commit::Durable;
}

void SafeFileWriter::commit(Commit how) {
  constexpr const char* place = "System::SafeFileWriter::commit";
  if (committed_) return;
  if (!file_.isOpen()) throw makeErrnoException("fsync", place, EBADF);
  how = effectiveCommit(how);
  bool writtenBack = false;
  if (how == Commit::Written) {
    // The whole file (a length of 0 runs to its end): what is not yet on its way is sent,
    // and the call returns once every page is written back, with the error of any that
    // failed. A file system that does not take the call gets the flush instead.
    const int done = ::sync_file_range(file_.descriptor(), 0, 0,
                                       SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                           SYNC_FILE_RANGE_WAIT_AFTER);
    if (done != 0 && errno != EINVAL && errno != ESPIPE && errno != ENOSYS)
      throw makeLastErrorException("sync_file_range", place);
    writtenBack = done == 0;
  }
  if (!writtenBack && ::fsync(file_.descriptor()) != 0)
    throw makeLastErrorException("fsync", place);
  // close() can report a failed delayed write (network file systems); it must not be lost.
  const int fd = std::exchange(file_.fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) throw makeLastErrorException("close", place);
  if (::rename(temporaryPath_.c_str(), path_.c_str()) != 0)
    throw makeLastErrorException("rename", place);
  committed_ = true;
  unlist();
  if (how != Commit::Durable) return;
  // Make the rename itself durable; a folder that cannot be synced is no failure.
  std::string folder = FileName::getDirectory(path_);
  if (folder.empty()) folder = path_.find('/') == 0 ? "/" : ".";
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
}

}  // namespace System
