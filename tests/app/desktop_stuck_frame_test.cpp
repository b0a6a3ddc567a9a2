// A frame of the preview that script runs hold up for their whole time budget, in the running
// program: script controls loop until the time of the objects they act on is up, 30 seconds
// for the frame. The user moves the cursor away and the preview shows the frame moved to
// within seconds; back on that frame, a deletion and its undo in the timeline are answered
// within seconds, and the frame moved to after them shows the object the undo brought back.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "desktop_fixture.h"
#include "../system/descriptor_support.h"
#include "end_account.h"
#include "project_code_bounds.h"
#include "quit_bound_project.h"

namespace DesktopStuckFrameTest {

using namespace DesktopTest;
using Clock = std::chrono::steady_clock;

// A script control acts on the object of the layer before it, within that object's budget of
// five seconds: six small squares, each with a script control after it, hold frame 0 for 30
// seconds. What waits for them would take 30 seconds.
constexpr int kHeldObjects = 6;
// What the window promises meanwhile: a key or an edit is answered within the edit's grace
// (200 ms) and the end of the work it gives up (a run ends at its next look at its clock, a
// tenth of a second); a frame moved to is shown once drawn, and work that cannot be given
// up is set aside after two seconds. Each bound leaves room for a sanitized program on a busy
// two-core machine (measured here: keys 250 to 310 ms, frames 0.7 to 1.3 s).
constexpr Milliseconds kAnswerBound{2000};
constexpr Milliseconds kShownBound{8000};
// How long a step that must come is waited for: not a promise, a step that never comes.
constexpr Milliseconds kWaitLimit{30000};
constexpr const char* kSpinningLine = "spinning on frame 0";

// A green square of 100 scene pixels over frames 0 to 29 on the first layer; on frame 0
// alone, after it, small blue squares, each followed by a script control that logs
// kSpinningLine and loops.
std::string stuckFrameProject() {
  std::string text =
      "[project]\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=640\r\n"
      "video.height=360\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n"
      "cursor.frame=0\r\n[0]\r\nlayer=0\r\nframe=0,29\r\n[0.0]\r\neffect.name=図形\r\n"
      "図形の種類=四角形\r\nサイズ=100\r\n色=00ff00\r\n[0.1]\r\neffect.name=標準描画\r\n";
  const auto onFrame0 = [&text](int layer, const std::string& sections) {
    const std::string name = std::to_string(layer);
    text += "[" + name + "]\r\nlayer=" + name + "\r\nframe=0,0\r\n";
    text += sections;
  };
  for (int held = 0; held < kHeldObjects; ++held) {
    const int square = 1 + 2 * held;
    const std::string name = std::to_string(square);
    onFrame0(square, "[" + name + ".0]\r\neffect.name=図形\r\n図形の種類=四角形\r\nサイズ=8\r\n"
                     "色=0000ff\r\n[" + name + ".1]\r\neffect.name=標準描画\r\n");
    onFrame0(square + 1, "[" + std::to_string(square + 1) +
                             ".0]\r\neffect.name=スクリプト制御\r\nスクリプト=debug_print('" +
                             kSpinningLine + "') while true do end\r\n");
  }
  return text;
}

bool isGreen(const unsigned char* p) { return p[0] < 60 && p[1] > 200 && p[2] < 60; }

int previewGreen(const E2e::Picture& picture) {
  int count = 0;
  for (int y = kPreview.y; y < kPreview.y + kPreview.height && y < picture.height; ++y)
    for (int x = kPreview.x; x < kPreview.x + kPreview.width && x < picture.width; ++x)
      count += isGreen(picture.at(x, y));
  return count;
}

class DesktopStuckFrame : public DesktopWindow {
 protected:
  std::size_t spinningRuns() const {
    const std::string output = editor_->output();
    std::size_t count = 0;
    for (std::size_t at = output.find(kSpinningLine); at != std::string::npos;
         at = output.find(kSpinningLine, at + 1))
      ++count;
    return count;
  }
  // Waits until a script control of frame 0 runs beyond the `seen` runs logged before.
  void waitForSpinning(std::size_t seen) {
    ASSERT_TRUE(E2e::waitUntil([&] { return spinningRuns() > seen; }, kStartLimit))
        << "frame 0's scripts do not run\n" << editor_->output();
  }
  // Presses `combination` and waits until the program has handled it; how long that took.
  Milliseconds answered(const std::string& combination) {
    const auto pressed = Clock::now();
    EXPECT_TRUE(editor_->key(combination)) << combination;
    EXPECT_TRUE(editor_->sync(kStartLimit)) << "no answer to " << combination;
    return std::chrono::duration_cast<Milliseconds>(Clock::now() - pressed);
  }
  // Presses `combination` and waits until the preview shows the green square; how long that
  // took (the start limit when it never did).
  Milliseconds greenShownAfter(const std::string& combination, const std::string& name) {
    const auto pressed = Clock::now();
    EXPECT_TRUE(editor_->key(combination)) << combination;
    const bool shown = E2e::waitUntil([&] { return previewGreen(look(name)) > 4000; },
                                      kStartLimit);
    EXPECT_TRUE(shown) << "the preview does not show the square after " << combination << "\n"
                       << editor_->output();
    return std::chrono::duration_cast<Milliseconds>(Clock::now() - pressed);
  }  void answeredWhileFrame0IsHeld(const std::function<std::function<void()>()>& backToFrame0);
};

// What holds frame 0 is in the project opened: the user moves to the last frame, comes back,
// deletes the square and undoes the deletion; each is answered within the bound.
// `backToFrame0`, asked before the move back, gives what waits for frame 0's work to begin.
void DesktopStuckFrame::answeredWhileFrame0IsHeld(
    const std::function<std::function<void()>()>& backToFrame0) {
  // The last frame holds the square alone: the preview shows it long before frame 0 is done.
  const Milliseconds moved = greenShownAfter("End", "e2e-stuck-frame-moved.png");
  RecordProperty("move_ms", static_cast<int>(moved.count()));
  EXPECT_LT(moved, kShownBound) << moved.count() << " ms from the move to the frame shown\n"
                                 << editor_->output();

  // Back on frame 0, its work begins again; the square is focused in the timeline and
  // deleted, then brought back.
  const std::function<void()> waitForFrame0 = backToFrame0();
  ASSERT_TRUE(editor_->key("Home"));
  ASSERT_NO_FATAL_FAILURE(waitForFrame0());
  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
  const E2e::Picture focused = look("e2e-stuck-frame-focused.png");
  const Milliseconds deleted = answered("Delete");
  RecordProperty("delete_ms", static_cast<int>(deleted.count()));
  EXPECT_LT(deleted, kAnswerBound) << deleted.count() << " ms for the deletion\n"
                                   << editor_->output();
  // The deletion is made once the drawing given up lets go of the edit data, which a loaded
  // machine can make outlast the answer: the timeline is looked at until it shows it.
  EXPECT_TRUE(E2e::waitUntil(
      [&] { return layerRowChanges(focused, look("e2e-stuck-frame-deleted.png")) > 200; },
      kStartLimit))
      << "the timeline still shows the square\n" << editor_->output();
  const Milliseconds undone = answered("ctrl+z");
  RecordProperty("undo_ms", static_cast<int>(undone.count()));
  EXPECT_LT(undone, kAnswerBound) << undone.count() << " ms for the undo\n" << editor_->output();

  // The undo brought the square back: the last frame shows it again, as soon.
  const Milliseconds movedAgain = greenShownAfter("End", "e2e-stuck-frame-undone.png");
  EXPECT_LT(movedAgain, kShownBound) << movedAgain.count() << " ms\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

TEST_F(DesktopStuckFrame, TheCursorMovesAndEditsAreAnsweredWhileScriptsHoldAFrame) {
  const fs::path project = work_ / "stuck.vlp2";
  std::ofstream(project, std::ios::binary) << stuckFrameProject();
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForSpinning(0));
  answeredWhileFrame0IsHeld([this] {
    return std::function<void()>([this, seen = spinningRuns()] { waitForSpinning(seen); });
  });
}

// A figure object on frame 0 whose SVG file (one that came with the project) takes librsvg
// half a minute to draw at the figure's size: it holds the preview's frame no longer than
// scripts.
TEST_F(DesktopStuckFrame, TheCursorMovesAndEditsAreAnsweredWhileAFiguresFileHoldsAFrame) {
  const fs::path figure = work_ / "stroke.svg";
  AppTest::writeWideStroke(figure, 60000);
  std::string text = stuckFrameProject();
  text = text.substr(0, text.find("[1]\r\n"));
  text += "[1]\r\nlayer=1\r\nframe=0,0\r\n[1.0]\r\neffect.name=図形\r\n図形の種類=" +
          figure.string() + "\r\nサイズ=1000\r\n色=0000ff\r\n[1.1]\r\neffect.name=標準描画\r\n";
  const fs::path project = work_ / "figure.vlp2";
  std::ofstream(project, std::ios::binary) << text;
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  // Nothing tells when the drawing begins: the program has shown its window and the preview
  // asked for the frame under the cursor; a second more, of the drawing's half minute.
  const std::function<void()> aSecond = [] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
  };
  aSecond();
  answeredWhileFrame0IsHeld([&] { return aSecond; });
}

// A green square over frames 0 to 29 and, on frame 0 alone, a small blue square with the
// installed script of `hold` on it.
std::string heldCallProject(const AppTest::EndHold& hold) {
  std::string text = stuckFrameProject().substr(0, stuckFrameProject().find("[1]\r\n"));
  text += "[1]\r\nlayer=1\r\nframe=0,0\r\n[1.0]\r\neffect.name=図形\r\n図形の種類=四角形\r\n"
          "サイズ=8\r\n色=0000ff\r\n[1.1]\r\neffect.name=" + hold.name +
          "\r\n[1.2]\r\neffect.name=標準描画\r\n";
  return text;
}

// An installed script that waits in `call` on a pipe that nothing writes the first time it
// runs only (the frames drawn after the call ended go on), and logs that it is about to.
// "pipe" in `call` is the pipe's path.
AppTest::EndHold holdOnce(const std::string& name, const std::string& call) {
  return {name,
          "local pipe = [[PIPE]] local done = io.open(pipe .. '.done')\n"
          "if done then done:close() else\n"
          "  io.open(pipe .. '.done', 'w'):close() debug_print('opening') " + call + "\n"
          "end\n",
          "[SCRIPT] [" + name + "] opening\n"};
}

// Runs the installed script of `hold` on a small square on frame 0 in a program just started,
// until it is about to wait in its call.
class DesktopCallOnFrame0 : public DesktopStuckFrame {
 protected:
  void startHeld(const AppTest::EndHold& hold) {
    AppTest::installEndHold(data(), hold);
    const fs::path project = work_ / "held.vlp2";
    std::ofstream(project, std::ios::binary) << heldCallProject(hold);
    ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
    ASSERT_TRUE(E2e::waitUntil([&] { return output().find(hold.holdsLine) != std::string::npos; },
                               kStartLimit))
        << output();
  }
  void TearDown() override {
    // Whatever the test asserted, no call stays held on the pipe, in the program or in a
    // command it left behind: the program ends without waiting for it, and the command ends.
    AppTest::releaseHoldingPipe(data());
    DesktopStuckFrame::TearDown();
    AppTest::releaseHoldingPipe(data());
  }
  fs::path data() const { return work_ / "data" / "velumo2"; }
  std::string output() const { return editor_->output(); }
};

// An installed script waits in a call of the C library on a pipe that nothing writes, a call
// that never looks at the run's clock, or for a command that does so: once the preview gives
// the frame up (the user moved the cursor), the call is interrupted (the command killed) and
// the run ends. The preview shows the frame moved
// to, the frame held before is drawn again, an edit is made at once, and the program ends in
// order.
struct InterruptedCall {
  const char* name;
  const char* call;  // Lua, with "pipe" the pipe's path
};

void PrintTo(const InterruptedCall& call, std::ostream* out) { *out << call.name; }

class DesktopInterruptedCall : public DesktopCallOnFrame0,
                               public ::testing::WithParamInterface<InterruptedCall> {
 private:
  const AppTest::ProgramsOwnOrderlyEnd orderlyEnd_;
};

TEST_P(DesktopInterruptedCall, ThePreviewMovesOnAndAnEditIsMadeAtOnce) {
  ASSERT_NO_FATAL_FAILURE(startHeld(holdOnce("hold_call_once", GetParam().call)));
  const Milliseconds moved = greenShownAfter("End", "e2e-interrupted-call-moved.png");
  RecordProperty("move_ms", static_cast<int>(moved.count()));
  EXPECT_LT(moved, kShownBound) << moved.count() << " ms from the move to the frame shown\n"
                                 << output();
  // Frame 0 is drawn again: the run that held it ended.
  const Milliseconds back = greenShownAfter("Home", "e2e-interrupted-call-back.png");
  EXPECT_LT(back, kShownBound) << back.count() << " ms\n" << output();

  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
  const E2e::Picture focused = look("e2e-interrupted-call-focused.png");
  const Milliseconds deleted = answered("Delete");
  EXPECT_LT(deleted, kAnswerBound) << deleted.count() << " ms for the deletion\n" << output();
  EXPECT_EQ(output().find("the edit waits for the edit data"), std::string::npos) << output();
  EXPECT_FALSE(editor_->waitForBox(Milliseconds(1000))) << "a window shows a wait\n" << output();
  EXPECT_GT(layerRowChanges(focused, look("e2e-interrupted-call-deleted.png")), 200)
      << "the timeline still shows the square\n" << output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DesktopInterruptedCall,
    ::testing::Values(InterruptedCall{"OpenOfANamedPipe", "io.open(pipe, 'r')"},
                      InterruptedCall{"ReadOfAPipe", "io.open(pipe, 'r+'):read('*l')"},
                      InterruptedCall{"Command", "os.execute(\": < '\" .. pipe .. \"'\")"},
                      InterruptedCall{"CloseOfACommandsPipe",
                                      "io.popen(\": < '\" .. pipe .. \"'\"):close()"}),
    [](const ::testing::TestParamInfo<InterruptedCall>& info) { return info.param.name; });

// An installed script waits inside one call that nothing can give up or interrupt (the C
// library's system(), through the foreign-function library, of a command that opens a pipe
// nothing writes, which system() waits for again after every interruption): it holds the edit data until the call ends. An edit then waits in a window
// of its own while the program goes on answering; the window goes and the edit is made once
// the call ends, and its button quits the program.
class DesktopHeldCall : public DesktopCallOnFrame0 {
 protected:
  void SetUp() override {
    DesktopCallOnFrame0::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(startHeld(hold()));
  }
  static const AppTest::EndHold& hold() {
    static const AppTest::EndHold once =
        holdOnce("hold_pipe_once", AppTest::kHeldSystemCall);
    return once;
  }
  // Focuses the square in the timeline and deletes it: the deletion waits in its window.
  std::string deleteIntoTheWait(E2e::Picture& focused) {
    EXPECT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
    focused = look("e2e-held-call-focused.png");
    EXPECT_TRUE(editor_->key("Delete"));
    const std::optional<std::string> box = editor_->waitForBox(kWaitLimit);
    EXPECT_TRUE(box) << "no window shows the edit's wait\n" << output();
    return box.value_or("");
  }
  // Once the call ends, the undo typed during the wait is made and the timeline shows the
  // square `focused` showed again: an undo made before the deletion would leave it deleted.
  void expectTheUndoAfterTheDeletion(const E2e::Picture& focused, const std::string& png,
                                     const std::string& lost) {
    ASSERT_TRUE(E2e::waitUntil(
        [&] { return output().find("Undo: 1") != std::string::npos; }, kWaitLimit))
        << lost << "\n" << output();
    EXPECT_TRUE(E2e::waitUntil(
        [&] { return layerRowChanges(focused, look(png)) < 200; }, kWaitLimit))
        << "the undo did not follow the deletion\n" << output();
  }
  // Opens the pipe for writing: the held call ends.
  void endTheCall() {
    const int writer = ::open(AppTest::holdingPipe(data()).c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0) << "nobody waits on the pipe";
    ::close(writer);
  }
};

