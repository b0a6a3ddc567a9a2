#include "system/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <climits>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "system/exception.h"
#include "system/exception_text.h"
#include "system/file_parts.h"

namespace System {
namespace {

constexpr const char* kFileOpenPlace = "System::File::open";
constexpr const char* kOpenFailed = "failed to open file.";
constexpr const char* kFolderNotMade = "フォルダーを作成できませんでした。\n%s";
constexpr const char* kFileInTheWay = "同じ名前のファイルがあります";

// Kernel file systems the system's header names no constant for.
constexpr unsigned long kConfigFsMagic = 0x62656570;
constexpr unsigned long kFuseControlMagic = 0x65735543;
constexpr unsigned long kMessageQueueMagic = 0x19800202;

// The kernel's own file systems, whose files are no user's data.
bool isKernelFileSystem(const struct statfs& system) {
  switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case NSFS_MAGIC:
    case SELINUX_MAGIC:
    case BINFMTFS_MAGIC:
    case kConfigFsMagic:
    case kFuseControlMagic:
    case kMessageQueueMagic:
      return true;
    default:
      return false;
  }
}

using FileParts::DescriptorGuard;
using FileParts::DirectoryHandle;

std::size_t findLastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

// The search folder and the name pattern of a wildcard pattern ("/a/*.log" gives "/a" and
// "*.log"; "*.log" searches the working directory; "/*.log" the root).
std::pair<std::string, std::string> splitPattern(std::string_view pattern) {
  const auto separator = findLastSeparator(pattern);
  if (separator == std::string_view::npos) return {".", std::string(pattern)};
  std::string folder(pattern.substr(0, separator));
  if (folder.empty()) folder = "/";
  return {folder, std::string(pattern.substr(separator + 1))};
}

// Wildcard match of one name, without regard to case, "\" taken literally. A pattern that
// ends with ".*" also matches a name without any dot ("*.*" lists every name).
bool matchName(const std::string& pattern, const std::string& name) {
  constexpr int flags = FNM_NOESCAPE | FNM_CASEFOLD;
  if (::fnmatch(pattern.c_str(), name.c_str(), flags) == 0) return true;
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos) {
    const std::string stem = pattern.substr(0, pattern.size() - 2);
    return ::fnmatch(stem.c_str(), name.c_str(), flags) == 0;
  }
  return false;
}

// The text after the last "." of a name, if it has one.
std::optional<std::string_view> nameExtension(std::string_view name) {
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return name.substr(dot + 1);
}

int64_t modificationTime(const struct stat& info) {
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

// Visits the entries of a folder in the order the file system lists them, with the status
// of what each entry names (links followed). A missing or unreadable folder has none.
template <class Visitor>
void forEachEntry(const std::string& folder, Visitor visit) {
  DirectoryHandle directory(::opendir(folder.c_str()));
  if (!directory) return;
  const int folderFd = ::dirfd(directory.get());
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(folderFd, name.c_str(), &info, 0) != 0) continue;  // gone, or a dead link
    visit(name, info);
  }
}

std::vector<File::FileInfo> listFiles(std::string_view pattern,
                                      const std::optional<std::string>& directory) {
  std::vector<File::FileInfo> files;
  // Named copies rather than a structured binding: clang 14 (the fuzz build) cannot capture
  // structured bindings in a lambda.
  const auto parts = splitPattern(pattern);
  const auto& folder = parts.first;
  const auto& namePattern = parts.second;
  // Only patterns with a concrete extension are served ("*.log", not "*.*" nor "*").
  const auto patternExtension = nameExtension(namePattern);
  if (!patternExtension || patternExtension->empty() || patternExtension->front() == '*')
    return files;
  const std::size_t extensionLength = patternExtension->size();
  forEachEntry(folder, [&](const std::string& name, const struct stat& info) {
    if (!S_ISREG(info.st_mode)) return;
    // "*.log" lists a.log but not a.logx, whatever the matcher thinks of it.
    const auto extension = nameExtension(name);
    if (!extension || extension->size() != extensionLength) return;
    if (!matchName(namePattern, name)) return;
    File::FileInfo file;
    file.path = FileName::expandVariable(directory ? *directory + "/" + name : name);
    file.size = static_cast<uint64_t>(info.st_size);
    file.lastWriteTime = modificationTime(info);
    files.push_back(std::move(file));
  });
  return files;
}


}  // namespace

// The failure of an open: the system's error is logged first, then replaced by the text the
// user sees, with the path as its note.
void FileParts::throwOpenFailure(const char* call, const std::string& path, int error) {
  const Exception cause = makeErrnoException(call, kFileOpenPlace, error);
  // The text names the file; the code keeps the cause for those that tell the user why.
  throw Exception(makeFormattedException(kFileOpenPlace, kOpenFailed, "%s", path.c_str()).what(),
                  cause.code());
}

using FileParts::throwOpenFailure;

// ---- File --------------------------------------------------------------------------------

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      writebackInterval_(other.writebackInterval_),
      unsentBytes_(std::exchange(other.unsentBytes_, 0)),
      sentEnd_(std::exchange(other.sentEnd_, 0)),
      olderSentEnd_(std::exchange(other.olderSentEnd_, 0)),
      droppedEnd_(std::exchange(other.droppedEnd_, 0)) {}

File File::inMemory() {
  const int fd = ::memfd_create("velumo-measure", MFD_CLOEXEC);
  if (fd < 0) throw makeLastErrorException("memfd_create", "System::File::inMemory");
  File file;
  file.fd_ = fd;
  return file;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    writebackInterval_ = other.writebackInterval_;
    unsentBytes_ = std::exchange(other.unsentBytes_, 0);
    sentEnd_ = std::exchange(other.sentEnd_, 0);
    olderSentEnd_ = std::exchange(other.olderSentEnd_, 0);
    droppedEnd_ = std::exchange(other.droppedEnd_, 0);
  }
  return *this;
}

int File::openRegular(const std::string& path, const char*& call) noexcept {
  call = "open";
  // Not held by a pipe with no writer: the open does not wait for one (and is refused below).
  int fd;
  do fd = ::open(path.c_str(), O_CLOEXEC | O_RDONLY | O_NONBLOCK | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  DescriptorGuard guard(fd);
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    call = "fstat";
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    // A folder is not a file, even though the system lets it be opened for reading.
    error = EISDIR;
  } else if (!S_ISREG(info.st_mode) || isOnKernelFileSystem(fd)) {
    // Nor is a file of the kernel's own, which may wait in its reads for ever.
    error = EINVAL;
  } else if (const int status = ::fcntl(fd, F_GETFL);
             status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    call = "fcntl";
    error = errno;
  }
  if (error != 0) {
    ::close(guard.release());
    errno = error;
    return -1;
  }
  return guard.release();
}

void File::open(const std::string& path, int mode) {
  close();
  if (mode == Read) {
    const char* call = nullptr;
    const int fd = openRegular(path, call);
    if (fd < 0) throwOpenFailure(call, path, errno);
    fd_ = fd;
    return;
  }
  int flags = O_CLOEXEC;
  switch (mode) {
    case WriteExclusive:
      // Not truncated here: a second writer must fail on the lock before it touches the file.
      flags |= O_WRONLY | O_CREAT;
      break;
    case WriteShared:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    default:
      throwOpenFailure("open", path, EINVAL);
  }
  int fd;
  do fd = ::open(path.c_str(), flags, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) throwOpenFailure("open", path, errno);
  DescriptorGuard guard(fd);

  struct stat info {};
  if (::fstat(fd, &info) != 0) throwOpenFailure("fstat", path, errno);
  // A folder is not a file.
  if (S_ISDIR(info.st_mode)) throwOpenFailure("open", path, EISDIR);

  if (mode == WriteExclusive) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) throwOpenFailure("flock", path, errno);
    if (S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0)
      throwOpenFailure("ftruncate", path, errno);
  }
  fd_ = guard.release();
}

void File::readBlock(void* buffer, std::size_t count) {
  constexpr const char* place = "System::File::readBlock";
  auto* bytes = static_cast<uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd_, bytes + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw makeLastErrorException("read", place);
    }
    if (got == 0) break;  // end of the file
    done += static_cast<std::size_t>(got);
  }
  if (done < count) throw makeWin32ErrorException(place, kWin32ErrorReadFault);
}

void File::write(const void* buffer, std::size_t count) {
  constexpr const char* place = "System::File::write";
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(fd_, bytes + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      // Also after part of the block went out (the disk filled up half-way): the error says
      // why the rest did not.
      throw makeLastErrorException("write", place);
    }
    if (put == 0) break;
    done += static_cast<std::size_t>(put);
  }
  if (done < count) throw makeWin32ErrorException(place, kWin32ErrorWriteFault);
  startWriteback(count);
}

