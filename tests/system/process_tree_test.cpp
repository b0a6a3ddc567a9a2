// The processes the program started, and their end with the program's forced end.
#include "system/process_tree.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Starts `sh -c script` as a child of the test; its pid.
pid_t startShell(const std::string& script) {
  pid_t pid = -1;
  std::string shell = "/bin/sh";
  std::string option = "-c";
  std::string text = script;
  char* argv[] = {shell.data(), option.data(), text.data(), nullptr};
  EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ), 0);
  return pid;
}

// Whether the process still runs: a process that ended but was not reaped yet (by init, or
// by whatever stands in for it in a container) is still listed, in state Z.
bool alive(pid_t pid) {
  const std::optional<System::ProcessStat> stat = System::readProcessStat(pid);
  return stat && stat->state != 'Z';
}

// Waits until the test has `count` descendants (the shell has started its commands).
std::vector<pid_t> waitForDescendants(std::size_t count) {
  std::vector<pid_t> found;
  for (int tries = 0; tries < 600; ++tries) {
    found = System::descendantProcesses();
    if (found.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return found;
}

TEST(ProcessTree, ACommandAndWhatItStartedAreFoundAndEnded) {
  // A shell that waits for a command it started in the background, and a second command that
  // made a process group of its own (as a command run with setsid would).
  const pid_t shell = startShell("sleep 300 & setsid sleep 301 & wait");
  ASSERT_GT(shell, 0);
  const std::vector<pid_t> found = waitForDescendants(3);
  ASSERT_GE(found.size(), 3u);
  EXPECT_EQ(found.front(), shell) << "a child comes before its own children";

  EXPECT_GE(System::signalDescendants(SIGKILL), 3);
  int status = 0;
  ASSERT_EQ(::waitpid(shell, &status, 0), shell);
  EXPECT_TRUE(WIFSIGNALED(status));
  // The grandchildren went to init when the shell died; they must be gone too.
  for (pid_t pid : found) {
    if (pid == shell) continue;
    bool gone = false;
    for (int tries = 0; tries < 200 && !gone; ++tries) {
      gone = !alive(pid);
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "process " << pid << " still runs";
  }
  // The test's own process group was not signalled: the test goes on to here.
}

}  // namespace
