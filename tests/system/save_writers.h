#pragma once
// Saves begun in other processes: one whose process was killed part-way, as a program killed
// or cut off by a power cut while it saved, and one whose process still runs, as a second
// program on the same data folder. The child processes run the program's own writer.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "system/file.h"

namespace TestSupport {

// The names in a folder.
inline std::set<std::string> namesInFolder(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// The one name `after` has and `before` has not; empty when there is not exactly one.
inline std::string newName(const std::set<std::string>& before,
                           const std::set<std::string>& after) {
  std::set<std::string> added;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::inserter(added, added.end()));
  return added.size() == 1 ? *added.begin() : std::string();
}

// A child process that begins a save of `path`, writes part of it and then waits: until it
// is killed, its save is under way. The child only runs the writer and the system's calls.
class ChildSave {
 public:
  explicit ChildSave(const std::string& path,
                     System::SafeFileWriter::Temporary temporary =
                         System::SafeFileWriter::Temporary::Unlisted) {
    const std::string folder =
        std::filesystem::path(System::File::writeTarget(path)).parent_path().string();
    const std::set<std::string> before = namesInFolder(folder);
    int ready[2];
    if (::pipe(ready) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      try {
        System::SafeFileWriter writer(path, temporary);
        writer.write("half of a save");
        const char done = 1;
        if (::write(ready[1], &done, 1) != 1) std::_Exit(2);
        for (;;) ::pause();
      } catch (...) {
        std::_Exit(1);
      }
    }
    ::close(ready[1]);
    char done = 0;
    const bool started = pid_ > 0 && ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    EXPECT_TRUE(started) << "the child's save did not begin";
    temporary_ = newName(before, namesInFolder(folder));
  }
  ChildSave(const ChildSave&) = delete;
  ChildSave& operator=(const ChildSave&) = delete;
  ~ChildSave() {
    kill();
    reap();
  }

  // The name of the temporary file the child's save made.
  const std::string& temporary() const { return temporary_; }
  pid_t pid() const { return pid_; }

  // Kills the child where it is, in the middle of its save, and waits until it has ended
  // without taking its status: it stays a process that has ended and waits for its parent.
  void kill() {
    if (pid_ <= 0 || killed_) return;
    ::kill(pid_, SIGKILL);
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    killed_ = true;
  }
  // Takes the killed child's status: no process of its id is left.
  void reap() {
    if (pid_ <= 0 || reaped_) return;
    kill();
    ::waitpid(pid_, nullptr, 0);
    reaped_ = true;
  }

 private:
  pid_t pid_ = -1;
  bool killed_ = false;
  bool reaped_ = false;
  std::string temporary_;
};

// Leaves in the folder of `path` what a program killed while it saved `path` leaves, and
// returns that file's name.
inline std::string leaveKilledSave(const std::string& path,
                                   System::SafeFileWriter::Temporary temporary =
                                       System::SafeFileWriter::Temporary::Unlisted) {
  ChildSave save(path, temporary);
  save.reap();
  return save.temporary();
}

}  // namespace TestSupport
