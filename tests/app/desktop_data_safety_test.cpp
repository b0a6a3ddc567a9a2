// The ways a user's work could be lost, one row each: what the user had, what happened to the
// program, and where the work must be afterwards. Each row runs the whole program on a
// virtual desktop of its own, made to lose the work the way a user's day would: a logout or a
// closed terminal (a quit signal) after an edit made through the window, with a question or
// a box open (the start's offer of a recovery backup among them), the display that goes (also
// while an export, the preview's playback or a long draw runs: the work is kept first), a
// resume file that does not load or that an accepted offer leaves unopened, an exit whose save
// fails, an end that a held script run forces (also while an edit waits for it), no folder
// that can take the backup, an export over an earlier file cut short by a logout, a kill or a
// limit on the size of a file, a project file cut short, a save of a long name or through a
// link, a project in the backup folder reached by a link, a resume file beside a mark that
// does not vouch for it, a start that fails. (A save killed part-way, a failed save's
// reason and a project past the size the reader takes have whole-program and file-level tests
// of their own: killed_save_test, save_failure_test, project_file_test.)
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cut_project.h"
#include "desktop_fixture.h"
#include "quit_bound_project.h"
#include "running_program.h"
#include "small_movie.h"
#include "system/sanitizers.h"

// Named apart: the test programs are built from unity sources, which share the unnamed one.
namespace DesktopDataSafetyTest {

using namespace DesktopTest;

// A project of one figure on the first layer, the object an edit deletes.
const std::string kProject = squareFigureProject("100", "ff0000");
// The object's section in a saved project: gone once the edit deleted it.
constexpr const char* kObjectSection = "\r\n[0]\r\nlayer=0\r\n";

// The AVI writer's item of the export menu, given F9: the export starts from the keyboard.
constexpr const char* kExportKeyFile =
    "[shortcut.0]\r\nname=ファイル:AVIファイル出力\r\ncode=120\r\n";

// A square figure over 100 000 frames: the export runs far longer than the test waits.
std::string longProject() {
  std::string project = squareFigureProject("100", "ff0000");
  const std::string range = "frame=0,29\r\n";
  project.replace(project.find(range), range.size(), "frame=0,99999\r\n");
  return project;
}

// The dialogs of the program shown now other than `known`; the first, or nothing.
std::optional<std::string> newDialog(const E2e::EditorSession& editor, const std::string& known) {
  for (const std::string& dialog : editor.otherWindows().dialogs)
    if (dialog != known) return dialog;
  return std::nullopt;
}

// The size of the largest file beside `target` whose name begins with the target's.
std::uintmax_t writtenBeside(const fs::path& target) {
  std::uintmax_t largest = 0;
  std::error_code error;
  const std::string prefix = target.filename().string() + ".";
  for (const auto& entry : fs::directory_iterator(target.parent_path(), error))
    if (entry.path().filename().string().rfind(prefix, 0) == 0)
      largest = std::max(largest, entry.file_size(error));
  return largest;
}

// Presses F9 and chooses `target` in the export's save dialog: the whole path typed into the
// name box, Return, and "y" when the dialog asks whether to replace the file that is there.
// False when a step failed.
bool chooseExportTarget(E2e::EditorSession& editor, const fs::path& target) {
  EXPECT_TRUE(editor.key("F9"));
  const std::optional<std::string> dialog = editor.waitForBox(kPlacementLimit);
  if (!dialog) {
    ADD_FAILURE() << "F9 opened no save dialog\n" << editor.output();
    return false;
  }
  // The name box has the focus: the whole path replaces what it proposes.
  EXPECT_TRUE(editor.key("ctrl+a", *dialog));
  EXPECT_TRUE(editor.typeText(target.string(), *dialog));
  EXPECT_TRUE(editor.key("Return", *dialog));
  // The dialog asks whether to replace the file; "y" answers Yes, as the user agrees to.
  std::optional<std::string> question;
  const bool asked = E2e::waitUntil(
      [&] { return (question = newDialog(editor, *dialog)).has_value(); }, kPlacementLimit);
  EXPECT_TRUE(asked) << "no question about replacing the file\n" << editor.output();
  if (question) EXPECT_TRUE(editor.key("y", *question));
  EXPECT_TRUE(editor.waitUntilGone(*dialog, kPlacementLimit));
  return asked;
}

// Chooses `target` for the AVI export and waits until frames of the new file are written
// beside it; false when the export did not get that far.
bool startTheExportOver(E2e::EditorSession& editor, const fs::path& target) {
  if (!chooseExportTarget(editor, target)) return false;
  const std::string started = "export file start : " + target.string();
  const bool began = E2e::waitUntil(
      [&] { return editor.output().find(started) != std::string::npos; }, kPlacementLimit);
  EXPECT_TRUE(began) << "the export did not start\n" << editor.output();
  // Once frames are written: the new file, beside the target under a name of its own, holds
  // more than two of them (640 x 360 at 24 bits).
  const bool written = E2e::waitUntil(
      [&] { return writtenBeside(target) > 2 * 640 * 360 * 3; }, kPlacementLimit);
  EXPECT_TRUE(written) << "no frames were written\n" << editor.output();
  return began && written;
}

// The names in `folder`.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The earlier complete export the export row writes over.
const std::string kEarlierExport = "an earlier complete export\n" + std::string(100000, 'e');

class DataSafety : public DesktopWindow {
 protected:
  fs::path data() const { return work_ / "data" / "velumo2"; }
  fs::path project() const { return work_ / "p.vlp2"; }
  void addSettings(const std::string& lines) {
    std::ofstream(settingsFile(), std::ios::binary | std::ios::app) << lines;
  }
  // The files of `folder` whose names begin with `prefix` and end with `suffix`.
  static std::vector<fs::path> filesOf(const fs::path& folder, const std::string& prefix,
                                       const std::string& suffix = ".vlp2") {
    std::vector<fs::path> found;
    if (!fs::is_directory(folder)) return found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0 && name.size() >= suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        found.push_back(entry.path());
    }
    return found;
  }
  std::vector<fs::path> quitBackups() const { return filesOf(data() / "Backup", "QuitBackup_"); }
  // The box a failed start showed, once it was answered.
  std::optional<std::string> startFailureBox;

  // The user's edit: the figure selected in the timeline and deleted. Unsaved from now on.
  // Input that comes while the start still opens the project is not the user's yet: the
  // edit waits for the end of the start, and is made again until the program says it is.
  void deleteTheObject() {
    const auto logged = [&](const char* line) {
      return editor_->output().find(line) != std::string::npos;
    };
    ASSERT_TRUE(E2e::waitUntil([&] { return logged("[App::run] started"); }, kStartLimit))
        << editor_->output();
    constexpr const char* kDeleted = "delete object num=1";
    std::optional<E2e::Picture> focused;
    for (int attempt = 0; attempt < 3 && !logged(kDeleted); ++attempt) {
      ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
      focused = look("focused.png");
      ASSERT_TRUE(editor_->key("Delete"));
      ASSERT_TRUE(editor_->sync(kPlacementLimit)) << editor_->output();
      (void)E2e::waitUntil([&] { return logged(kDeleted); }, Milliseconds(5000));
    }
    ASSERT_TRUE(logged(kDeleted)) << "the deletion did not begin\n" << editor_->output();
    // The line comes as the deletion begins; it is made once the frame drawn meanwhile lets
    // go of the edit data, which a busy machine can make last seconds (and show the wait's
    // window): the edit is there once the timeline shows the row without the object.
    ASSERT_TRUE(E2e::waitUntil(
        [&] { return layerRowChanges(*focused, look("deleted.png")) > 200; }, kStartLimit))
        << "the edit was not made\n" << editor_->output();
  }
  // The window's close button, as the window manager sends it; the question about the unsaved
  // edit it brings up. A request that reached a busy program too early is sent again.
  std::optional<std::string> askToClose() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      EXPECT_TRUE(editor_->requestClose());
      if (std::optional<std::string> box = editor_->waitForBox(Milliseconds(10000))) return box;
    }
    ADD_FAILURE() << "no question before closing\n" << editor_->output();
    return std::nullopt;
  }
  // Sends `signal` and waits for the end; its status.
  int endWith(int signal) {
    EXPECT_TRUE(editor_->process()->signal(signal));
    const std::optional<int> status = editor_->process()->waitForExit(kExitLimit);
    EXPECT_TRUE(status) << "the program still runs\n" << editor_->output();
    return status.value_or(-1);
  }
  // The one recovery backup the end left: it holds the edit (the figure deleted, the scene
  // kept) and is marked for the next start.
  void expectTheEditKeptInOneRecoveryBackup() {
    const std::vector<fs::path> backups = quitBackups();
    ASSERT_EQ(backups.size(), 1u) << editor_->output();
    const std::string kept = readFile(backups[0]);
    EXPECT_NE(kept.find("video.width=640"), std::string::npos) << kept;
    EXPECT_EQ(kept.find(kObjectSection), std::string::npos) << "the edit is not in it\n" << kept;
    EXPECT_TRUE(fs::exists(backups[0].string() + ".offer")) << "not offered at the next start";
    EXPECT_NE(editor_->output().find(backups[0].string()), std::string::npos)
        << "nobody is told where the work went\n" << editor_->output();
  }
  // The end kept the work before it wrote anything else: the line that says where the work
  // went comes before the one that says the settings and the recent files are written.
  void expectTheWorkKeptFirst() {
    const std::string output = editor_->output();
    const std::size_t kept = output.find("velumo2: the unsaved work was kept in ");
    const std::size_t settings = output.find("the settings and the recent files are written");
    ASSERT_NE(kept, std::string::npos) << output;
    ASSERT_NE(settings, std::string::npos) << output;
    EXPECT_LT(kept, settings) << "the settings were written before the work was kept\n" << output;
  }
  // Whether the window's picture, once settled, changes after `step` (the preview plays: the
  // cursor and the frame number move on).
  bool windowChangesAfter(const std::function<void()>& step) {
    const E2e::Picture still = lookUntil([](const E2e::Picture&) { return true; }, "still.png");
    step();
    const auto deadline = std::chrono::steady_clock::now() + kPlacementLimit;
    while (std::chrono::steady_clock::now() < deadline)
      if (look("moving.png").pixels != still.pixels) return true;
    return false;
  }
  // No thread faulted while the program ended (the fence of the end would have stopped it).
  void expectNoThreadFaulted() {
    const std::string output = editor_->output();
    EXPECT_EQ(output.find("was stopped by signal"), std::string::npos) << output;
  }
  // The end of the display's exit() call said all it logged, its last line too: the process
  // ends without the logger's own end, which would have waited for standard error.
  void expectTheEndSaidToTheLast() {
    const std::string output = editor_->output();
    EXPECT_NE(output.find("the end of the exit() call is done"), std::string::npos) << output;
  }
  // Starts the program again on the same data folder, up to its main window.
  void startAgain() {
    editor_.emplace(display_, work_ / "data", work_ / "velumo2-next.out", work_);
    ASSERT_TRUE(editor_->start()) << editor_->process()->error();
    ASSERT_TRUE(editor_->waitForMainWindow(kStartLimit)) << editor_->output();
  }
  // Starts the program again with no argument (its output in `outputName`) and answers the
  // start's warnings about the graphics device as a user would, until the log holds `logged`.
  void restartUntilLogged(const std::string& logged,
                          const std::string& outputName = "velumo2-next.out") {
    editor_.emplace(display_, work_ / "data", work_ / outputName, work_);
    ASSERT_TRUE(editor_->start()) << editor_->process()->error();
    const auto reached = [&] { return editor_->output().find(logged) != std::string::npos; };
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (!reached() && std::chrono::steady_clock::now() < deadline) {
      if (const std::optional<std::string> warning = editor_->waitForBox(Milliseconds(200))) {
        if (reached()) break;
        (void)editor_->key("Return", *warning);
        (void)editor_->waitUntilGone(*warning, kPlacementLimit);
      }
    }
    ASSERT_TRUE(reached()) << "the start did not get to: " << logged << "\n"
                           << editor_->output();
  }
  // Starts the program again; it opens `opened` (the resume file) by itself.
  void restartOpening(const fs::path& opened) {
    ASSERT_NO_FATAL_FAILURE(restartUntilLogged("load project file : " + opened.string()));
    ASSERT_TRUE(editor_->waitForMainWindow(kStartLimit)) << editor_->output();
  }
  // Starts the program (its output in `outputName`) up to the start's question about the
  // recovery backup; the question's box.
  std::optional<std::string> startUntilTheOffer(const fs::path& backup,
                                                const std::string& outputName) {
    // The log says when the question about the backup comes.
    restartUntilLogged(
        "a recovery backup holds work an earlier end left unsaved : " + backup.string(),
        outputName);
    if (HasFatalFailure()) return std::nullopt;
    std::optional<std::string> box = editor_->waitForBox(kStartLimit);
    EXPECT_TRUE(box) << "no question about the backup\n" << editor_->output();
    return box;
  }
  // Starts the program again and answers the start's question about the recovery backup
  // with OK: the backup opens as unsaved work.
  void restartAndOpenTheRecoveryBackup(const fs::path& backup,
                                       const std::string& outputName = "velumo2-next.out") {
    const std::optional<std::string> box = startUntilTheOffer(backup, outputName);
    ASSERT_TRUE(box);
    // OK is the button beside the default Cancel.
    ASSERT_TRUE(editor_->key("Tab", *box));
    ASSERT_TRUE(editor_->key("space", *box));
    ASSERT_TRUE(editor_->waitForMainWindow(kStartLimit)) << editor_->output();
    ASSERT_TRUE(E2e::waitUntil(
        [&] {
          return editor_->output().find("load project file : " + backup.string()) !=
                 std::string::npos;
        },
        kStartLimit))
        << editor_->output();
  }
  // A recovery backup an earlier end left, with its mark: the project with its figure.
  fs::path recoveryBackup() const {
    return data() / "Backup" / "QuitBackup_2026-12-16_10-00-00-000-1234.vlp2";
  }
  fs::path leaveARecoveryBackup() const {
    const fs::path backup = recoveryBackup();
    fs::create_directories(backup.parent_path());
    std::ofstream(backup, std::ios::binary) << kProject;
    std::ofstream(backup.string() + ".offer", std::ios::binary);
    return backup;
  }
};

// A row of the table: what the user had and did, what happened, and where the work must be.
struct LossCase {
  const char* name;
  // Prepares the data folder and starts the program (through the fixture).
  std::function<void(DataSafety&)> setUpAndStart;
  // What happens to the program, up to its end; gives the exit status.
  std::function<int(DataSafety&)> happen;
  int expectedStatus;
  // Where the work must be now.
  std::function<void(DataSafety&)> check;
};

// The fixture's steps, reachable from the rows.
class DataSafetyRow : public DataSafety, public ::testing::WithParamInterface<LossCase> {
 public:
  using DataSafety::addSettings;
  using DataSafety::askToClose;
  using DataSafety::data;
  using DataSafety::deleteTheObject;
  using DataSafety::editor_;
  using DataSafety::endWith;
  using DataSafety::expectNoThreadFaulted;
  using DataSafety::expectTheEndSaidToTheLast;
  using DataSafety::expectTheEditKeptInOneRecoveryBackup;
  using DataSafety::expectTheWorkKeptFirst;
  using DataSafety::windowChangesAfter;
  using DataSafety::project;
  using DataSafety::quitBackups;
  using DataSafety::startEditor;
  using DataSafety::work_;
  using DataSafety::filesOf;
  using DataSafety::settingsFile;
  using DataSafety::startFailureBox;
  using DataSafety::restartOpening;
  using DataSafety::display_;
  using DataSafety::leaveARecoveryBackup;
  using DataSafety::recoveryBackup;
  using DataSafety::startUntilTheOffer;
  using DataSafety::restartAndOpenTheRecoveryBackup;
  using DataSafety::startAgain;
};

void startWithTheProject(DataSafety& row) {
  auto& self = static_cast<DataSafetyRow&>(row);
  std::ofstream(self.project(), std::ios::binary) << kProject;
  ASSERT_NO_FATAL_FAILURE(self.startEditor({self.project().string()}));
  ASSERT_NO_FATAL_FAILURE(self.deleteTheObject());
}

int signalAfterTheEdit(DataSafety& row, int signal) {
  return static_cast<DataSafetyRow&>(row).endWith(signal);
}

void theEditIsInTheRecoveryBackupAndTheFileUntouched(DataSafety& row) {
  auto& self = static_cast<DataSafetyRow&>(row);
  self.expectTheEditKeptInOneRecoveryBackup();
  self.expectTheWorkKeptFirst();
  // The user's own file is not written behind their back.
  EXPECT_EQ(readFile(self.project()), kProject);
}

// The cut project opened from the command line; its damage box answered.
void startWithTheCutProject(DataSafety& row) {
  auto& self = static_cast<DataSafetyRow&>(row);
  std::ofstream(self.project(), std::ios::binary) << AppTest::cutProject();
  ASSERT_NO_FATAL_FAILURE(self.startEditor({self.project().string()}));
  const std::string said = "読み込んだオブジェクト: 2（ファイルの記録: 3）";
  ASSERT_TRUE(E2e::waitUntil(
      [&] { return self.editor_->output().find(said) != std::string::npos; }, kPlacementLimit))
      << self.editor_->output();
  if (const std::optional<std::string> box = self.editor_->waitForBox(Milliseconds(2000))) {
    ASSERT_TRUE(self.editor_->key("Return", *box));
    ASSERT_TRUE(self.editor_->waitUntilGone(*box, kPlacementLimit));
  }
}

// The session's settings and recent files were written: velumo2.ini holds more than the lines
// the test gave it, and history.ini names the project.
void theSettingsAndHistoryAreWritten(DataSafety& row) {
  auto& self = static_cast<DataSafetyRow&>(row);
  const std::string ini = readFile(self.settingsFile());
  EXPECT_FALSE(iniValue(ini, "Window", "w").empty()) << "velumo2.ini not written\n" << ini;
  const std::string history = readFile(self.data() / "history.ini");
  EXPECT_NE(history.find(self.project().string()), std::string::npos) << history;
}

// The held script's project of the forced-end rows: the figure to delete on the first layer,
// the script that holds on a second object later in the scene. The program gets its own time
// for the orderly end, not the longer one of the other tests' programs. The edit is made
// first, then the cursor goes to the last frame, where the script runs and holds.
std::string heldRunProject() {
  return kProject + "[1]\r\nlayer=1\r\nframe=30,59\r\n[1.0]\r\neffect.name=図形\r\n[1.1]\r\n"
                    "effect.name=" + AppTest::pipeHold().name +
         "\r\n[1.2]\r\neffect.name=標準描画\r\n";
}

void startWithAHeldRunAfterAnEdit(DataSafety& row, const std::string& settings) {
  auto& self = static_cast<DataSafetyRow&>(row);
  const AppTest::EndHold& hold = AppTest::pipeHold();
  AppTest::installEndHold(self.data(), hold);
  self.addSettings(settings);
  std::ofstream(self.project(), std::ios::binary) << heldRunProject();
  {
    const AppTest::ProgramsOwnOrderlyEnd orderlyEnd;
    ASSERT_NO_FATAL_FAILURE(self.startEditor({self.project().string()}));
  }
  ASSERT_NO_FATAL_FAILURE(self.deleteTheObject());
  ASSERT_TRUE(self.editor_->key("End"));
  ASSERT_TRUE(E2e::waitUntil(
      [&] { return self.editor_->output().find(hold.holdsLine) != std::string::npos; },
      kStartLimit))
      << self.editor_->output();
}

