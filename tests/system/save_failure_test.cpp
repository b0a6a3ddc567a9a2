// The reason a failed save gives the user, for real failures of the program's own writers:
// each is made the way the system makes it, also for a test run as root.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "system/dialog.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::TempFolder;

// The reason of the failure `save` throws; nullopt when it throws nothing.
std::optional<std::string> reasonOf(const std::function<void()>& save) {
  try {
    save();
  } catch (const std::exception& failure) {
    return Dialog::saveFailureReason(failure);
  }
  return std::nullopt;
}

// A save of a few bytes to `path`, committed.
void saveTo(const std::string& path) {
  System::SafeFileWriter writer(path);
  writer.write("[project]\r\n");
  writer.commit();
}

constexpr int kCannotPrepare = 3;

// The reason of a save to `path` in a child process that runs `prepare` first (which gives
// false when this system cannot make the failure); nullopt when it could not.
std::optional<std::string> reasonInChild(const std::function<bool()>& prepare,
                                         const std::string& path) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    if (!prepare()) std::_Exit(kCannotPrepare);
    const std::string reason = reasonOf([&] { saveTo(path); }).value_or("(saved)");
    const bool sent = ::write(out[1], reason.data(), reason.size()) ==
                      static_cast<ssize_t>(reason.size());
    std::_Exit(sent ? 0 : 1);
  }
  ::close(out[1]);
  std::string reason;
  char buffer[256];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
    reason.append(buffer, static_cast<std::size_t>(got));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotPrepare) return std::nullopt;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return reason;
}

// Takes away the powers of the superuser that pass over a folder's permissions: the child
// runs as a user of its own ("nobody").
bool withoutSuperuser() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
         ::setresuid(65534, 65534, 65534) == 0;
}

// Puts a read-only file system over `folder` in a mount namespace of the child's own (with a
// user namespace of its own when it is no superuser). False where the system allows neither.
bool readOnlyOver(const std::string& folder) {
  if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  // Nothing mounted here may reach the namespace the child came from.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
}

TEST(SaveFailure, TheReasonSaysWhyInPlainWords) {
  TempFolder folder;
  // Open to every user: the folder within it is what refuses the writer.
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
  const std::string regular = folder.writeFile("plain.txt", "");
  const std::string locked = folder.makeFolder("locked");
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec |
                              fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const std::string mounted = folder.makeFolder("mounted");

  struct Case {
    const char* name;
    std::function<std::optional<std::string>()> fail;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a disk with no room left",
       []() -> std::optional<std::string> {
         if (!fs::exists("/dev/full")) return std::nullopt;
         return reasonOf([] {
           System::File file;
           file.open("/dev/full", System::File::WriteShared);
           file.write("[project]\r\n");
         });
       },
       "ディスクの空き容量が足りません"},
      {"a read-only file system",
       [&] { return reasonInChild([&] { return readOnlyOver(mounted); }, mounted + "/p.vlp2"); },
       "保存先のフォルダーは読み取り専用です"},
      {"a folder the user may not write in",
       [&] { return reasonInChild(withoutSuperuser, locked + "/p.vlp2"); },
       "アクセスが拒否されました"},
      {"a file beyond the size a process may write",
       [&] {
         return reasonInChild(
             [] {
               ::signal(SIGXFSZ, SIG_IGN);
               const rlimit limit{4, 4};
               return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
             },
             folder / "large.vlp2");
       },
       "ファイルが大きすぎます"},
      {"a folder that is not there",
       [&] { return reasonOf([&] { saveTo(folder / "gone/p.vlp2"); }); },
       "保存先のフォルダーがありません"},
      {"a file in the place of a folder",
       [&] { return reasonOf([&] { saveTo(regular + "/p.vlp2"); }); },
       "保存先のフォルダーがありません"},
      // Any other failed call: the system's own text.
      {"a name too long",
       [&] { return reasonOf([&] { saveTo(folder / std::string(300, 'n')); }); },
       "File name too long"},
      // A failure that names no failed call gives no reason.
      {"a failure of the program's own",
       [] {
         return reasonOf([] { throw System::makeException("Edit::Project::saveFile", "failed."); });
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> reason = c.fail();
    if (!reason) {
      std::cout << "[   NOTE   ] not made on this system: " << c.name << "\n";
      continue;
    }
    EXPECT_EQ(*reason, c.reason);
  }
}

}  // namespace
