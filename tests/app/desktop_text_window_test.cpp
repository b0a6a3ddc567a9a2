// The text window in the running program, written into through an input method as a user
// who composes Japanese does: the window shows the composition before it is committed while
// the object keeps its text, and the commit reaches the object, its preview and the saved
// project. The input method is a service of the test's own on a private session bus, which
// the toolkit's input method client talks to as to the desktop's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "desktop_fixture.h"
#include "desktop_input_method.h"

namespace {

using namespace DesktopTest;

// The text window once a focused text object showed it (the bottom docking area, from the
// timeline's end to the right column, below the header): a point inside its edit, and the edit.
constexpr int kEditClickX = 700;
constexpr int kEditClickY = 560;
constexpr Geometry kTextEdit{650, 525, 300, 185};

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

// How many pixels of the area stand out from its most common colour (its background):
// the written text, and the caret.
int inkIn(const E2e::Picture& picture, const Geometry& area) {
  const std::string pixels = pixelsOf(picture, area);
  std::map<std::string, int> counts;
  for (size_t i = 0; i + 3 <= pixels.size(); i += 3) ++counts[pixels.substr(i, 3)];
  if (counts.empty()) return 0;
  const std::string background =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  int ink = 0;
  for (size_t i = 0; i + 3 <= pixels.size(); i += 3) {
    int distance = 0;
    for (int c = 0; c < 3; ++c)
      distance += std::abs(static_cast<unsigned char>(pixels[i + c]) -
                           static_cast<unsigned char>(background[c]));
    ink += distance > 48;
  }
  return ink;
}

// An empty part of the scene list (the bottom left).
constexpr int kSceneListX = 120;
constexpr int kSceneListY = 640;

// More ink than a blinking caret adds or takes: the glyphs of a few characters.
constexpr int kWrittenInk = 80;

class DesktopTextWindow : public DesktopWindow {};

TEST_F(DesktopTextWindow, AComposedTextShowsBeforeItsCommitWhichReachesTheObject) {
  // The text window shows itself for a focused text object (its own option, as the user
  // left it).
  std::ofstream(settingsFile(), std::ios::binary | std::ios::app)
      << "[Window.setting.text]\r\nShowWindowFocusTextObject=1\r\n";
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

  // The object focused from the timeline: the text window shows its text.
  const E2e::Picture empty = look("e2e-text-0.png");
  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
  const E2e::Picture shown = lookUntil(
      [&](const E2e::Picture& picture) {
        return pixelsOf(picture, kTextEdit) != pixelsOf(empty, kTextEdit);
      },
      "e2e-text-1-window.png");
  ASSERT_NE(pixelsOf(shown, kTextEdit), pixelsOf(empty, kTextEdit))
      << "no text window came\n" << editor_->output();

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
  std::string saved;
  const auto deadline = std::chrono::steady_clock::now() + kPlacementLimit;
  do {
    saved = readFile(project);
  } while (saved.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline);
  EXPECT_NE(saved.find(wanted), std::string::npos) << saved;
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace
