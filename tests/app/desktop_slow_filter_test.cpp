// A filter whose frame costs many seconds without a GPU (a flash centred far off, a radial
// blur at its largest range, a glow (bloom) of the widest spread, whose blurs walk pictures
// grown by thousands of pixels) is drawn in pieces that an edit can give the frame up between:
// midpoints added while such a frame is drawn are made at once, with no box shown, while the
// window answers the window manager's pings, and they are saved. The picture a filter grows
// is bounded so that making it is no long step either.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "desktop_answer_steps.h"
#include "desktop_fixture.h"

namespace DesktopSlowFilterTest {

using namespace DesktopTest;

// How long an edit may take from its key to the saved file that holds it: the window's
// bound, with room for the keys' way through the display, the save and the file's polling.
constexpr Milliseconds kEditBound = kAnswerBound + Milliseconds(500);
// One row: its name, its filter's section lines, and the program's peak memory over the
// test, in MB.
struct SlowFilterRow {
  const char* name;
  const char* filter;
  long peakMegabytes = 640;
};

// A 1280 x 720 scene whose 1280 x 720 square (frames 0 to 29) has `filter` (its section's
// lines after effect.name); the cursor on frame 5. Without a GPU each of its frames takes
// half a minute or more.
std::string slowFilterProject(const std::string& filter) {
  return "[project]\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=1280\r\n"
         "video.height=720\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n"
         "cursor.frame=5\r\n"
         "[0]\r\nlayer=0\r\nframe=0,29\r\n[0.0]\r\neffect.name=図形\r\n図形の種類=四角形\r\n"
         "サイズ=1280\r\n縦横比=-43.75\r\n[0.1]\r\n" + filter +
         "[0.2]\r\neffect.name=標準描画\r\n";
}

class DesktopSlowFilter : public DesktopWindow,
                          public ::testing::WithParamInterface<SlowFilterRow> {
 protected:
  // Presses `key` and Ctrl+S at once, and waits for the saved project to hold `frames`: how
  // long that took. The window holds keys back while an edit waits, so this is the time the
  // user waits for the edit (a save costs milliseconds); the edit's own log line is written
  // before it takes the project, and tells nothing of its wait.
  Milliseconds editSavedTakes(const std::string& key, const std::string& frames) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(editor_->key(key));
    EXPECT_TRUE(editor_->key("ctrl+s"));
    EXPECT_TRUE(E2e::waitUntil(
        [&] { return readFile(project_).find("\r\nframe=" + frames + "\r\n") != std::string::npos; },
        kPlacementLimit))
        << readFile(project_) << editor_->output();
    return std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() - start);
  }
  fs::path project_;
};

TEST_P(DesktopSlowFilter, AnEditGivesTheSlowFrameUpBetweenTwoPieces) {
  project_ = work_ / "slow.vlp2";
  std::ofstream(project_, std::ios::binary) << slowFilterProject(GetParam().filter);
  ASSERT_NO_FATAL_FAILURE(startEditor({project_.string()}));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  // The frame at the cursor is well under way.
  std::this_thread::sleep_for(Milliseconds(2000));

  AnswerSteps answers(*editor_);
  // "Add midpoint" at the cursor, then on the next frame, whose own slow frame the move
  // asked for (and, for a picture the filter grows, the making of that picture).
  const Milliseconds first = editSavedTakes("p", "0,5,29");
  answers.step("first midpoint");
  std::this_thread::sleep_for(Milliseconds(1000));
  ASSERT_TRUE(editor_->key("Right"));
  std::this_thread::sleep_for(Milliseconds(500));
  const Milliseconds second = editSavedTakes("p", "0,5,6,29");
  answers.step("second midpoint");
  RecordProperty("first edit ms", static_cast<int>(first.count()));
  RecordProperty("second edit ms", static_cast<int>(second.count()));
  EXPECT_LT(first.count(), kEditBound.count()) << "the first edit waited for the frame";
  EXPECT_LT(second.count(), kEditBound.count()) << "the second edit waited for the frame";
  EXPECT_EQ(editor_->output().find("the edit waits for the edit data"), std::string::npos)
      << editor_->output();
  EXPECT_TRUE(editor_->otherWindows().dialogs.empty())
      << "a box is shown after the edits\n" << editor_->output();
  answers.expectAnswered();
  answers.expectWatched(20);
  const long peakKilobytes = residentKilobytes(editor_->process()->pid(), "VmHWM");
  RecordProperty("peak MB", static_cast<int>(peakKilobytes >> 10));
  // Nor does the picture the filter grows take memory without bound: the program peaked at
  // 1.2 GB when a far radial blur's picture was half a gigabyte (two lived at once as one
  // frame replaced another), at 0.4 GB with it bounded. A sanitized program's allocator keeps
  // what was let go for a while: there the peak is only recorded.
  if (!TestSupport::kSanitized) EXPECT_LT(peakKilobytes >> 10, GetParam().peakMegabytes);
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

INSTANTIATE_TEST_SUITE_P(
    Filters, DesktopSlowFilter,
    ::testing::Values(
        SlowFilterRow{"Flash", "effect.name=閃光\r\n強さ=100.0\r\nX=-500.0\r\nY=-300.0\r\n"},
        SlowFilterRow{"RadialBlur",
                      "effect.name=放射ブラー\r\n範囲=80.00\r\nX=-2000.0\r\nY=-2000.0\r\n"},
        // Its blurs' pictures pass a 4K frame's pixels (up to 3942 x 3382, 107 MB each, two
        // at once with its grown picture of 71 MB): the program peaked at 490 to 680 MB.
        SlowFilterRow{"Bloom", "effect.name=発光\r\n拡散=1000\r\n拡散速度=60\r\n", 800}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace DesktopSlowFilterTest
