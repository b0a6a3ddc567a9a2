// The window answers while a project's code loops, in the running program: a watch pings the
// main window as a window manager does, one ping after the other's answer, while the user
// adds a midpoint to an object whose tracks move by a looping movement script, and types a
// line into the text window of a text that fits its length to a looping script block, a
// frame of which holds the preview. No ping waits longer than the window promises; the
// midpoint is added, the typed text kept, and the text's length set once it is measured.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop_answer_steps.h"
#include "desktop_fixture.h"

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
  // Clicks into the text window at the end of the text and types kTyped at 25 keys a second.
  // The first key measures the text on the window's thread within its bound and finds it
  // slower than the keys; the others have it measured on another thread.
  void typeALineIntoTheTextWindow(AnswerSteps& answers) {
    ASSERT_TRUE(editor_->clickAt(kTextEditX, kTextEditY));
    ASSERT_TRUE(editor_->key("ctrl+End"));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    answers.step("text window clicked");
    ASSERT_TRUE(editor_->typeText(kTyped.substr(0, 1), editor_->window(), kBetweenKeys));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    answers.step("first key");
    ASSERT_TRUE(editor_->typeText(kTyped.substr(1), editor_->window(), kBetweenKeys));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    answers.step("other keys");
  }
  // Installs the looping movement script, opens `contents` as `project` once its frame ran
  // the script, and clicks the object on the second layer.
  void openWithLoopingMovement(const fs::path& project, const std::string& contents) {
    const fs::path scripts = work_ / "data" / "velumo2" / "Script";
    fs::create_directories(scripts);
    std::ofstream(scripts / "spinmove.tra2", std::ios::binary) << kLoopingMovement;
    std::ofstream(project, std::ios::binary) << contents;
    ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
    ASSERT_TRUE(logged(kMovingLine)) << editor_->output();
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kSecondLayerY));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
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

  AnswerSteps answers(*editor_);
  // "Add midpoint" (its key) on the square at the cursor.
  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kSecondLayerY));
  ASSERT_TRUE(editor_->key("p"));
  ASSERT_TRUE(logged("create section frame=30")) << editor_->output();
  answers.step("midpoint asked");
  for (const char* track : {"\"X\"", "\"Y\"", "\"Z\""})
    EXPECT_TRUE(logged(std::string("the movement script of ") + track + " gave no value in time"))
        << track << "\n" << editor_->output();
  answers.step("midpoint added");
  // A line typed into the text window at 25 keys a second.
  ASSERT_TRUE(focusObjectShowing(kTimelineObjectX, kLayer1Y, kTextEdit)) << editor_->output();
  answers.step("text focused");
  ASSERT_NO_FATAL_FAILURE(typeALineIntoTheTextWindow(answers));
  answers.expectAnswered();
  answers.expectWatched(21);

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

// A confirmed stop of an export gives up the frames in flight, whatever the project's code
// costs: the window answers over the stop, and the file kept holds the frames written.

// The AVI writer's item of the export menu, given F9: the export starts from the keyboard.
constexpr const char* kExportOnF9 = "[shortcut.0]\r\nname=ファイル:AVIファイル出力\r\ncode=120\r\n";

// A square over 300 frames on the first layer, and after it `controls` script controls that
// each run `code`; the cursor on frame 0. A small scene: its frames are written quickly.
std::string scriptControlProject(int controls, const std::string& code) {
  std::string text =
      "[project]\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=160\r\n"
      "video.height=90\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n"
      "cursor.frame=0\r\n[0]\r\nlayer=0\r\nframe=0,299\r\n[0.0]\r\neffect.name=図形\r\n"
      "図形の種類=四角形\r\nサイズ=40\r\n[0.1]\r\neffect.name=標準描画\r\n";
  for (int layer = 1; layer <= controls; ++layer) {
    const std::string name = std::to_string(layer);
    text += "[" + name + "]\r\nlayer=" + name + "\r\nframe=0,299\r\n[" + name +
            ".0]\r\neffect.name=スクリプト制御\r\nスクリプト=" + code + "\r\n";
  }
  return text;
}