void File::startWriteback(std::size_t written) {
  if (writebackInterval_ == 0) return;
  unsentBytes_ += written;
  if (unsentBytes_ < writebackInterval_) return;
  unsentBytes_ = 0;
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  if (end < 0) return;
  const auto position = static_cast<uint64_t>(end);
  // These are hints: a file system that cannot take them still writes the pages later, and
  // the final flush reports any failure.
  if (position > sentEnd_) {
    ::sync_file_range(fd_, static_cast<off_t>(sentEnd_), static_cast<off_t>(position - sentEnd_),
                      SYNC_FILE_RANGE_WRITE);
  }
  // The stretch started two times before has had two intervals to reach the disk: wait for
  // it and drop its pages from the cache. Without this a file of gigabytes fills as much new
  // memory with its cached pages, each of which the kernel must first find and clear (on a
  // virtual machine, often fetch from the host), and pushes everything else out of the cache;
  // with it the writes go on reusing the pages just let go. (Waiting for the stretch started
  // just one interval before stalled the writer now and then on a disk that was still busy.)
  if (olderSentEnd_ > droppedEnd_) {
    const auto from = static_cast<off_t>(droppedEnd_);
    const auto length = static_cast<off_t>(olderSentEnd_ - droppedEnd_);
    ::sync_file_range(fd_, from, length,
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                          SYNC_FILE_RANGE_WAIT_AFTER);
    ::posix_fadvise(fd_, from, length, POSIX_FADV_DONTNEED);
    droppedEnd_ = olderSentEnd_;
  }
  olderSentEnd_ = sentEnd_;
  sentEnd_ = std::max(sentEnd_, position);
}

void File::close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  unsentBytes_ = sentEnd_ = olderSentEnd_ = droppedEnd_ = 0;
}

uint64_t File::size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) throw makeLastErrorException("fstat", "System::File::size");
  return static_cast<uint64_t>(info.st_size);
}

uint64_t File::position() const {
  const off_t offset = ::lseek(fd_, 0, SEEK_CUR);
  if (offset < 0) throw makeLastErrorException("lseek", "System::File::position");
  return static_cast<uint64_t>(offset);
}

void File::seek(uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX))
    throw makeErrnoException("lseek", "System::File::seek", EINVAL);
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    throw makeLastErrorException("lseek", "System::File::seek");
}

void File::createDirectory(const std::string& path) {
  constexpr const char* place = "System::File::createDirectory";
  if (path.empty()) throw makeErrnoException("mkdir", place, ENOENT);
  // Every missing folder on the way is made, like `mkdir -p`. A folder that is already there
  // is fine (even on a read-only or unwritable parent); anything else in its place is not.
  std::size_t end = 0;
  while (end != std::string::npos) {
    end = path.find_first_of("/\\", end + 1);
    const std::string part = path.substr(0, end);
    if (part.back() == '/' || part.back() == '\\') continue;
    if (::mkdir(part.c_str(), 0777) == 0) continue;
    const int error = errno;
    struct stat info {};
    if (::stat(part.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    // Said in words, with the very path that could not be made: a file in its place is
    // something the user can see and move away.
    const Exception logged = makeErrnoException("mkdir", place, error == EEXIST ? ENOTDIR : error);
    throw PathFailure(kFolderNotMade, part, logged.code(),
                      error == EEXIST || error == ENOTDIR ? kFileInTheWay : nullptr);
  }
}

bool File::exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool File::isRegular(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  struct statfs system {};
  return ::statfs(path.c_str(), &system) == 0 && !isKernelFileSystem(system);
}

bool File::isOnKernelFileSystem(int descriptor) {
  struct statfs system {};
  return ::fstatfs(descriptor, &system) == 0 && isKernelFileSystem(system);
}

Exception missingFileException(const std::string& path) {
  return makeUnloggedException(kFileOpenPlace, kOpenFailed, path);
}

bool File::removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

File::DeleteGuard::~DeleteGuard() {
  if (name_) ::unlink(name_->c_str());
}

// ---- listings ------------------------------------------------------------------------------

std::vector<File::FileInfo> File::findFiles(std::string_view pattern, std::string_view directory) {
  return listFiles(pattern, directory.empty() ? std::nullopt
                                              : std::optional<std::string>(directory));
}

std::vector<File::FileInfo> File::findFilesByPattern(std::string_view pattern) {
  // The pattern's own folder, kept even when it is the root ("/*.log" gives "/a.log").
  const auto separator = findLastSeparator(pattern);
  if (separator == std::string_view::npos) return listFiles(pattern, std::nullopt);
  return listFiles(pattern, std::string(pattern.substr(0, separator)));
}

std::vector<std::string> File::findDirectories(std::string_view pattern) {
  std::vector<std::string> names;
  const auto parts = splitPattern(pattern);
  const auto& folder = parts.first;
  const auto& namePattern = parts.second;
  forEachEntry(folder, [&](const std::string& name, const struct stat& info) {
    if (!S_ISDIR(info.st_mode) || name.front() == '.') return;
    if (matchName(namePattern, name)) names.push_back(name);
  });
  return names;
}

std::string_view FileName::cutToFit(std::string_view name, std::size_t length) {
  if (name.size() <= length) return name;
  std::size_t end = length;
  // At most three bytes continue a character; a name that is no UTF-8 is cut where it falls.
  for (int back = 0; back < 3 && end > 0; ++back) {
    if ((static_cast<unsigned char>(name[end]) & 0xC0) != 0x80) break;
    --end;
  }
  if ((static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) end = length;
  return name.substr(0, end);
}

}  // namespace System