// Whether this test may run the program in a mount namespace of its own (as root, where the
// system lets it).
bool mountNamespacesAllowed() {
  return ::geteuid() == 0 &&
         E2e::runCommand({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/true"},
                         E2e::environmentWith({}, {}), kPlacementLimit)
                 .status == 0;
}

// The crash wrote the edit to one recovery backup, marked for the next start, said where on
// standard error, left the user's file alone; the next start offers it.
void theEditIsInTheCrashBackupAndOffered(DataSafety& row, const std::string& projectText) {
  auto& self = static_cast<DataSafetyRow&>(row);
  const std::vector<fs::path> backups = self.filesOf(self.data() / "Backup", "CrashBackup_");
  ASSERT_EQ(backups.size(), 1u) << self.editor_->output();
  const std::string kept = readFile(backups[0]);
  EXPECT_NE(kept.find("video.width=640"), std::string::npos) << kept;
  EXPECT_EQ(kept.find(kObjectSection), std::string::npos) << "the edit is not in it\n" << kept;
  EXPECT_TRUE(kept.ends_with("[end]\r\nobjects=" +
                             std::to_string(projectText == kProject ? 0 : 1) + "\r\n"))
      << kept;
  EXPECT_TRUE(fs::exists(backups[0].string() + ".offer")) << "not offered at the next start";
  EXPECT_NE(self.editor_->output().find("its unsaved work was kept in " + backups[0].string()),
            std::string::npos)
      << self.editor_->output();
  EXPECT_EQ(readFile(self.project()), projectText);
  EXPECT_TRUE(self.startUntilTheOffer(backups[0], "velumo2-next.out"));
}

// ---- a crash after an edit ----

// What happen() gives for a program that ended as a crash of `signal` does: by the signal, or,
// in the sanitized build, by the checker's report of it.
constexpr int kEndedByTheCrash = -2;
int crashStatus(int status, int signal) {
  const bool checked = System::kAddressSanitizer || System::kThreadSanitizer;
  return status == 128 + signal || (checked && status > 0) ? kEndedByTheCrash : status;
}

// The log's word that the copy a crash writes holds the edit made so far.
constexpr const char* kCrashCopyReady = "a crash from now on keeps the unsaved work";

// The project opened, its figure deleted, and the copy for a crash made of it.
void startWithTheProjectUntilACrashKeepsIt(DataSafety& row) {
  auto& self = static_cast<DataSafetyRow&>(row);
  ASSERT_NO_FATAL_FAILURE(startWithTheProject(row));
  ASSERT_TRUE(E2e::waitUntil(
      [&] { return self.editor_->output().find(kCrashCopyReady) != std::string::npos; },
      kPlacementLimit))
      << "no copy of the edit was made\n" << self.editor_->output();
}

// Sends `signal` as another process would (a crash's own signal); the end, as a crash's.
int crashWith(DataSafety& row, int signal) {
  return crashStatus(static_cast<DataSafetyRow&>(row).endWith(signal), signal);
}

// An installed filter script whose foreign-function call `call` crashes its render thread.
AppTest::EndHold crashingScript(const char* name, const char* call) {
  return {name, std::string("debug_print('crashing') local ffi = require('ffi') ") + call + "\n",
          std::string("[SCRIPT] [") + name + "] crashing\n"};
}
const AppTest::EndHold kNullWrite = crashingScript("null_write", "ffi.cast('int*', 0)[0] = 1");
const AppTest::EndHold kAbort =
    crashingScript("abort_call", "ffi.cdef('void abort(void);') ffi.C.abort()");

// The figure to delete, and later in the scene a second figure with `script` as its filter.
std::string crashingScriptProject(const AppTest::EndHold& script) {
  return kProject + "[1]\r\nlayer=1\r\nframe=30,59\r\n[1.0]\r\neffect.name=図形\r\n[1.1]\r\n"
                    "effect.name=" + script.name + "\r\n[1.2]\r\neffect.name=標準描画\r\n";
}

// The script installed, the figure deleted and the copy made; the cursor goes to the last
// frame, where the script runs on the render thread and crashes it.
LossCase crashOfAScriptAfterAnEdit(const char* name, const AppTest::EndHold& script,
                                   int signal) {
  return {name,
          [&script](DataSafety& row) {
            auto& self = static_cast<DataSafetyRow&>(row);
            AppTest::installEndHold(self.data(), script);
            std::ofstream(self.project(), std::ios::binary) << crashingScriptProject(script);
            ASSERT_NO_FATAL_FAILURE(self.startEditor({self.project().string()}));
            ASSERT_NO_FATAL_FAILURE(self.deleteTheObject());
            ASSERT_TRUE(E2e::waitUntil(
                [&] { return self.editor_->output().find(kCrashCopyReady) != std::string::npos; },
                kPlacementLimit))
                << self.editor_->output();
          },
          [signal](DataSafety& row) {
            auto& self = static_cast<DataSafetyRow&>(row);
            EXPECT_TRUE(self.editor_->key("End"));
            return crashStatus(
                self.editor_->process()->waitForExit(kExitLimit).value_or(-1), signal);
          },
          kEndedByTheCrash,
          [&script](DataSafety& row) {
            auto& self = static_cast<DataSafetyRow&>(row);
            EXPECT_NE(self.editor_->output().find(script.holdsLine), std::string::npos)
                << self.editor_->output();
            theEditIsInTheCrashBackupAndOffered(row, crashingScriptProject(script));
          }};
}

// The resume file of another project than the recovery backup's (a green figure).
const std::string kOtherResumedProject = squareFigureProject("100", "00ff00");

// The long project open, F9 bound to the AVI export, and an earlier complete export at
// movies/prev.avi.
void startWithAnExportProject(DataSafety& row, const std::string& project) {
  auto& self = static_cast<DataSafetyRow&>(row);
  std::ofstream(self.data() / "keyboard.ini", std::ios::binary) << kExportKeyFile;
  std::ofstream(self.project(), std::ios::binary) << project;
  const fs::path target = self.work_ / "movies" / "prev.avi";
  fs::create_directories(target.parent_path());
  std::ofstream(target, std::ios::binary) << kEarlierExport;
  ASSERT_NO_FATAL_FAILURE(self.startEditor({self.project().string()}));
  ASSERT_TRUE(self.editor_->sync(kPlacementLimit));
}
void startWithTheExportProject(DataSafety& row) { startWithAnExportProject(row, longProject()); }

// The long project with a second figure on the second layer over the same frames: once the
// edit deleted the first, the export still has 100 000 frames to write.
std::string longTwoFigureProject() {
  return longProject() +
         "[1]\r\nlayer=1\r\nframe=0,99999\r\n[1.0]\r\neffect.name=図形\r\n図形の種類=四角形\r\n"
         "サイズ=50\r\n色=0000ff\r\n[1.1]\r\neffect.name=標準描画\r\n";
}

// The two-figure project open, its first figure deleted (unsaved work: the menus are grey
// once the export runs), and an AVI export over the earlier file writing frames.
void startAnExportAfterAnEdit(DataSafety& row) {
  auto& self = static_cast<DataSafetyRow&>(row);
  ASSERT_NO_FATAL_FAILURE(startWithAnExportProject(row, longTwoFigureProject()));
  ASSERT_NO_FATAL_FAILURE(self.deleteTheObject());
  ASSERT_TRUE(startTheExportOver(*self.editor_, self.work_ / "movies" / "prev.avi"));
}

// The two-figure project open with sound going nowhere, its first figure deleted, and the
// preview playing.
void startPlaybackAfterAnEdit(DataSafety& row) {
  auto& self = static_cast<DataSafetyRow&>(row);
  std::ofstream(self.project(), std::ios::binary) << longTwoFigureProject();
  ASSERT_NO_FATAL_FAILURE(self.startEditor({self.project().string()}, {"SDL_AUDIODRIVER=dummy"}));
  ASSERT_NO_FATAL_FAILURE(self.deleteTheObject());
  ASSERT_TRUE(self.windowChangesAfter([&] { ASSERT_TRUE(self.editor_->key("space")); }))
      << "the preview does not play\n" << self.editor_->output();
}

// An installed filter script that draws for two seconds: blur after blur of its object, on
// the render thread, with a line to the log when it begins.
const AppTest::EndHold& longDraw() {
  static const AppTest::EndHold draw{
      "long_draw",
      "debug_print('drawing') local t = os.clock() "
      "while os.clock() - t < 2 do obj.effect('ぼかし', '範囲', 50) end\n",
      "[SCRIPT] [long_draw] drawing\n"};
  return draw;
}

// The figure to delete on the first layer, and over the same frames a second figure with the
// long draw as its filter.
std::string longDrawProject() {
  return kProject + "[1]\r\nlayer=1\r\nframe=0,29\r\n[1.0]\r\neffect.name=図形\r\n[1.1]\r\n"
                    "effect.name=" + longDraw().name + "\r\n[1.2]\r\neffect.name=標準描画\r\n";
}

// The long-draw project open, its first figure deleted, and the frame that follows the edit
// being drawn.
void startALongDrawAfterAnEdit(DataSafety& row) {
  auto& self = static_cast<DataSafetyRow&>(row);
  AppTest::installEndHold(self.data(), longDraw());
  std::ofstream(self.project(), std::ios::binary) << longDrawProject();
  ASSERT_NO_FATAL_FAILURE(self.startEditor({self.project().string()}));
  ASSERT_NO_FATAL_FAILURE(self.deleteTheObject());
  const std::size_t edited = self.editor_->output().find("delete object num=1");
  const auto drawing = [&] {
    return self.editor_->output().find(longDraw().holdsLine, edited) != std::string::npos;
  };
  ASSERT_TRUE(E2e::waitUntil(drawing, kPlacementLimit))
      << "the frame after the edit is not drawn\n" << self.editor_->output();
}

// The X server ends (a logout, or its crash); the program's status once it has ended.
int endTheDisplay(DataSafety& row) {
  auto& self = static_cast<DataSafetyRow&>(row);
  self.display_.stop();
  return self.editor_->process()->waitForExit(kExitLimit).value_or(-1);
}


// A project of 233 bytes of name (76 Japanese characters), and one reached through a link.
fs::path longNamedProject(DataSafety& row) {
  std::string name;
  for (int i = 0; i < 76; ++i) name += "あ";
  return static_cast<DataSafetyRow&>(row).work_ / (name + ".vlp2");
}
fs::path linkedProject(DataSafety& row) {
  return static_cast<DataSafetyRow&>(row).work_ / "real" / "p.vlp2";
}

// Opens `opened` (the project, or a link to it) and deletes the object: unsaved work.
void openAndDeleteTheObject(DataSafety& row, const fs::path& opened) {
  auto& self = static_cast<DataSafetyRow&>(row);
  ASSERT_NO_FATAL_FAILURE(self.startEditor({opened.string()}));
  ASSERT_NO_FATAL_FAILURE(self.deleteTheObject());
}
// Saves with Ctrl+S and, once `saved` no longer holds the object, ends with a quit signal;
// the end's status.
int saveWithCtrlS(DataSafety& row, const fs::path& saved) {
  auto& self = static_cast<DataSafetyRow&>(row);
  EXPECT_TRUE(self.editor_->key("ctrl+s"));
  EXPECT_TRUE(E2e::waitUntil(
      [&] { return readFile(saved).find(kObjectSection) == std::string::npos; }, kPlacementLimit))
      << "Ctrl+S did not save\n" << self.editor_->output();
  return self.endWith(SIGTERM);
}
// The save is the whole project without the object, nothing unsaved was left to keep, and
// no temporary beside the file.
void theEditIsSavedIn(DataSafety& row, const fs::path& saved) {
  auto& self = static_cast<DataSafetyRow&>(row);
  const std::string bytes = readFile(saved);
  EXPECT_EQ(bytes.find(kObjectSection), std::string::npos) << bytes;
  EXPECT_TRUE(bytes.ends_with("[end]\r\nobjects=0\r\n")) << bytes;
  EXPECT_TRUE(self.quitBackups().empty()) << self.editor_->output();
  for (const auto& entry : fs::directory_iterator(saved.parent_path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == saved.filename().string() ||
                name.rfind(saved.filename().string().substr(0, 100), 0) != 0)
        << "left beside the project: " << name;
  }
}

// The damaged resume file of the resume row: a scene section without its id.
const std::string kDamagedResume = kProject + "[scene.1]\r\nname=Second\r\n";

// The row of a quit signal that comes while the start's offer of a recovery backup is open.
LossCase signalWhileTheRecoveryOfferIsOpen(const char* name, int signal) {
  return {name,
          [](DataSafety& row) {
            auto& self = static_cast<DataSafetyRow&>(row);
            ASSERT_TRUE(self.startUntilTheOffer(self.leaveARecoveryBackup(), "velumo2.out"));
          },
          [signal](DataSafety& row) { return static_cast<DataSafetyRow&>(row).endWith(signal); },
          0,
          [](DataSafety& row) {
            auto& self = static_cast<DataSafetyRow&>(row);
            const fs::path backup = self.recoveryBackup();
            EXPECT_TRUE(fs::exists(backup.string() + ".offer")) << self.editor_->output();
            ASSERT_NO_FATAL_FAILURE(self.restartAndOpenTheRecoveryBackup(backup));
            self.editor_->stop();
          }};
}

// The row of a resume file with unsaved work (another project than the one the start opens)
// beside a mark of saved work holding `mark`: the start moves it aside, the user is told
// where, and the exit writes the opened project in its place.
LossCase resumeFileTheMarkDoesNotVouchFor(const char* name, std::string mark) {
  return {name,
          [mark](DataSafety& row) {
            auto& self = static_cast<DataSafetyRow&>(row);
            self.addSettings("[Edit]\r\nEditResume=1\r\n");
            std::ofstream(self.data() / "resume.vlp2", std::ios::binary) << kOtherResumedProject;
            std::ofstream(self.data() / "resume.vlp2.saved", std::ios::binary) << mark;
            std::ofstream(self.project(), std::ios::binary) << kProject;
            ASSERT_NO_FATAL_FAILURE(self.startEditor({self.project().string()}));
            ASSERT_TRUE(E2e::waitUntil(
                [&] {
                  return self.editor_->output().find("[App::run] started") != std::string::npos;
                },
                kStartLimit))
                << self.editor_->output();
          },
          [](DataSafety& row) { return static_cast<DataSafetyRow&>(row).endWith(SIGTERM); }, 0,
          [](DataSafety& row) {
            auto& self = static_cast<DataSafetyRow&>(row);
            const std::vector<fs::path> kept = self.filesOf(self.data(), "resume_kept_");
            ASSERT_EQ(kept.size(), 1u) << "the resume file was written over\n"
                                       << self.editor_->output();
            EXPECT_EQ(readFile(kept[0]), kOtherResumedProject);
            EXPECT_NE(self.editor_->output().find(kept[0].string()), std::string::npos)
                << "nobody is told where the resume file went\n" << self.editor_->output();
            const std::string resume = readFile(self.data() / "resume.vlp2");
            EXPECT_NE(resume.find("ff0000"), std::string::npos) << resume;
          }};
}

// The user's project lies in the backup folder under the oldest backup's name, and the user
// reaches it through a link of their own name: opened from the command line, or as a recent
// project at a start with no argument. The start trims the backups to none kept; the
// program's own backups go, the user's project stays.
fs::path projectAmongTheBackups(DataSafety& row) {
  return static_cast<DataSafetyRow&>(row).data() / "Backup" /
         "AutoBackup_2020-01-01_00-00-00-000-1.vlp2";
}
LossCase projectReachedByALinkInTheBackupFolder(const char* name, bool opened) {
  return {name,
          [opened](DataSafety& row) {
            auto& self = static_cast<DataSafetyRow&>(row);
            self.addSettings("[Edit]\r\nAutoBackupFileMax=0\r\n");
            const fs::path backups = self.data() / "Backup";
            fs::create_directories(backups);
            for (const char minute : {'1', '2', '3'})
              std::ofstream(backups / ("AutoBackup_2026-12-16_09-0" + std::string(1, minute) +
                                       "-00-000-77.vlp2"),
                            std::ios::binary)
                  << kProject;
            std::ofstream(projectAmongTheBackups(row), std::ios::binary) << kProject;
            const fs::path link = self.work_ / "mywork.vlp2";
            fs::create_symlink(projectAmongTheBackups(row), link);
            if (!opened)
              std::ofstream(self.data() / "history.ini", std::ios::binary)
                  << "[project]\r\n1=" << link.string() << "\r\n";
            ASSERT_NO_FATAL_FAILURE(
                self.startEditor(opened ? std::vector<std::string>{link.string()}
                                        : std::vector<std::string>{}));
            ASSERT_TRUE(self.editor_->sync(kPlacementLimit)) << self.editor_->output();
          },
          [](DataSafety& row) { return static_cast<DataSafetyRow&>(row).endWith(SIGTERM); }, 0,
          [](DataSafety& row) {
            auto& self = static_cast<DataSafetyRow&>(row);
            EXPECT_EQ(readFile(self.work_ / "mywork.vlp2"), kProject)
                << "the user's project was trimmed away\n" << self.editor_->output();
            EXPECT_EQ(self.filesOf(self.data() / "Backup", "AutoBackup_"),
                      std::vector<fs::path>{projectAmongTheBackups(row)})
                << "the start trimmed nothing";
          }};
}

// The program's standard error goes through a pipe that a reader copies to its output until
// the row stops the reader; the reader's process id is left in `<pipe>.pid`.
void startWithStandardErrorThroughAReader(DataSafety& row) {
  auto& self = static_cast<DataSafetyRow&>(row);
  const fs::path pipe = self.work_ / "standard-error";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  self.editor_->launchThrough(
      {"/bin/sh", "-c", "cat \"$0\" & echo $! > \"$0.pid\"; exec \"$@\" 2>\"$0\"",
       pipe.string()});
  ASSERT_NO_FATAL_FAILURE(startWithTheProject(row));
}

// One quit backup holds the edit and the user's file is as it was (where the work went is not
// looked for on a standard error nobody read).
void theEditIsInOneQuitBackupAndTheFileUntouched(DataSafety& row) {
  auto& self = static_cast<DataSafetyRow&>(row);
  const std::vector<fs::path> backups = self.quitBackups();
  ASSERT_EQ(backups.size(), 1u) << self.editor_->output();
  EXPECT_EQ(readFile(backups[0]).find(kObjectSection), std::string::npos);
  EXPECT_EQ(readFile(self.project()), kProject);
}

pid_t standardErrorReader(DataSafety& row) {
  std::ifstream file(static_cast<DataSafetyRow&>(row).work_ / "standard-error.pid");
  pid_t pid = 0;
  file >> pid;
  return pid;
}

// The display ends with standard error a pipe that is full and that nobody reads (`gone`:
// whose reader went away); the program's status, and how long its end took.
int endTheDisplayWithStandardError(DataSafety& row, bool gone) {
  auto& self = static_cast<DataSafetyRow&>(row);
  const pid_t reader = standardErrorReader(row);
  EXPECT_GT(reader, 0);
  if (reader <= 0) return -1;
  if (gone) {
    ::kill(reader, SIGKILL);
  } else {
    ::kill(reader, SIGSTOP);
    const fs::path pipe = self.work_ / "standard-error";
    const int filler = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(filler, 0);
    const std::string block(4096, 'x');
    while (filler >= 0 && ::write(filler, block.data(), block.size()) > 0) {
    }
    if (filler >= 0) ::close(filler);
  }
  const auto from = std::chrono::steady_clock::now();
  const int status = endTheDisplay(row);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - from);
  std::printf("the end took %lld ms\n", static_cast<long long>(took.count()));
  EXPECT_LT(took, std::chrono::milliseconds(5000)) << "the end waited for standard error";
  ::kill(reader, SIGKILL);
  return status;
}

// ---- changes a save leaves behind ----

// Ctrl+S after the edit: the file holds the project without the figure.
void saveTheEdit(DataSafetyRow& self) {
  ASSERT_TRUE(self.editor_->key("ctrl+s"));
  ASSERT_TRUE(E2e::waitUntil(
      [&] { return readFile(self.project()).find(kObjectSection) == std::string::npos; },
      kStartLimit))
      << "Ctrl+S did not save\n" << self.editor_->output();
}

// Waits until the log holds `line` (after the edit that writes it).
void waitForLogged(DataSafetyRow& self, const std::string& line) {
  ASSERT_TRUE(E2e::waitUntil(
      [&] { return self.editor_->output().find(line) != std::string::npos; }, kStartLimit))
      << "not logged: " << line << "\n" << self.editor_->output();
}

// The edit, saved, then Ctrl+Z: the figure is back and in no file.
void startThenSaveAndUndo(DataSafety& row) {
  auto& self = static_cast<DataSafetyRow&>(row);
  ASSERT_NO_FATAL_FAILURE(startWithTheProject(row));
  ASSERT_NO_FATAL_FAILURE(saveTheEdit(self));
  ASSERT_TRUE(self.editor_->key("ctrl+z"));
  ASSERT_NO_FATAL_FAILURE(waitForLogged(self, "Undo: 1"));
}

// The root scene's row in the scene list.
constexpr int kSceneRowX = 40;
constexpr int kSceneRowY = 530;

// The project opened, no edit: the scene list's menu on the root scene, an item chosen by
// `keys` (the menu's rows from the top: New scene, Delete scene (greyed for the root), Rename
// scene, Scene settings), and its dialog answered by `answer`.
void startThenUseTheSceneMenu(DataSafety& row, const std::vector<std::string>& keys,
                              const std::function<void(DataSafetyRow&, const std::string&)>& answer,
                              const std::string& logged) {
  auto& self = static_cast<DataSafetyRow&>(row);
  std::ofstream(self.project(), std::ios::binary) << kProject;
  ASSERT_NO_FATAL_FAILURE(self.startEditor({self.project().string()}));
  ASSERT_NO_FATAL_FAILURE(waitForLogged(self, "[App::run] started"));
  ASSERT_TRUE(self.editor_->clickAt(kSceneRowX, kSceneRowY, 3));
  const std::optional<std::string> menu = self.editor_->waitForMenu(kStartLimit);
  ASSERT_TRUE(menu) << "the scene list showed no menu\n" << self.editor_->output();
  for (const std::string& key : keys) ASSERT_TRUE(self.editor_->key(key, *menu));
  const std::optional<std::string> dialog = self.editor_->waitForBox(kStartLimit);
  ASSERT_TRUE(dialog) << "the menu's item showed no dialog\n" << self.editor_->output();
  answer(self, *dialog);
  ASSERT_NO_FATAL_FAILURE(waitForLogged(self, logged));
}