// What a stopped AVI holds: the frame count of its main header and the video chunks of its
// lists; nothing when its chunks do not nest whole into the file's length.
struct StoppedAvi {
  uint32_t headerFrames = 0;
  int videoChunks = 0;
};
bool walkAvi(const std::string& bytes, std::size_t begin, std::size_t end, StoppedAvi& avi) {
  const auto u32 = [&bytes](std::size_t at) {
    uint32_t value = 0;
    for (int k = 3; k >= 0; --k) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
  };
  std::size_t at = begin;
  while (at + 8 <= end) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = u32(at + 4);
    const std::size_t next = at + 8 + size + size % 2;
    if (next > end && !(next == end + 1 && size % 2 == 1)) return false;
    if (id == "RIFF" || id == "LIST") {
      if (size < 4 || !walkAvi(bytes, at + 12, at + 8 + size, avi)) return false;
    } else if (id == "avih") {
      if (size < 20) return false;
      avi.headerFrames = u32(at + 8 + 16);
    } else if (id == "00dc" || id == "00db") {
      ++avi.videoChunks;
    }
    at = next;
  }
  return at >= end;
}
std::optional<StoppedAvi> readStoppedAvi(const fs::path& path) {
  const std::string bytes = readFile(path);
  StoppedAvi avi;
  if (bytes.compare(0, 4, "RIFF") != 0 || !walkAvi(bytes, 0, bytes.size(), avi)) return {};
  return avi;
}

class DesktopExportStop : public DesktopAnswer {
 protected:
  // Opens a project of `controls` script controls running `code`, exports it as an AVI,
  // stops the export once `stopWhen` holds and confirms the stop, watching the window's
  // answers from the stop's question to the export's end; then checks the file kept. The
  // scripts of frames 0 and 1 end at once.
  void stopAnExport(int controls, const std::string& code, const std::function<bool()>& stopWhen) {
    ASSERT_NO_FATAL_FAILURE(startAnExport(scriptControlProject(controls, code)));
    ASSERT_TRUE(E2e::waitUntil(stopWhen, kPlacementLimit)) << editor_->output();

    AnswerSteps answers(*editor_);
    // Esc asks whether to stop; OK is the button beside the default Cancel.
    ASSERT_TRUE(editor_->key("Escape"));
    const std::optional<std::string> box = editor_->waitForBox(kPlacementLimit);
    ASSERT_TRUE(box) << "Esc asked nothing\n" << editor_->output();
    answers.step("stop asked");
    ASSERT_TRUE(editor_->key("Tab", *box));
    ASSERT_TRUE(editor_->key("space", *box));
    ASSERT_TRUE(editor_->waitUntilGone(*box, kPlacementLimit));
    ASSERT_TRUE(editor_->sync(kStopLimit)) << editor_->output();
    answers.step("stop confirmed");
    const std::string kept =
        "export file cancel : stopped by the user, the frames written so far are kept in " +
        target_.string();
    ASSERT_TRUE(E2e::waitUntil(
        [&] { return editor_->output().find(kept) != std::string::npos; }, kStopLimit))
        << editor_->output();
    ASSERT_TRUE(editor_->sync(kStopLimit)) << editor_->output();
    answers.step("export ended");
    answers.expectAnswered();

    // The file kept is whole: its header counts the frames its lists hold, those written
    // before the stop, and none of the frames the stop gave up.
    const std::optional<StoppedAvi> avi = readStoppedAvi(target_);
    ASSERT_TRUE(avi) << "the stopped file is no whole AVI";
    EXPECT_GE(avi->videoChunks, 1);
    EXPECT_LE(avi->videoChunks, maxFramesKept_);
    EXPECT_EQ(avi->headerFrames, static_cast<uint32_t>(avi->videoChunks));
    ASSERT_NO_FATAL_FAILURE(terminateEditor());
  }

  // Opens the project `contents`, runs `beforeExport` (an edit), and exports the project as
  // an AVI with F9 and the save dialog.
  void startAnExport(const std::string& contents, const std::function<void()>& beforeExport = {}) {
    std::ofstream(work_ / "data" / "velumo2" / "keyboard.ini", std::ios::binary) << kExportOnF9;
    const fs::path project = work_ / "costly.vlp2";
    std::ofstream(project, std::ios::binary) << contents;
    ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    if (beforeExport) ASSERT_NO_FATAL_FAILURE(beforeExport());

    target_ = work_ / "stopped.avi";
    ASSERT_TRUE(editor_->key("F9"));
    const std::optional<std::string> dialog = editor_->waitForBox(kPlacementLimit);
    ASSERT_TRUE(dialog) << "F9 opened no save dialog\n" << editor_->output();
    ASSERT_TRUE(editor_->key("ctrl+a", *dialog));
    ASSERT_TRUE(editor_->typeText(target_.string(), *dialog));
    ASSERT_TRUE(editor_->key("Return", *dialog));
    ASSERT_TRUE(editor_->waitUntilGone(*dialog, kPlacementLimit));
    ASSERT_TRUE(logged("export file start : " + target_.string())) << editor_->output();
  }

