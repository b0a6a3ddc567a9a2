// The text window in the running program, written into through an input method as a user
// who composes Japanese does: the window shows the composition before it is committed while
// the object keeps its text, and the commit reaches the object, its preview and the saved
// project. The input method is a service of the test's own on a private session bus, which
// the toolkit's input method client talks to as to the desktop's. A text that cannot be laid
// out takes a typed character without ending the program; one whose picture would be huge
// is drawn where it shows and takes no more memory than that. Keys at the end of a long
// one-line text are answered, in every script.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "desktop_answer_steps.h"
#include "desktop_fixture.h"
#include "desktop_input_method.h"

namespace {

using namespace DesktopTest;

// A point inside the text window's edit (kTextEdit).
constexpr int kEditClickX = 700;
constexpr int kEditClickY = 560;

// The pixels of an area, for comparing two looks.
std::string pixelsOf(const E2e::Picture& picture, const Geometry& area) {
  std::string pixels;
  for (int y = area.y; y < std::min(area.y + area.height, picture.height); ++y)
    for (int x = area.x; x < std::min(area.x + area.width, picture.width); ++x) {
      const unsigned char* p = &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 3];
      pixels.append(reinterpret_cast<const char*>(p), 3);
    }
  return pixels;
}

// An empty part of the scene list (the bottom left).
constexpr int kSceneListX = 120;
constexpr int kSceneListY = 640;

// More ink than a blinking caret adds or takes: the glyphs of a few characters.
constexpr int kWrittenInk = 80;

class DesktopTextWindow : public DesktopWindow {
 protected:
  // The text window shows itself for a focused text object (its own option, as the user
  // left it).
  void showTextWindowForTextObjects() {
    std::ofstream(settingsFile(), std::ios::binary | std::ios::app)
        << "[Window.setting.text]\r\nShowWindowFocusTextObject=1\r\n";
  }
  // The project's object focused from the timeline: the text window shows its text. The
  // pictures before and after are kept as `name`-0.png and `name`-1-window.png.
  void focusTextObject(const std::string& name) {
    const E2e::Picture empty = look(name + "-0.png");
    ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
    const E2e::Picture shown = lookUntil(
        [&](const E2e::Picture& picture) {
          return pixelsOf(picture, kTextEdit) != pixelsOf(empty, kTextEdit);
        },
        name + "-1-window.png");
    ASSERT_NE(pixelsOf(shown, kTextEdit), pixelsOf(empty, kTextEdit))
        << "no text window came\n" << editor_->output();
  }
  // Writes `project`, one text object holding `text` on the first layer, opens it, focuses the
  // object (pictures under `picture`) and clicks into the text window's field.
  void openTextInTheWindow(const fs::path& project, const std::string& text,
                           const std::string& picture) {
    std::ofstream(project, std::ios::binary)
        << oneObjectProject("effect.name=テキスト\r\nサイズ=10\r\nテキスト=" + text + "\r\n");
    ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
    ASSERT_NO_FATAL_FAILURE(focusTextObject(picture));
    ASSERT_TRUE(editor_->clickAt(kEditClickX, kEditClickY));
  }
  // `unit` repeated until the text holds at least `bytes` bytes.
  static std::string repeated(const std::string& unit, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += unit;
    return text;
  }
  // The project file once it holds `wanted`, or as it is after the placement limit.
  static std::string savedProject(const fs::path& project, const std::string& wanted) {
    std::string saved;
    const auto deadline = std::chrono::steady_clock::now() + kPlacementLimit;
    do {
      saved = readFile(project);
    } while (saved.find(wanted) == std::string::npos &&
             std::chrono::steady_clock::now() < deadline);
    return saved;
  }
};

