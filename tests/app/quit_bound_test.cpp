// The quit is never held: whatever a script run is doing when a quit signal comes, the
// program ends within five seconds. A run that no guard stops holds its render worker, which
// the orderly shut-down waits for; once the shut-down has had its time the program ends
// without it: the log names where the shut-down was held and the run that held it, and a
// project with unsaved work is left in a recovery backup, which opens as the project it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "end_account.h"
#include "many_figures_project.h"
#include "project_code_bounds.h"
#include "quit_bound_project.h"
#include "running_program.h"
#include "../system/descriptor_support.h"

// Named apart: the test programs are built from unity sources, which share the unnamed one.
namespace QuitBoundTest {

namespace fs = std::filesystem;
using AppTest::RunningProgram;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kStartLimit{120};
// The program ends within 5 seconds of the signal (4 for the orderly shut-down, then the
// forced end's backup and log), which its log tells by its own clock (end_account.h). A
// program that has not ended long after that is not waited for longer.
constexpr std::chrono::seconds kExitLimit{20};

// How a program ended after a signal: its status (-1 when it had not ended within
// kExitLimit) and the time from the signal to its end.
struct SignalledEnd {
  int status;
  Clock::duration took;
};

SignalledEnd endBySignal(RunningProgram& program, int signal) {
  const auto signalled = Clock::now();
  EXPECT_EQ(kill(program.pid(), signal), 0);
  const int status = program.waitForExit(kExitLimit);
  return {status, Clock::now() - signalled};
}

// Ends the running program by SIGTERM and expects its orderly end. The program runs with its
// own bound on the end: status 0 says that the orderly end finished within it, by the
// program's own clock (past it the end is forced, with status 1).
void expectOrderlyEnd(RunningProgram& program) {
  ASSERT_TRUE(program.running()) << "the program ended with status " << program.exitStatus()
                                 << " before its end was asked\n"
                                 << program.output();
  const auto [status, took] = endBySignal(program, SIGTERM);
  EXPECT_EQ(status, 0) << program.output();
}

// How the project comes to the program: with unsaved work (the resume file of the last run,
// whose edits exist nowhere else) or as the file the user saved (from the command line).
enum class Opened { Unsaved, Saved };

struct HeldEnd {
  const AppTest::EndHold* hold;
  Opened opened;
};

void PrintTo(const HeldEnd& held, std::ostream* out) {
  *out << held.hold->name << (held.opened == Opened::Unsaved ? ", unsaved" : ", saved");
}

// The recovery backups of the forced end in the data folder.
std::vector<fs::path> quitBackups(const fs::path& data) {
  std::vector<fs::path> found;
  if (!fs::is_directory(data / "Backup")) return found;
  for (const auto& entry : fs::directory_iterator(data / "Backup"))
    if (entry.path().filename().string().rfind("QuitBackup_", 0) == 0 &&
        entry.path().extension() == ".vlp2")
      found.push_back(entry.path());
  return found;
}

class HeldEndRun : public ::testing::TestWithParam<HeldEnd> {
 protected:
  const AppTest::ProgramsOwnOrderlyEnd orderlyEnd_;
  void SetUp() override {
    dataHome_ = fs::temp_directory_path() / ("velumo2-quit-bound-" + std::to_string(getpid()));
    fs::remove_all(dataHome_);
    data_ = dataHome_ / "velumo2";
    AppTest::installEndHold(data_, *GetParam().hold);
    // Every log line also goes to standard error, where the test reads it; the program's own
    // texts are shown whatever the machine's language. A resumed project counts as unsaved.
    std::ofstream(data_ / "velumo2.ini", std::ios::binary)
        << "[Logger]\r\nDebuggerLogLevel=2\r\nFileLogLevel=2\r\n[Translate]\r\nLanguage=\r\n"
           "[Edit]\r\nEditResume=1\r\n";
  }
  void TearDown() override {
    // The pipe's command, left behind by the forced end, ends.
    AppTest::releaseHoldingPipe(data_);
    fs::remove_all(dataHome_);
  }