  // How long the stop's end is waited for: not a promise, a step that must come (before the
  // stop gave its frames up, the window waited 20 s for a looping object's frames, 2.4 s for
  // six objects of a tenth of a second).
  static constexpr Milliseconds kStopLimit{180000};
  fs::path target_;
  int maxFramesKept_ = 300;
};

// Code that loops from frame 2 on, saying so: the export writes frames 0 and 1, then waits
// for frame 2 while frames 3 to 5 are asked ahead of it.
const std::string kLoopsFromFrame2 =
    "if obj.frame >= 2 then debug_print('held at frame ' .. obj.frame) while true do end end";

TEST_F(DesktopExportStop, AStopAnswersWithALoopingObject) {
  maxFramesKept_ = 2;
  ASSERT_NO_FATAL_FAILURE(stopAnExport(1, kLoopsFromFrame2, [&] {
    return editor_->output().find("held at frame 2") != std::string::npos;
  }));
}

TEST_F(DesktopExportStop, AStopAnswersWithSixLoopingObjects) {
  maxFramesKept_ = 2;
  ASSERT_NO_FATAL_FAILURE(stopAnExport(6, kLoopsFromFrame2, [&] {
    return editor_->output().find("held at frame 2") != std::string::npos;
  }));
}

// Code of about a tenth of a second in each of six objects: 0.6 s a frame, never slow enough
// to be cut short; the stop is confirmed once two frames are written (the file is written
// beside the target under a name of its own until it is whole).
TEST_F(DesktopExportStop, AStopAnswersWithSixObjectsOfATenthOfASecond) {
  ASSERT_NO_FATAL_FAILURE(
      stopAnExport(6, "local t=os.clock() while os.clock()-t<0.1 do end", [&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(work_, error))
          if (entry.path().filename().string().rfind("stopped.avi.", 0) == 0 &&
              entry.file_size(error) > 2 * 160 * 90 * 3)
            return true;
        return false;
      }));
}

// The window's close while "Stop the export?" is open is kept for after the answer. A stop
// ends the export, then the window closes as any close does: it asks about the unsaved edit
// first, and the program ends on OK. "Go on" keeps the export running, and the close asks its
// own question, which stops the export this time.
struct CloseWhileAsked {
  const char* name;
  bool stop;  // the answer to the question Esc asked
};

class DesktopCloseWhileStopAsked : public DesktopExportStop,
                                   public ::testing::WithParamInterface<CloseWhileAsked> {
 protected:
  // The square on the third layer, under the script control's, deleted: an unsaved edit,
  // which a close asks about.
  void deleteTheOtherSquare() {
    const auto deleted = [&] {
      return editor_->output().find("delete object num=1") != std::string::npos;
    };
    for (int attempt = 0; attempt < 3 && !deleted(); ++attempt) {
      ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kSecondLayerY + 28));
      ASSERT_TRUE(editor_->key("Delete"));
      ASSERT_TRUE(editor_->sync(kPlacementLimit)) << editor_->output();
      (void)E2e::waitUntil(deleted, Milliseconds(5000));
    }
    ASSERT_TRUE(deleted()) << "the edit was not made\n" << editor_->output();
  }
  // OK, the button beside the default Cancel.
  void answerOk(const std::string& box) {
    ASSERT_TRUE(editor_->key("Tab", box));
    ASSERT_TRUE(editor_->key("space", box));
    ASSERT_TRUE(editor_->waitUntilGone(box, kPlacementLimit)) << editor_->output();
  }
  bool stopped() const { return editor_->output().find(stoppedLine()) != std::string::npos; }
  std::string stoppedLine() const {
    return "export file cancel : stopped by the user, the frames written so far are kept in " +
           target_.string();
  }
};

TEST_P(DesktopCloseWhileStopAsked, TheCloseIsKeptForAfterTheAnswer) {
  const std::string otherSquare =
      "[2]\r\nlayer=2\r\nframe=0,299\r\n[2.0]\r\neffect.name=図形\r\n図形の種類=四角形\r\n"
      "サイズ=20\r\n[2.1]\r\neffect.name=標準描画\r\n";
  ASSERT_NO_FATAL_FAILURE(startAnExport(scriptControlProject(1, kLoopsFromFrame2) + otherSquare,
                                        [&] { deleteTheOtherSquare(); }));
  ASSERT_TRUE(logged("held at frame 2")) << editor_->output();

  ASSERT_TRUE(editor_->key("Escape"));
  const std::optional<std::string> asked = editor_->waitForBox(kPlacementLimit);
  ASSERT_TRUE(asked) << "Esc asked nothing\n" << editor_->output();
  // The title bar's close while the question is open.
  ASSERT_TRUE(editor_->requestClose());
  ASSERT_TRUE(editor_->sync(kPlacementLimit)) << editor_->output();
  EXPECT_TRUE(editor_->isShown(editor_->window()));

  if (GetParam().stop) {
    ASSERT_NO_FATAL_FAILURE(answerOk(*asked));
    ASSERT_TRUE(E2e::waitUntil([&] { return stopped(); }, kStopLimit)) << editor_->output();
  } else {
    ASSERT_TRUE(editor_->key("Return", *asked));  // Cancel, the default
    ASSERT_TRUE(editor_->waitUntilGone(*asked, kPlacementLimit)) << editor_->output();
    const std::optional<std::string> closeAsked = editor_->waitForBox(kPlacementLimit);
    ASSERT_TRUE(closeAsked) << "the close asked nothing after \"go on\"\n" << editor_->output();
    EXPECT_FALSE(stopped()) << "the export stopped though the user said go on";
    ASSERT_NO_FATAL_FAILURE(answerOk(*closeAsked));
    ASSERT_TRUE(E2e::waitUntil([&] { return stopped(); }, kStopLimit)) << editor_->output();
    ASSERT_TRUE(editor_->sync(kPlacementLimit)) << editor_->output();
    // That question's stop ends the export only; the user closes again.
    ASSERT_TRUE(editor_->requestClose());
  }
  // The close asks about the unsaved edit; OK ends the program in order.
  const std::optional<std::string> unsaved = editor_->waitForBox(kPlacementLimit);
  ASSERT_TRUE(unsaved) << "the window did not close after the export\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(answerOk(*unsaved));
  const std::optional<int> status = editor_->process()->waitForExit(kExitLimit);
  ASSERT_TRUE(status) << "the program still runs after the consent\n" << editor_->output();
  EXPECT_EQ(*status, 0) << editor_->output();
}

INSTANTIATE_TEST_SUITE_P(Answers, DesktopCloseWhileStopAsked,
                         ::testing::Values(CloseWhileAsked{"Stop", true},
                                           CloseWhileAsked{"GoOn", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys typed into the script field of a script control whose code takes a tenth of a second
// (or loops) are not held behind the frames it makes slow, and the typed text is kept.

// Code of about a tenth of a second, shorter than what the window waits for a frame; it
// ends in a comment, which the typed keys extend.
const std::string kTenthOfASecond = "local t=os.clock() while os.clock()-t<0.1 do end --";
const std::string kLoops = "while true do end --";

// On the first layer a circle; on the second, a script control (acting on the circle) that
// runs `code` at every frame. Both last 300 frames; the cursor stands at frame 30.
std::string circleWithScriptControl(const std::string& code) {
  return "[project]\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=640\r\n"
         "video.height=360\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n"
         "cursor.frame=30\r\n"
         "[0]\r\nlayer=0\r\nframe=0,299\r\n[0.0]\r\neffect.name=図形\r\n図形の種類=円\r\n"
         "サイズ=100\r\n[0.1]\r\neffect.name=標準描画\r\n"
         "[1]\r\nlayer=1\r\nframe=0,299\r\n[1.0]\r\neffect.name=スクリプト制御\r\nスクリプト=" +
         code + "\r\n";
}

// The script field of the script control's block, at the top of the object settings once the
// object is clicked in the timeline.
constexpr int kScriptFieldX = 1100;
constexpr int kScriptFieldY = 410;

class DesktopAnswerKeys : public DesktopAnswer {
 protected:
  // Opens the script control of circleWithScriptControl(code) in the object settings and types
  // a line at 25 keys a second at the end of its script; the window answers within the
  // bound, and the saved project holds the typed line.
  void typeIntoScriptControl(const std::string& code) {
    const fs::path project = work_ / "script_control.vlp2";
    std::ofstream(project, std::ios::binary) << circleWithScriptControl(code);
    ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kSecondLayerY));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    ASSERT_TRUE(editor_->clickAt(kScriptFieldX, kScriptFieldY));
    ASSERT_TRUE(editor_->key("ctrl+End"));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();

    AnswerSteps answers(*editor_);
    ASSERT_TRUE(editor_->typeText(kTyped, editor_->window(), kBetweenKeys));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    answers.expectAnswered("typed longest wait ms");
    // The line takes a second to type; a sanitized program on a busy machine answered a ping
    // in 100 to 170 ms there (6 answers were seen). A freeze shows in the longest wait
    // whatever the count: this only tells that the watch was there.
    answers.expectWatched(3);

    ASSERT_TRUE(editor_->clickAt(kSceneListX, kSceneListY));
    ASSERT_TRUE(editor_->key("ctrl+s"));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    const std::string typedLine = "\r\nスクリプト=" + code + kTyped + "\r\n";
    EXPECT_TRUE(E2e::waitUntil(
        [&] { return readFile(project).find(typedLine) != std::string::npos; }, kPlacementLimit))
        << readFile(project) << "\n" << editor_->output();
    ASSERT_NO_FATAL_FAILURE(terminateEditor());
  }
};

TEST_F(DesktopAnswerKeys, KeysTypedIntoAScriptOfATenthOfASecondAreNotHeldByItsFrames) {
  typeIntoScriptControl(kTenthOfASecond);
}

TEST_F(DesktopAnswerKeys, KeysTypedIntoALoopingScriptAreNotHeldByItsFrames) {
  typeIntoScriptControl(kLoops);
}

// An edit right after "Copy image to clipboard" does not wait for the copy's frame, which
// slow and looping code holds: no wait beyond the bound and no box; the edit gives the copy
// up and says so, and the midpoints it made are saved.

// The looping project with, on a third layer, a circle whose script control takes a tenth
// of a second.
std::string slowAndLoopingProject() {
  return loopingProject() +
         "[2]\r\nlayer=2\r\nframe=0,299\r\n[2.0]\r\neffect.name=図形\r\n図形の種類=円\r\n"
         "サイズ=50\r\n[2.1]\r\neffect.name=スクリプト制御\r\nスクリプト=" + kTenthOfASecond +
         "\r\n[2.2]\r\neffect.name=標準描画\r\n";
}

TEST_F(DesktopAnswer, AnEditAfterACopyOfTheImageDoesNotWaitForTheCopy) {
  // F9 copies the image (Edit > Copy image to clipboard).
  std::ofstream(work_ / "data" / "velumo2" / "keyboard.ini", std::ios::binary)
      << "[shortcut.0]\r\nname=編集:クリップボードにイメージをコピー\r\ncode=120\r\n";
  const fs::path project = work_ / "copy.vlp2";
  ASSERT_NO_FATAL_FAILURE(openWithLoopingMovement(project, slowAndLoopingProject()));

  AnswerSteps answers(*editor_);
  // The copy's frame is asked for; half a second later the user adds a midpoint, and again
  // on the next frame: whichever frame is drawn then (the preview's or the copy's) is given
  // up rather than waited for.
  ASSERT_TRUE(editor_->key("F9"));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  answers.step("copy asked");
  for (const char* keys : {"p", "Right", "p"}) {
    std::this_thread::sleep_for(Milliseconds(500));
    ASSERT_TRUE(editor_->key(keys));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    answers.step(keys);
  }
  answers.expectAnswered();
  EXPECT_TRUE(editor_->otherWindows().dialogs.empty())
      << "a box is shown after the edit\n" << editor_->output();
  EXPECT_TRUE(logged("the copy of frame 30 to the clipboard was given up for an edit"))
      << editor_->output();
  ASSERT_TRUE(logged("create section frame=31")) << editor_->output();

  ASSERT_TRUE(editor_->key("ctrl+s"));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  EXPECT_TRUE(E2e::waitUntil(
      [&] {
        return readFile(project).find("\r\nframe=0,30,31,299\r\n") != std::string::npos;
      },
      kPlacementLimit))
      << readFile(project);
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// Ten midpoints added at 25 keys a second (Right and P in turn) on an object whose tracks move
// by a looping script: the script that ran out once is not run again for each, the window
// answers within the bound, and the ten midpoints are saved.
TEST_F(DesktopAnswer, TenMidpointsAddedQuicklyOnLoopingMovementsDoNotPileUp) {
  const fs::path project = work_ / "midpoints.vlp2";
  ASSERT_NO_FATAL_FAILURE(openWithLoopingMovement(project, loopingProject()));

  AnswerSteps answers(*editor_);
  std::vector<std::string> keys{"xdotool", "key", "--clearmodifiers", "--delay",
                                std::to_string(kBetweenKeys.count())};
  for (int midpoint = 0; midpoint < 10; ++midpoint) {
    keys.push_back("Right");
    keys.push_back("p");
  }
  ASSERT_TRUE(editor_->key("shift"));  // the keyboard's focus on the main window
  ASSERT_TRUE(E2e::runCommand(keys, display_.environment(), kPlacementLimit).ok());
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  answers.expectAnswered();

  ASSERT_TRUE(editor_->key("ctrl+s"));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  const std::string tenMidpoints = "\r\nframe=0,31,32,33,34,35,36,37,38,39,40,299\r\n";
  EXPECT_TRUE(E2e::waitUntil(
      [&] { return readFile(project).find(tenMidpoints) != std::string::npos; }, kPlacementLimit))
      << readFile(project) << "\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// Keys typed into a text whose automatic length costs time to measure: code of 0.1 s, or a
// quick block that prints half a megabyte of text to lay out.
namespace {

// A text on the first layer over frames 0 to 299, the cursor at frame 30, at ten characters
// a second with its length fitted to it. Its layer hidden, no frame of the preview draws it,
// and the window's own measure of it alone is looked at; shown, each key's frame draws it too.
std::string measuredTextProject(const std::string& text, bool shown) {
  return "[project]\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=640\r\n"
         "video.height=360\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n"
         "cursor.frame=30\r\n" +
         std::string(shown ? "" : "[layer.0]\r\nlayer=0\r\nhide=1\r\n") +
         "[0]\r\nlayer=0\r\nframe=0,299\r\n[0.0]\r\neffect.name=テキスト\r\nサイズ=40\r\n"
         "表示速度=10.00\r\nオブジェクトの長さを自動調節=1\r\nテキスト=" + text +
         "\r\n[0.1]\r\neffect.name=標準描画\r\n";
}

}  // namespace

TEST_F(DesktopAnswer, KeysIntoATextWhoseMeasureIsCostlyAreAnsweredAndItsLengthFitted) {
  const struct {
    const char* what;
    std::string text;
    int characters;  // once typed
    bool shown;      // in the preview
  } cases[] = {
      {"a block of 0.1 s", "<?local t=os.clock() while os.clock()-t<0.1 do end?>abc",
       3 + static_cast<int>(kTyped.size()), false},
      {"a quick block that prints 512 KiB", "<?mes(string.rep(\"x\", 2^19))?>ab",
       (1 << 19) + 2 + static_cast<int>(kTyped.size()), false},
      {"a block of 0.1 s, shown", "<?local t=os.clock() while os.clock()-t<0.1 do end?>abc",
       3 + static_cast<int>(kTyped.size()), true},
      {"a quick block that prints 512 KiB, shown", "<?mes(string.rep(\"x\", 2^19))?>ab",
       (1 << 19) + 2 + static_cast<int>(kTyped.size()), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path project = work_ / "measured.vlp2";
    std::ofstream(project, std::ios::binary) << measuredTextProject(c.text, c.shown);
    std::ofstream(settingsFile(), std::ios::binary | std::ios::app)
        << "[Window.setting.text]\r\nShowWindowFocusTextObject=1\r\n";
    ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();

    AnswerSteps answers(*editor_, std::string(c.what) + ", ");
    ASSERT_TRUE(focusObjectShowing(kTimelineObjectX, kLayer1Y, kTextEdit)) << editor_->output();
    ASSERT_NO_FATAL_FAILURE(typeALineIntoTheTextWindow(answers));
    answers.expectAnswered();

    // The length the whole typed text takes (three frames a character), once measured.
    const std::string frames = "\r\nframe=0," + std::to_string(3 * c.characters - 1) + "\r\n";
    const std::string typedLine = "\r\nテキスト=" + c.text + kTyped + "\r\n";
    const auto saved = [&] {
      const std::string file = readFile(project);
      return file.find(typedLine) != std::string::npos && file.find(frames) != std::string::npos;
    };
    // Saved again until the length measured elsewhere has landed.
    for (int save = 0; save < 10 && !saved(); ++save) {
      ASSERT_TRUE(editor_->clickAt(kSceneListX, kSceneListY));
      ASSERT_TRUE(editor_->key("ctrl+s"));
      ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
      E2e::waitUntil(saved, kPlacementLimit / 10);
    }
    EXPECT_TRUE(saved()) << frames << "\n" << readFile(project).substr(0, 2000);
    ASSERT_NO_FATAL_FAILURE(terminateEditor());
  }
}

// The text that a 38-byte text's code prints, a hundred thousand characters each in a size
// tag of its own, is laid out and drawn within its object's run: the frame goes on without
// the rest and says so, and a quit during such a frame ends in order.
namespace {

// How often `line` is in `text`.
int timesIn(const std::string& text, const std::string& line) {
  int count = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
    ++count;
  return count;
}

}  // namespace

TEST_F(DesktopAnswer, AFramesPrintedTextIsBoundedAndAQuitDuringItEndsInOrder) {
  const std::string printing = "the text is printed";
  const fs::path project = work_ / "printed.vlp2";
  // The text's first corner at the frame's, at a tenth of its size: the frame shows its first
  // six glyphs, 100 pixels each (the corner of one glyph of 1000 points holds no ink).
  std::ofstream(project, std::ios::binary) << oneObjectProject(
      "effect.name=テキスト\r\nテキスト=<?debug_print(\"" + printing +
          "\") mes(string.rep(\"<s1000>あ\",1e5))?>\r\n",
      "X=-320.00\r\nY=-180.00\r\n拡大率=10.00\r\n");
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  const pid_t pid = editor_->process()->pid();
  ASSERT_TRUE(E2e::waitUntil([&] { return timesIn(editor_->output(), printing) >= 1; },
                             kPlacementLimit))
      << editor_->output();
  // The frame's text is laid out from here on.
  std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
  const long before = residentKilobytes(pid, "VmRSS");
  ASSERT_GT(before, 0);
  // Stopped at its object's time, its picture refused as too large, or (the layout of
  // 100 000 characters can end within that time on a fast machine) drawn only where it shows,
  // at its own scale: the frame then shows its first glyphs.
  const auto said = [&] {
    const std::string output = editor_->output();
    return output.find("took longer to lay out and draw") != std::string::npos ||
           output.find("makes a picture larger than such a text may have") != std::string::npos;
  };
  if (!E2e::waitUntil(said, Milliseconds(3000))) {
    const E2e::Picture shown = lookUntil(
        [&](const E2e::Picture& seen) { return said() || whitePixels(seen) > 2000; },
        "e2e-printed-text.png");
    EXPECT_TRUE(said() || whitePixels(shown) > 2000)
        << "the frame's text was neither bounded nor drawn where it shows\n"
        << editor_->output();
  }
  // The program's peak rise while the frame's text was laid out and drawn, for whoever
  // looks (526 MB were seen before the picture of such a text was bounded).
  RecordProperty("peak rise MB",
                 static_cast<int>((residentKilobytes(pid, "VmHWM") - before) >> 10));

  // The next frame prints it again; the quit comes while it is laid out and drawn.
  ASSERT_TRUE(editor_->key("Right"));
  EXPECT_TRUE(E2e::waitUntil([&] { return timesIn(editor_->output(), printing) >= 2; },
                             kPlacementLimit))
      << editor_->output();
  std::this_thread::sleep_for(Milliseconds(500));
  const std::optional<int> status = editor_->terminate(kExitLimit);
  EXPECT_EQ(status, std::optional<int>(0)) << editor_->output();
  EXPECT_EQ(editor_->output().find("the program ends without finishing"), std::string::npos)
      << "the quit was forced\n" << editor_->output();
}

// Keys typed into one text's window while the preview draws another text, which a quick
// block printed: 160 lines of 1800 characters (281 KiB, within the 1 MiB a text's blocks may
// print), small enough that its picture (about 2000 x 400) is drawn, which takes seconds, far
// within its object's run. The window lays out its own texts (the typed text, the timeline's
// rows) meanwhile, and answers within its bound.
namespace {

constexpr const char* kPrintedLinesSay = "the lines are printed";
const std::string kPrintedLines =
    std::string("<?debug_print(\"") + kPrintedLinesSay +
    "\") mes(string.rep(string.rep(\"0123456789abcdefghijklmnopqrstuvwxyz\",50).."
    "string.char(10),160))?>";

// On the first layer the printed text, at size 2, shown whole at once; on the second a short
// text of its own. Both over frames 0 to 299, the cursor at frame 30.
std::string printedAndPlainTextProject() {
  return "[project]\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=640\r\n"
         "video.height=360\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n"
         "cursor.frame=30\r\n"
         "[0]\r\nlayer=0\r\nframe=0,299\r\n[0.0]\r\neffect.name=テキスト\r\nサイズ=2\r\n"
         "テキスト=" + kPrintedLines + "\r\n[0.1]\r\neffect.name=標準描画\r\n"
         "[1]\r\nlayer=1\r\nframe=0,299\r\n[1.0]\r\neffect.name=テキスト\r\nサイズ=40\r\n"
         "テキスト=abc\r\n[1.1]\r\neffect.name=標準描画\r\n";
}

}  // namespace

TEST_F(DesktopAnswer, KeysIntoATextAreAnsweredWhileThePreviewDrawsALargePrintedText) {
  std::ofstream(settingsFile(), std::ios::binary | std::ios::app)
      << "[Window.setting.text]\r\nShowWindowFocusTextObject=1\r\n";
  const fs::path project = work_ / "printed.vlp2";
  std::ofstream(project, std::ios::binary) << printedAndPlainTextProject();
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  ASSERT_TRUE(logged(kPrintedLinesSay)) << editor_->output();
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();

  AnswerSteps answers(*editor_);
  ASSERT_TRUE(focusObjectShowing(kTimelineObjectX, kSecondLayerY, kTextEdit))
      << editor_->output();
  answers.step("second text focused");
  ASSERT_TRUE(editor_->clickAt(kTextEditX, kTextEditY));
  ASSERT_TRUE(editor_->key("ctrl+End"));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  answers.step("text window clicked");
  // The first key's frame prints the lines again, then lays them out and draws them: the
  // rest of the line is typed while they are drawn, a second after the print.
  const int printedBefore = timesIn(editor_->output(), kPrintedLinesSay);
  ASSERT_TRUE(editor_->typeText(kTyped.substr(0, 1), editor_->window(), kBetweenKeys));
  ASSERT_TRUE(E2e::waitUntil(
      [&] { return timesIn(editor_->output(), kPrintedLinesSay) > printedBefore; },
      kPlacementLimit))
      << editor_->output();
  answers.step("first key");
  std::this_thread::sleep_for(Milliseconds(1000));
  ASSERT_TRUE(editor_->typeText(kTyped.substr(1), editor_->window(), kBetweenKeys));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  answers.step("other keys");
  answers.expectAnswered();
  answers.expectWatched(21);

  // The printed text was drawn, not refused for its picture's size, and the keys were kept.
  EXPECT_EQ(editor_->output().find("makes a picture larger than such a text may have"),
            std::string::npos)
      << editor_->output();
  ASSERT_TRUE(editor_->clickAt(kSceneListX, kSceneListY));
  ASSERT_TRUE(editor_->key("ctrl+s"));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  const std::string typedLine = "\r\nテキスト=abc" + kTyped + "\r\n";
  EXPECT_TRUE(E2e::waitUntil(
      [&] { return readFile(project).find(typedLine) != std::string::npos; }, kPlacementLimit))
      << readFile(project).substr(0, 2000);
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

  ASSERT_TRUE(focusObjectShowing(kTimelineObjectX, kLayer1Y, kTextEdit)) << editor_->output();
  ASSERT_TRUE(editor_->clickAt(kTextEditX, kTextEditY));
  ASSERT_TRUE(editor_->key("ctrl+End"));
  ASSERT_TRUE(editor_->typeText("d", editor_->window(), kBetweenKeys));
  ASSERT_TRUE(logged("object length fitted to its text: layer=0")) << editor_->output();
  // The watch covers the length's landing and what this row checks, the undo and redo; the
  // first key's wait on a slow frame is the typing rows' matter.
  AnswerSteps answers(*editor_);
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
  answers.step("saved");
  ASSERT_TRUE(editor_->key("ctrl+z"));
  EXPECT_TRUE(saved("abc", "0,29")) << "one undo takes the key and its length back\n"
                                    << readFile(project);
  answers.step("undone");
  ASSERT_TRUE(editor_->key("ctrl+shift+z"));
  EXPECT_TRUE(saved("abcd", "0,11")) << "one redo brings both\n" << readFile(project);
  answers.step("redone");
  answers.expectAnswered();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace DesktopAnswerTest