TEST_F(DesktopTextWindow, AComposedTextShowsBeforeItsCommitWhichReachesTheObject) {
  showTextWindowForTextObjects();
  const fs::path project = work_ / "text.vlp2";
  std::ofstream(project, std::ios::binary)
      << oneObjectProject("effect.name=テキスト\r\nサイズ=80\r\nテキスト=ab\r\n");
  E2e::InputMethodService inputMethod;
  ASSERT_TRUE(inputMethod.start(work_, kPlacementLimit)) << inputMethod.error();
  ASSERT_TRUE(editor_->start({project.string()}, inputMethod.programEnvironment()))
      << editor_->process()->error();
  ASSERT_TRUE(editor_->waitForMainWindow(3 * kStartLimit))
      << "no main window of the program on the display\n" << editor_->output();
  ASSERT_TRUE(inputMethod.waitForContext(kStartLimit))
      << "the program took no input context from the input method\n"
      << inputMethod.output() << editor_->output();

  ASSERT_NO_FATAL_FAILURE(focusTextObject("e2e-text"));

  // A click into the edit and the caret to the text's end, then the composition.
  ASSERT_TRUE(editor_->clickAt(kEditClickX, kEditClickY));
  ASSERT_TRUE(editor_->key("ctrl+End"));
  const E2e::Picture before = lookUntil([](const E2e::Picture&) { return true; },
                                        "e2e-text-2-before.png");
  ASSERT_TRUE(inputMethod.compose("にほんご", kPlacementLimit)) << inputMethod.output();
  const int inkBefore = inkIn(before, kTextEdit);
  const auto written = [&](const E2e::Picture& picture) {
    return inkIn(picture, kTextEdit) > inkBefore + kWrittenInk;
  };
  const E2e::Picture composing = lookUntil(written, "e2e-text-3-composing.png");
  EXPECT_TRUE(written(composing))
      << "the text window does not show the composition\n" << editor_->output();
  EXPECT_EQ(pixelsOf(composing, kPreview), pixelsOf(before, kPreview))
      << "the object's text changed before the commit";

  // The commit: the object holds the committed text, which the preview draws and the saved
  // project keeps.
  ASSERT_TRUE(inputMethod.commit("日本語", kPlacementLimit)) << inputMethod.output();
  const auto previewChanged = [&](const E2e::Picture& picture) {
    return pixelsOf(picture, kPreview) != pixelsOf(before, kPreview);
  };
  const E2e::Picture committed = lookUntil(previewChanged, "e2e-text-4-committed.png");
  EXPECT_TRUE(previewChanged(committed))
      << "the preview does not show the committed text\n" << editor_->output();
  EXPECT_TRUE(written(committed)) << "the text window does not show the committed text";
  // The edit keeps its keys: a click on the scene list's empty part takes the focus from it
  // before the save key.
  ASSERT_TRUE(editor_->clickAt(kSceneListX, kSceneListY));
  ASSERT_TRUE(editor_->key("ctrl+s"));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  const std::string wanted = "\r\nテキスト=ab日本語\r\n";
  const std::string saved = savedProject(project, wanted);
  EXPECT_NE(saved.find(wanted), std::string::npos) << saved;
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// The save key saves while the text window's edit has the focus: a user who types and
// presses Ctrl+S finds the typed text in the file, with no click elsewhere first. Plain
// letters still go into the text.
TEST_F(DesktopTextWindow, TheSaveKeySavesWhileTheTextWindowsEditHasTheFocus) {
  showTextWindowForTextObjects();
  const fs::path project = work_ / "save-from-edit.vlp2";
  std::ofstream(project, std::ios::binary)
      << oneObjectProject("effect.name=テキスト\r\nサイズ=80\r\nテキスト=ab\r\n");
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  ASSERT_NO_FATAL_FAILURE(focusTextObject("e2e-text-save"));
  ASSERT_TRUE(editor_->clickAt(kEditClickX, kEditClickY));
  ASSERT_TRUE(editor_->key("ctrl+End"));
  ASSERT_TRUE(editor_->key("s"));
  ASSERT_TRUE(editor_->key("ctrl+s"));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  const std::string wanted = "\r\nテキスト=abs\r\n";
  const std::string saved = savedProject(project, wanted);
  EXPECT_NE(saved.find(wanted), std::string::npos) << saved;
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// Each key laid out the whole of a long line again: typing at 25 keys a second at the end of
// a text of 94 KB on one line fell a second behind (the longest wait 1.26 s).
TEST_F(DesktopTextWindow, KeysAtTheEndOfALongOneLineTextAreAnsweredAndKept) {
  showTextWindowForTextObjects();
  const std::string text = repeated("words ", 94000) + "end";
  const fs::path project = work_ / "one-line.vlp2";
  ASSERT_NO_FATAL_FAILURE(openTextInTheWindow(project, text, "e2e-text-one-line"));
  ASSERT_TRUE(editor_->key("ctrl+End"));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();

  const std::string typed = " abcdefghijklmnopqrstuvw";
  ASSERT_NO_FATAL_FAILURE(
      typeAnsweredThenSave(*editor_, typed, kSceneListX, kSceneListY, kStartLimit));
  // Every key is in the text, at its end.
  const std::string wanted = "\r\nテキスト=" + text + typed + "\r\n";
  EXPECT_NE(savedProject(project, wanted).find(wanted), std::string::npos)
      << "the saved text does not end in the typed keys\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// A long line of each kind of script: keys at its end are answered and kept. The text is
// laid out in pieces between words or letters, and a line with nowhere to break at a
// character all the same: laid out whole at each key, 47 000 combining marks on one letter
// held the window 3.9 s a key, a letter followed by direction marks alone 1.3 s.
TEST_F(DesktopTextWindow, KeysAtTheEndOfALongLineOfEachScriptAreAnsweredAndKept) {
  showTextWindowForTextObjects();
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"arabic", repeated("مرحبا بالعالم ", 94000)},
      {"cjk", repeated("漢字仮名交じり文日本語中文", 94000)},
      {"marks-on-one-letter", "e" + repeated("\xCC\x81", 94000)},
      {"emoji-with-joiners", repeated("👨🏽‍👩🏽‍👧🏽‍👦🏽👍🏿🏳️‍🌈", 94000)},
      {"direction-marks", "x" + repeated("\u200F\u200E", 94000)},
  };
  const std::string typed = " abcdefghijklmnopqrstuvw";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path project = work_ / (std::string(c.name) + ".vlp2");
    ASSERT_NO_FATAL_FAILURE(
        openTextInTheWindow(project, c.text, std::string("e2e-text-script-") + c.name));
    ASSERT_TRUE(editor_->key("ctrl+End"));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    // The sanitized program's own work of each key in two views of a 94 KB text of several
    // bytes a character (the text window's field and the setting window's row) takes about
    // as long as a key at 25 a second on a loaded machine: there keys come 10 a second, and
    // what is held to the bound is the answer to each, not the keeping up.
    ASSERT_NO_FATAL_FAILURE(typeAnsweredThenSave(
        *editor_, typed, kSceneListX, kSceneListY, kStartLimit,
        Milliseconds(TestSupport::kSanitized ? 100 : 40)));
    const std::string wanted = "\r\nテキスト=" + c.text + typed + "\r\n";
    EXPECT_NE(savedProject(project, wanted).find(wanted), std::string::npos)
        << "the saved text does not end in the typed keys\n" << editor_->output();
    ASSERT_NO_FATAL_FAILURE(terminateEditor());
  }
}

