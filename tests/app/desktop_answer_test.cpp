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

// Keys typed into a text whose automatic length costs time to measure: code of 0.1 s, or a
// quick block that prints half a megabyte of text to lay out.
namespace {

// A text on the first layer over frames 0 to 299, the cursor at frame 30, at ten characters
// a second with its length fitted to it. Its layer is hidden: no frame of the preview draws
// it, and the window's own measure of it alone is looked at.
std::string measuredTextProject(const std::string& text) {
  return "[project]\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=640\r\n"
         "video.height=360\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n"
         "cursor.frame=30\r\n"
         "[layer.0]\r\nlayer=0\r\nhide=1\r\n"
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
  } cases[] = {
      {"a block of 0.1 s", "<?local t=os.clock() while os.clock()-t<0.1 do end?>abc",
       3 + static_cast<int>(kTyped.size())},
      {"a quick block that prints 512 KiB", "<?mes(string.rep(\"x\", 2^19))?>ab",
       (1 << 19) + 2 + static_cast<int>(kTyped.size())},
  };
  std::string steps;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path project = work_ / "measured.vlp2";
    std::ofstream(project, std::ios::binary) << measuredTextProject(c.text);
    std::ofstream(settingsFile(), std::ios::binary | std::ios::app)
        << "[Window.setting.text]\r\nShowWindowFocusTextObject=1\r\n";
    ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();

    E2e::EditorSession::AnswerWatch watch(*editor_, Milliseconds(25));
    const auto step = [&](const std::string& name) {
      const Milliseconds longest = watch.longestWaitOfPart();
      RecordProperty(std::string(c.what) + ", " + name + " longest wait ms",
                     static_cast<int>(longest.count()));
      steps += std::string(c.what) + ", " + name + ": " + std::to_string(longest.count()) + " ms; ";
    };
    ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    ASSERT_TRUE(editor_->clickAt(kTextEditX, kTextEditY));
    ASSERT_TRUE(editor_->key("ctrl+End"));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    step("text window clicked");
    // The first key measures the text on the window's thread within its bound and finds it
    // slower than the keys; the others have it measured on another thread.
    ASSERT_TRUE(editor_->typeText(kTyped.substr(0, 1), editor_->window(), kBetweenKeys));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    step("first key");
    ASSERT_TRUE(editor_->typeText(kTyped.substr(1), editor_->window(), kBetweenKeys));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    step("other keys");
    const Milliseconds longest = watch.longestWait();
    EXPECT_LT(longest.count(), kAnswerBound.count())
        << "the window went " << longest.count() << " ms without answering (" << steps << ")\n"
        << editor_->output();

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

// The program's resident memory: now, or at its peak.
long residentKilobytes(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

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
  std::ofstream(project, std::ios::binary) << oneObjectProject(
      "effect.name=テキスト\r\nテキスト=<?debug_print(\"" + printing +
      "\") mes(string.rep(\"<s1000>あ\",1e5))?>\r\n");
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  const pid_t pid = editor_->process()->pid();
  ASSERT_TRUE(E2e::waitUntil([&] { return timesIn(editor_->output(), printing) >= 1; },
                             kPlacementLimit))
      << editor_->output();
  // The frame's text is laid out from here on.
  std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
  const long before = residentKilobytes(pid, "VmRSS");
  ASSERT_GT(before, 0);
  const std::string stopped = "took longer to lay out and draw";
  EXPECT_TRUE(E2e::waitUntil([&] { return editor_->output().find(stopped) != std::string::npos; },
                             kPlacementLimit))
      << "the frame's text was not stopped at its object's time\n" << editor_->output();
  // The program's peak rise while the frame's text was laid out and drawn, for whoever
  // looks: the picture of a text of the largest size a picture may have, and its copies, is
  // not yet counted against the run's memory bound (526 MB were seen).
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

}  // namespace DesktopAnswerTest
