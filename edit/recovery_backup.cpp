// The marks of the recovery backups no start has offered yet.
#include "edit/recovery_backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <string_view>

#include "system/file.h"

namespace Edit {
namespace {

constexpr std::string_view kMarkSuffix = ".offer";

// The part of a backup's name from its first "_" on: the time stamp, which orders the
// backups of every kind by the moment they were made.
std::string_view stampOf(std::string_view path) {
  const std::string_view name = path.substr(path.find_last_of('/') + 1);
  const auto underscore = name.find('_');
  return underscore == std::string_view::npos ? name : name.substr(underscore);
}

}  // namespace

std::string offerMarkPath(const std::string& backupPath) {
  return backupPath + std::string(kMarkSuffix);
}

bool makeMarkFile(const std::string& path, int mode) noexcept {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool markForOffer(const std::string& backupPath) noexcept {
  try {
    return makeMarkFile(offerMarkPath(backupPath), 0644);
  } catch (const std::exception&) {
    return false;
  }
}

bool isOfferPending(const std::string& backupPath) {
  return System::File::exists(offerMarkPath(backupPath));
}

std::vector<std::string> pendingRecoveryBackups() {
  std::vector<std::string> backups;
  try {
    const std::string pattern =
        System::FileName::expandVariable("%Backup%/*.vlp2" + std::string(kMarkSuffix));
    for (const System::File::FileInfo& mark : System::File::findFilesByPattern(pattern))
      backups.push_back(mark.path.substr(0, mark.path.size() - kMarkSuffix.size()));
  } catch (const std::exception&) {
    // A folder that cannot be listed offers nothing; its backups stay where they are.
  }
  std::sort(backups.begin(), backups.end(), [](const std::string& a, const std::string& b) {
    const auto left = stampOf(a);
    const auto right = stampOf(b);
    return left != right ? left > right : a > b;
  });
  // The newest that exist as files; each is looked at only once the order is known.
  std::vector<std::string> found;
  for (std::string& backup : backups) {
    if (found.size() >= kMaxOffered) break;
    if (System::File::isRegular(backup)) found.push_back(std::move(backup));
  }
  return found;
}

void dropOfferMarks(const std::vector<std::string>& backups) {
  for (const std::string& backup : backups) System::File::removeFile(offerMarkPath(backup));
}

}  // namespace Edit