// A long line with nowhere to break (marks on one letter, direction marks alone, digits and
// spaces, symbols, emoji, a mix of those with words), copied whole and pasted at its end, then keys typed at
// its start: each step is answered, and the text saved is the one made.
TEST_F(DesktopTextWindow, APasteAndKeysInALongLineWithNowhereToBreakAreAnsweredAndKept) {
  showTextWindowForTextObjects();
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"marks-on-one-letter", "e" + repeated("\xCC\x81", 30000)},
      {"direction-marks", "x" + repeated("\u200F\u200E", 30000)},
      {"digits-and-spaces", repeated("12 ", 30000)},
      {"symbols", repeated("=-", 30000)},
      {"emoji-families-and-spaces", repeated("👨‍👩‍👧 ", 30000)},
      {"mixed", repeated("word \xCC\x81\xCC\x81\xCC\x81 123 \u200F", 30000)},
  };
  const std::string typed = "abcdefgh";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path project = work_ / (std::string(c.name) + ".vlp2");
    ASSERT_NO_FATAL_FAILURE(
        openTextInTheWindow(project, c.text, std::string("e2e-text-nowhere-") + c.name));
    {
      AnswerSteps answers(*editor_);
      for (const char* key : {"ctrl+a", "ctrl+c", "ctrl+End", "ctrl+v", "ctrl+Home"}) {
        ASSERT_TRUE(editor_->key(key));
        ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
        answers.step(key);
      }
      answers.expectAnswered();
    }
    ASSERT_NO_FATAL_FAILURE(
        typeAnsweredThenSave(*editor_, typed, kSceneListX, kSceneListY, kStartLimit));
    const std::string wanted = "\r\nテキスト=" + typed + c.text + c.text + "\r\n";
    const std::string saved = savedProject(project, wanted);
    EXPECT_NE(saved.find(wanted), std::string::npos)
        << "the saved text is not the one made: " << saved.size() << " bytes saved\n"
        << editor_->output();
    ASSERT_NO_FATAL_FAILURE(terminateEditor());
  }
}

