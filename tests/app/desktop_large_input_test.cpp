// The window answers while it shows what grows with the user's data, in the running program:
// a folder of many files opened in the media explorer by typing its path, files added to the
// folder it shows (with many of its files selected too), End and a sort in a folder of
// 100 000 files, and a line typed at 25 keys a second at the end of a long script field.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop_answer_steps.h"
#include "desktop_fixture.h"

namespace {

using namespace DesktopTest;

// The media explorer at the main window's default placement: its path field, right of its
// back, forward and up buttons, and the area its list of files fills below them.
constexpr int kPathFieldX = 150;
constexpr int kPathFieldY = 43;
constexpr Geometry kFileList{0, 60, 250, 420};
// The details list's column header (its Name column) and its first row.
constexpr int kNameHeaderX = 40;
constexpr int kNameHeaderY = 57;
constexpr int kFirstRowY = 75;

std::vector<unsigned char> fileListOf(const E2e::Picture& picture) {
  return pixelsOf(picture, kFileList);
}

// Writes the takes numbered [first, first + count) into `folder`: 512 bytes of noise each,
// under a name whose extension no file type claims, so that only their content could tell
// what they are.
void writeTakes(const fs::path& folder, int first, int count) {
  std::string bytes(512, '\0');
  uint32_t noise = 12345;
  for (char& byte : bytes) {
    noise = noise * 1664525u + 1013904223u;
    byte = static_cast<char>(noise >> 24);
  }
  for (int take = first; take < first + count; ++take) {
    std::string name = std::to_string(take);
    name = "take_" + std::string(6 - std::min<std::size_t>(6, name.size()), '0') + name + ".r3d";
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
}

// The script field of a script control's settings, in the object setting window, and an
// empty part of the scene list that takes the keyboard focus from it.
constexpr int kScriptFieldX = 1100;
constexpr int kScriptFieldY = 400;
constexpr Geometry kScriptField{kScriptFieldX - 60, kScriptFieldY - 15, 120, 30};
constexpr int kSceneListX = 120;
constexpr int kSceneListY = 640;
constexpr const char* kLastLine = "local a=1 --";
const std::string kTyped = " abcdefghijklmnopqrstuvw";

class DesktopLargeInput : public DesktopWindow {
 protected:
  // Writes `count` empty files "t0", "t1", ... into `folder`, starts the program and types the
  // folder into the explorer's path field; returns once the list shows it (pictures under
  // `name`).
  void openFolderOfEmptyFiles(const fs::path& folder, int count, const std::string& name) {
    fs::create_directories(folder);
    for (int file = 0; file < count; ++file) std::ofstream(folder / ("t" + std::to_string(file)));
    ASSERT_NO_FATAL_FAILURE(startEditor());
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    const std::vector<unsigned char> before = fileListOf(look(name + "-before.png"));
    ASSERT_TRUE(editor_->clickAt(kPathFieldX, kPathFieldY));
    ASSERT_TRUE(editor_->key("ctrl+a"));
    ASSERT_TRUE(editor_->typeText(folder.string(), editor_->window()));
    ASSERT_TRUE(editor_->key("Return"));
    ASSERT_TRUE(E2e::waitUntil(
        [&] { return fileListOf(look(name + "-listed.png")) != before; }, kPlacementLimit))
        << "the explorer did not show the folder\n" << editor_->output();
  }
};

// The explorer's listing chose each file's icon by reading its head on the window's thread:
// 20 000 such files held the window 5.5 s, and 10 000 added to the folder shown 5.4 s.
TEST_F(DesktopLargeInput, AFolderOfManyFilesOpensAndGrowsWhileTheWindowAnswers) {
  constexpr int kFiles = 30000;
  constexpr int kAdded = 10000;
  const fs::path takes = work_ / "takes";
  fs::create_directories(takes);
  writeTakes(takes, 0, kFiles);
  ASSERT_NO_FATAL_FAILURE(startEditor());
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  const std::vector<unsigned char> before = fileListOf(look("folder-before.png"));
  ASSERT_FALSE(before.empty());

  {
    AnswerSteps answers(*editor_);
    ASSERT_TRUE(editor_->clickAt(kPathFieldX, kPathFieldY));
    ASSERT_TRUE(editor_->key("ctrl+a"));
    ASSERT_TRUE(editor_->typeText(takes.string(), editor_->window()));
    ASSERT_TRUE(editor_->key("Return"));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    answers.step("path typed");
    // The list shows the folder's files once it has read them.
    const E2e::Picture listed = lookUntil(
        [&](const E2e::Picture& now) { return fileListOf(now) != before; }, "folder-listed.png");
    EXPECT_TRUE(fileListOf(listed) != before) << "the explorer did not show the folder";
    answers.step("folder listed");
    answers.expectAnswered();
    answers.expectWatched(21);
  }

  // Files added to the folder shown: the list learns of them from the folder's watcher (its
  // scroll bar shortens), and the window answers meanwhile. The toolkit's model, left to
  // watch the folder itself, compared every file again on the window's thread (0.9 s for
  // 10 000 files added to 30 000, 3 s to 100 000).
  const std::vector<unsigned char> full = fileListOf(look("folder-full.png"));
  AnswerSteps added(*editor_, "added files, ");
  writeTakes(takes, kFiles, kAdded);
  const E2e::Picture grown = lookUntil(
      [&](const E2e::Picture& now) { return fileListOf(now) != full; }, "folder-grown.png");
  EXPECT_TRUE(fileListOf(grown) != full) << "the explorer did not show the added files";
  std::this_thread::sleep_for(Milliseconds(1000));
  added.step("listed");
  added.expectAnswered();
  added.expectWatched(21);
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// The details list of a folder of 100 000 files: End measured every row's height on the
// window's thread (2.8 s), and a click on the Name column's header sorted the files there
// (0.9 s).
TEST_F(DesktopLargeInput, EndAndASortInAFolderOfManyFilesAreAnswered) {
  constexpr int kFiles = 100000;
  ASSERT_NO_FATAL_FAILURE(openFolderOfEmptyFiles(work_ / "many", kFiles, "many"));
  // The whole folder listed: the list settles for a second.
  std::vector<unsigned char> listed = fileListOf(look("many-listed.png"));
  for (std::vector<unsigned char> last; listed != last;) {
    last = listed;
    std::this_thread::sleep_for(Milliseconds(1000));
    listed = fileListOf(look("many-listed.png"));
  }

  AnswerSteps answers(*editor_);
  // A click on the first file, then End: the list shows its last files.
  ASSERT_TRUE(editor_->clickAt(kNameHeaderX, kFirstRowY));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  const std::vector<unsigned char> top = fileListOf(look("many-top.png"));
  ASSERT_TRUE(editor_->key("End"));
  const std::vector<unsigned char> end = fileListOf(lookUntil(
      [&](const E2e::Picture& now) { return fileListOf(now) != top; }, "many-end.png"));
  EXPECT_TRUE(end != top) << "End did not move the list";
  answers.step("End");
  // A click on the Name column's header sorts the list by name.
  ASSERT_TRUE(editor_->clickAt(kNameHeaderX, kNameHeaderY));
  const std::vector<unsigned char> sorted = fileListOf(lookUntil(
      [&](const E2e::Picture& now) { return fileListOf(now) != end; }, "many-sorted.png"));
  EXPECT_TRUE(sorted != end) << "the click on the header did not sort the list";
  answers.step("sort");
  answers.expectAnswered();
  answers.expectWatched(21);
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// A new listing of the folder shown took the selection back file by file, and each file
// selected compared the whole selection so far: with 30 000 files selected, one file added to
// the folder held the window 80 s. The selection is kept, and the window answers.
TEST_F(DesktopLargeInput, AFileAddedWhileManyAreSelectedKeepsTheSelectionAndIsAnswered) {
  constexpr int kFiles = 30000;
  const fs::path takes = work_ / "selected";
  ASSERT_NO_FATAL_FAILURE(openFolderOfEmptyFiles(takes, kFiles, "selected"));
  // Sorted by name, every file selected: the added file ("zz") comes last, out of sight.
  ASSERT_TRUE(editor_->clickAt(kNameHeaderX, kNameHeaderY));
  std::this_thread::sleep_for(Milliseconds(1000));
  ASSERT_TRUE(editor_->clickAt(kNameHeaderX, kFirstRowY));
  ASSERT_TRUE(editor_->key("ctrl+a"));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  std::this_thread::sleep_for(Milliseconds(1000));
  const std::vector<unsigned char> selected = fileListOf(look("selected-all.png"));

  AnswerSteps answers(*editor_);
  std::ofstream(takes / "zz-added");
  // The watcher's pause, the new listing, and room for the window to take it.
  std::this_thread::sleep_for(Milliseconds(4000));
  ASSERT_TRUE(editor_->sync(Milliseconds(300000))) << editor_->output();
  answers.step("one file added");
  answers.expectAnswered();
  answers.expectWatched(21);
  // The files in sight are still shown selected.
  EXPECT_TRUE(fileListOf(look("selected-kept.png")) == selected)
      << "the selection changed when a file was added (selected-all.png, selected-kept.png)";
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// Each key laid the whole field out again on the window's thread: typing at the end of a
// 94 KB script at 25 keys a second fell 2.5 s behind.
TEST_F(DesktopLargeInput, KeysAtTheEndOfALongScriptAreAnsweredAndKept) {
  // A script control on the first layer whose script is 1000 comment lines of 94 bytes and a
  // last line of code (its line breaks as the project file writes them).
  std::string script;
  for (int line = 0; line < 1000; ++line) script += "-- " + std::string(90, 'x') + "\\n";
  script += kLastLine;
  const fs::path project = work_ / "script.vlp2";
  std::ofstream(project, std::ios::binary)
      << "[project]\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=640\r\n"
         "video.height=360\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n"
         "cursor.frame=5\r\n[0]\r\nlayer=0\r\nframe=0,29\r\n[0.0]\r\n"
         "effect.name=スクリプト制御\r\nスクリプト=" << script << "\r\n";
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  // The object's settings, then the caret at the end of its script.
  ASSERT_TRUE(focusObjectShowing(kTimelineObjectX, kLayer1Y, kScriptField)) << editor_->output();
  ASSERT_TRUE(editor_->clickAt(kScriptFieldX, kScriptFieldY));
  ASSERT_TRUE(editor_->key("ctrl+End"));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();

  ASSERT_NO_FATAL_FAILURE(
      typeAnsweredThenSave(*editor_, kTyped, kSceneListX, kSceneListY, kStartLimit));
  // Every key is in the script, at its end.
  const std::string typedLine = std::string("\\n") + kLastLine + kTyped + "\r\n";
  EXPECT_TRUE(E2e::waitUntil(
      [&] { return readFile(project).find(typedLine) != std::string::npos; }, kPlacementLimit))
      << "the saved script does not end in the typed keys\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace

// Many files selected in runs (all of them, two taken out), sorted by name from the last, then
// a burst of files added, removed and renamed out of sight (some of them selected): the
// window answers, and the files in sight stay as they were, selected or not.
TEST_F(DesktopLargeInput, ABurstOfFilesAddedRemovedAndRenamedKeepsTheSelectionInRuns) {
  constexpr int kFiles = 30000;
  const fs::path takes = work_ / "burst";
  ASSERT_NO_FATAL_FAILURE(openFolderOfEmptyFiles(takes, kFiles, "burst"));
  // Sorted by name, from the last: "t9999" first, the added names ("a-...") far below.
  for (int click = 0; click < 2; ++click) {
    ASSERT_TRUE(editor_->clickAt(kNameHeaderX, kNameHeaderY));
    std::this_thread::sleep_for(Milliseconds(1000));
  }
  const std::vector<unsigned char> sorted = fileListOf(look("burst-sorted.png"));
  ASSERT_TRUE(editor_->clickAt(kNameHeaderX, kFirstRowY));
  ASSERT_TRUE(editor_->key("ctrl+a"));
  // The third and the sixth rows taken out of the selection.
  for (const char* key : {"ctrl+Down", "ctrl+Down", "ctrl+space", "ctrl+Down", "ctrl+Down",
                          "ctrl+Down", "ctrl+space"})
    ASSERT_TRUE(editor_->key(key));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  std::this_thread::sleep_for(Milliseconds(1000));
  const std::vector<unsigned char> selected = fileListOf(look("burst-selected.png"));
  ASSERT_TRUE(selected != sorted) << "the selection is not shown (burst-sorted.png)";

  AnswerSteps answers(*editor_);
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 100; ++i) {
      const int n = round * 100 + i;
      std::ofstream(takes / ("a-added-" + std::to_string(n)));
      fs::remove(takes / ("t2" + std::to_string(1000 + n)));
      fs::rename(takes / ("t2" + std::to_string(2000 + n)),
                 takes / ("a-renamed-" + std::to_string(n)));
    }
    std::this_thread::sleep_for(Milliseconds(300));
  }
  // A folder replaced by a file of its name, among the selected.
  fs::create_directories(takes / "t0-folder");
  std::this_thread::sleep_for(Milliseconds(1500));
  fs::remove(takes / "t0-folder");
  std::ofstream(takes / "t0-folder");
  std::this_thread::sleep_for(Milliseconds(4000));
  ASSERT_TRUE(editor_->sync(Milliseconds(300000))) << editor_->output();
  answers.step("a burst of files added, removed and renamed");
  answers.expectAnswered();
  EXPECT_TRUE(fileListOf(look("burst-kept.png")) == selected)
      << "the files in sight changed (burst-selected.png, burst-kept.png)";
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}
