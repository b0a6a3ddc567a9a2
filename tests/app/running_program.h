#pragma once
// The built program started headless (Qt's offscreen platform) with a data home of the
// test's own, its standard error read as it comes, and its end awaited.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace AppTest {

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RunningProgram {
 public:
  explicit RunningProgram(const std::filesystem::path& dataHome,
                          std::vector<std::string> arguments = {},
                          std::vector<std::string> extraEnvironment = {}) {
    int pipeFds[2];
    EXPECT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    // An extra entry replaces the inherited one of its name.
    const auto replaced = [&](const std::string& entry) {
      for (const std::string& extra : extraEnvironment) {
        const std::size_t equals = extra.find('=');
        if (equals != std::string::npos && entry.compare(0, equals + 1, extra, 0, equals + 1) == 0)
          return true;
      }
      return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string entry(*e);
      if (entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
          !replaced(entry))
        env.push_back(entry);
    }
    env.push_back("XDG_DATA_HOME=" + dataHome.string());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    for (auto& entry : extraEnvironment) env.push_back(entry);
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(VELUMO2_EXE)};
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, VELUMO2_EXE, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    stderr_ = pipeFds[0];
  }
  ~RunningProgram() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(stderr_);
  }

  // Reads standard error until `text` appears or the time is up.
  bool waitForOutput(const std::string& text, std::chrono::seconds limit) {
    return waitForOutputFrom(text, 0, limit) != std::string::npos;
  }

  // Reads standard error until `text` appears at or after `from`, or the time is up; where
  // it appears, or npos.
  std::size_t waitForOutputFrom(const std::string& text, std::size_t from,
                                std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (from <= output_.size()) {
        const std::size_t at = output_.find(text, from);
        if (at != std::string::npos) return at;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(left)) return std::string::npos;
    }
  }

  // Reads what standard error brings within the time, so that the program is never held up
  // in a write of its own while the test watches something else.
  void readOutputFor(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(left)) return;
    }
  }

  // The exit status, or -1 when it did not end in time. What the program writes meanwhile
  // is read, so that a full pipe never holds up its end.
  int waitForExit(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (!running()) return exitStatus_;
      if (!readSome(std::chrono::milliseconds(20))) usleep(20000);
    }
    return -1;
  }

  // Whether the program is still running; once it has ended, its exit status is kept and
  // everything it wrote before its end has been read: a message printed in its last moment
  // is in output() as soon as running() says it has ended.
  bool running() {
    int status = 0;
    if (!exited_ && waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      readToTheEnd();
    }
    return !exited_;
  }

  // A size in kilobytes from the running program's /proc status ("VmRSS", "VmHWM"), or -1.
  long statusKilobytes(const std::string& field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
  }

  // Lowers the running program's peak resident size ("VmHWM") to its present size, so that
  // the peak shows what it takes from now on; false where the system does not allow it.
  bool resetPeakResidentSize() const {
    std::ofstream clear("/proc/" + std::to_string(pid_) + "/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
  }

  pid_t pid() const { return pid_; }
  // The exit status once running() has seen the end (128 + the signal for a signal), or -1.
  int exitStatus() const { return exitStatus_; }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int stderr_ = -1;
  bool exited_ = false;
  int exitStatus_ = -1;
  std::string output_;

  // Appends what standard error holds within the time; false at its end or when nothing came.
  bool readSome(std::chrono::milliseconds limit) {
    pollfd fd{stderr_, POLLIN, 0};
    int ready;
    do ready = poll(&fd, 1, static_cast<int>(limit.count()));
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    char buffer[4096];
    ssize_t n;
    do n = read(stderr_, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  // Once the program has ended, reads its standard error to the end of the stream. The pipe
  // ends as soon as the last writer is gone; a process the program left behind that still
  // holds it cannot keep the test waiting for more than the bound.
  void readToTheEnd() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(left)) return;
    }
  }
};

}  // namespace AppTest