// Selecting a text object of 1000 lines laid each of its views out whole: the text window's
// field and the setting window's row each shaped every line, and on a loaded machine the
// click held the window 0.63-0.68 s. The click is answered, the text window shows the text's
// first lines, and a key typed at its end is kept.
TEST_F(DesktopTextWindow, ClickingAThousandLineTextIsAnsweredAndItsTextShownAndKept) {
  showTextWindowForTextObjects();
  std::string text;
  for (int line = 1; line <= 1000; ++line) {
    const std::string number = std::to_string(10000 + line).substr(1);
    text += "line " + number + " " + std::string(90, 'x') + (line < 1000 ? "\\n" : "");
  }
  // Its layer hidden: the window's answer is looked at, not the frame. Drawing 1000 lines took
  // longer than an object's time in the sanitized build on a loaded machine, and the box
  // that says so took the keys typed after it.
  std::string lines = oneObjectProject("effect.name=テキスト\r\nサイズ=10\r\nテキスト=" + text + "\r\n");
  const std::size_t firstObject = lines.find("[0]\r\n");
  ASSERT_NE(firstObject, std::string::npos);
  lines.insert(firstObject, "[layer.0]\r\nlayer=0\r\nhide=1\r\n");
  const fs::path project = work_ / "thousand-lines.vlp2";
  std::ofstream(project, std::ios::binary) << lines;
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  {
    AnswerSteps answers(*editor_);
    ASSERT_NO_FATAL_FAILURE(focusTextObject("e2e-text-thousand-lines"));
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    answers.step("click on the object");
    answers.expectAnswered();
  }
  ASSERT_TRUE(editor_->clickAt(kEditClickX, kEditClickY));
  ASSERT_TRUE(editor_->key("ctrl+End"));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  ASSERT_NO_FATAL_FAILURE(
      typeAnsweredThenSave(*editor_, "abc", kSceneListX, kSceneListY, kStartLimit));
  const std::string wanted = "\r\nテキスト=" + text + "abc\r\n";
  EXPECT_NE(savedProject(project, wanted).find(wanted), std::string::npos)
      << "the saved text does not end in the typed keys\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// A text whose script blocks print more than a text may hold cannot be laid out. With its
// length fitted to its text automatically, a character typed into the text window asks for
// the fit: the program goes on, the object keeps the character and its length, and the log
// says why the length was not fitted.
TEST_F(DesktopTextWindow, ACharacterTypedIntoATextThatCannotBeLaidOutKeepsTheProgramRunning) {
  showTextWindowForTextObjects();
  std::string blocks;
  for (int copy = 0; copy < 3; ++copy) blocks += "<?mes(string.rep('a', 2^19))?>";
  const fs::path project = work_ / "overlong.vlp2";
  std::ofstream(project, std::ios::binary) << oneObjectProject(
      "effect.name=テキスト\r\nサイズ=80\r\n表示速度=10.00\r\n"
      "オブジェクトの長さを自動調節=1\r\nテキスト=" + blocks + "\r\n");
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  ASSERT_NO_FATAL_FAILURE(focusTextObject("e2e-text-overlong"));

  // A character at the text's end.
  ASSERT_TRUE(editor_->clickAt(kEditClickX, kEditClickY));
  ASSERT_TRUE(editor_->key("ctrl+End"));
  ASSERT_TRUE(editor_->key("x"));
  // Said where the length was measured: at the key, or on another thread when the text
  // takes longer to measure than the window waits (a loaded machine).
  const std::string unfitted = "] object length not fitted.";
  const auto deadline = std::chrono::steady_clock::now() + kPlacementLimit;
  while (editor_->output().find(unfitted) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string logged = editor_->output();
  const std::size_t at = logged.find(unfitted);
  ASSERT_NE(at, std::string::npos) << logged;
  EXPECT_NE(logged.find("text printed by script blocks too long", at), std::string::npos)
      << logged;

  // The program goes on: no box of an exception, and it answers.
  EXPECT_FALSE(editor_->waitForBox(Milliseconds(2000))) << "a box was shown\n"
                                                        << editor_->output();
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  ASSERT_TRUE(editor_->process()->running()) << editor_->output();

  // The saved project holds the typed character and the object's frames as they were.
  ASSERT_TRUE(editor_->clickAt(kSceneListX, kSceneListY));
  ASSERT_TRUE(editor_->key("ctrl+s"));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  const std::string wanted = "\r\nテキスト=" + blocks + "x\r\n";
  const std::string saved = savedProject(project, wanted);
  EXPECT_NE(saved.find(wanted), std::string::npos) << saved;
  EXPECT_NE(saved.find("\r\nframe=0,29\r\n"), std::string::npos) << saved;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work_))
    EXPECT_NE(entry.path().filename().string().rfind("ExceptionBackup", 0), 0u) << entry.path();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// A text of a few bytes whose position tag reaches 100 000 pixels right and down, loaded
// from a project file: its picture would take gigabytes (2.3 GB were seen). The program
// draws what of it shows in the frame, and its memory does not grow by the picture. The
// cursor starts just before the object, so that the rise is counted from the step onto it.
TEST_F(DesktopTextWindow, ATextWhosePictureWouldBeHugeIsDrawnWhereItShowsAndTakesNoMemory) {
  std::string file = oneObjectProject("effect.name=テキスト\r\nサイズ=40\r\n"
                                      "テキスト=a<p99999,99999>b\r\n");
  file.replace(file.find("frame=0,29"), 10, "frame=6,29");
  const fs::path project = work_ / "far.vlp2";
  std::ofstream(project, std::ios::binary) << file;
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  const pid_t pid = editor_->process()->pid();
  std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
  const long before = residentKilobytes(pid, "VmRSS");
  ASSERT_GT(before, 0);

  // One frame on: the object's first. Its "a" is drawn where it shows, with nothing of the
  // far "b" and its empty reach; nothing is refused.
  ASSERT_TRUE(editor_->key("Right"));
  const E2e::Picture shown = lookUntil(
      [](const E2e::Picture& seen) { return whitePixels(seen) > 20; }, "e2e-far-text.png");
  EXPECT_GT(whitePixels(shown), 20) << editor_->output();
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  EXPECT_EQ(editor_->output().find("makes a picture larger than such a text may have"),
            std::string::npos)
      << editor_->output();
  // A 4K frame's picture is 64 MiB; the whole text's would have been 2 GiB and more.
  const long rise = residentKilobytes(pid, "VmHWM") - before;
  RecordProperty("peak rise MB", static_cast<int>(rise >> 10));
  EXPECT_LT(rise, 512L << 10) << "peak rise " << (rise >> 10) << " MB\n" << editor_->output();
  ASSERT_TRUE(editor_->process()->running()) << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace
