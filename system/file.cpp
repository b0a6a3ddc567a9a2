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
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <memory>
#include <optional>
#include <utility>

#include "system/exception.h"
#include "system/exception_text.h"
#include "system/log.h"
#include "system/process_tree.h"

namespace System {
namespace {

constexpr const char* kFileOpenPlace = "System::File::open";
constexpr const char* kOpenFailed = "failed to open file.";
constexpr const char* kFolderNotMade = "フォルダーを作成できませんでした。\n%s";
constexpr const char* kFileInTheWay = "同じ名前のファイルがあります";
// How much a safely written file grows between two starts of its writeback to disk.
constexpr uint64_t kWritebackInterval = uint64_t{32} << 20;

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
// user sees, with the path as its note.
[[noreturn]] void throwOpenFailure(const char* call, const std::string& path, int error) {
  const Exception cause = makeErrnoException(call, kFileOpenPlace, error);
  // The text names the file; the code keeps the cause for those that tell the user why.
  throw Exception(makeFormattedException(kFileOpenPlace, kOpenFailed, "%s", path.c_str()).what(),
                  cause.code());
}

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

}  // namespace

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

// ---- SafeFileWriter ------------------------------------------------------------------------

namespace {

// A save's temporary file is named "<target>.velumo-save-<pid>-<start>.XXXXXX": the marker
// tells it from the user's files, and the writer's process id and start time (in clock ticks
// after the boot; 0 when unknown) tell whether the save can still be running. The start time
// keeps the temporary of a dead writer whose id a later process took from passing for live.
// A target name too long for that is cut and carries a digest of the whole name instead:
// "<cut target>.velumo-save~<16 hex digits>-<pid>-<start>.XXXXXX".
constexpr std::string_view kSaveMarker = ".velumo-save-";
constexpr std::string_view kCutMarker = ".velumo-save~";
constexpr std::size_t kDigestLength = 16;
constexpr std::size_t kRandomPartLength = 6;  // what mkostemp fills in
// The longest process id and start time written: the shape of a target's temporary name
// must not depend on the writer, or a save of the same target by another process would not
// know it.
constexpr std::size_t kLongestPid = 10;
constexpr std::size_t kLongestStart = 20;
constexpr std::size_t kWriterPartLength =
    1 + kLongestPid + 1 + kLongestStart + 1 + kRandomPartLength;
// The longest target name carried whole, and the length a longer one is cut to.
constexpr std::size_t kLongestWholeName =
    SafeFileWriter::kLongestName - kSaveMarker.size() - kWriterPartLength + 1;
constexpr std::size_t kLongestCutName =
    SafeFileWriter::kLongestName - kCutMarker.size() - kDigestLength - kWriterPartLength;
// The most entries one clean-up reads from a folder: a folder of the user's with a great
// many files costs a save or the start no more than this.
constexpr int kLeftoverListingLimit = 4096;
// The most links one write follows, as the system does.
constexpr int kLinkLimit = 40;

struct SaveWriter {
  pid_t pid = 0;
  uint64_t start = 0;
};

// What a temporary's name says: the target's name (cut, with the digest of the whole, when it
// was too long) and the writer.
struct TemporaryName {
  std::string_view prefix;
  std::optional<std::string_view> digest;
  SaveWriter writer;
};

// FNV-1a over the whole name: the same in every run and build.
std::string nameDigest(std::string_view name) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char digits[kDigestLength + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(digits, kDigestLength);
}

std::string_view cutName(std::string_view name, std::size_t length) {
  return FileName::cutToFit(name, length);
}

bool isDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](char c) { return c >= '0' && c <= '9'; });
}

