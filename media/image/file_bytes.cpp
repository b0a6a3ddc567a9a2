/*
 * Loads files into memory through a descriptor that closes itself on each way out. Both public
 * readers open the path, then examine the open descriptor rather than the path, so the checks and
 * the reads concern the same file. The size found there fixes the buffer, which a shared loop
 * fills. One reader throws on failure, the other returns an empty vector.
 */
#include "media/image/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "media/image/imaging_codes.h"
#include "system/file.h"
#include "system/exception.h"
#include "system/log.h"

namespace Media {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice. openForReading can still return one by value,
  // because it is built directly in the caller's variable.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Non-blocking, so that opening a pipe with no writer does not wait for one.
Descriptor openForReading(const std::string& path) {
  return Descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
}

// Reads into `bytes` until they are full or the file ends, and cuts them to what was read;
// false (errno set) on a failure.
bool readInto(int fd, std::vector<uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // One read may deliver less than asked, so each pass continues at done: after 3000 of 10000
    // bytes, the next asks for 7000.
    const ssize_t count = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (count == 0) break;  // the file became shorter while it was read
    done += static_cast<std::size_t>(count);
  }
  bytes.resize(done);
  return true;
}

}  // namespace

std::vector<uint8_t> readFileBytes(const std::string& path, uint64_t maxBytes, const char* call,
                                   const char* place) {
  const Descriptor file = openForReading(path);
  if (file.get() < 0) throw System::makeLastErrorException(call, place);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw System::makeLastErrorException(call, place);
  // No system call has failed here, so errno means nothing and EACCES is given explicitly.
  if (!S_ISREG(status.st_mode) || System::File::isOnKernelFileSystem(file.get()))
    throw System::makeErrnoException(call, place, EACCES);
  const auto size = static_cast<uint64_t>(status.st_size);
  if (size > maxBytes) {
    System::Log::warn(place, "file of %llu bytes refused\n%s",
                      static_cast<unsigned long long>(size), path.c_str());
    throw System::makeHresultException(call, place, ImagingCode::kImageSizeOutOfRange);
  }
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  // The exception takes errno before unwinding closes the descriptor, which could change it.
  if (!readInto(file.get(), bytes)) throw System::makeLastErrorException(call, place);
  return bytes;
}

std::vector<uint8_t> readFileStart(const std::string& path, std::size_t maxBytes, bool& whole) {
  whole = false;
  const Descriptor file = openForReading(path);
  struct stat status {};
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      System::File::isOnKernelFileSystem(file.get()))
    return {};
  const auto size = static_cast<uint64_t>(status.st_size);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(std::min<uint64_t>(size, maxBytes)));
  if (!readInto(file.get(), bytes)) return {};
  // With maxBytes 4096, a file of 4096 bytes is whole; one of 4097 gives 4096 bytes and false.
  whole = size <= maxBytes;
  return bytes;
}

}  // namespace Media