// The one recovery backup the end left holds `held`; the user's file is as they saved it.
void theRecoveryBackupHolds(DataSafety& row, const std::string& held,
                            const std::string& savedFile) {
  auto& self = static_cast<DataSafetyRow&>(row);
  const std::vector<fs::path> backups = self.quitBackups();
  ASSERT_EQ(backups.size(), 1u) << "the change was not kept\n" << self.editor_->output();
  const std::string kept = readFile(backups[0]);
  EXPECT_NE(kept.find(held), std::string::npos) << "the change is not in it\n" << kept;
  EXPECT_TRUE(fs::exists(backups[0].string() + ".offer")) << "not offered at the next start";
  EXPECT_EQ(readFile(self.project()), savedFile);
}

const LossCase kLosses[] = {
    // The edit saved, then undone: the figure is back and in no file. The close asks, and a
    // logout's signal while it asks keeps the undone state.
    {"AnUndoAfterASave", startThenSaveAndUndo,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       EXPECT_TRUE(self.askToClose()) << "the undone edit counted as saved";
       return self.endWith(SIGTERM);
     },
     0,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       theRecoveryBackupHolds(row, kObjectSection, readFile(self.project()));
       EXPECT_EQ(readFile(self.project()).find(kObjectSection), std::string::npos);
     }},
    // Scene commands are no undo steps, and still change what the file holds.
    {"NewSceneThenASignal",
     [](DataSafety& row) {
       startThenUseTheSceneMenu(
           row, {"Down", "Return"},
           [](DataSafetyRow& self, const std::string& dialog) {
             // Name, width, height, frame rate, sampling rate, then OK.
             for (int field = 0; field < 5; ++field)
               ASSERT_TRUE(self.editor_->key("Tab", dialog));
             ASSERT_TRUE(self.editor_->key("space", dialog));
           },
           "set current scnene (create)");
     },
     [](DataSafety& row) { return signalAfterTheEdit(row, SIGTERM); }, 0,
     [](DataSafety& row) { theRecoveryBackupHolds(row, "[scene.1]", kProject); }},
    {"RenameSceneThenASignal",
     [](DataSafety& row) {
       startThenUseTheSceneMenu(
           row, {"Down", "Down", "Return"},
           [](DataSafetyRow& self, const std::string& dialog) {
             ASSERT_TRUE(self.editor_->key("ctrl+a", dialog));
             ASSERT_TRUE(self.editor_->typeText("Opening", dialog));
             // The name's box has no button: Return takes the name.
             ASSERT_TRUE(self.editor_->key("Return", dialog));
           },
           "update scnene name [Opening]");
     },
     [](DataSafety& row) { return signalAfterTheEdit(row, SIGTERM); }, 0,
     [](DataSafety& row) { theRecoveryBackupHolds(row, "name=Opening", kProject); }},
    // A logout, a shut-down or a closed terminal ends the program by signal, with the
    // default settings (no resume file).
    {"QuitSignalAfterAnEdit_TERM", startWithTheProject,
     [](DataSafety& row) { return signalAfterTheEdit(row, SIGTERM); }, 0,
     theEditIsInTheRecoveryBackupAndTheFileUntouched},
    {"QuitSignalAfterAnEdit_HUP", startWithTheProject,
     [](DataSafety& row) { return signalAfterTheEdit(row, SIGHUP); }, 0,
     theEditIsInTheRecoveryBackupAndTheFileUntouched},
    {"QuitSignalAfterAnEdit_INT", startWithTheProject,
     [](DataSafety& row) { return signalAfterTheEdit(row, SIGINT); }, 0,
     theEditIsInTheRecoveryBackupAndTheFileUntouched},
    // The signal comes while the question about discarding the edit is open, unanswered.
    {"QuitSignalWhileTheDiscardQuestionIsOpen", startWithTheProject,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       EXPECT_TRUE(self.askToClose());
       return self.endWith(SIGTERM);
     },
     0, theEditIsInTheRecoveryBackupAndTheFileUntouched},
    // The user agreed to discard the edit: nothing is kept against their word.
    {"ClosedWithTheUsersConsent", startWithTheProject,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       const std::optional<std::string> box = self.askToClose();
       if (box) {
         EXPECT_TRUE(self.editor_->key("Tab", *box));
         EXPECT_TRUE(self.editor_->key("space", *box));
       }
       return self.editor_->process()->waitForExit(kExitLimit).value_or(-1);
     },
     0,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       EXPECT_TRUE(self.quitBackups().empty());
       EXPECT_EQ(readFile(self.project()), kProject);
     }},
    // With resuming on, a resume file that does not load whole is moved aside whole, and the
    // exit writes what it has without touching it.
    {"ResumeFileThatDoesNotLoad",
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       self.addSettings("[Edit]\r\nEditResume=1\r\n");
       std::ofstream(self.data() / "resume.vlp2", std::ios::binary) << kDamagedResume;
       ASSERT_NO_FATAL_FAILURE(self.startEditor());
       // The start has read it: a quit during the read leaves the file where it is. The box
       // that says it failed may come before the start is done (a wait of the start on a
       // loaded machine shows what was posted); the quit then ends the box, and the start.
       ASSERT_TRUE(E2e::waitUntil(
           [&] {
             const std::string output = self.editor_->output();
             return output.find("[App::run] started") != std::string::npos ||
                    output.find("show error dialog.\nプロジェクトの読み込みに失敗しました") !=
                        std::string::npos;
           },
           kStartLimit))
           << self.editor_->output();
     },
     [](DataSafety& row) { return static_cast<DataSafetyRow&>(row).endWith(SIGTERM); }, 0,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       const std::vector<fs::path> kept = self.filesOf(self.data(), "resume_damaged_");
       ASSERT_EQ(kept.size(), 1u) << self.editor_->output();
       EXPECT_EQ(readFile(kept[0]), kDamagedResume);
     }},
    // With resuming on, OK to the start's offer of a recovery backup opens the backup instead
    // of the resume file, which holds another project: the resume file is moved aside whole
    // (the user is told where), and the exit writes the recovered work in its place.
    {"RecoveryOfferAcceptedWithAResumeFile",
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       self.addSettings("[Edit]\r\nEditResume=1\r\n");
       std::ofstream(self.data() / "resume.vlp2", std::ios::binary) << kOtherResumedProject;
       const fs::path backup = self.leaveARecoveryBackup();
       ASSERT_NO_FATAL_FAILURE(self.restartAndOpenTheRecoveryBackup(backup, "velumo2.out"));
       // The backup is read on: the resume file is moved aside once it is open. A quit
       // before that keeps both files where they are (another row's matter).
       ASSERT_TRUE(E2e::waitUntil(
           [&] {
             return self.editor_->output().find("the resume file was not opened by this start") !=
                    std::string::npos;
           },
           kPlacementLimit))
           << self.editor_->output();
       ASSERT_TRUE(self.editor_->sync(kPlacementLimit));
     },
     [](DataSafety& row) { return static_cast<DataSafetyRow&>(row).endWith(SIGTERM); }, 0,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       const std::vector<fs::path> kept = self.filesOf(self.data(), "resume_kept_");
       ASSERT_EQ(kept.size(), 1u) << self.editor_->output();
       EXPECT_EQ(readFile(kept[0]), kOtherResumedProject);
       EXPECT_NE(self.editor_->output().find(kept[0].string()), std::string::npos)
           << "nobody is told where the resume file went\n" << self.editor_->output();
       // The exit wrote the recovered project (the red figure) in its place.
       const std::string resume = readFile(self.data() / "resume.vlp2");
       EXPECT_NE(resume.find("ff0000"), std::string::npos) << resume;
       EXPECT_NE(resume, kOtherResumedProject);
     }},
    // With resuming on, a resume file with unsaved work beside a mark of saved work that does
    // not name it (the older versions' empty mark; a mark written for another resume file),
    // then a start with another project: the resume file is unsaved work, kept aside whole.
    resumeFileTheMarkDoesNotVouchFor("AResumeFileBesideTheOlderVersionsEmptyMark", ""),
    resumeFileTheMarkDoesNotVouchFor("AResumeFileBesideAMarkOfAnotherFile",
                                     "size=" + std::to_string(kProject.size()) +
                                         "\nseconds=1765000000\nnanoseconds=0\n"
                                         "fnv1a64=84222325cbf29ce4\n"),
    // A logout, a shut-down or a closed terminal while the start's offer of a recovery backup
    // is open: nobody answered, so the next start offers the backup again.
    signalWhileTheRecoveryOfferIsOpen("QuitSignalWhileTheRecoveryOfferIsOpen_TERM", SIGTERM),
    signalWhileTheRecoveryOfferIsOpen("QuitSignalWhileTheRecoveryOfferIsOpen_HUP", SIGHUP),
    signalWhileTheRecoveryOfferIsOpen("QuitSignalWhileTheRecoveryOfferIsOpen_INT", SIGINT),
    // The exit cannot write the resume file (here a folder stands in its way, as a full or
    // read-only disk would make the write fail): the work goes to a recovery backup, the user
    // is told, and the status says the end did not go as asked.
    {"ExitWhoseResumeSaveFails",
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       self.addSettings("[Edit]\r\nEditResume=1\r\n");
       std::ofstream(self.project(), std::ios::binary) << kProject;
       ASSERT_NO_FATAL_FAILURE(self.startEditor({self.project().string()}));
       ASSERT_NO_FATAL_FAILURE(self.deleteTheObject());
       fs::create_directories(self.data() / "resume.vlp2" / "in-the-way");
     },
     [](DataSafety& row) { return static_cast<DataSafetyRow&>(row).endWith(SIGTERM); }, 1,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       theEditIsInTheRecoveryBackupAndTheFileUntouched(row);
       EXPECT_NE(self.editor_->output().find("velumo2: the resume file could not be written: "),
                 std::string::npos)
           << "the failure and its reason are not told\n" << self.editor_->output();
     }},
    // A script run that no guard stops holds the end, which is forced: the edit, the window's
    // place and the recent files are kept, and the command the script started ends with the
    // program. No automatic backups are kept (AutoBackupFileMax=0): the recovery backup stays
    // for the next start all the same.
    {"ForcedEndWhileARunHolds",
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       ASSERT_NO_FATAL_FAILURE(
           startWithAHeldRunAfterAnEdit(row, "[Edit]\r\nAutoBackupFileMax=0\r\n"));
       ASSERT_TRUE(self.editor_->move(123, 77));
       ASSERT_TRUE(self.editor_->waitForGeometry({123, 77, 1280, 720}, kPlacementLimit));
     },
     [](DataSafety& row) { return static_cast<DataSafetyRow&>(row).endWith(SIGTERM); },
     AppTest::kForcedEndStatus,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       const std::vector<fs::path> backups = self.quitBackups();
       ASSERT_EQ(backups.size(), 1u) << self.editor_->output();
       EXPECT_EQ(readFile(backups[0]).find(kObjectSection), std::string::npos);
       const std::string ini = readFile(self.settingsFile());
       EXPECT_EQ(iniValue(ini, "Window", "x"), "123") << ini;
       const std::string history = readFile(self.data() / "history.ini");
       EXPECT_NE(history.find(self.project().string()), std::string::npos) << history;
       // The command waiting on the pipe ended with the program: a writer finds no reader.
       const int writer =
           ::open(AppTest::holdingPipe(self.data()).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
       EXPECT_LT(writer, 0) << "the script's command still runs";
       if (writer >= 0) ::close(writer);
       AppTest::releaseHoldingPipe(self.data());
     }},
    // A crash after an edit (a fault of a library or the driver, an abort, or such a signal
    // sent by another process): the last edit is kept where the next start offers it, and
    // the program still ends as a crash.
    {"ACrashAfterAnEdit_SEGV", startWithTheProjectUntilACrashKeepsIt,
     [](DataSafety& row) { return crashWith(row, SIGSEGV); }, kEndedByTheCrash,
     [](DataSafety& row) { theEditIsInTheCrashBackupAndOffered(row, kProject); }},
    {"ACrashAfterAnEdit_ABRT", startWithTheProjectUntilACrashKeepsIt,
     [](DataSafety& row) { return crashWith(row, SIGABRT); }, kEndedByTheCrash,
     [](DataSafety& row) { theEditIsInTheCrashBackupAndOffered(row, kProject); }},
    // A crash as soon as the edit is seen, most often before its copy is ready: standard
    // error tells the truth either way (no copy: the edit is named as lost, and no automatic
    // backup is named, none having been written yet).
    {"ACrashRightAfterAnEdit", startWithTheProject,
     [](DataSafety& row) { return crashWith(row, SIGSEGV); }, kEndedByTheCrash,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       if (!self.filesOf(self.data() / "Backup", "CrashBackup_").empty())
         return theEditIsInTheCrashBackupAndOffered(row, kProject);
       EXPECT_NE(self.editor_->output().find("its unsaved edits could not be kept: no copy of "
                                             "them was ready yet"),
                 std::string::npos)
           << self.editor_->output();
       EXPECT_NE(self.editor_->output().find(". No automatic backup exists\n"),
                 std::string::npos)
           << self.editor_->output();
       EXPECT_EQ(self.editor_->output().find("unsaved work was kept"), std::string::npos);
     }},
    // An installed script's foreign-function call crashes the render thread after an edit:
    // a write through a null pointer, an abort.
    crashOfAScriptAfterAnEdit("AScriptsNullWriteAfterAnEdit", kNullWrite, SIGSEGV),
    crashOfAScriptAfterAnEdit("AScriptsAbortOnARenderThreadAfterAnEdit", kAbort, SIGABRT),
    // The display goes while an export runs, with nothing unsaved: the export's unfinished
    // file goes with the program, and the earlier one stays byte for byte.
    {"TheDisplayEndsDuringAnExport", startWithTheExportProject,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       EXPECT_TRUE(startTheExportOver(*self.editor_, self.work_ / "movies" / "prev.avi"));
       return endTheDisplay(row);
     },
     1,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       const fs::path target = self.work_ / "movies" / "prev.avi";
       EXPECT_TRUE(readFile(target) == kEarlierExport);
       EXPECT_EQ(namesIn(target.parent_path()), std::vector<std::string>{"prev.avi"})
           << "a temporary was left beside it";
       EXPECT_TRUE(self.quitBackups().empty());
     }},
    // The display goes (the X server ends at a logout, or crashes) after an edit: the toolkit
    // ends the program by exit(). The edit is kept as a quit signal keeps it, the settings and
    // the recent files are written, and the program ends with the toolkit's status, not by a
    // crash.
    {"TheDisplayEndsAfterAnEdit", startWithTheProject, endTheDisplay, 1,
     [](DataSafety& row) {
       theEditIsInTheRecoveryBackupAndTheFileUntouched(row);
       theSettingsAndHistoryAreWritten(row);
       static_cast<DataSafetyRow&>(row).expectNoThreadFaulted();
       static_cast<DataSafetyRow&>(row).expectTheEndSaidToTheLast();
     }},
    // The display goes while File > Export writes an AVI over an earlier file, after an edit:
    // the export's threads go on drawing while the program ends. The edit is kept first, no
    // thread's fault ends the program before it is, the earlier file stays byte for byte, and
    // the program ends with the toolkit's status.
    {"TheDisplayEndsDuringAnExportAfterAnEdit", startAnExportAfterAnEdit, endTheDisplay, 1,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       self.expectTheEditKeptInOneRecoveryBackup();
       self.expectTheWorkKeptFirst();
       self.expectNoThreadFaulted();
       self.expectTheEndSaidToTheLast();
       // The figure the edit left is kept with it.
       const std::vector<fs::path> backups = self.quitBackups();
       if (!backups.empty()) EXPECT_NE(readFile(backups[0]).find("0000ff"), std::string::npos);
       EXPECT_EQ(readFile(self.project()), longTwoFigureProject());
       const std::string after = readFile(self.work_ / "movies" / "prev.avi");
       EXPECT_TRUE(after == kEarlierExport) << "the earlier file was replaced: " << after.size();
       theSettingsAndHistoryAreWritten(row);
     }},
    // The display goes while the preview plays, after an edit: the player's frames are drawn
    // while the program ends. The edit is kept first, as at any display's end.
    {"TheDisplayEndsDuringPlaybackAfterAnEdit", startPlaybackAfterAnEdit, endTheDisplay, 1,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       self.expectTheEditKeptInOneRecoveryBackup();
       self.expectTheWorkKeptFirst();
       self.expectNoThreadFaulted();
       self.expectTheEndSaidToTheLast();
       EXPECT_EQ(readFile(self.project()), longTwoFigureProject());
     }},
    // The display goes while a filter draws its object for seconds (blur after blur on the
    // render thread), after an edit. The same.
    {"TheDisplayEndsDuringALongDrawAfterAnEdit", startALongDrawAfterAnEdit, endTheDisplay, 1,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       self.expectTheEditKeptInOneRecoveryBackup();
       self.expectTheWorkKeptFirst();
       self.expectNoThreadFaulted();
       self.expectTheEndSaidToTheLast();
       EXPECT_EQ(readFile(self.project()), longDrawProject());
     }},
    // A quit signal while an edit waits for a held script run (its window open): the forced
    // end keeps the project as the quit found it, once; the orderly end that the end of the
    // run lets go on writes no second backup of the edit made after it.
    {"QuitSignalWhileAnEditWaitsForAHeldRun",
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       ASSERT_NO_FATAL_FAILURE(startWithAHeldRunAfterAnEdit(row, ""));
       // The undo of the deletion waits for the run, in its window.
       ASSERT_TRUE(self.editor_->key("ctrl+z"));
       ASSERT_TRUE(self.editor_->waitForBox(kPlacementLimit))
           << "no window shows the edit's wait\n" << self.editor_->output();
     },
     [](DataSafety& row) { return static_cast<DataSafetyRow&>(row).endWith(SIGTERM); },
     AppTest::kForcedEndStatus,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       // The held run ended with the program (its command was ended).
       AppTest::releaseHoldingPipe(self.data());
       self.expectTheEditKeptInOneRecoveryBackup();
       EXPECT_EQ(readFile(self.project()), heldRunProject());
     }},
    // No place can take the recovery backup (the data folder, TMPDIR, /tmp and the home folder
    // all read-only, by a mount namespace of the program's own): the quit says where it tried
    // and why, and its status says the work was lost.
    {"NoFolderCanTakeTheBackup",
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       if (!mountNamespacesAllowed()) GTEST_SKIP() << "no mount namespace for the test";
       fs::create_directories(self.work_ / "tmp");
       fs::create_directories(self.work_ / "home");
       fs::create_directories(self.data() / "Backup");
       std::ofstream(self.project(), std::ios::binary) << kProject;
       self.editor_->launchThrough({"/usr/bin/unshare", "-m", "--propagation", "private"});
       ASSERT_NO_FATAL_FAILURE(self.startEditor(
           {self.project().string()},
           {"TMPDIR=" + (self.work_ / "tmp").string(), "HOME=" + (self.work_ / "home").string()}));
       ASSERT_NO_FATAL_FAILURE(self.deleteTheObject());
       // Every folder becomes read-only for the program alone.
       const std::string pid = std::to_string(self.editor_->process()->pid());
       for (const std::string& folder : {self.work_.string(), std::string("/tmp")}) {
         const E2e::CommandResult mounted = E2e::runCommand(
             {"/usr/bin/nsenter", "-t", pid, "-m", "/bin/mount", "--bind", "-o", "ro", folder,
              folder},
             E2e::environmentWith({}, {}), kPlacementLimit);
         ASSERT_EQ(mounted.status, 0) << mounted.output;
       }
     },
     [](DataSafety& row) { return static_cast<DataSafetyRow&>(row).endWith(SIGTERM); }, 1,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       const std::string output = self.editor_->output();
       const std::size_t said = output.find("velumo2: the unsaved work could not be kept anywhere. Tried: ");
       ASSERT_NE(said, std::string::npos) << output;
       const std::string line = output.substr(said, output.find('\n', said) - said);
       for (const fs::path& folder : {self.data() / "Backup", self.work_ / "tmp",
                                      fs::path("/tmp"), self.work_ / "home"})
         EXPECT_NE(line.find(folder.string() + ": Read-only file system"), std::string::npos)
             << line;
       EXPECT_TRUE(self.quitBackups().empty());
       EXPECT_EQ(readFile(self.project()), kProject);
     }},
    // A logout while File > Export writes an AVI over an earlier complete file of the chosen
    // name: the earlier file stays byte for byte, nothing is left beside it, and the log says
    // the export was cancelled and why.
    {"QuitSignalDuringAnExportOverAnEarlierFile", startWithTheExportProject,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       EXPECT_TRUE(startTheExportOver(*self.editor_, self.work_ / "movies" / "prev.avi"));
       return self.endWith(SIGTERM);
     },
     0,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       const fs::path target = self.work_ / "movies" / "prev.avi";
       const std::string output = self.editor_->output();
       EXPECT_EQ(output.find("export file complete"), std::string::npos)
           << "the export of 100 000 frames ended before the signal\n" << output;
       const std::string after = readFile(target);
       EXPECT_TRUE(after == kEarlierExport) << "the earlier file was replaced: " << after.size()
                                            << " bytes, beginning " << after.substr(0, 4);
       EXPECT_EQ(namesIn(target.parent_path()), std::vector<std::string>{"prev.avi"})
           << "a temporary was left beside it";
       EXPECT_NE(output.find("export file cancel : the program is ending"), std::string::npos)
           << output;
     }},
    // A kill (or a power cut) while File > Export writes an AVI over an earlier complete file:
    // nothing reaches the program, so the new file's part is left beside the target. The
    // earlier file stays byte for byte, and the next start removes what was left.
    {"KillDuringAnExportOverAnEarlierFile", startWithTheExportProject,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       EXPECT_TRUE(startTheExportOver(*self.editor_, self.work_ / "movies" / "prev.avi"));
       return self.endWith(SIGKILL);
     },
     128 + SIGKILL,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       const fs::path movies = self.work_ / "movies";
       ASSERT_EQ(namesIn(movies).size(), 2u) << "the kill left nothing beside the target";
       ASSERT_NO_FATAL_FAILURE(self.startAgain());
       EXPECT_EQ(namesIn(movies), std::vector<std::string>{"prev.avi"})
           << "the next start left the killed export's part\n" << self.editor_->output();
       const std::string after = readFile(movies / "prev.avi");
       EXPECT_TRUE(after == kEarlierExport) << "the earlier file was replaced: " << after.size();
       EXPECT_FALSE(fs::exists(self.data() / "unfinished_saves.txt"));
       self.editor_->stop();
     }},
    // The environment limits the size of a file the program may write (ulimit -f, set in the
    // program's own process with SIGXFSZ at its default), and an AVI export after an unsaved
    // edit grows past it: the write fails (the limit's signal would end the program there,
    // with no words and the edit lost), the user is told why in a box, the earlier file stays
    // with nothing beside it, and the program goes on with the edit, which a quit then keeps.
    {"ExportPastAFileSizeLimitAfterAnEdit",
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       // 20 MB: some thirty frames of the export; far more than any other file it writes.
       self.editor_->launchThrough({"/usr/bin/prlimit", "--fsize=20000000"});
       // A second square on the next layer keeps the scene long once the edit deleted the first.
       ASSERT_NO_FATAL_FAILURE(startWithAnExportProject(
           row, longProject() + "[1]\r\nlayer=1\r\nframe=0,99999\r\n[1.0]\r\neffect.name=図形\r\n"
                                "[1.1]\r\neffect.name=標準描画\r\n"));
       ASSERT_NO_FATAL_FAILURE(self.deleteTheObject());
     },
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       auto& editor = *self.editor_;
       const fs::path target = self.work_ / "movies" / "prev.avi";
       EXPECT_TRUE(chooseExportTarget(editor, target));
       const std::string failed = "export file failed : nothing was written to " + target.string();
       EXPECT_TRUE(E2e::waitUntil(
           [&] { return editor.output().find(failed) != std::string::npos; }, kStartLimit))
           << editor.output();
       // The box that says so, answered; the program is still there for the user.
       const std::optional<std::string> box = editor.waitForBox(kPlacementLimit);
       EXPECT_TRUE(box) << "nobody was told\n" << editor.output();
       if (box) {
         EXPECT_TRUE(editor.key("Return", *box));
         EXPECT_TRUE(editor.waitUntilGone(*box, kPlacementLimit));
       }
       EXPECT_TRUE(editor.sync(kPlacementLimit)) << editor.output();
       EXPECT_TRUE(editor.process()->running()) << editor.output();
       return self.endWith(SIGTERM);
     },
     0,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       const fs::path target = self.work_ / "movies" / "prev.avi";
       const std::string output = self.editor_->output();
       // The box named the file and why it was not written.
       const std::size_t told = output.find("ファイルを書き込めませんでした。\n" + target.string());
       ASSERT_NE(told, std::string::npos) << output;
       EXPECT_NE(output.find("ファイルが大きすぎます", told), std::string::npos) << output;
       const std::string after = readFile(target);
       EXPECT_TRUE(after == kEarlierExport) << "the earlier file was replaced: " << after.size();
       EXPECT_EQ(namesIn(target.parent_path()), std::vector<std::string>{"prev.avi"})
           << "a temporary was left beside it";
       self.expectTheEditKeptInOneRecoveryBackup();
     }},
    // A project file cut short opens with a box that says what was read, and Ctrl+S asks
    // before it writes over the file: "No" leaves the file as it was, "Yes" saves what was
    // read as a whole file.
    {"ProjectFileCutShort", startWithTheCutProject,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       auto& editor = *self.editor_;
       const std::string cut = AppTest::cutProject();
       EXPECT_TRUE(editor.key("ctrl+s"));
       std::optional<std::string> box = editor.waitForBox(kPlacementLimit);
       EXPECT_TRUE(box) << "Ctrl+S asked nothing\n" << editor.output();
       if (box) {
         EXPECT_TRUE(editor.key("Escape", *box));
         EXPECT_TRUE(editor.waitUntilGone(*box, kPlacementLimit));
       }
       EXPECT_TRUE(editor.sync(kPlacementLimit));
       EXPECT_EQ(readFile(self.project()), cut) << "saved over the cut file unasked";
       // Asked again, OK saves what was read.
       EXPECT_TRUE(editor.key("ctrl+s"));
       box = editor.waitForBox(kPlacementLimit);
       EXPECT_TRUE(box) << "the second Ctrl+S asked nothing\n" << editor.output();
       if (box) {
         // Return alone answers Cancel, the default: OK is the other button.
         EXPECT_TRUE(editor.key("Tab", *box));
         EXPECT_TRUE(editor.key("space", *box));
         EXPECT_TRUE(editor.waitUntilGone(*box, kPlacementLimit));
       }
       EXPECT_TRUE(E2e::waitUntil([&] { return readFile(self.project()) != cut; },
                                  kPlacementLimit))
           << editor.output();
       return self.endWith(SIGTERM);
     },
     0,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       const std::string saved = readFile(self.project());
       EXPECT_NE(saved.find("\r\nobjects=2\r\n"), std::string::npos) << saved;
       EXPECT_TRUE(saved.ends_with("[end]\r\nobjects=2\r\n")) << saved;
     }},
    // A project file cut short opened with resuming on, and the program ended: the next run
    // resumes the work under the cut file's name, and its Ctrl+S still asks before writing
    // over the cut file. "No" leaves it byte for byte.
    {"ProjectFileCutShortThenResumedInTheNextRun",
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       self.addSettings("[Edit]\r\nEditResume=1\r\n");
       ASSERT_NO_FATAL_FAILURE(startWithTheCutProject(row));
       ASSERT_EQ(self.endWith(SIGTERM), 0);
       ASSERT_NO_FATAL_FAILURE(self.restartOpening(self.data() / "resume.vlp2"));
     },
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       auto& editor = *self.editor_;
       EXPECT_TRUE(editor.key("ctrl+s"));
       const std::optional<std::string> box = editor.waitForBox(kPlacementLimit);
       EXPECT_TRUE(box) << "Ctrl+S asked nothing in the next run\n" << editor.output();
       if (box) {
         EXPECT_TRUE(editor.key("Escape", *box));
         EXPECT_TRUE(editor.waitUntilGone(*box, kPlacementLimit));
       }
       EXPECT_TRUE(editor.sync(kPlacementLimit));
       return self.endWith(SIGTERM);
     },
     0,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       EXPECT_EQ(readFile(self.project()), AppTest::cutProject())
           << "saved over the cut file unasked";
       // The resume file still carries the mark into the run after.
       const std::string resume = readFile(self.data() / "resume.vlp2");
       EXPECT_NE(resume.find("\r\ndamaged=" + self.project().string() + "\r\n"),
                 std::string::npos)
           << resume;
     }},
    // Ctrl+S saves a project whose name takes most of the 255 bytes a name may have.
    {"CtrlSOnAProjectWithALongName",
     [](DataSafety& row) {
       std::ofstream(longNamedProject(row), std::ios::binary) << kProject;
       ASSERT_NO_FATAL_FAILURE(openAndDeleteTheObject(row, longNamedProject(row)));
     },
     [](DataSafety& row) { return saveWithCtrlS(row, longNamedProject(row)); }, 0,
     [](DataSafety& row) { theEditIsSavedIn(row, longNamedProject(row)); }},
    // Ctrl+S on a project opened through a symbolic link saves the file the link names; the
    // link stays a link.
    {"CtrlSOnAProjectOpenedThroughALink",
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       fs::create_directories(linkedProject(row).parent_path());
       std::ofstream(linkedProject(row), std::ios::binary) << kProject;
       fs::create_symlink("real/p.vlp2", self.project());
       ASSERT_NO_FATAL_FAILURE(openAndDeleteTheObject(row, self.project()));
     },
     [](DataSafety& row) { return saveWithCtrlS(row, linkedProject(row)); }, 0,
     [](DataSafety& row) {
       theEditIsSavedIn(row, linkedProject(row));
       EXPECT_TRUE(fs::is_symlink(static_cast<DataSafetyRow&>(row).project()));
     }},
    // The user's project in the backup folder under a backup's name, reached by a link.
    projectReachedByALinkInTheBackupFolder("OpenProjectReachedByALinkInTheBackupFolder", true),
    projectReachedByALinkInTheBackupFolder("RecentProjectReachedByALinkInTheBackupFolder",
                                           false),
    // The data folder cannot be made: the start fails with its message and says so in its
    // status.
    {"StartThatFails",
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       fs::remove_all(self.work_ / "data");
       std::ofstream(self.work_ / "data", std::ios::binary) << "not a folder";
       ASSERT_TRUE(self.editor_->start()) << self.editor_->process()->error();
     },
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       // Its message box is answered as a user would.
       self.startFailureBox = self.editor_->waitForBox(kStartLimit);
       if (self.startFailureBox) (void)self.editor_->key("Return", *self.startFailureBox);
       return self.editor_->process()->waitForExit(kExitLimit).value_or(-1);
     },
     1,
     [](DataSafety& row) {
       auto& self = static_cast<DataSafetyRow&>(row);
       // The user was told, and the file that stands where the data folder would be is left
       // as it was.
       EXPECT_TRUE(self.startFailureBox) << "the start failed without a message\n"
                                         << self.editor_->output();
       EXPECT_EQ(readFile(self.work_ / "data"), "not a folder");
       // Its words say that the program cannot start, which path is in the way, and why, under
       // the program's own caption; no call name or code first. Without a display the same
       // box goes to standard error, where the test reads it. The settings that name the
       // language in use could not be read: the words are in the desktop's language.
       const std::string path = (self.work_ / "data").string();
       const struct {
         const char* lang;
         std::string words;
       } languages[] = {
           {"LANG=en_US.UTF-8",
            "The program cannot start, because its data folder could not be made:\n" + path +
                "\nA file of that name is in the way\n"},
           {"LANG=ja_JP.UTF-8", "データフォルダーを作成できないため、起動できません。\n" + path +
                                    "\n同じ名前のファイルがあります\n"},
       };
       for (const auto& language : languages) {
         AppTest::RunningProgram headless(
             self.work_ / "data", {"--quit-when-ready"},
             {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", language.lang});
         EXPECT_EQ(headless.waitForExit(std::chrono::seconds(120)), 1) << language.lang;
         const std::string said = headless.output();
         EXPECT_NE(said.find("Velumo Kivrun2\n" + language.words), std::string::npos)
             << language.lang << "\n" << said;
         EXPECT_EQ(said.find("Application Exception"), std::string::npos) << said;
         EXPECT_EQ(said.find("mkdir"), std::string::npos) << said;
       }
     }},
    // The display goes after an edit while standard error is a pipe that is full and that
    // nobody reads, or whose reader went away: the end neither waits for it nor loses the edit.
    {"TheDisplayEndsWithStandardErrorFull", startWithStandardErrorThroughAReader,
     [](DataSafety& row) { return endTheDisplayWithStandardError(row, false); }, 1,
     theEditIsInOneQuitBackupAndTheFileUntouched},
    {"TheDisplayEndsWithStandardErrorsReaderGone", startWithStandardErrorThroughAReader,
     [](DataSafety& row) { return endTheDisplayWithStandardError(row, true); }, 1,
     theEditIsInOneQuitBackupAndTheFileUntouched},
};