TEST_F(DesktopHeldCall, AnEditWaitsInAWindowWhileTheProgramAnswersAndIsMadeOnceTheCallEnds) {
  E2e::Picture focused;
  const std::string box = deleteIntoTheWait(focused);
  ASSERT_FALSE(box.empty());
  EXPECT_NE(output().find("the edit waits for the edit data"), std::string::npos) << output();
  EXPECT_TRUE(editor_->screenshot(fs::path(VELUMO_DESKTOP_ARTEFACTS) / "e2e-held-call-wait.png",
                                  box));
  // The program answers meanwhile: the main window's events are handled, and Escape leaves
  // the wait as it is (the edit could only wait with the whole program held).
  EXPECT_TRUE(editor_->sync(kWaitLimit)) << output();
  EXPECT_TRUE(editor_->key("Escape", box));
  EXPECT_TRUE(editor_->sync(kWaitLimit)) << output();
  EXPECT_TRUE(editor_->isShown(box));
  EXPECT_LT(layerRowChanges(focused, look("e2e-held-call-waiting.png")), 200)
      << "the square went before the call ended";

  ASSERT_NO_FATAL_FAILURE(endTheCall());
  EXPECT_TRUE(editor_->waitUntilGone(box, kWaitLimit)) << output();
  EXPECT_TRUE(E2e::waitUntil(
      [&] { return layerRowChanges(focused, look("e2e-held-call-deleted.png")) > 200; },
      kWaitLimit))
      << "the timeline still shows the square\n" << output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// A call that ends within a second, as a frame's drawing given up ends with its piece of
// device work: the edit waits for it with nothing shown while the window goes on answering
// the window manager, and is made once the call ends. Before, the window answered nothing
// until the edit had its data.
TEST_F(DesktopHeldCall, AnEditWaitingAMomentForItsDataLeavesTheWindowAnswering) {
  // What the window promises of any action: 0.5 s, four times that for a sanitized program.
  const Milliseconds promised{TestSupport::kSanitized ? 2000 : 500};
  const Milliseconds heldFor{1000};
  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
  const E2e::Picture focused = look("e2e-held-moment-focused.png");
  ASSERT_TRUE(editor_->sync(kWaitLimit)) << output();
  {
    const E2e::EditorSession::AnswerWatch watch(*editor_, Milliseconds(25));
    ASSERT_TRUE(editor_->key("Delete"));
    std::this_thread::sleep_for(heldFor);
    ASSERT_NO_FATAL_FAILURE(endTheCall());
    EXPECT_TRUE(E2e::waitUntil(
        [&] { return layerRowChanges(focused, look("e2e-held-moment-deleted.png")) > 200; },
        kWaitLimit))
        << "the timeline still shows the square\n" << output();
    RecordProperty("longest_wait_ms", static_cast<int>(watch.longestWait().count()));
    EXPECT_LT(watch.longestWait(), promised)
        << "the window went " << watch.longestWait().count() << " ms without answering\n"
        << output();
  }
  // Within the quiet part of the wait: no window showed it.
  EXPECT_EQ(output().find("the edit waits for the edit data"), std::string::npos) << output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// The window's close button pressed while an edit waits a moment for its data: the close
// comes after the edit, as the user made them, so it asks about the unsaved deletion
// instead of ending the program with the deletion lost.
TEST_F(DesktopHeldCall, ACloseWhileAnEditWaitsAMomentAsksAboutThatEdit) {
  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
  const E2e::Picture focused = look("e2e-held-close-focused.png");
  ASSERT_TRUE(editor_->sync(kWaitLimit)) << output();
  ASSERT_TRUE(editor_->key("Delete"));
  std::this_thread::sleep_for(Milliseconds(300));
  ASSERT_TRUE(editor_->requestClose());
  std::this_thread::sleep_for(Milliseconds(200));
  // The held call keeps the edit waiting until it ends, which is soon enough to stay within
  // the quiet part of the wait however slow the program's build (no picture is taken here:
  // that can take longer than the quiet part in a sanitized program).
  ASSERT_NO_FATAL_FAILURE(endTheCall());
  const std::optional<std::string> box = editor_->waitForBox(kWaitLimit);
  EXPECT_TRUE(box) << "no question about the deletion before the close\n" << output();
  EXPECT_FALSE(editor_->process()->waitForExit(Milliseconds(0)))
      << "the program ended with the deletion unsaved\n" << output();
  // Kept: the deletion is made, and the window stays.
  if (box) EXPECT_TRUE(editor_->key("Escape", *box));
  EXPECT_TRUE(E2e::waitUntil(
      [&] { return layerRowChanges(focused, look("e2e-held-close-deleted.png")) > 200; },
      kWaitLimit))
      << "the timeline still shows the square\n" << output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// Keys typed while an edit waits a moment for its data come after it, in order: the undo
// typed after the deletion brings the square back once the call ends, where an undo made
// first would leave it deleted.
TEST_F(DesktopHeldCall, KeysTypedWhileAnEditWaitsAMomentComeAfterIt) {
  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
  const E2e::Picture focused = look("e2e-held-keys-focused.png");
  ASSERT_TRUE(editor_->sync(kWaitLimit)) << output();
  ASSERT_TRUE(editor_->key("Delete"));
  std::this_thread::sleep_for(Milliseconds(300));
  ASSERT_TRUE(editor_->key("ctrl+z"));
  std::this_thread::sleep_for(Milliseconds(200));
  // The held call keeps the edit waiting until it ends, which is soon enough to stay within
  // the quiet part of the wait however slow the program's build.
  ASSERT_NO_FATAL_FAILURE(endTheCall());
  ASSERT_NO_FATAL_FAILURE(
      expectTheUndoAfterTheDeletion(focused, "e2e-held-keys-undone.png", "no undo was made"));
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// Keys typed in the main window while the edit's wait shows its window come after the edit,
// in order, once the call ends: the undo brings the deleted square back. Before, the wait's
// window took the input of the other windows, and the keys were lost.
TEST_F(DesktopHeldCall, KeysTypedWhileTheWaitShowsItsWindowComeAfterTheEdit) {
  E2e::Picture focused;
  const std::string box = deleteIntoTheWait(focused);
  ASSERT_FALSE(box.empty());
  ASSERT_TRUE(editor_->key("ctrl+z"));
  ASSERT_TRUE(editor_->sync(kWaitLimit)) << output();
  EXPECT_TRUE(editor_->isShown(box));
  EXPECT_EQ(output().find("Undo: 1"), std::string::npos)
      << "the undo was made before the deletion\n" << output();

  ASSERT_NO_FATAL_FAILURE(endTheCall());
  EXPECT_TRUE(editor_->waitUntilGone(box, kWaitLimit)) << output();
  ASSERT_NO_FATAL_FAILURE(expectTheUndoAfterTheDeletion(
      focused, "e2e-held-box-keys-undone.png", "the keys typed during the wait were lost"));
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// The window's close button pressed while the wait shows its window: the close is kept with
// the other input and comes after the edit, so it asks about the unsaved deletion. Before,
// it acted at once: nothing was modified yet, the program ended without a question, and the
// deletion the user made was lost.
TEST_F(DesktopHeldCall, ACloseWhileTheWaitShowsItsWindowAsksAboutThatEdit) {
  E2e::Picture focused;
  const std::string box = deleteIntoTheWait(focused);
  ASSERT_FALSE(box.empty());
  ASSERT_TRUE(editor_->requestClose());
  ASSERT_TRUE(editor_->sync(kWaitLimit)) << output();
  EXPECT_TRUE(editor_->isShown(box));

  ASSERT_NO_FATAL_FAILURE(endTheCall());
  EXPECT_TRUE(editor_->waitUntilGone(box, kWaitLimit)) << output();
  const std::optional<std::string> question = editor_->waitForBox(kWaitLimit);
  EXPECT_TRUE(question) << "no question about the deletion before the close\n" << output();
  EXPECT_FALSE(editor_->process()->waitForExit(Milliseconds(0)))
      << "the program ended with the deletion unsaved\n" << output();
  // Kept: the deletion is made, and the window stays.
  if (question) EXPECT_TRUE(editor_->key("Escape", *question));
  EXPECT_TRUE(E2e::waitUntil(
      [&] { return layerRowChanges(focused, look("e2e-held-box-close-deleted.png")) > 200; },
      kWaitLimit))
      << "the timeline still shows the square\n" << output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// The pixels of the object setting window (the right docking area, below the object list)
// that differ between two pictures: it shows the focused object's settings, and nothing
// without a focused object (some thousands of pixels apart).
int settingWindowChanges(const E2e::Picture& before, const E2e::Picture& after) {
  int count = 0;
  for (int y = 340; y < 690 && y < before.height && y < after.height; ++y)
    for (int x = 965; x < 1260 && x < before.width && x < after.width; ++x) {
      const unsigned char* a = before.at(x, y);
      const unsigned char* b = after.at(x, y);
      count += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
    }
  return count;
}

// Two clicks on the square a second apart while the wait shows its window are two clicks once
// the edit is made, not a double click: the square the undo brings back is focused by the
// first and stays so (the setting window shows it). Before, the kept clicks were handled
// together and taken for a double click, which took the focus away again.
TEST_F(DesktopHeldCall, TwoClicksMadeApartWhileTheWaitShowsItsWindowAreNoDoubleClick) {
  const E2e::Picture unfocused = look("e2e-held-clicks-unfocused.png");
  E2e::Picture focused;
  const std::string box = deleteIntoTheWait(focused);
  ASSERT_FALSE(box.empty());
  ASSERT_GT(settingWindowChanges(unfocused, focused), 2000) << "the focus does not show";
  ASSERT_TRUE(editor_->key("ctrl+z"));
  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
  // Well past the double-click time.
  std::this_thread::sleep_for(Milliseconds(1500));
  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
  ASSERT_TRUE(editor_->sync(kWaitLimit)) << output();
  EXPECT_TRUE(editor_->isShown(box));

  ASSERT_NO_FATAL_FAILURE(endTheCall());
  EXPECT_TRUE(editor_->waitUntilGone(box, kWaitLimit)) << output();
  ASSERT_TRUE(E2e::waitUntil(
      [&] { return output().find("Undo: 1") != std::string::npos; }, kWaitLimit))
      << output();
  ASSERT_TRUE(editor_->sync(kWaitLimit)) << output();
  EXPECT_TRUE(E2e::waitUntil(
      [&] {
        const E2e::Picture now = look("e2e-held-clicks-focused.png");
        return layerRowChanges(focused, now) < 200 && settingWindowChanges(focused, now) < 200;
      },
      Milliseconds(5000)))
      << "the square is not focused: the clicks were taken for a double click\n" << output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// A Ctrl+click on the square while the wait shows its window is a Ctrl+click once the edit is
// made, though Ctrl went up long before: it selects the square the undo brings back without
// focusing it (the setting window stays empty). Before, the click was taken as a plain one,
// Ctrl being read from the keyboard when it was handled, and focused the square.
TEST_F(DesktopHeldCall, ACtrlClickWhileTheWaitShowsItsWindowStaysACtrlClick) {
  const E2e::Picture unfocused = look("e2e-held-ctrl-unfocused.png");
  E2e::Picture focused;
  const std::string box = deleteIntoTheWait(focused);
  ASSERT_FALSE(box.empty());
  ASSERT_GT(settingWindowChanges(unfocused, focused), 2000) << "the focus does not show";
  ASSERT_TRUE(editor_->key("ctrl+z"));
  ASSERT_TRUE(editor_->clickWithKeysAt(kTimelineObjectX, kLayer1Y, "ctrl"));
  ASSERT_TRUE(editor_->sync(kWaitLimit)) << output();
  EXPECT_TRUE(editor_->isShown(box));

  ASSERT_NO_FATAL_FAILURE(endTheCall());
  EXPECT_TRUE(editor_->waitUntilGone(box, kWaitLimit)) << output();
  ASSERT_TRUE(E2e::waitUntil(
      [&] { return output().find("Undo: 1") != std::string::npos; }, kWaitLimit))
      << output();
  ASSERT_TRUE(editor_->sync(kWaitLimit)) << output();
  const E2e::Picture after = look("e2e-held-ctrl-after.png");
  EXPECT_LT(settingWindowChanges(unfocused, after), 200)
      << "the square was focused: the Ctrl+click was taken for a plain click\n" << output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// The program runs with its own bound on the orderly end, not the long one the other tests
// give it: the bound is read when the program starts, before the test's body.
class DesktopHeldCallQuit : public DesktopHeldCall {
 private:
  const AppTest::ProgramsOwnOrderlyEnd orderlyEnd_;
};

TEST_F(DesktopHeldCallQuit, TheWaitsButtonQuitsTheProgramWithinTheBound) {
  E2e::Picture focused;
  const std::string box = deleteIntoTheWait(focused);
  ASSERT_FALSE(box.empty());
  // The button has the focus: nothing else in the window takes it.
  ASSERT_TRUE(editor_->key("space", box));
  const auto pressed = Clock::now();
  const std::optional<int> status = editor_->process()->waitForExit(kWaitLimit);
  const auto took = std::chrono::duration_cast<Milliseconds>(Clock::now() - pressed);
  ASSERT_TRUE(status) << "the program still runs after its quit\n" << output();
  // The run stays stuck: the orderly end cannot finish, and the bound ends the program, when
  // it should by the program's own clock (the time seen from here also holds the key's way
  // and the process's teardown).
  EXPECT_EQ(*status, AppTest::kForcedEndStatus) << output();
  EXPECT_TRUE(E2e::waitUntil(
      [&] {
        return output().find("[App::QuitBound] the program ends without finishing") !=
               std::string::npos;
      },
      kWaitLimit));
  EXPECT_TRUE(AppTest::forcedWithinTheBound(output())) << took.count() << " ms\n" << output();
  EXPECT_NE(output().find("Script runs in progress: 'hold_pipe_once' (layer 2, frame 0)"),
            std::string::npos)
      << output();
}

// A quit signal while an edit waits a moment for data a call that never ends holds: the
// program ends within its bound, as the wait's button ends it.
TEST_F(DesktopHeldCallQuit, AQuitSignalWhileAnEditWaitsAMomentEndsTheProgramWithinTheBound) {
  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
  ASSERT_TRUE(editor_->sync(kWaitLimit)) << output();
  ASSERT_TRUE(editor_->key("Delete"));
  std::this_thread::sleep_for(Milliseconds(300));
  ASSERT_TRUE(editor_->process()->signal(SIGTERM));
  const std::optional<int> status = editor_->process()->waitForExit(kWaitLimit);
  ASSERT_TRUE(status) << "the program still runs after its quit\n" << output();
  EXPECT_EQ(*status, AppTest::kForcedEndStatus) << output();
  EXPECT_TRUE(AppTest::forcedWithinTheBound(output())) << output();
}

// The preview goes on while the call holds its frame: the frames the user moves to are
// drawn on new threads once the held one has been given up a while, frame 0 too (the held
// object fails there for the frame: its engine is held), and once the call ends the program
// ends in order.
TEST_F(DesktopHeldCall, ThePreviewShowsOtherFramesWhileTheCallHoldsItsFrame) {
  const Milliseconds moved = greenShownAfter("End", "e2e-held-call-moved.png");
  RecordProperty("move_ms", static_cast<int>(moved.count()));
  EXPECT_LT(moved, kShownBound) << moved.count() << " ms from the move to the frame shown\n"
                                 << output();
  EXPECT_NE(output().find("drawn on new threads"), std::string::npos) << output();
  const Milliseconds back = greenShownAfter("Home", "e2e-held-call-back.png");
  EXPECT_LT(back, kShownBound) << back.count() << " ms back to frame 0\n" << output();
  ASSERT_NO_FATAL_FAILURE(endTheCall());
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

TEST_F(DesktopHeldCall, PlaybackStopsWhileTheCallHoldsItsFrame) {
  // The player asks for frames behind the held one; its stop does not wait for it.
  const Milliseconds play = answered("space");
  EXPECT_LT(play, kAnswerBound) << play.count() << " ms\n" << output();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const Milliseconds stop = answered("space");
  RecordProperty("stop_ms", static_cast<int>(stop.count()));
  EXPECT_LT(stop, kAnswerBound) << stop.count() << " ms for the stop\n" << output();

  // Once the call ends the player plays and stops as ever, and the program ends in order.
  ASSERT_NO_FATAL_FAILURE(endTheCall());
  EXPECT_LT(answered("space"), kAnswerBound) << output();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LT(answered("space"), kAnswerBound) << output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// The "+" of the square's X row (the first row of its block in the setting window).
constexpr int kXPlusX = 1254;
constexpr int kXRowY = 377;

// "+" on the square's X pressed for a moment three times: the first while the edit it makes
// waits for the held call (the release comes while it waits, and the wait's window keeps it
// from the main window), the others once the call has ended. X goes up by one step a press
// and then stays, as the saved project says. Before, the first press went on repeating by
// itself once the wait was over, and the value it reached was stored.
TEST_F(DesktopHeldCall, AStepButtonPressedWhileAnEditWaitsStepsOnceAPress) {
  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
  ASSERT_TRUE(editor_->sync(kWaitLimit)) << output();
  // A press and its release on the spot, a few milliseconds apart.
  const auto press = [&] { return editor_->dragFromTo(kXPlusX, kXRowY, kXPlusX, kXRowY, 1); };
  ASSERT_TRUE(press());
  const std::optional<std::string> box = editor_->waitForBox(kWaitLimit);
  ASSERT_TRUE(box) << "no window shows the edit's wait\n" << output();
  ASSERT_NO_FATAL_FAILURE(endTheCall());
  ASSERT_TRUE(editor_->waitUntilGone(*box, kWaitLimit)) << output();
  for (int more = 0; more < 2; ++more) {
    std::this_thread::sleep_for(Milliseconds(1500));
    ASSERT_TRUE(press());
  }
  // Long past the keyboard's repeat delay: a repeat would have run for a while.
  std::this_thread::sleep_for(Milliseconds(2000));
  const fs::path project = work_ / "held.vlp2";
  const std::string before = readFile(project);
  ASSERT_TRUE(editor_->key("ctrl+s"));
  ASSERT_TRUE(E2e::waitUntil([&] { return readFile(project) != before; }, kWaitLimit))
      << "not saved\n" << output();
  const std::string saved = readFile(project);
  const std::size_t square = saved.find("[0.0]");
  const std::size_t x = saved.find("\r\nX=", square);
  ASSERT_NE(x, std::string::npos) << saved;
  EXPECT_EQ(saved.substr(x + 2, saved.find('\r', x + 2) - x - 2), "X=0.03") << saved;
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace DesktopStuckFrameTest
