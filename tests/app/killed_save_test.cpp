// A program killed while it saves (SIGKILL, as a power cut ends it) leaves its save's
// temporary file beside the file it was saving: the resume file in the data folder as the
// program ends, or the user's project wherever it lies as Ctrl+S writes it. The next start
// removes it; the file itself stays whole. A program whose end's save is held a long while
// ends in order once it is done.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop_fixture.h"
#include "many_figures_project.h"
#include "quit_bound_project.h"
#include "running_program.h"

namespace {

namespace fs = std::filesystem;
using AppTest::figuresIn;
using AppTest::manyFigures;
using AppTest::readFile;
using AppTest::RunningProgram;

constexpr std::chrono::seconds kLimit{120};
// Enough objects that the resume file takes a while to write, so that the kill comes while
// it is written.
constexpr int kObjects = 3000;
constexpr int kAttempts = 5;

// The files the program saves in its data folder as it ends.
const char* const kEndSaves[] = {"resume.vlp2", "velumo2.ini", "history.ini"};

// Whether `name` is the temporary file of a save of one of them: that name and more.
bool isEndSaveTemporary(const std::string& name) {
  for (const char* saved : kEndSaves) {
    const std::string prefix = std::string(saved) + ".";
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

std::vector<std::string> endSaveTemporaries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (isEndSaveTemporary(entry.path().filename().string()))
      names.push_back(entry.path().filename().string());
  return names;
}

// The state letter of a process ('T' stopped); '?' when it cannot be read.
char processState(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

// Watches `folder` while `begin` sets a save going and stops the program `pid` (SIGSTOP) while
// the save is under way: it is stopped as a file `isTemporary` names appears there, and left
// stopped when it still has that file; a save that ended first lets it go on. `wait` is called
// between looks (a program whose output is read must never wait on a full pipe). False when
// no save was caught before the program ended or the time was up.
template <class IsTemporary, class Begin, class Running, class Wait>
bool stopWhileASaveRuns(pid_t pid, const fs::path& folder, IsTemporary isTemporary, Begin begin,
                        Running running, Wait wait) {
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  EXPECT_GE(watch, 0);
  EXPECT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
  begin();
  bool stopped = false;
  const auto end = std::chrono::steady_clock::now() + kLimit;
  while (!stopped && running() && std::chrono::steady_clock::now() < end) {
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, 5) > 0) {
      alignas(inotify_event) char events[16384];
      const ssize_t got = read(watch, events, sizeof events);
      for (ssize_t at = 0; !stopped && at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const std::string name = event->len > 0 ? event->name : "";
        if (!isTemporary(name)) continue;
        kill(pid, SIGSTOP);
        while (processState(pid) != 'T' && std::chrono::steady_clock::now() < end)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopped = fs::exists(folder / name);
        if (!stopped) kill(pid, SIGCONT);
      }
    }
    wait();
  }
  close(watch);
  return stopped;
}

// The same, and the program caught in its save is killed there (as a power cut ends it).
template <class IsTemporary, class Begin, class Running, class Wait>
bool killWhileASaveRuns(pid_t pid, const fs::path& folder, IsTemporary isTemporary, Begin begin,
                        Running running, Wait wait) {
  const bool stopped = stopWhileASaveRuns(pid, folder, isTemporary, begin, running, wait);
  if (stopped) kill(pid, SIGKILL);
  return stopped;
}

// Starts the program, asks it to end and kills it while one of its end's saves is under way.
// False when every save ended before the program could be stopped.
bool killDuringASave(const fs::path& dataHome, const fs::path& data) {
  RunningProgram program(dataHome);
  if (!program.waitForOutput("[App::run] started", kLimit)) {
    ADD_FAILURE() << program.output();
    return false;
  }
  const bool killed = killWhileASaveRuns(
      program.pid(), data, isEndSaveTemporary,
      [&] { EXPECT_EQ(kill(program.pid(), SIGTERM), 0); }, [&] { return program.running(); },
      [&] { program.readOutputFor(std::chrono::milliseconds(1)); });
  const int status = program.waitForExit(kLimit);
  if (killed) EXPECT_EQ(status, 128 + SIGKILL) << program.output();
  return killed;
}

class KilledSave : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(dataHome_);
    fs::create_directories(dataHome_ / "velumo2");
  }
  void TearDown() override { fs::remove_all(dataHome_); }

  const fs::path dataHome_ =
      fs::temp_directory_path() / ("velumo2-killed-save-" + std::to_string(getpid()));
};

