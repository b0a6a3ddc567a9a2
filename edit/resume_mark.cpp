// The mark that says a resume file holds only saved work, and names the file it says it of.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "edit/resume_file.h"
#include "system/descriptor.h"
#include "system/ini_file.h"

namespace Edit {
namespace {

// The most a mark holds: its three lines, with room to spare.
constexpr std::size_t kLargestMark = 4096;

bool sameSizeAndTime(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Opens a regular file for reading, never through a link, never waiting on a pipe; -1 for
// anything else.
int openRegular(const std::string& path, struct stat& info) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// FNV-1a (64 bits) over the bytes, continued from `hash`: the same number in every run and
// build. Not a guard against someone who wants two files to pass for one, which the mark never
// is: it tells a resume file from one written after it.
constexpr uint64_t kFnvStart = 0xcbf29ce484222325ULL;
uint64_t fnv1a(uint64_t hash, const unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace

std::optional<ResumeFileStamp> stampResumeFile(const std::string& path) {
  struct stat before {};
  const System::UniqueDescriptor file(openRegular(path, before));
  // A file larger than the reader takes is never resumed, and never vouched for.
  if (file.get() < 0 || before.st_size < 0 ||
      static_cast<uint64_t>(before.st_size) > System::IniFile::kMaxFileSize)
    return std::nullopt;
  uint64_t hash = kFnvStart;
  uint64_t total = 0;
  unsigned char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    total += static_cast<uint64_t>(got);
    if (total > static_cast<uint64_t>(before.st_size)) return std::nullopt;
    hash = fnv1a(hash, buffer, static_cast<std::size_t>(got));
  }
  // A file written while it was read is none of the two states.
  struct stat after {};
  if (::fstat(file.get(), &after) != 0 || !sameSizeAndTime(before, after) ||
      total != static_cast<uint64_t>(before.st_size))
    return std::nullopt;
  return ResumeFileStamp{total, static_cast<int64_t>(before.st_mtim.tv_sec),
                         static_cast<int64_t>(before.st_mtim.tv_nsec), hash};
}

std::string ResumeFileStamp::toText() const {
  char number[32];
  std::string text;
  const auto line = [&](std::string_view key, auto value, int base) {
    const auto end = std::to_chars(number, number + sizeof number, value, base).ptr;
    text.append(key).append(number, end).push_back('\n');
  };
  line("size=", size, 10);
  line("seconds=", seconds, 10);
  line("nanoseconds=", nanoseconds, 10);
  line("fnv1a64=", digest, 16);
  return text;
}

std::optional<ResumeFileStamp> ResumeFileStamp::fromText(std::string_view text) {
  ResumeFileStamp stamp;
  int found = 0;
  const auto take = [&](std::string_view value, auto& into, int base) {
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), into, base);
    if (error != std::errc() || end != value.data() + value.size() || value.empty()) return false;
    ++found;
    return true;
  };
  while (!text.empty()) {
    const auto newline = text.find('\n');
    // A mark cut short (its last line without an end) names nothing.
    if (newline == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    // Keys this version does not know are passed over.
    bool taken = true;
    if (key == "size")
      taken = take(value, stamp.size, 10);
    else if (key == "seconds")
      taken = take(value, stamp.seconds, 10);
    else if (key == "nanoseconds")
      taken = take(value, stamp.nanoseconds, 10);
    else if (key == "fnv1a64")
      taken = take(value, stamp.digest, 16);
    if (!taken) return std::nullopt;
  }
  if (found != 4) return std::nullopt;
  return stamp;
}

std::string resumeSavedMarkPath() { return getResumeFilePath() + ".saved"; }

bool resumeHoldsOnlySavedWork() {
  try {
    struct stat info {};
    const System::UniqueDescriptor mark(openRegular(resumeSavedMarkPath(), info));
    // The older versions' mark is an empty file: it says nothing of which file it speaks.
    if (mark.get() < 0 || info.st_size <= 0 ||
        static_cast<uint64_t>(info.st_size) > kLargestMark)
      return false;
    char text[kLargestMark];
    ssize_t got;
    do {
      got = ::read(mark.get(), text, sizeof text);
    } while (got < 0 && errno == EINTR);
    if (got != info.st_size) return false;
    const std::optional<ResumeFileStamp> vouched =
        ResumeFileStamp::fromText(std::string_view(text, static_cast<std::size_t>(got)));
    if (!vouched) return false;
    // The size and the time first: only a file that may be the one is read through.
    struct stat resume {};
    if (::lstat(getResumeFilePath().c_str(), &resume) != 0 || !S_ISREG(resume.st_mode) ||
        static_cast<uint64_t>(resume.st_size) != vouched->size ||
        resume.st_mtim.tv_sec != vouched->seconds || resume.st_mtim.tv_nsec != vouched->nanoseconds)
      return false;
    const std::optional<ResumeFileStamp> now = stampResumeFile(getResumeFilePath());
    return now && *now == *vouched;
  } catch (const std::exception&) {
    return false;
  }
}

bool markResumeSaved(bool saved) noexcept {
  try {
    const std::string mark = resumeSavedMarkPath();
    // The mark goes first, whatever follows: a failure below leaves none, which loses nothing.
    if (::unlink(mark.c_str()) != 0 && errno != ENOENT) return false;
    if (!saved) return true;
    const std::optional<ResumeFileStamp> stamp = stampResumeFile(getResumeFilePath());
    if (!stamp) return false;
    const std::string text = stamp->toText();
    const System::UniqueDescriptor file(
        ::open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) return false;
    // A mark cut short by a full disk or a kill names no file, and vouches for none.
    const bool whole = ::write(file.get(), text.data(), text.size()) ==
                 static_cast<ssize_t>(text.size());
    if (!whole) ::unlink(mark.c_str());
    return whole;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace Edit
