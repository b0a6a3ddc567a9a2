// Where a write through a path lands: the links on the way are followed as the system
// follows them, except one that another user put into a shared folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <utility>

#include "system/file.h"
#include "system/file_parts.h"

namespace System {
namespace {

// The most links one write follows, as the system does.
constexpr int kLinkLimit = 40;

// Whether a link in `folder`, owned by `linkOwner`, may be followed: not one that another
// user put into a folder everybody may write to and that keeps entries to their owners,
// where it would send this user's write to a file of that user's choosing.
bool mayFollowLink(const std::string& folder, uid_t linkOwner) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return false;
  const bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
  return !shared || linkOwner == ::geteuid() || linkOwner == info.st_uid;
}

}  // namespace

std::pair<std::string, std::string> FileParts::splitPath(const std::string& path) {
  const std::size_t separator = path.rfind('/');
  if (separator == std::string::npos) return {".", path};
  return {separator == 0 ? "/" : path.substr(0, separator), path.substr(separator + 1)};
}

std::string File::writeTarget(const std::string& path) {
  std::string target = path;
  for (int followed = 0;; ++followed) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    const auto [folder, name] = FileParts::splitPath(target);
    if (!mayFollowLink(folder, info.st_uid)) return target;
    if (followed == kLinkLimit) FileParts::throwOpenFailure("readlink", path, ELOOP);
    std::string named(PATH_MAX, '\0');
    const ssize_t length = ::readlink(target.c_str(), named.data(), named.size());
    if (length < 0) FileParts::throwOpenFailure("readlink", path, errno);
    if (length == 0 || static_cast<std::size_t>(length) >= named.size())
      FileParts::throwOpenFailure("readlink", path, ENAMETOOLONG);
    named.resize(static_cast<std::size_t>(length));
    target = named.front() == '/' ? named : (folder == "/" ? "/" : folder + "/") + named;
  }
}

}  // namespace System