// The user's work is in the resume file, and the program is killed while its end saves it.
TEST_F(KilledSave, TheNextStartRemovesTheTemporaryAKilledSaveLeft) {
  const fs::path& dataHome = dataHome_;
  const fs::path data = dataHome / "velumo2";
  std::ofstream(data / "velumo2.ini", std::ios::binary)
      << "[Logger]\r\nDebuggerLogLevel=2\r\nFileLogLevel=2\r\n[Translate]\r\nLanguage=\r\n"
         "[Edit]\r\nEditResume=1\r\n";
  std::ofstream(data / "resume.vlp2", std::ios::binary) << manyFigures(kObjects);

  bool killed = false;
  for (int attempt = 0; attempt < kAttempts && !killed; ++attempt)
    killed = killDuringASave(dataHome, data);
  ASSERT_TRUE(killed) << "no save was caught under way in " << kAttempts << " runs";
  const std::vector<std::string> left = endSaveTemporaries(data);
  ASSERT_FALSE(left.empty());
  // The save that was cut off took nothing of the file it was to replace.
  EXPECT_EQ(figuresIn(readFile(data / "resume.vlp2")), std::size_t{kObjects});

  {
    RunningProgram next(dataHome);
    ASSERT_TRUE(next.waitForOutput("[App::run] started", kLimit)) << next.output();
    EXPECT_EQ(endSaveTemporaries(data), std::vector<std::string>{}) << left.front();
    EXPECT_EQ(kill(next.pid(), SIGTERM), 0);
    EXPECT_EQ(next.waitForExit(kLimit), 0) << next.output();
  }
  // The work comes through in the resume file, and no save left anything behind.
  EXPECT_EQ(figuresIn(readFile(data / "resume.vlp2")), std::size_t{kObjects});
  EXPECT_EQ(endSaveTemporaries(data), std::vector<std::string>{});
}

// The exit's save of the resume file takes longer than the whole bound on the end (the
// program is stopped for 5 s while the save's temporary is there, as a slow disk holds it)
// and succeeds: every save succeeded, so the end is the orderly one, with status 0 and the
// work in the resume file, not a forced end the moment the save is done.
TEST_F(KilledSave, AnExitWhoseSaveIsSlowButSucceedsEndsInOrder) {
  const AppTest::ProgramsOwnOrderlyEnd orderlyEnd;
  const fs::path data = dataHome_ / "velumo2";
  std::ofstream(data / "velumo2.ini", std::ios::binary)
      << "[Logger]\r\nDebuggerLogLevel=2\r\nFileLogLevel=2\r\n[Translate]\r\nLanguage=\r\n"
         "[Edit]\r\nEditResume=1\r\n";
  std::ofstream(data / "resume.vlp2", std::ios::binary) << manyFigures(kObjects);
  const auto resumeSave = [](const std::string& name) {
    return name.rfind("resume.vlp2.", 0) == 0 && name != "resume.vlp2.saved";
  };
  bool held = false;
  for (int attempt = 0; attempt < kAttempts && !held; ++attempt) {
    RunningProgram program(dataHome_);
    ASSERT_TRUE(program.waitForOutput("[App::run] started", kLimit)) << program.output();
    held = stopWhileASaveRuns(
        program.pid(), data, resumeSave, [&] { EXPECT_EQ(kill(program.pid(), SIGTERM), 0); },
        [&] { return program.running(); },
        [&] { program.readOutputFor(std::chrono::milliseconds(1)); });
    if (held) {
      // Longer than the orderly end's 4 s.
      std::this_thread::sleep_for(std::chrono::seconds(5));
      kill(program.pid(), SIGCONT);
    }
    const int status = program.waitForExit(kLimit);
    program.waitForOutput("[App::QuitBound] the orderly end released the services",
                          std::chrono::seconds(5));
    if (!held) continue;
    EXPECT_EQ(status, 0) << program.output();
    EXPECT_EQ(program.output().find("[App::QuitBound] the shut-down did not end within "),
              std::string::npos)
        << program.output();
    EXPECT_EQ(program.output().find("QuitBackup"), std::string::npos) << program.output();
  }
  ASSERT_TRUE(held) << "no save was caught under way in " << kAttempts << " runs";
  EXPECT_EQ(figuresIn(readFile(data / "resume.vlp2")), std::size_t{kObjects});
  EXPECT_EQ(endSaveTemporaries(data), std::vector<std::string>{});
}

}  // namespace

// Named apart: the test programs are built from unity sources, which share the unnamed one.
namespace KilledSaveDesktop {

using namespace DesktopTest;

// A project large enough that its save takes a while.
constexpr int kProjectObjects = 10000;

// The temporary files of saves of `project` in its folder.
std::vector<std::string> temporariesOf(const fs::path& project) {
  std::vector<std::string> names;
  const std::string prefix = project.filename().string() + ".velumo-save";
  for (const auto& entry : fs::directory_iterator(project.parent_path()))
    if (entry.path().filename().string().rfind(prefix, 0) == 0)
      names.push_back(entry.path().filename().string());
  return names;
}

class KilledProjectSave : public DesktopWindow {};

// The user presses Ctrl+S on their project, and the program is killed while it writes (a
// power cut, the system's out-of-memory killer). The project in the user's folder stays
// byte for byte, and the next start, with no project named, removes what the save left
// beside it.
TEST_F(KilledProjectSave, TheNextStartRemovesWhatAKilledCtrlSLeftBesideTheProject) {
  const fs::path project = work_ / "big.vlp2";
  std::ofstream(project, std::ios::binary) << AppTest::manyFigures(kProjectObjects);
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  ASSERT_TRUE(E2e::waitUntil(
      [&] { return editor_->output().find("[App::run] started") != std::string::npos; },
      kStartLimit))
      << editor_->output();
  ASSERT_TRUE(editor_->sync(kPlacementLimit)) << editor_->output();
  const pid_t pid = editor_->process()->pid();
  const std::string prefix = project.filename().string() + ".velumo-save";
  // The file a save ended with: the finished save renames a new one over the project.
  const auto fileNow = [&] {
    struct stat info {};
    return ::stat(project.c_str(), &info) == 0 ? info.st_ino : ino_t{0};
  };
  std::string before;
  bool killed = false;
  for (int attempt = 0; attempt < kAttempts && !killed; ++attempt) {
    // An earlier Ctrl+S that ended wrote the file anew: what it holds now is what must stay.
    before = AppTest::readFile(project);
    const ino_t unsaved = fileNow();
    killed = killWhileASaveRuns(
        pid, work_, [&](const std::string& name) { return name.rfind(prefix, 0) == 0; },
        [&] { EXPECT_TRUE(editor_->key("ctrl+s")); },
        [&] { return editor_->process()->running() && fileNow() == unsaved; },
        // The editor's output goes to a file: no pipe to keep read between looks.
        [] { std::this_thread::yield(); });
    if (!killed) ASSERT_TRUE(editor_->sync(kPlacementLimit)) << editor_->output();
  }
  ASSERT_TRUE(killed) << "no save was caught under way in " << kAttempts << " tries\n"
                      << editor_->output();
  EXPECT_EQ(editor_->process()->waitForExit(kExitLimit), 128 + SIGKILL);
  const std::vector<std::string> left = temporariesOf(project);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(AppTest::readFile(project), before) << "the killed save touched the project";

  editor_.emplace(display_, work_ / "data", work_ / "velumo2-next.out", work_);
  ASSERT_NO_FATAL_FAILURE(startEditor());
  ASSERT_TRUE(E2e::waitUntil(
      [&] { return editor_->output().find("[App::run] started") != std::string::npos; },
      kStartLimit))
      << editor_->output();
  EXPECT_EQ(temporariesOf(project), std::vector<std::string>{}) << left.front();
  EXPECT_EQ(AppTest::readFile(project), before);
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace KilledSaveDesktop
