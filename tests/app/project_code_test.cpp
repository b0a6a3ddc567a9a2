// Code that comes inside a project file, in the whole program: a project whose script
// control objects try to end the program, hang it, change what installed scripts see and
// take memory without bound is opened from the command line. The program keeps running and
// drawing, logs the failed runs, an installed script drawn afterwards sees the string
// library as it was, and a quit signal ends it in order and at once, also while such runs
// are going on. The same holds on both engines for the probes that went through what the
// engines' own C code does: each fails alone within its time budget, the program stays
// within the memory bound of a run, and it ends in order while such a run holds its engine.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "end_account.h"
#include "project_code_bounds.h"
#include "project_code_project.h"
#include "running_program.h"

namespace {

namespace fs = std::filesystem;
using AppTest::kRunBoundMb;
using AppTest::linesWith;
using AppTest::RunningProgram;
using AppTest::smallQuarantine;

// A sanitized start and a frame whose runs take their whole time budget (5 seconds) take
// long on a busy machine: generous waits. The end after a quit signal comes within the
// program's bound on its orderly end, by its own clock (end_account.h), with room for a loaded
// machine: less than the time two more runs would take to use up their budgets. (Seen from
// here, with a test program on every core, the sanitized program's end has taken 6.5 s, most
// of it the leak checker's scan after the program's own end.) A program that has not ended a
// while after that is not waited for longer.
constexpr std::chrono::seconds kStartLimit{120};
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
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    const int status = program.waitForExit(kExitLimit);
    EXPECT_EQ(status, 0) << program.output();
    program.waitForOutput("[App::QuitBound] the orderly end released the services",
                          std::chrono::seconds(5));
    EXPECT_TRUE(AppTest::releasedWithin(program.output(),
                                        AppTest::kOrderlyEnd + AppTest::kLoadedMachine))
        << program.output();
  }

  fs::path dataHome_;
};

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

// A path a project's code names to obj.load or obj.getaudio reaches the program's own records
// about it as one line, its control characters escaped, in the log file and on standard
// error; two objects that fail loads in a loop for their whole run write at most their
// bound of records each, say once how many were left out, and an object's failing load after
// them is still in the log file.
TEST_F(ProjectCodeRun, APathItNamesIsOneLineAndFailingLoadsStayWithinTheirBound) {
  const std::string forged = "[12/16 10:00:00] [ERROR] [App::run] FORGED";
  AppTest::ProbeProject project;
  const char* calls[] = {"obj.load('image', P)", "obj.load('movie', P)",
                         "obj.getaudio(nil, P, 'pcm', 10)"};
  // A path of its own for each call: a file that failed is not opened again.
  for (std::size_t call = 0; call < std::size(calls); ++call)
    project.probes({"local P = '/x" + std::to_string(call) + "\\n" + forged + "\\27[2J\\r' " +
                    calls[call]});
  const std::string flood =
      "for i = 1, 1e6 do obj.load('image', '/nonexistent/' .. ('L'):rep(900) .. i) end";
  project.probes({flood, flood, "obj.load('image', '/nonexistent/FINAL-ERROR-AFTER-THE-FLOOD')"});
  project.figure(100, "00ff00", {"effect.name=canary\r\n"});
  RunningProgram program(dataHome_, {writeProject(project.text())});
  ASSERT_TRUE(program.waitForOutput(AppTest::kCanaryDone, kStartLimit))
      << "the frame was not drawn to its last layer\n" << program.output();
  ASSERT_NO_FATAL_FAILURE(quitAtOnce(program));
  std::string file;
  for (const auto& entry : fs::directory_iterator(dataHome_ / "velumo2" / "Log"))
    file += AppTest::readFile(entry.path());
  const std::string tail = file.substr(file.size() > 3000 ? file.size() - 3000 : 0);
  for (const std::string& text : {file, program.output()}) {
    for (std::size_t call = 0; call < std::size(calls); ++call)
      EXPECT_GE(linesWith(text, "/x" + std::to_string(call) + "\\n" + forged + "\\27[2J\\r"), 1)
          << calls[call];
    EXPECT_EQ(linesWith(text, "\n" + forged), 0);
    // A run's error keeps its lines, each ended by a carriage return and a line feed; no
    // other carriage return, nor any ESC, reaches the log.
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at + 1))
      EXPECT_EQ(text.compare(at, 2, "\r\n"), 0) << text.substr(at > 200 ? at - 200 : 0, 400);
  }
  EXPECT_GE(linesWith(file, "] [ERROR] [Exception] not supported file. in "
                            "Plugin::InputService::openFile() "
                            "[/nonexistent/FINAL-ERROR-AFTER-THE-FLOOD]"),
            1)
      << tail;
  // Each flood's records stop at its bound of 1 MB (lines of about 950 bytes), and their
  // number left out is said once.
  const int notices = linesWith(file, " were left out of the log past its bound of 1048576");
  EXPECT_GE(notices, 2) << tail;
  EXPECT_LE(linesWith(file, "/nonexistent/LLLL"), notices * 1130) << tail;
}

// A run's time budget (5 seconds) and as long again for the rest of its part of the frame
// on a loaded machine: a square, a mark, the budget's check, which comes between steps, and
// after a failure the collection of what the run's state held (up to the memory bound, in
// small blocks, which takes seconds in the sanitized build) and a state made anew. The next
// part of the frame begins within this.
constexpr std::chrono::seconds kRunLimit{5 + 5};

