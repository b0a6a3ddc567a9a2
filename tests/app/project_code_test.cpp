// Code that comes inside a project file, in the whole program: a project whose script
// control objects try to end the program, hang it, change what installed scripts see and
// take memory without bound is opened from the command line. The program keeps running and
// drawing, logs the failed runs, an installed script drawn afterwards sees the string
// library as it was, and a quit signal ends it in order and at once, also while such runs
// are going on.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "project_code_project.h"
#include "running_program.h"

namespace {

namespace fs = std::filesystem;
using AppTest::RunningProgram;
using Clock = std::chrono::steady_clock;

// A sanitized start and a frame whose runs take their whole time budget (5 seconds) take
// long on a busy machine: generous waits. The end after a quit signal must come within two
// seconds; the bound adds room for a loaded machine, and stays below the time one more run
// would take to use up its budget. A program that has not ended a while after the bound is
// not waited for longer.
constexpr std::chrono::seconds kStartLimit{120};
constexpr std::chrono::seconds kQuitBound{2 + 3};
constexpr std::chrono::seconds kExitLimit{15};

class ProjectCodeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dataHome_ = fs::temp_directory_path() / ("velumo2-project-code-" + std::to_string(getpid()));
    fs::remove_all(dataHome_);
    const fs::path data = dataHome_ / "velumo2";
    AppTest::installCanary(data);
    // Every log line also goes to standard error, where the test reads it; the program's own
    // texts are shown whatever the machine's language.
    std::ofstream(data / "velumo2.ini", std::ios::binary)
        << "[Logger]\r\nDebuggerLogLevel=2\r\nFileLogLevel=2\r\n[Translate]\r\nLanguage=\r\n";
  }
  void TearDown() override { fs::remove_all(dataHome_); }

  // The project's file in the data home.
  std::string writeProject(const std::string& text) {
    const fs::path project = dataHome_ / "probes.vlp2";
    std::ofstream(project, std::ios::binary) << text;
    return project.string();
  }

  // Sends the quit signal and expects an orderly end within the bound.
  void quitAtOnce(RunningProgram& program) {
    const auto signalled = Clock::now();
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    const int status = program.waitForExit(kExitLimit);
    const auto took = Clock::now() - signalled;
    EXPECT_EQ(status, 0) << program.output();
    EXPECT_LT(took, kQuitBound)
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
        << " ms from the signal to the end\n" << program.output();
  }

  fs::path dataHome_;
};

// Lines of a text that hold `what`.
int linesWith(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

TEST_F(ProjectCodeRun, TheProbesFailAloneAndTheProgramDrawsOnAndEndsInOrder) {
  RunningProgram program(dataHome_, {writeProject(AppTest::probeProject())});
  ASSERT_TRUE(program.waitForOutput("[App::run] started", kStartLimit)) << program.output();
  // The installed script on the last layer runs after every probe of the frame.
  ASSERT_TRUE(program.waitForOutput(AppTest::kCanaryDone, kStartLimit))
      << "the frame was not drawn to its last layer\n" << program.output();
  EXPECT_TRUE(program.running()) << program.output();
  // The installed script found string.format, the strings' metatable and obj as they were.
  EXPECT_NE(program.output().find(AppTest::kCanaryUnchanged), std::string::npos)
      << program.output();
  // The runs that went on too long and took too much failed on their own, each logged.
  EXPECT_GE(linesWith(program.output(), "script run time limit exceeded"), 1) << program.output();
  EXPECT_GE(linesWith(program.output(), "[Effect::ScriptEdit::filterVideo] script exception: "), 2)
      << program.output();
  EXPECT_EQ(linesWith(program.output(), "PANIC"), 0) << program.output();
  ASSERT_NO_FATAL_FAILURE(quitAtOnce(program));
}

// Runs that hold the scripting engine (each until its 5-second budget) do not hold up the
// end: the quit signal stops them all.
TEST_F(ProjectCodeRun, AQuitSignalEndsTheProgramWhileProjectCodeRuns) {
  RunningProgram program(dataHome_, {writeProject(AppTest::longRunsProject())});
  ASSERT_TRUE(program.waitForOutput("[App::run] started", kStartLimit)) << program.output();
  // The engine's library is loaded for the first run; the signal comes while it runs.
  ASSERT_TRUE(program.waitForOutput("load script module [", kStartLimit)) << program.output();
  sleep(1);
  ASSERT_TRUE(program.running()) << program.output();
  ASSERT_NO_FATAL_FAILURE(quitAtOnce(program));
}

}  // namespace