// Reads the temporary's name from its end: "<prefix><marker>[digest-]<pid>-<start>.XXXXXX".
std::optional<TemporaryName> parseTemporaryName(std::string_view name) {
  if (name.size() < kRandomPartLength + 1) return std::nullopt;
  const std::string_view random = name.substr(name.size() - kRandomPartLength);
  if (!std::all_of(random.begin(), random.end(),
                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  std::string_view rest = name.substr(0, name.size() - kRandomPartLength);
  if (rest.back() != '.') return std::nullopt;
  rest.remove_suffix(1);
  TemporaryName parsed;
  const std::size_t startDash = rest.rfind('-');
  if (startDash == std::string_view::npos) return std::nullopt;
  const std::string_view start = rest.substr(startDash + 1);
  rest = rest.substr(0, startDash);
  const std::size_t pidDash = rest.rfind('-');
  if (pidDash == std::string_view::npos) return std::nullopt;
  const std::string_view pid = rest.substr(pidDash + 1);
  if (!isDigits(start) || !isDigits(pid)) return std::nullopt;
  if (std::from_chars(start.data(), start.data() + start.size(), parsed.writer.start).ec !=
          std::errc() ||
      std::from_chars(pid.data(), pid.data() + pid.size(), parsed.writer.pid).ec != std::errc() ||
      parsed.writer.pid <= 0)
    return std::nullopt;
  rest = rest.substr(0, pidDash + 1);  // up to the marker's or the digest's dash
  if (rest.ends_with(kSaveMarker)) {
    parsed.prefix = rest.substr(0, rest.size() - kSaveMarker.size());
  } else {
    // "<cut>.velumo-save~<digest>-"
    if (rest.size() < kCutMarker.size() + kDigestLength + 1) return std::nullopt;
    const std::string_view digest = rest.substr(rest.size() - kDigestLength - 1, kDigestLength);
    if (!std::all_of(digest.begin(), digest.end(), [](char c) {
          return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        }))
      return std::nullopt;
    rest.remove_suffix(kDigestLength + 1);
    if (!rest.ends_with(kCutMarker)) return std::nullopt;
    parsed.prefix = rest.substr(0, rest.size() - kCutMarker.size());
    parsed.digest = digest;
  }
  if (parsed.prefix.empty()) return std::nullopt;
  return parsed;
}

// Whether a temporary named so belongs to a save of `target` (a name in the same folder).
// A long target's temporary carries its cut name and digest; one written whole by an earlier
// version of the program is known too.
bool belongsTo(const TemporaryName& name, std::string_view target) {
  if (!name.digest) return name.prefix == target;
  return target.size() > kLongestWholeName && name.prefix == cutName(target, kLongestCutName) &&
         *name.digest == nameDigest(target);
}

// The writer named in the file name `name` when it is a save's temporary of `target` (of any
// target when that is empty).
std::optional<SaveWriter> saveWriterOf(std::string_view name, std::string_view target) {
  const std::optional<TemporaryName> parsed = parseTemporaryName(name);
  if (!parsed || (!target.empty() && !belongsTo(*parsed, target))) return std::nullopt;
  return parsed->writer;
}

// Whether the process that began a save may still be writing it. Only a writer certainly
// gone counts as gone: no process of its id, a process of its id that started at another
// time, or one that has ended and waits for its parent.
bool saveWriterRuns(const SaveWriter& writer) {
  if (::kill(writer.pid, 0) != 0 && errno == ESRCH) return false;
  const std::optional<ProcessStat> stat = readProcessStat(writer.pid);
  if (!stat) return true;
  if (stat->state == 'Z' || stat->state == 'X') return false;
  return writer.start == 0 || stat->start == writer.start;
}

// The folder part and the name part of a path ("a" is in "."; "/a" in "/").
std::pair<std::string, std::string> splitPath(const std::string& path) {
  const std::size_t separator = path.rfind('/');
  if (separator == std::string::npos) return {".", path};
  return {separator == 0 ? "/" : path.substr(0, separator), path.substr(separator + 1)};
}

// Whether a link in `folder`, owned by `linkOwner`, may be followed: not one that another
// user put into a folder everybody may write to and that keeps entries to their owners,
// where it would send this user's write to a file of that user's choosing.
bool mayFollowLink(const std::string& folder, uid_t linkOwner) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return false;
  const bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
  return !shared || linkOwner == ::geteuid() || linkOwner == info.st_uid;
}

thread_local bool ownerOnlyFiles = false;

// ---- the list of unfinished saves ----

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

void addToList(const std::string& temporary) {
  changeList(true, [&](std::vector<std::string>& entries) {
    std::erase_if(entries, [](const std::string& entry) { return !listedFileExists(entry); });
    if (entries.size() < SafeFileWriter::kListLimitEntries) entries.push_back(temporary);
    else
      Log::warn(kListPlace, "the list of unfinished saves is full; not listed : %s",
                temporary.c_str());
  });
}

void removeFromList(const std::string& temporary) {
  changeList(false, [&](std::vector<std::string>& entries) {
    std::erase(entries, temporary);
  });
}

}  // namespace

OwnerOnlyFiles::OwnerOnlyFiles() : previous_(std::exchange(ownerOnlyFiles, true)) {}
OwnerOnlyFiles::~OwnerOnlyFiles() { ownerOnlyFiles = previous_; }
bool OwnerOnlyFiles::active() { return ownerOnlyFiles; }

std::string File::writeTarget(const std::string& path) {
  std::string target = path;
  for (int followed = 0;; ++followed) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    const auto [folder, name] = splitPath(target);
    if (!mayFollowLink(folder, info.st_uid)) return target;
    if (followed == kLinkLimit) throwOpenFailure("readlink", path, ELOOP);
    std::string named(PATH_MAX, '\0');
    const ssize_t length = ::readlink(target.c_str(), named.data(), named.size());
    if (length < 0) throwOpenFailure("readlink", path, errno);
    if (length == 0 || static_cast<std::size_t>(length) >= named.size())
      throwOpenFailure("readlink", path, ENAMETOOLONG);
    named.resize(static_cast<std::size_t>(length));
    target = named.front() == '/' ? named : (folder == "/" ? "/" : folder + "/") + named;
  }
}

