// The window answers while a project's code loops, in the running program: a watch pings the
// main window as a window manager does, one ping after the other's answer, while the user
// adds a midpoint to an object whose tracks move by a looping movement script, and types a
// line into the text window of a text that fits its length to a looping script block, a
// frame of which holds the preview. No ping waits longer than the window promises; the
// midpoint is added, the typed text kept, and the text's length set once it is measured.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "desktop_fixture.h"
#include "../system/descriptor_support.h"

namespace DesktopAnswerTest {

using namespace DesktopTest;

// The second layer's row in the timeline (the installed style.conf's LayerHeight).
constexpr int kSecondLayerY = kLayer1Y + 28;
// The text window's edit once a focused text object showed it, and an empty part of the
// scene list that takes the keyboard focus from it.
constexpr int kTextEditX = 700;
constexpr int kTextEditY = 560;
constexpr int kSceneListX = 120;
constexpr int kSceneListY = 640;
// The longest the window may go without answering: its own bound on the project code it
// runs is 150 ms, and an edit gives a slow frame up at once, with room for the window's own
// work of each key. A sanitized program does that work several times slower (seen here: 0.4
// to 1.5 s behind 25 keys a second, with three such programs on a busy machine), so its
// bound is four times as long. Before the window bounded the project's code, the midpoint
// alone held it 15 s, each key of the text 5 s, and the keys of a held frame 3 to 5 s.
constexpr Milliseconds kAnswerBound{TestSupport::kSanitized ? 2000 : 500};
// Typed at 25 keys a second.
constexpr Milliseconds kBetweenKeys{40};
const std::string kTyped = "abcdefghijklmnopqrstuvwxy";

// A movement script that never gives its value; each run says it began.
constexpr const char* kMovingLine = "the movement script runs";
const std::string kLoopingMovement =
    std::string("debug_print('") + kMovingLine + "') while true do end return 0";

// On the first layer a text that appears at ten characters a second with its length fitted
// to it, whose script block loops; on the second a square whose X, Y and Z move by the
// looping movement script. Both last 300 frames; the cursor stands at frame 30.
std::string loopingProject() {
  return "[project]\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=640\r\n"
         "video.height=360\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n"
         "cursor.frame=30\r\n"
         "[0]\r\nlayer=0\r\nframe=0,299\r\n[0.0]\r\neffect.name=テキスト\r\nサイズ=40\r\n"
         "表示速度=10.00\r\nオブジェクトの長さを自動調節=1\r\n"
         "テキスト=<?while true do end?>abc\r\n[0.1]\r\neffect.name=標準描画\r\n"
         "[1]\r\nlayer=1\r\nframe=0,299\r\n[1.0]\r\neffect.name=図形\r\n図形の種類=四角形\r\n"
         "サイズ=100\r\n[1.1]\r\neffect.name=標準描画\r\nX=0.00,100.00,spinmove,0\r\n"
         "Y=0.00,100.00,spinmove,0\r\nZ=0.00,100.00,spinmove,0\r\n";
}

class DesktopAnswer : public DesktopWindow {
 protected:
  // Waits until the program's output holds `line`, at most the placement limit.
  bool logged(const std::string& line) const {
    return E2e::waitUntil(
        [&] { return editor_->output().find(line) != std::string::npos; }, kPlacementLimit);
  }
};

TEST_F(DesktopAnswer, TheWindowAnswersWhileAProjectsCodeLoops) {
  std::ofstream(settingsFile(), std::ios::binary | std::ios::app)
      << "[Window.setting.text]\r\nShowWindowFocusTextObject=1\r\n";
  const fs::path scripts = work_ / "data" / "velumo2" / "Script";
  fs::create_directories(scripts);
  std::ofstream(scripts / "spinmove.tra2", std::ios::binary) << kLoopingMovement;
  const fs::path project = work_ / "looping.vlp2";
  std::ofstream(project, std::ios::binary) << loopingProject();
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  // The frame at the cursor draws the text (its block runs out of its five seconds, and the
  // text is laid out: the text engine's first start, which holds the frame a while in a
  // sanitized build), then runs the square's movement scripts. The watch begins there.
  ASSERT_TRUE(logged(kMovingLine)) << editor_->output();
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();

  E2e::EditorSession::AnswerWatch watch(*editor_, Milliseconds(25));
  // The longest wait of each step, for whoever looks into a failure.
  std::string steps;
  const auto step = [&](const char* name) {
    const Milliseconds longest = watch.longestWaitOfPart();
    RecordProperty(std::string(name) + " longest wait ms", static_cast<int>(longest.count()));
    steps += std::string(name) + ": " + std::to_string(longest.count()) + " ms; ";
  };
  // "Add midpoint" (its key) on the square at the cursor.
  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kSecondLayerY));
  ASSERT_TRUE(editor_->key("p"));
  ASSERT_TRUE(logged("create section frame=30")) << editor_->output();
  step("midpoint asked");
  for (const char* track : {"\"X\"", "\"Y\"", "\"Z\""})
    EXPECT_TRUE(logged(std::string("the movement script of ") + track + " gave no value in time"))
        << track << "\n" << editor_->output();
  step("midpoint added");
  // A line typed into the text window at 25 keys a second.
  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  step("text focused");
  ASSERT_TRUE(editor_->clickAt(kTextEditX, kTextEditY));
  ASSERT_TRUE(editor_->key("ctrl+End"));
  step("text window clicked");
  // The first key tries the text's layout for the window's short time and finds it slow;
  // the other keys send it to its thread at once.
  ASSERT_TRUE(editor_->typeText(kTyped.substr(0, 1), editor_->window(), kBetweenKeys));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  step("first key");
  ASSERT_TRUE(editor_->typeText(kTyped.substr(1), editor_->window(), kBetweenKeys));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  step("other keys");
  const Milliseconds longest = watch.longestWait();
  RecordProperty("longest_wait_ms", static_cast<int>(longest.count()));
  EXPECT_LT(longest.count(), kAnswerBound.count())
      << "the window went " << longest.count() << " ms without answering (" << steps << ")\n"
      << editor_->output();
  EXPECT_GT(watch.answered(), 20) << "the watch saw too few answers to tell";

  // The text's length is set once measured (its block loops there too, for its whole time).
  EXPECT_TRUE(logged("object length fitted to its text: layer=0")) << editor_->output();
  ASSERT_TRUE(editor_->clickAt(kSceneListX, kSceneListY));
  ASSERT_TRUE(editor_->key("ctrl+s"));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  const std::string typedLine = "\r\nテキスト=<?while true do end?>abc" + kTyped + "\r\n";
  ASSERT_TRUE(E2e::waitUntil(
      [&] { return readFile(project).find(typedLine) != std::string::npos; }, kPlacementLimit))
      << readFile(project);
  const std::string saved = readFile(project);
  EXPECT_EQ(saved.find("[0]\r\nlayer=0\r\nframe=0,299\r\n"), std::string::npos)
      << "the text's length was not fitted\n" << saved;
  EXPECT_NE(saved.find("[1]\r\nlayer=1\r\nframe=0,30,299\r\n"), std::string::npos)
      << "no midpoint at frame 30\n" << saved;
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// A length measured later joins the key's undo step: one Ctrl+Z takes both back, one redo
// brings both, while the window answers.
// A text whose block takes 0.4 s (past the window's short try: its length is measured on
// the other thread), at ten characters a second: "abc" fills frames 0 to 29 as the file
// says, "abcd" takes 12 frames once fitted.
TEST_F(DesktopAnswer, AKeyAndTheLengthMeasuredForItAreOneUndoStep) {
  std::ofstream(settingsFile(), std::ios::binary | std::ios::app)
      << "[Window.setting.text]\r\nShowWindowFocusTextObject=1\r\n";
  const std::string block = "<?local t=os.clock() while os.clock()-t<0.4 do end?>";
  const fs::path project = work_ / "slowtext.vlp2";
  std::ofstream(project, std::ios::binary) << oneObjectProject(
      "effect.name=テキスト\r\nサイズ=40\r\n表示速度=10.00\r\n"
      "オブジェクトの長さを自動調節=1\r\nテキスト=" + block + "abc\r\n");
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();

  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  ASSERT_TRUE(editor_->clickAt(kTextEditX, kTextEditY));
  ASSERT_TRUE(editor_->key("ctrl+End"));
  ASSERT_TRUE(editor_->typeText("d", editor_->window(), kBetweenKeys));
  ASSERT_TRUE(logged("object length fitted to its text: layer=0")) << editor_->output();
  // The watch covers the length's landing and what this row checks, the undo and redo; the
  // first key's wait on a slow frame is the typing rows' matter.
  E2e::EditorSession::AnswerWatch watch(*editor_, Milliseconds(25));
  std::string steps;
  const auto step = [&](const char* name) {
    const Milliseconds longest = watch.longestWaitOfPart();
    RecordProperty(std::string(name) + " longest wait ms", static_cast<int>(longest.count()));
    steps += std::string(name) + ": " + std::to_string(longest.count()) + " ms; ";
  };
  // Saved with Ctrl+S from the scene list (the text window keeps its own keys): the text and
  // frames the file then holds.
  const auto saved = [&](const std::string& text, const std::string& frames) {
    if (!editor_->clickAt(kSceneListX, kSceneListY) || !editor_->key("ctrl+s")) return false;
    const std::string wanted = "frame=" + frames + "\r\n[0.0]\r\n";
    const std::string typed = "\r\nテキスト=" + block + text + "\r\n";
    return E2e::waitUntil(
        [&] {
          const std::string file = readFile(project);
          return file.find(wanted) != std::string::npos && file.find(typed) != std::string::npos;
        },
        kPlacementLimit);
  };

  EXPECT_TRUE(saved("abcd", "0,11")) << readFile(project) << editor_->output();
  step("saved");
  ASSERT_TRUE(editor_->key("ctrl+z"));
  EXPECT_TRUE(saved("abc", "0,29")) << "one undo takes the key and its length back\n"
                                    << readFile(project);
  step("undone");
  ASSERT_TRUE(editor_->key("ctrl+shift+z"));
  EXPECT_TRUE(saved("abcd", "0,11")) << "one redo brings both\n" << readFile(project);
  step("redone");
  const Milliseconds longest = watch.longestWait();
  RecordProperty("longest_wait_ms", static_cast<int>(longest.count()));
  EXPECT_LT(longest.count(), kAnswerBound.count())
      << "the window went " << longest.count() << " ms without answering (" << steps << ")\n"
      << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace DesktopAnswerTest