  fs::path dataHome_;
  fs::path data_;
};

TEST_P(HeldEndRun, AQuitSignalEndsTheProgramWithinTheBoundWhateverHoldsIt) {
  const AppTest::EndHold& hold = *GetParam().hold;
  const bool unsaved = GetParam().opened == Opened::Unsaved;
  std::vector<std::string> arguments;
  if (unsaved) {
    std::ofstream(data_ / "resume.vlp2", std::ios::binary) << AppTest::endHoldProject(hold);
  } else {
    const fs::path project = dataHome_ / "held.vlp2";
    std::ofstream(project, std::ios::binary) << AppTest::endHoldProject(hold);
    arguments.push_back(project.string());
  }
  RunningProgram program(dataHome_, arguments);
  ASSERT_TRUE(program.waitForOutput("[App::run] started", kStartLimit)) << program.output();
  // The signal comes while the run holds.
  ASSERT_TRUE(program.waitForOutput(hold.holdsLine, kStartLimit)) << program.output();
  sleep(1);
  ASSERT_TRUE(program.running()) << program.output();

  const auto signalled = Clock::now();
  ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
  const int status = program.waitForExit(kExitLimit);
  const auto took = Clock::now() - signalled;
  const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  RecordProperty("signal_to_end_ms", static_cast<int>(tookMs));
  const std::string tookText = std::to_string(tookMs) + " ms from the signal to the end (status " +
                               std::to_string(status) + ")";
  ASSERT_NE(status, -1) << tookText << "\n" << program.output();
  ASSERT_EQ(status, AppTest::kForcedEndStatus) << tookText << "\n" << program.output();
  // What the program wrote last may still wait in the pipe.
  program.waitForOutput("[App::QuitBound] the program ends without finishing its shut-down",
                        std::chrono::seconds(5));
  // The log names where the shut-down was held and the run that held it, and when the bound
  // ended it.
  const std::string& output = program.output();
  EXPECT_TRUE(AppTest::forcedWithinTheBound(output)) << tookText << "\n" << output;
  EXPECT_NE(output.find("[App::QuitBound] the shut-down did not end within "), std::string::npos)
      << output;
  EXPECT_NE(output.find("; it was held in stopping the render workers."), std::string::npos)
      << output;
  EXPECT_NE(output.find("Script runs in progress: " + AppTest::endHoldRun(hold)),
            std::string::npos)
      << output;

  const std::vector<fs::path> backups = quitBackups(data_);
  if (!unsaved) {
    EXPECT_TRUE(backups.empty()) << "a backup of a project without unsaved work";
    EXPECT_NE(output.find("no unsaved work: no recovery backup"), std::string::npos) << output;
    return;
  }
  ASSERT_EQ(backups.size(), 1u) << output;
  EXPECT_NE(output.find("the unsaved work is kept in " + backups[0].string()), std::string::npos)
      << output;
  // The backup opens as the project: its script runs again. A writer the test holds on the
  // pipe lets the script's open return this time (only the pipe's hold can be let go).
  ASSERT_EQ(&hold, &AppTest::pipeHold());
  const int writer = open(AppTest::holdingPipe(data_).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  RunningProgram reopened(dataHome_, {"--quit-when-ready", backups[0].string()});
  EXPECT_EQ(reopened.waitForExit(kStartLimit), 0) << reopened.output();
  close(writer);
  reopened.waitForOutput("[App::run] shutting down", std::chrono::seconds(5));
  EXPECT_NE(reopened.output().find("load project file : " + backups[0].string()),
            std::string::npos)
      << reopened.output();
  EXPECT_EQ(reopened.output().find("load failed"), std::string::npos) << reopened.output();
  EXPECT_NE(reopened.output().find(hold.holdsLine), std::string::npos) << reopened.output();
}

// The pipe's command is waited for in a system call that goes on through interruptions; the
// finalizer loops on a processor.
INSTANTIATE_TEST_SUITE_P(
    Holds, HeldEndRun,
    ::testing::Values(HeldEnd{&AppTest::pipeHold(), Opened::Unsaved},
                      HeldEnd{&AppTest::finalizerHold(), Opened::Saved}),
    [](const ::testing::TestParamInfo<HeldEnd>& info) {
      return std::string(info.param.hold == &AppTest::pipeHold() ? "Pipe" : "Finalizer") +
             (info.param.opened == Opened::Unsaved ? "Unsaved" : "Saved");
    });

// A fresh home for one program, with the installed script of `hold` and a project of a
// square that carries it; every log line also goes to standard error. The pipe the script
// may wait on is let go and the home removed when it goes.
struct HoldHome {
  HoldHome(const std::string& name, const AppTest::EndHold& hold)
      : home(fs::temp_directory_path() / ("velumo2-" + name + "-" + std::to_string(getpid()))),
        data(home / "velumo2"),
        project(home / (name + ".vlp2")) {
    fs::remove_all(home);
    AppTest::installEndHold(data, hold);
    std::ofstream(data / "velumo2.ini", std::ios::binary)
        << "[Logger]\r\nDebuggerLogLevel=2\r\nFileLogLevel=2\r\n[Translate]\r\nLanguage=\r\n";
    std::ofstream(project, std::ios::binary) << AppTest::endHoldProject(hold);
  }
  ~HoldHome() {
    AppTest::releaseHoldingPipe(data);
    fs::remove_all(home);
  }
  HoldHome(const HoldHome&) = delete;
  HoldHome& operator=(const HoldHome&) = delete;

  const fs::path home;
  const fs::path data;
  const fs::path project;
};

// An installed script waits for its command (os.execute of a command that waits on a named
// pipe) when SIGINT comes, which the C library's system() ignored in the whole program while
// it waited (the quit was lost): the program ends in order within the bound, and the command
// with it.
TEST(QuitWhileACommandRuns, AnInterruptEndsTheProgramAndTheCommandInOrder) {
  const AppTest::ProgramsOwnOrderlyEnd orderlyEnd;
  const AppTest::EndHold& hold = AppTest::commandHold();
  const HoldHome home("quit-command", hold);
  {
    RunningProgram program(home.home, {home.project.string()});
    ASSERT_TRUE(program.waitForOutput(hold.holdsLine, kStartLimit)) << program.output();
    sleep(1);
    ASSERT_TRUE(program.running()) << program.output();
    const auto [status, took] = endBySignal(program, SIGINT);
    const std::string tookText =
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
        " ms from the signal to the end (status " + std::to_string(status) + ")";
    // Status 0: the orderly end finished within the program's own bound.
    EXPECT_EQ(status, 0) << tookText << "\n" << program.output();
    // Nobody waits on the pipe any more: its opener for writing finds no reader.
    const int writer =
        open(AppTest::holdingPipe(home.data).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_LT(writer, 0) << "the command still runs";
    if (writer >= 0) close(writer);
  }
}

// An installed script keeps a command in a global (its file is closed with the script's
// state at the quit, which waits for the command), leaves a finalizer that starts commands as
// the state closes, and writes into the pipe of a command that has ended: the write fails
// with its error instead of ending the program, the finalizer's commands are refused as
// commands that could not start, and the quit ends in order, the kept command with it.
TEST(QuitWithKeptCommands, TheProgramEndsInOrderAndTheCommandsWithIt) {
  const AppTest::ProgramsOwnOrderlyEnd orderlyEnd;
  const AppTest::EndHold kept{
      "kept_command",
      "local pipe = [[PIPE]]\n"
      "if not KEPT then KEPT = io.popen(\": < '\" .. pipe .. \"'\")\n"
      "  FINAL = newproxy(true) getmetatable(FINAL).__gc = function()\n"
      "    io.stderr:write('FINALIZER ', tostring(os.execute(\": < '\" .. pipe .. \"'\")), ' ',\n"
      "                    tostring(io.popen(\": < '\" .. pipe .. \"'\")), '\\n') end\n"
      "end\n"
      "local f = io.popen('true', 'w') os.execute('sleep 0.3')\n"
      "debug_print('refused ' .. tostring(f:write(string.rep('x', 100000)) == nil))\n",
      "[SCRIPT] [kept_command] refused true\n"};
  const HoldHome home("quit-kept", kept);
  {
    RunningProgram program(home.home, {home.project.string()});
    ASSERT_TRUE(program.waitForOutput(kept.holdsLine, kStartLimit)) << program.output();
    expectOrderlyEnd(program);
    // What the program wrote last may still wait in the pipe.
    program.waitForOutput("FINALIZER", std::chrono::seconds(5));
    EXPECT_EQ(AppTest::linesWith(program.output(), "FINALIZER -1 nil"), 1) << program.output();
    const int writer =
        open(AppTest::holdingPipe(home.data).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_LT(writer, 0) << "the kept command still runs";
    if (writer >= 0) close(writer);
  }
}

// An installed script keeps every file it can open, in a global: it is refused while the
// program still has descriptors of its own (its workers' events, the files it writes at the
// quit), and the program goes on and ends in order.
TEST(QuitWithFilesKept, TheProgramKeepsDescriptorsOfItsOwn) {
  const AppTest::ProgramsOwnOrderlyEnd orderlyEnd;
  const AppTest::EndHold keep{
      "keep_files",
      "if not KEPT then KEPT = {} for i = 1, 1e6 do local f, e = io.open('/dev/null') "
      "if not f then REFUSED = e break end KEPT[i] = f end end\n"
      "debug_print('kept ' .. #KEPT .. ', ' .. tostring(REFUSED) .. '.')\n",
      "[SCRIPT] [keep_files] kept "};
  const HoldHome home("quit-files", keep);
  RunningProgram program(home.home, {home.project.string()});
  const std::size_t at = program.waitForOutputFrom(keep.holdsLine, 0, kStartLimit);
  ASSERT_NE(at, std::string::npos) << program.output();
  ASSERT_TRUE(program.waitForOutputFrom(".\n", at, std::chrono::seconds(10)) != std::string::npos);
  const std::string output = program.output();
  const std::string line = output.substr(at, output.find('\n', at) - at);
  EXPECT_THAT(line, ::testing::EndsWith(", /dev/null: Too many open files.")) << line;
  long kept = -1;
  std::istringstream(line.substr(keep.holdsLine.size())) >> kept;
  // The program's bound of descriptors, as the system has it.
  long bound = -1;
  std::ifstream limits("/proc/" + std::to_string(program.pid()) + "/limits");
  for (std::string row; std::getline(limits, row);)
    if (row.rfind("Max open files", 0) == 0) std::istringstream(row.substr(14)) >> bound;
  ASSERT_GT(bound, 0);
  EXPECT_GT(kept, 0);
  // The program holds about 60 when idle, and its reserve is 256 (a quarter of a smaller bound).
  EXPECT_LE(kept + std::min(200L, bound / 5), bound)
      << "the script left the program " << bound - kept << " descriptors";
  // A while of the program's own work with the script's files kept.
  sleep(1);
  expectOrderlyEnd(program);
}

// An installed script takes every descriptor left through the library's own io calls (the
// library opened again through package.loadlib, which the program's reserve does not reach),
// and objects go on using it: the program's own work that needs a descriptor fails and is
// logged, and the rest goes on (a frame's end waited for its object thread through a new
// descriptor, which ended the program every time; so did a thread the toolkit started to
// draw the window); the quit ends it in order. A run may be given up with its frame before it
// has taken all: the script goes on taking at the next.
TEST(QuitWithEveryDescriptorTaken, TheProgramGoesOnAndEndsInOrder) {
  if (TestSupport::kSanitized) GTEST_SKIP() << "the sanitizers' checks need descriptors";
  const AppTest::ProgramsOwnOrderlyEnd orderlyEnd;
  const AppTest::EndHold take{
      "take_descriptors",
      "TAKEN = TAKEN or {}\n"
      "if not ALL_TAKEN then\n"
      "  if not LIBRARY_IO then\n"
      "    local library\n"
      "    for line in io.lines('/proc/self/maps') do\n"
      "      library = library or line:match('(/%S*lib[%w%-]*lua[%w%-%.]*%.so[%.%d]*)')\n"
      "    end\n"
      "    package.loadlib(library, 'luaopen_io')()\n"
      "    LIBRARY_IO = true\n"
      "  end\n"
      "  while true do local f = io.open('/dev/null') if not f then break end\n"
      "    TAKEN[#TAKEN + 1] = f end\n"
      "  ALL_TAKEN = true\n"
      "  debug_print('taken')\n"
      "end\n",
      "[SCRIPT] [take_descriptors] taken\n"};
  const HoldHome home("quit-taken", take);
  AppTest::ProbeProject project;
  for (int object = 0; object < 24; ++object)
    project.figure(8, "0000ff", {"effect.name=take_descriptors\r\n"});
  std::ofstream(home.project, std::ios::binary) << project.text();
  RunningProgram program(home.home, {home.project.string()});
  ASSERT_TRUE(program.waitForOutput(take.holdsLine, kStartLimit)) << program.output();
  // A while of the program's own work with no descriptor left (the frame's end, timers).
  sleep(2);
  expectOrderlyEnd(program);
}

// An installed script writes into a named pipe that is read slowly: its run is held inside
// the C library's write, which holds the file's lock, past the orderly shut-down's time (the
// script blocks the signals of its thread first: an interruption that came before the write
// had passed any byte would end it at once). The forced end takes no lock of a stream another
// thread may hold (a flush of every stream waited for that one until the write ended): the
// program ends within the bound.
TEST(QuitWhileAFileIsWrittenSlowly, TheForcedEndWaitsForNoStream) {
  const AppTest::ProgramsOwnOrderlyEnd orderlyEnd;
  const AppTest::EndHold writing{
      "slow_write",
      "local ffi = require('ffi') ffi.cdef[[ typedef struct { unsigned long bits[16]; } "
      "signals_t; int sigfillset(signals_t*); "
      "int pthread_sigmask(int, const signals_t*, signals_t*); ]] "
      "local all = ffi.new('signals_t') ffi.C.sigfillset(all) ffi.C.pthread_sigmask(0, all, nil)\n"
      "local f = io.open([[PIPE]], 'w') debug_print('writing')\n"
      "f:write(string.rep('x', 64 * 1024 * 1024))\n",
      "[SCRIPT] [slow_write] writing\n"};
  const HoldHome home("quit-slow-write", writing);
  // The reader: 4 KB every 10 ms, until the program has ended.
  const int reader =
      open(AppTest::holdingPipe(home.data).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::atomic<bool> reading{true};
  std::thread slowly([&] {
    char chunk[4096];
    while (reading) {
      [[maybe_unused]] const ssize_t got = read(reader, chunk, sizeof chunk);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  {
    RunningProgram program(home.home, {home.project.string()});
    EXPECT_TRUE(program.waitForOutput(writing.holdsLine, kStartLimit)) << program.output();
    sleep(1);
    EXPECT_TRUE(program.running()) << program.output();
    const auto [status, took] = endBySignal(program, SIGTERM);
    if (status != AppTest::kForcedEndStatus) {
      // On a loaded machine the write was seen to end at the quit now and then, before the
      // end could be held: the program ended in order, within the bound, and there was no
      // held stream to prove anything with.
      EXPECT_EQ(status, 0) << program.output();
      reading = false;
      slowly.join();
      close(reader);
      GTEST_SKIP() << "the write ended at the quit; the end was not held";
    }
  }
  reading = false;
  slowly.join();
  close(reader);
}

// The quit comes with a large resumed project (unsaved work) and the orderly end's time cut to
// a tenth of a second: whether the forced end comes before the exit's save of the resume file
// or while it is written, the work is written whole somewhere the next start finds it (the
// resume file written anew, or a recovery backup). A save of the work is not cut short: the
// forced end waits for one under way, and its own backup is not bound by its last second. The
// settings come after the work, never before it.
TEST(QuitWhileALargeProjectIsSaved, TheWorkIsWrittenWholeWhateverTheBound) {
  constexpr int kObjects = 40000;
  const fs::path home = fs::temp_directory_path() /
                        ("velumo2-quit-large-save-" + std::to_string(getpid()));
  fs::remove_all(home);
  const fs::path data = home / "velumo2";
  fs::create_directories(data);
  std::ofstream(data / "velumo2.ini", std::ios::binary)
      << "[Logger]\r\nDebuggerLogLevel=2\r\nFileLogLevel=2\r\n[Translate]\r\nLanguage=\r\n"
         "[Edit]\r\nEditResume=1\r\n";
  std::ofstream(data / "resume.vlp2", std::ios::binary) << AppTest::manyFigures(kObjects);
  const auto writtenBefore = fs::last_write_time(data / "resume.vlp2");
  std::string output;
  {
    RunningProgram program(home, {}, {"VELUMO_ORDERLY_END_MS=100"});
    ASSERT_TRUE(program.waitForOutput("[App::run] started", kStartLimit)) << program.output();
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    ASSERT_NE(program.waitForExit(kStartLimit), -1) << program.output();
    // What it wrote last may still wait in the pipe.
    program.readOutputFor(std::chrono::milliseconds(2000));
    output = program.output();
  }
  // A whole file: every object, and the closing record of the writer.
  const auto whole = [&](const fs::path& path) {
    const std::string text = AppTest::readFile(path);
    const std::string record = "[end]\r\nobjects=" + std::to_string(kObjects) + "\r\n";
    return AppTest::figuresIn(text) == static_cast<std::size_t>(kObjects) &&
           text.ends_with(record);
  };
  // Where the work was written whole, and when.
  std::optional<fs::file_time_type> keptAt;
  const auto note = [&](const fs::path& path) {
    if (!whole(path)) return;
    const fs::file_time_type written = fs::last_write_time(path);
    if (!keptAt || written < *keptAt) keptAt = written;
  };
  if (fs::last_write_time(data / "resume.vlp2") != writtenBefore) note(data / "resume.vlp2");
  for (const fs::path& backup : quitBackups(data)) note(backup);
  EXPECT_TRUE(keptAt) << "the work was written whole nowhere";
  // The work comes before anything else the end writes: the settings, where the end got to
  // them at all (the forced end during the work's long save does not write them), were
  // written after it.
  const std::string settings = AppTest::readFile(data / "velumo2.ini");
  if (keptAt && settings.find("[Window]") != std::string::npos)
    EXPECT_LE(*keptAt, fs::last_write_time(data / "velumo2.ini"))
        << "the settings were written before the work\n" << output;
  fs::remove_all(home);
}

// While it lives, the programs the test starts may write no file past `bytes` (the soft limit,
// which they inherit, as from a shell's ulimit -f; SIGXFSZ stays at its default). The test
// itself writes nothing meanwhile.
class ChildFileSizeLimit {
 public:
  explicit ChildFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = std::min(bytes, saved_.rlim_max);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  }
  ~ChildFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  ChildFileSizeLimit(const ChildFileSizeLimit&) = delete;
  ChildFileSizeLimit& operator=(const ChildFileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

// A resumed project (unsaved work) larger than the environment lets a file grow, and a quit
// signal: the exit's save of the resume file fails as too large, and that write is not tried
// again as a recovery backup in any folder (it cannot fit there either). The end says why,
// and that the resume file the work came from, left as it was, holds it; it ends in order
// within its bound with a status that says the write failed.
TEST(QuitWithAProjectTooLargeToWrite, TheWriteIsTriedOnceAndTheEndSaysSo) {
  const AppTest::ProgramsOwnOrderlyEnd orderlyEnd;
  constexpr int kObjects = 20000;
  const fs::path home =
      fs::temp_directory_path() / ("velumo2-quit-too-large-" + std::to_string(getpid()));
  fs::remove_all(home);
  const fs::path data = home / "velumo2";
  fs::create_directories(data);
  fs::create_directories(home / "tmp");
  std::ofstream(data / "velumo2.ini", std::ios::binary)
      << "[Logger]\r\nDebuggerLogLevel=2\r\nFileLogLevel=2\r\n[Translate]\r\nLanguage=\r\n"
         "[Edit]\r\nEditResume=1\r\n";
  const std::string resumed = AppTest::manyFigures(kObjects);
  std::ofstream(data / "resume.vlp2", std::ios::binary) << resumed;
  std::string output;
  int status = -1;
  {
    std::optional<RunningProgram> program;
    {
      // 1 MB: half the resume file as it was read, a fraction of it as it is written.
      const ChildFileSizeLimit limit(1 << 20);
      program.emplace(home, std::vector<std::string>{},
                      std::vector<std::string>{"TMPDIR=" + (home / "tmp").string(),
                                               "HOME=" + home.string()});
    }
    ASSERT_TRUE(program->waitForOutput("[App::run] started", kStartLimit)) << program->output();
    ASSERT_EQ(kill(program->pid(), SIGTERM), 0);
    status = program->waitForExit(kExitLimit);
    program->waitForOutput("[App::QuitBound] the orderly end released the services",
                           std::chrono::seconds(5));
    output = program->output();
  }
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("the resume file could not be written (the project is too large to be "
                        "written)"),
            std::string::npos)
      << output;
  // The work is the resumed project, unedited: the resume file it came from holds it, and the
  // end says so rather than that it is lost.
  EXPECT_NE(output.find("velumo2: the resume file could not be written again: the project is "
                        "too large to be written; it was left as it was and holds the work: " +
                        (data / "resume.vlp2").string()),
            std::string::npos)
      << output;
  // One write, no second: no recovery backup tried in the data folder or elsewhere.
  EXPECT_EQ(output.find("the recovery backup could not be written"), std::string::npos) << output;
  EXPECT_TRUE(quitBackups(data).empty());
  for (const auto& entry : fs::directory_iterator(home / "tmp"))
    EXPECT_NE(entry.path().filename().string().rfind("velumo2-QuitBackup", 0), 0u)
        << entry.path();
  EXPECT_EQ(output.find("[App::QuitBound] the shut-down did not end within "), std::string::npos)
      << output;
  EXPECT_TRUE(AppTest::readFile(data / "resume.vlp2") == resumed) << "the resume file changed";
  fs::remove_all(home);
}

// The program's standard error is a pipe nobody reads, which an installed script's log lines
// fill: its debug_print and the records the interface writes for it (obj.setoption and
// obj.effect of unknown names, obj.getvalue of an unknown key), most of the megabyte a run's
// records may take, the pipe many times over. No line waits there, the program's own included: the quit is orderly and
// in time, ends with status 0, keeps the unsaved work (the project resumed from the resume
// file) where the next start finds it, and needs no recovery backup.
class QuitWithStandardErrorUnread : public ::testing::Test {
 protected:
  const AppTest::ProgramsOwnOrderlyEnd orderlyEnd_;
  const AppTest::EndHold flood_{
      "log_flood",
      "debug_print('flooding') for i = 1, 1000 do obj.setoption(string.rep('z', 190), 1) "
      "obj.effect(string.rep('w', 190)) obj.getvalue('layerx.x') "
      "debug_print(string.rep('x', 200)) end debug_print('flooded')\n",
      "[SCRIPT] [log_flood] flooding\n"};

  // Starts the program on a home whose project it resumes (unsaved work, then), and leaves
  // its standard error unread once the flood has begun: the pipe fills.
  void startFlooded(const HoldHome& home) {
    std::ofstream(home.data / "velumo2.ini", std::ios::binary | std::ios::app)
        << "[Edit]\r\nEditResume=1\r\n";
    fs::copy_file(home.project, home.data / "resume.vlp2");
    program_.emplace(home.home);
    ASSERT_TRUE(program_->waitForOutput(flood_.holdsLine, kStartLimit)) << program_->output();
    sleep(3);
    ASSERT_TRUE(program_->running());
  }
  // The program's log files, one after the other.
  static std::string logOf(const HoldHome& home) {
    std::string logged;
    for (const auto& file : fs::directory_iterator(home.data / "Log"))
      logged += AppTest::readFile(file.path());
    return logged;
  }
  static std::string tailOf(const std::string& text) {
    return text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
  }

  std::optional<RunningProgram> program_;
};

TEST_F(QuitWithStandardErrorUnread, TheQuitIsOrderlyAndKeepsTheWork) {
  const HoldHome home("quit-unread", flood_);
  ASSERT_NO_FATAL_FAILURE(startFlooded(home));
  // The run went through its lines while nothing read them.
  EXPECT_NE(logOf(home).find("[SCRIPT] [log_flood] flooded"), std::string::npos)
      << tailOf(logOf(home));
  ASSERT_EQ(kill(program_->pid(), SIGTERM), 0);
  EXPECT_EQ(program_->waitForExit(kExitLimit), 0);
  const std::string logged = logOf(home);
  const std::string tail = tailOf(logged);
  EXPECT_EQ(logged.find("the shut-down did not end within"), std::string::npos) << tail;
  // The lines left out of standard error are said, once, with their number at the end.
  EXPECT_NE(logged.find("standard error's reader does not take the lines"), std::string::npos)
      << tail;
  EXPECT_NE(logged.find(" lines were left out of standard error in this run"), std::string::npos)
      << tail;
  EXPECT_TRUE(quitBackups(home.data).empty()) << tail;
  EXPECT_NE(AppTest::readFile(home.data / "resume.vlp2").find("effect.name=log_flood"),
            std::string::npos);
}

// The same unread standard error, and the exit cannot write the resume file (a folder stands
// in its way): the work goes to a recovery backup, and the end's own lines that say so (the
// resume file's failure, where the work went) do not wait for the reader either. The end is
// in order and in time, with the status of an end that did not go as asked; the log names the
// backup.
TEST_F(QuitWithStandardErrorUnread, TheEndsOwnLinesDoNotHoldIt) {
  const HoldHome home("quit-unread-kept", flood_);
  ASSERT_NO_FATAL_FAILURE(startFlooded(home));
  fs::remove(home.data / "resume.vlp2");
  fs::create_directories(home.data / "resume.vlp2" / "in-the-way");
  // The pipe full to its last byte: a pipe that only has no whole page free still takes a
  // short line into its last page.
  {
    const int pipe = open(("/proc/" + std::to_string(program_->pid()) + "/fd/2").c_str(),
                          O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    const std::string block(4096, 'f');
    while (write(pipe, block.data(), block.size()) > 0) {
    }
    while (write(pipe, "f", 1) > 0) {
    }
    close(pipe);
  }
  ASSERT_EQ(kill(program_->pid(), SIGTERM), 0);
  // Still unread while it ends (waitForExit would read it).
  const auto limit = std::chrono::steady_clock::now() + kExitLimit;
  while (program_->running() && std::chrono::steady_clock::now() < limit) usleep(50000);
  EXPECT_FALSE(program_->running()) << "the end waits for standard error's reader";
  EXPECT_EQ(program_->waitForExit(std::chrono::seconds(1)), 1);
  const std::string logged = logOf(home);
  EXPECT_EQ(logged.find("the shut-down did not end within"), std::string::npos) << tailOf(logged);
  const std::vector<fs::path> backups = quitBackups(home.data);
  ASSERT_EQ(backups.size(), 1u) << tailOf(logged);
  EXPECT_NE(AppTest::readFile(backups[0]).find("effect.name=log_flood"), std::string::npos);
  EXPECT_NE(logged.find("recovery backup : " + backups[0].string()), std::string::npos)
      << tailOf(logged);
}

// An installed script runs another through obj.effect, whose state meets its memory bound and
// is made anew inside the outer run: the closing state's finalizer starts no command (its
// wait would hold the outer run to its end), and the outer run goes on at once.
TEST(CommandsOfAClosingState, AFinalizerOfANestedStateMadeAnewStartsNone) {
  const AppTest::EndHold outer{
      "outer_run",
      "debug_print('before') pcall(obj.effect, 'inner_hog') debug_print('after inner')\n",
      "[SCRIPT] [outer_run] before\n"};
  const HoldHome home("nested-close", outer);
  std::ofstream(home.data / "Script" / "inner_hog.anm2", std::ios::binary)
      << "if not G then G = newproxy(true) getmetatable(G).__gc = function()\n"
         "  io.stderr:write('FINALIZER ', tostring(os.execute('sleep 30')), '\\n') end end\n"
         "local t = {} for i = 1, 1e8 do t[i] = i end\n";
  std::ofstream(home.data / "system.conf", std::ios::binary)
      << "[Config]\r\nInstalledScriptMemoryLimit=16\r\n";
  RunningProgram program(home.home, {home.project.string()});
  ASSERT_TRUE(program.waitForOutput(outer.holdsLine, kStartLimit)) << program.output();
  // Within the outer run's time of 5 s (the finalizer's command held it to its end).
  EXPECT_TRUE(program.waitForOutput("[SCRIPT] [outer_run] after inner", std::chrono::seconds(4)))
      << program.output();
  EXPECT_EQ(AppTest::linesWith(program.output(), "FINALIZER -1"), 1) << program.output();
  ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
  EXPECT_EQ(program.waitForExit(kExitLimit), 0) << program.output();
}

// An installed script leaves finalizers behind (a proxy's and a foreign value's) that call
// the program's interface functions. They run as the script's state closes at the program's
// end, outside every run: each call refuses, and the program ends in order (it crashed,
// reaching for the run that was not there).
TEST(QuitWithFinalizersThatCallTheProgram, EachCallRefusesAndTheProgramEndsInOrder) {
  const std::string calls =
      "for _, call in ipairs({function() debug_print('late') end, function() mes('late') end,\n"
      "    function() obj.load('figure', '円', 0xffffff, 100) end,\n"
      "    function() return obj.getvalue('x') end, function() obj.draw() end}) do\n"
      "  local ok, e = pcall(call) io.stderr:write('FINALIZER ', tostring(ok), ' ', tostring(e), '\\n')\n"
      "end\n";
  const AppTest::EndHold finalizers{
      "late_finalizers",
      "if not KEPT then\n"
      "  KEPT = newproxy(true) getmetatable(KEPT).__gc = function()\n" + calls + "end\n"
      "  local ffi = require('ffi')\n"
      "  KEPT_TOO = ffi.gc(ffi.new('int[1]'), function()\n" + calls + "end)\n"
      "end\n"
      "debug_print('kept')\n",
      "[SCRIPT] [late_finalizers] kept\n"};
  const HoldHome home("quit-finalizers", finalizers);
  {
    RunningProgram program(home.home, {home.project.string()});
    ASSERT_TRUE(program.waitForOutput(finalizers.holdsLine, kStartLimit)) << program.output();
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    EXPECT_EQ(program.waitForExit(kExitLimit), 0) << program.output();
    program.waitForOutput("FINALIZER", std::chrono::seconds(5));
    // Five calls in each of the two finalizers (of each run that made them), each refused.
    const int refused = AppTest::linesWith(program.output(), "FINALIZER false");
    EXPECT_GE(refused, 10) << program.output();
    EXPECT_EQ(AppTest::linesWith(program.output(), "FINALIZER true"), 0) << program.output();
    EXPECT_EQ(AppTest::linesWith(program.output(), "no script run in progress"), refused)
        << program.output();
  }
}

// A figure object's SVG file that takes half a minute to draw holds the preview's frame when
// the quit comes: the drawing is given up with the preview's work, and the orderly shut-down
// ends without waiting for it.
TEST(QuitWhileAFigureIsDrawn, ThePreviewsDrawingIsGivenUpAndTheShutDownEndsInOrder) {
  const fs::path dataHome =
      fs::temp_directory_path() / ("velumo2-quit-figure-" + std::to_string(getpid()));
  fs::remove_all(dataHome);
  const fs::path data = dataHome / "velumo2";
  fs::create_directories(data);
  std::ofstream(data / "velumo2.ini", std::ios::binary)
      << "[Logger]\r\nDebuggerLogLevel=2\r\nFileLogLevel=2\r\n[Translate]\r\nLanguage=\r\n";
  const fs::path figure = dataHome / "stroke.svg";
  AppTest::writeWideStroke(figure, 60000);
  const fs::path project = dataHome / "figure.vlp2";
  std::ofstream(project, std::ios::binary)
      << "[project]\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=640\r\n"
         "video.height=360\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n"
         "cursor.frame=0\r\n[0]\r\nlayer=0\r\nframe=0,29\r\n[0.0]\r\neffect.name=図形\r\n"
         "図形の種類=" << figure.string() << "\r\nサイズ=1000\r\n色=0000ff\r\n"
         "[0.1]\r\neffect.name=標準描画\r\n";
  {
    RunningProgram program(dataHome, {project.string()});
    ASSERT_TRUE(program.waitForOutput("[App::run] started", kStartLimit)) << program.output();
    // The preview asked for frame 0 as the window came: its drawing is under way.
    sleep(2);
    ASSERT_TRUE(program.running()) << program.output();
    const auto signalled = Clock::now();
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    const int status = program.waitForExit(std::chrono::seconds(60));
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled).count();
    const std::string tookText = std::to_string(tookMs) + " ms from the signal to the end (status " +
                                 std::to_string(status) + ")";
    EXPECT_EQ(status, 0) << tookText << "\n" << program.output();
    // Without waiting for the drawing's half minute (the tests give the orderly shut-down 30
    // s: one that waited ended in order, after the drawing, 26 s after the signal), by the
    // program's own clock; the bound leaves a sanitized program's orderly end on a loaded
    // machine its time.
    program.waitForOutput("[App::QuitBound] the orderly end released the services",
                          std::chrono::seconds(5));
    EXPECT_TRUE(AppTest::releasedWithin(program.output(), std::chrono::seconds(20)))
        << tookText << "\n" << program.output();
    EXPECT_EQ(program.output().find("[App::QuitBound] the shut-down did not end within "),
              std::string::npos)
        << tookText << "\n" << program.output();
  }
  fs::remove_all(dataHome);
}

}  // namespace QuitBoundTest