TEST_P(DataSafetyRow, TheWorkIsWhereTheUserCanGetItBack) {
  const LossCase& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(row.setUpAndStart(*this));
  if (IsSkipped()) return;
  const int status = row.happen(*this);
  EXPECT_EQ(status, row.expectedStatus) << editor_->output();
  ASSERT_NO_FATAL_FAILURE(row.check(*this));
}

INSTANTIATE_TEST_SUITE_P(WaysToLoseWork, DataSafetyRow, ::testing::ValuesIn(kLosses),
                         [](const auto& info) { return std::string(info.param.name); });

// The desktop user's whole way: an edit made through the window, a logout's signal, and the
// next start offers the edit back, opened as unsaved work.
TEST_F(DataSafety, AnEditEndedByASignalComesBackAtTheNextStart) {
  std::ofstream(project(), std::ios::binary) << kProject;
  ASSERT_NO_FATAL_FAILURE(startEditor({project().string()}));
  ASSERT_NO_FATAL_FAILURE(deleteTheObject());
  ASSERT_EQ(endWith(SIGHUP), 0);
  const std::vector<fs::path> backups = quitBackups();
  ASSERT_EQ(backups.size(), 1u) << editor_->output();

  ASSERT_NO_FATAL_FAILURE(restartAndOpenTheRecoveryBackup(backups[0]));
  // Recovered, the edit is unsaved work: closing asks first.
  EXPECT_TRUE(askToClose());
  // Offered once: the mark is gone, the backup stays.
  EXPECT_FALSE(fs::exists(backups[0].string() + ".offer"));
  EXPECT_TRUE(fs::exists(backups[0]));
  editor_->stop();
}

// A resume file an earlier start kept aside is among File > Backed-up projects, the newest of
// them: the user chooses it there (the menu's fourth item, then the first of its list) and it
// opens.
TEST_F(DataSafety, AKeptResumeFileIsAmongTheBackedUpProjects) {
  const fs::path kept = data() / "resume_kept_2026-12-16_10-00-00-000-1234.vlp2";
  std::ofstream(kept, std::ios::binary) << kOtherResumedProject;
  fs::create_directories(data() / "Backup");
  std::ofstream(data() / "Backup" / "AutoBackup_2026-12-15_10-00-00-000-1.vlp2",
                std::ios::binary)
      << kProject;
  // A recent project, so that each item above stands in the menu as it always does.
  std::ofstream(project(), std::ios::binary) << kProject;
  std::ofstream(data() / "history.ini", std::ios::binary)
      << "[project]\r\n1=" << project().string() << "\r\n";
  ASSERT_NO_FATAL_FAILURE(startEditor());
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  const std::optional<std::string> menu = openFileMenu();
  ASSERT_TRUE(menu);
  for (int item = 0; item < 4; ++item) ASSERT_TRUE(editor_->key("Down", *menu));
  ASSERT_TRUE(editor_->key("Right", *menu));
  std::optional<std::string> list;
  ASSERT_TRUE(E2e::waitUntil(
      [&] {
        for (const std::string& popup : editor_->otherWindows().popups)
          if (popup != *menu) list = popup;
        return list.has_value();
      },
      kPlacementLimit))
      << "the backed-up projects did not open\n" << editor_->output();
  ASSERT_TRUE(editor_->key("Return", *list));
  EXPECT_TRUE(E2e::waitUntil(
      [&] {
        return editor_->output().find("load project file : " + kept.string()) !=
               std::string::npos;
      },
      kPlacementLimit))
      << "the kept resume file was not the first of the backed-up projects\n"
      << editor_->output();
  editor_->stop();
  EXPECT_EQ(readFile(kept), kOtherResumedProject);
}