std::string SafeFileWriter::temporaryPattern(const std::string& path) {
  const pid_t pid = ::getpid();
  // This process's start time does not change: read once per process (a child of a fork
  // reads its own).
  static std::mutex cacheMutex;
  static pid_t cachedPid = 0;
  static uint64_t cachedStart = 0;
  uint64_t start = 0;
  {
    const std::lock_guard lock(cacheMutex);
    if (cachedPid != pid) {
      const std::optional<ProcessStat> self = readProcessStat(pid);
      cachedStart = self ? self->start : 0;
      cachedPid = pid;
    }
    start = cachedStart;
  }
  const std::size_t separator = path.rfind('/');
  const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  const std::string_view name = std::string_view(path).substr(nameStart);
  std::string pattern = path.substr(0, nameStart);
  if (name.size() <= kLongestWholeName) {
    pattern.append(name);
    pattern.append(kSaveMarker);
  } else {
    pattern.append(cutName(name, kLongestCutName));
    pattern.append(kCutMarker);
    pattern += nameDigest(name) + "-";
  }
  return pattern + std::to_string(pid) + "-" + std::to_string(start) + "." +
         std::string(kRandomPartLength, 'X');
}

std::size_t SafeFileWriter::removeLeftovers(const std::string& folder, std::string_view target) {
  DirectoryHandle directory(::opendir(folder.c_str()));
  if (!directory) return 0;
  const int folderFd = ::dirfd(directory.get());
  std::size_t removed = 0;
  for (int listed = 0; listed < kLeftoverListingLimit; ++listed) {
    const dirent* entry = ::readdir(directory.get());
    if (!entry) break;
    const std::string_view name = entry->d_name;
    const std::optional<SaveWriter> writer = saveWriterOf(name, target);
    if (!writer) continue;
    // A link or a folder of that name is none of ours.
    struct stat info {};
    if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || saveWriterRuns(*writer))
      continue;
    if (::unlinkat(folderFd, entry->d_name, 0) == 0) {
      ++removed;
      Log::info("System::SafeFileWriter::removeLeftovers",
                "removed the temporary file of a save that did not end : %s/%s", folder.c_str(),
                entry->d_name);
    }
  }
  return removed;
}

std::string SafeFileWriter::listPath() {
  const std::string folder = FileName::getVariable("%AppData%");
  return folder.empty() ? std::string() : folder + "/unfinished_saves.txt";
}

std::size_t SafeFileWriter::removeListedLeftovers() {
  std::size_t removed = 0;
  changeList(false, [&](std::vector<std::string>& entries) {
    std::erase_if(entries, [&](const std::string& entry) {
      const std::size_t separator = entry.rfind('/');
      const std::optional<SaveWriter> writer =
          saveWriterOf(std::string_view(entry).substr(separator + 1), {});
      struct stat info {};
      // Nothing else is ever removed: not a link, not a folder, not a file of another name.
      if (!writer || ::lstat(entry.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return true;
      if (saveWriterRuns(*writer)) return false;
      if (::unlink(entry.c_str()) == 0) {
        ++removed;
        Log::info("System::SafeFileWriter::removeListedLeftovers",
                  "removed the temporary file of a save that did not end : %s", entry.c_str());
      }
      return true;
    });
  });
  return removed;
}

SafeFileWriter::SafeFileWriter(std::string path, Temporary temporary)
    : ownerOnly_(OwnerOnlyFiles::active()) {
  // A link is written where it points, as a plain write through it would; the temporary
  // goes beside that file, so that the rename stays within one file system. A private file
  // is never written through a link.
  path_ = ownerOnly_ ? std::move(path) : File::writeTarget(path);
  // What an earlier save of this target left when its program was killed goes first: on a
  // full disk its space is what this save needs.
  const auto [folder, name] = splitPath(path_);
  removeLeftovers(folder, name);
  std::string pattern = temporaryPattern(path_);
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) throwOpenFailure("mkstemp", path_, errno);
  DescriptorGuard guard(fd);
  temporaryPath_ = pattern;
  // The new file keeps the permissions of the one it replaces; a new one gets the usual
  // ones rather than the private mode of a temporary file.
  struct stat target {};
  const mode_t mode = ownerOnly_ ? mode_t{0600}
                      : ::stat(path_.c_str(), &target) == 0 ? (target.st_mode & 07777)
                                                             : newFileMode();
  if (::fchmod(fd, mode) != 0) {
    const int error = errno;
    ::unlink(temporaryPath_.c_str());
    throwOpenFailure("fchmod", path_, error);
  }
  if (temporary == Temporary::Listed) {
    // Listed before a byte is written: a kill from here on leaves a temporary the next
    // start finds. The list wants a full path.
    std::string listed = temporaryPath_;
    if (listed.front() != '/') {
      std::error_code error;
      listed = std::filesystem::absolute(listed, error).string();
    }
    if (!listed.empty() && listed.front() == '/') {
      addToList(listed);
      temporaryPath_ = std::move(listed);
      listed_ = true;
    }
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
  if (listed_) removeFromList(temporaryPath_);
  listed_ = false;
}

namespace {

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
