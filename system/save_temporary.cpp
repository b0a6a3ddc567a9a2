// The name of a save's temporary file, and the removal of what a killed save left.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "system/file.h"
#include "system/file_parts.h"
#include "system/log.h"
#include "system/process_tree.h"

namespace System {

using FileParts::SaveWriter;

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

}  // namespace

// The writer named in the file name `name` when it is a save's temporary of `target` (of any
// target when that is empty).
std::optional<SaveWriter> FileParts::saveWriterOf(std::string_view name,
                                                  std::string_view target) {
  const std::optional<TemporaryName> parsed = parseTemporaryName(name);
  if (!parsed || (!target.empty() && !belongsTo(*parsed, target))) return std::nullopt;
  return parsed->writer;
}

// Whether the process that began a save may still be writing it. Only a writer certainly
// gone counts as gone: no process of its id, a process of its id that started at another
// time, or one that has ended and waits for its parent.
bool FileParts::isOwnTemporary(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

bool FileParts::saveWriterRuns(const SaveWriter& writer) {
  if (::kill(writer.pid, 0) != 0 && errno == ESRCH) return false;
  const std::optional<ProcessStat> stat = readProcessStat(writer.pid);
  if (!stat) return true;
  if (stat->state == 'Z' || stat->state == 'X') return false;
  return writer.start == 0 || stat->start == writer.start;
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
  return removeLeftovers(folder, target, {});
}

std::size_t SafeFileWriter::removeLeftovers(const std::string& folder, std::string_view target,
                                            const std::function<bool(int, const char*)>& keep) {
  FileParts::DirectoryHandle directory(::opendir(folder.c_str()));
  if (!directory) return 0;
  const int folderFd = ::dirfd(directory.get());
  std::size_t removed = 0;
  for (int listed = 0; listed < kLeftoverListingLimit; ++listed) {
    const dirent* entry = ::readdir(directory.get());
    if (!entry) break;
    const std::string_view name = entry->d_name;
    const std::optional<SaveWriter> writer = FileParts::saveWriterOf(name, target);
    if (!writer) continue;
    // A link or a folder of that name is none of ours, nor another user's file.
    struct stat info {};
    if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !FileParts::isOwnTemporary(info) || FileParts::saveWriterRuns(*writer))
      continue;
    if (keep && keep(folderFd, entry->d_name)) continue;
    if (::unlinkat(folderFd, entry->d_name, 0) == 0) {
      ++removed;
      Log::info("System::SafeFileWriter::removeLeftovers",
                "removed the temporary file of a save that did not end : %s/%s", folder.c_str(),
                entry->d_name);
    }
  }
  return removed;
}

}  // namespace System