// The scene list's first row and some of its empty part below, at the main window's default
// placement, and the least the row of an empty project's scene (its mark and "Root") adds to
// the list's background.
constexpr Geometry kSceneListFirstRow{0, 520, 250, 50};
constexpr int kSceneRowInk = 100;

// The first start after resuming was turned on finds no resume file (as does one after a
// start moved it aside): it opens nothing, and the window is whole as for an empty project.
// The scene list shows Root, the preview draws its first frame (the program says its window
// is ready), and a start asked to end once its window is ready ends.
TEST_F(DataSafety, AStartWithResumingOnAndNoResumeFileShowsTheEmptyProject) {
  addSettings("[Edit]\r\nEditResume=1\r\n");
  const fs::path resume = data() / "resume.vlp2";
  ASSERT_FALSE(fs::exists(resume));
  ASSERT_NO_FATAL_FAILURE(startEditor());
  const auto ready = [&] {
    return editor_->output().find("[App::run] main window ready") != std::string::npos;
  };
  EXPECT_TRUE(E2e::waitUntil(ready, kStartLimit)) << "no first frame\n" << editor_->output();
  const E2e::Picture shown = lookUntil(
      [](const E2e::Picture& picture) {
        return inkIn(picture, kSceneListFirstRow) > kSceneRowInk;
      },
      "scene-list.png");
  EXPECT_GT(inkIn(shown, kSceneListFirstRow), kSceneRowInk) << "the scene list is empty\n"
                                                            << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());

  // The exit wrote a resume file: without it again, the start ends by itself once ready.
  ASSERT_TRUE(fs::remove(resume));
  editor_.emplace(display_, work_ / "data", work_ / "velumo2-ready.out", work_);
  ASSERT_TRUE(editor_->start({"--quit-when-ready"})) << editor_->process()->error();
  // A warning about the graphics device the start shows is answered as a user would.
  std::optional<int> status;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (!(status = editor_->process()->waitForExit(Milliseconds(200))) &&
         std::chrono::steady_clock::now() < deadline)
    if (const std::optional<std::string> warning = editor_->waitForBox(Milliseconds(200)))
      (void)editor_->key("Return", *warning);
  EXPECT_EQ(status, std::optional<int>(0)) << "the start did not end once ready\n"
                                           << editor_->output();
  EXPECT_NE(editor_->output().find("ready processor_ms="), std::string::npos)
      << editor_->output();
}

// Exporting onto a movie that the project itself reads asks, in words that say so, before
// anything is written: Cancel (the default) keeps the movie; OK replaces it with the export.
TEST_F(DataSafety, ExportingOntoAMovieTheProjectReadsAsksFirst) {
  std::ofstream(data() / "keyboard.ini", std::ios::binary) << kExportKeyFile;
  const fs::path movie = work_ / "in.avi";
  const std::string source = smallMovie();
  std::ofstream(movie, std::ios::binary) << source;
  std::ofstream(project(), std::ios::binary)
      << oneObjectProject("effect.name=動画ファイル\r\nファイル=" + movie.string() + "\r\n");
  ASSERT_NO_FATAL_FAILURE(startEditor({project().string()}));
  ASSERT_TRUE(editor_->sync(kPlacementLimit));
  const auto logged = [&](const std::string& line, std::size_t from) {
    return editor_->output().find(line, from) != std::string::npos;
  };
  const std::string asked = "the export would replace a file the project reads : " +
                            movie.string();
  for (const bool agree : {false, true}) {
    SCOPED_TRACE(agree ? "OK" : "Cancel");
    const std::size_t from = editor_->output().size();
    ASSERT_TRUE(chooseExportTarget(*editor_, movie));
    ASSERT_TRUE(E2e::waitUntil([&] { return logged(asked, from); }, kPlacementLimit))
        << "nothing was asked\n" << editor_->output();
    const std::optional<std::string> box = editor_->waitForBox(kPlacementLimit);
    ASSERT_TRUE(box) << editor_->output();
    if (agree) {
      // OK is the button beside the default Cancel.
      ASSERT_TRUE(editor_->key("Tab", *box));
      ASSERT_TRUE(editor_->key("space", *box));
      EXPECT_TRUE(E2e::waitUntil([&] { return logged("export file complete", from); },
                                 kStartLimit))
          << editor_->output();
      EXPECT_NE(readFile(movie), source) << "the movie was not replaced";
    } else {
      ASSERT_TRUE(editor_->key("Return", *box));
      EXPECT_TRUE(E2e::waitUntil(
          [&] { return logged("the export was cancelled; the file stays as it was", from); },
          kPlacementLimit))
          << editor_->output();
      EXPECT_FALSE(logged("export file start", from)) << editor_->output();
      EXPECT_EQ(readFile(movie), source);
    }
    ASSERT_TRUE(editor_->waitUntilGone(*box, kPlacementLimit));
  }
  editor_->stop();
}

}  // namespace DesktopDataSafetyTest