std::string stateOf(RunningProgram& program) {
  return program.running() ? "still runs"
                           : "ended with status " + std::to_string(program.exitStatus());
}

// One engine and the way a project's code comes to it, with the line the program logs for
// each run of that code that fails.
struct ProjectCodeEngine {
  const char* name;
  AppTest::ProjectCodeWay way;
  const char* failure;
};

void PrintTo(const ProjectCodeEngine& engine, std::ostream* out) { *out << engine.name; }

class ProjectCodeEngineRun : public ProjectCodeRun,
                             public ::testing::WithParamInterface<ProjectCodeEngine> {
 protected:
  void SetUp() override {
    ProjectCodeRun::SetUp();
    const fs::path data = dataHome_ / "velumo2";
    AppTest::installProbeScripts(data);
    std::ofstream(data / "system.conf", std::ios::binary)
        << "[Config]\r\nScriptMemoryLimit=" << kRunBoundMb << "\r\n";
  }
};

// One program per engine opens every probe, each after a mark that names it, between the red
// square and the canary's green one: each probe's part of the frame logs exactly one failed
// run (the ordinary run's part none) and ends within the budgets of its runs, the frame is
// drawn to its last layer by a program that still runs, and the quit signal, which comes
// while a run of a far table position holds the engine, ends the program in order.
TEST_P(ProjectCodeEngineRun, EachProbeOfTheEnginesCodeFailsAloneWithinTheBounds) {
  const ProjectCodeEngine& engine = GetParam();
  RunningProgram program(dataHome_, {writeProject(AppTest::hostProbeProject(engine.way))},
                         {smallQuarantine()});
  std::vector<const AppTest::HostProbe*> parts{&AppTest::ordinaryRun()};
  for (const AppTest::HostProbe& probe : AppTest::hostProbes()) parts.push_back(&probe);
  std::size_t at = program.waitForOutputFrom(AppTest::markLine(parts[0]->name), 0, kStartLimit);
  ASSERT_NE(at, std::string::npos) << "the program did not draw\n" << program.output();
  // What the program holds before the first run of the engine's project code: its start,
  // the graphics device, the red square, the default engine's state of installed scripts.
  // The peak of the start is set aside (where the system allows), so that the peak from here
  // on is what the runs take.
  program.resetPeakResidentSize();
  ASSERT_GT(program.statusKilobytes("VmRSS"), 0);
  const AppTest::ResidentParts before = AppTest::residentParts(program);
  // The peak since then stays within the bound of a run and the margin.
  const auto expectPeakWithinTheBound = [&](const char* after) {
    AppTest::expectPeakWithinTheRunBound(
        program, before, std::string("on ") + engine.name + ", by the end of \"" + after + "\"");
  };
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const AppTest::HostProbe& part = *parts[index];
    const std::string next = index + 1 < parts.size() ? AppTest::markLine(parts[index + 1]->name)
                                                      : std::string(AppTest::kCanaryDone);
    const auto limit = kRunLimit * static_cast<int>(part.runs.size());
    const std::size_t end = program.waitForOutputFrom(next, at + 1, limit);
    std::string logged = program.output().substr(
        at, end == std::string::npos ? std::string::npos : end - at);
    // A frame given up and drawn again (the window's first show may ask for it anew while a
    // busy machine still draws it) repeats the parts from the first: the part's last drawing
    // is the one counted.
    logged.erase(0, logged.rfind(AppTest::markLine(part.name)));
    EXPECT_EQ(linesWith(logged, engine.failure), index == 0 ? 0 : 1)
        << "failed runs of \"" << part.name << "\" on " << engine.name << ":\n" << logged;
    expectPeakWithinTheBound(part.name);
    ASSERT_NE(end, std::string::npos)
        << "the frame went no further than \"" << part.name << "\" on " << engine.name
        << " within " << limit.count() << " s; the program " << stateOf(program) << "\n"
        << program.output();
    at = end;
  }
  EXPECT_TRUE(program.running()) << program.output();
  EXPECT_NE(program.output().find(AppTest::kCanaryUnchanged), std::string::npos)
      << program.output();
  EXPECT_EQ(linesWith(program.output(), "PANIC"), 0) << program.output();
  ASSERT_NE(program.waitForOutputFrom(AppTest::markLine(AppTest::runAtTheQuit().name), at,
                                      kRunLimit),
            std::string::npos)
      << program.output();
  sleep(1);
  expectPeakWithinTheBound(AppTest::runAtTheQuit().name);
  ASSERT_NO_FATAL_FAILURE(quitAtOnce(program));
}

INSTANTIATE_TEST_SUITE_P(
    Engines, ProjectCodeEngineRun,
    ::testing::Values(
        // The default engine runs a script control's text.
        ProjectCodeEngine{"LuaJIT", AppTest::ProjectCodeWay::ScriptControl,
                          "[Effect::ScriptEdit::filterVideo] script exception: "},
        // The Lua 5.1 engine evaluates the value of an installed script of its own.
        ProjectCodeEngine{"Lua51", AppTest::ProjectCodeWay::ParameterValue,
                          "[Effect::ScriptFilter::filterVideo] script exception: "}),
    [](const ::testing::TestParamInfo<ProjectCodeEngine>& info) { return info.param.name; });

}  // namespace
