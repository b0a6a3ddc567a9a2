// The main road of editing in the running program, done as a user does it: a figure added
// from the timeline's menu, its blocks in the object setting window, its size dragged and
// its X typed there, a blur added from the window's header, two undos, and the project
// saved and opened again. What the user would look at is checked: the preview's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "desktop_fixture.h"

namespace {

using namespace DesktopTest;

// Places in the main window at its default placement (1280 x 720 at the screen's corner),
// from the docking layout and the metrics of the installed style.conf.
constexpr int kDesktopSettingWindowLayer1Y = 543;   // the middle of the first layer's row
constexpr int kRulerY = 515;    // the timeline's time ruler
constexpr int kObjectX = 420;   // where the figure is put on the first layer
// The object setting window: its header's add-filter button, the middle of a number row's
// value, and two rows of the figure's blocks (before and after scrolling down three steps).
constexpr int kAddFilterX = 1250;
constexpr int kAddFilterY = 325;
constexpr int kValueX = 1206;
constexpr int kDesktopSettingWindowRowXY = 377;          // "X", the first row of the first block
constexpr int kRowSizeY = 568;       // "サイズ", once scrolled down
constexpr int kDesktopSettingWindowSettingWheelX = 1150;
constexpr int kDesktopSettingWindowSettingWheelY = 500;
// Every item of a menu is this high (the toolkit's menus in the installed fonts).
constexpr int kMenuItemHeight = 22;

// What the preview shows: its nearly white pixels (the figure's default colour), where
// their middle is, and the picture area itself for comparing two looks.
struct PreviewLook {
  int bright = 0;
  double centreX = 0;
  std::vector<unsigned char> pixels;
  bool operator==(const PreviewLook& other) const { return pixels == other.pixels; }
};
PreviewLook previewOf(const E2e::Picture& picture) {
  PreviewLook look;
  long sumX = 0;
  const Geometry& a = kPreview;
  for (int y = a.y; y < a.y + a.height && y < picture.height; ++y) {
    for (int x = a.x; x < a.x + a.width && x < picture.width; ++x) {
      const unsigned char* p = &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 3];
      look.pixels.insert(look.pixels.end(), p, p + 3);
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
        ++look.bright;
        sumX += x;
      }
    }
  }
  if (look.bright > 0) look.centreX = static_cast<double>(sumX) / look.bright;
  return look;
}

class DesktopSettingWindow : public DesktopWindow {
 protected:
  // The preview once it shows what `wanted` asks for and has settled (the frames of a drag
  // render on the workers after the edits, the last one after the others): two looks in a
  // row alike. The last look when that never happens within the limit.
  template <class Wanted>
  PreviewLook previewUntil(Wanted wanted, const std::string& name) {
    PreviewLook before;
    PreviewLook now;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    do {
      before = std::move(now);
      std::this_thread::sleep_for(Milliseconds(200));
      now = previewOf(look(name));
    } while (!(wanted(now) && now == before) && std::chrono::steady_clock::now() < deadline);
    return now;
  }
  // The menu the program opened last: a shown menu of the program other than `except` (a
  // tooltip that a hover left up is no menu).
  std::optional<std::string> newMenu(const std::vector<std::string>& except) {
    const auto deadline = std::chrono::steady_clock::now() + kPlacementLimit;
    do {
      for (const std::string& window : editor_->shownMenus()) {
        if (std::find(except.begin(), except.end(), window) != except.end()) continue;
        return window;
      }
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
  }
  // Clicks item `index` (from 0; the menu holds no separator above it) of an open menu.
  void chooseItem(const std::string& menu, int index) {
    ASSERT_TRUE(editor_->clickAt(40, index * kMenuItemHeight + kMenuItemHeight / 2, 1, menu));
  }
  // Opens the menu under the click and chooses `item` of its sub-menu at `subMenu`.
  void chooseFromSubMenu(int x, int y, int button, int subMenu, int item) {
    ASSERT_TRUE(editor_->clickAt(x, y, button));
    const std::optional<std::string> menu = newMenu({});
    ASSERT_TRUE(menu) << "no menu opened; shown: " << editor_->describeShownWindows() << "\n"
                      << editor_->output();
    ASSERT_NO_FATAL_FAILURE(chooseItem(*menu, subMenu));
    const std::optional<std::string> sub = newMenu({*menu});
    ASSERT_TRUE(sub) << "no sub-menu opened\n" << editor_->output();
    ASSERT_NO_FATAL_FAILURE(chooseItem(*sub, item));
    ASSERT_TRUE(editor_->waitUntilGone(*sub, kPlacementLimit))
        << "the sub-menu " << *sub << " of " << *menu << " stayed; shown: "
        << editor_->describeShownWindows() << "\n" << editor_->output();
  }
  // Right-click on the first layer: "オブジェクトを追加" > "図形" (after the movie, picture,
  // sound and text kinds). Then the cursor into the object: the figure shows, as `figure`.
  void addFigure(const std::string& picture, PreviewLook& figure) {
    ASSERT_NO_FATAL_FAILURE(chooseFromSubMenu(kObjectX, kDesktopSettingWindowLayer1Y, 3, 0, 4));
    ASSERT_TRUE(editor_->clickAt(kObjectX + 40, kRulerY));
    figure = previewUntil([](const PreviewLook& look) { return look.bright > 100; }, picture);
    ASSERT_GT(figure.bright, 100) << "the figure is not in the preview\n" << editor_->output();
  }
  void wheel(int button, int steps) {
    for (int i = 0; i < steps; ++i)
      ASSERT_TRUE(editor_->clickAt(kDesktopSettingWindowSettingWheelX, kDesktopSettingWindowSettingWheelY, button));
  }
};

TEST_F(DesktopSettingWindow, AFigureIsAddedEditedInTheSettingWindowUndoneSavedAndReopened) {
  ASSERT_NO_FATAL_FAILURE(startEditor());
  PreviewLook figure;
  ASSERT_NO_FATAL_FAILURE(addFigure("e2e-setting-window.png", figure));

  // "サイズ", three wheel steps down the window, dragged to the right: a larger figure.
  ASSERT_NO_FATAL_FAILURE(wheel(5, 3));
  ASSERT_TRUE(editor_->dragFromTo(kValueX, kRowSizeY, kValueX + 60, kRowSizeY));
  const PreviewLook larger = previewUntil(
      [&](const PreviewLook& look) { return look.bright > figure.bright * 3 / 2; },
      "e2e-setting-1-size.png");
  EXPECT_GT(larger.bright, figure.bright * 3 / 2) << "the size drag did not grow the figure";

  // "X" typed: a click on its value opens the field with the value selected.
  ASSERT_NO_FATAL_FAILURE(wheel(4, 3));
  ASSERT_TRUE(editor_->clickAt(kValueX, kDesktopSettingWindowRowXY));
  ASSERT_TRUE(editor_->typeText("200", editor_->window()));
  ASSERT_TRUE(editor_->key("Return"));
  const PreviewLook moved = previewUntil(
      [&](const PreviewLook& look) { return look.centreX > larger.centreX + 20; },
      "e2e-setting-2-x.png");
  EXPECT_GT(moved.centreX, larger.centreX + 20) << "the typed X did not move the figure right";
  EXPECT_NEAR(moved.bright, larger.bright, larger.bright / 10);

  // "ぼかし" from the header's add-filter button (the third group, its first entry).
  ASSERT_NO_FATAL_FAILURE(chooseFromSubMenu(kAddFilterX, kAddFilterY, 1, 2, 0));
  const PreviewLook blurred = previewUntil(
      [&](const PreviewLook& look) { return !(look == moved); }, "e2e-setting-3-blur.png");
  EXPECT_FALSE(blurred == moved);

  // Two undos: the blur and the typed X go, the larger figure stays where it was.
  ASSERT_TRUE(editor_->key("ctrl+z"));
  ASSERT_TRUE(editor_->key("ctrl+z"));
  const auto showsLarger = [&](const PreviewLook& look) { return look == larger; };
  const PreviewLook undone = previewUntil(showsLarger, "e2e-setting-4-undone.png");
  EXPECT_TRUE(undone == larger) << "two undos did not bring the sized figure back";

  // Saved, and the program started again on the project: the same picture.
  const fs::path project = work_ / "figure.vlp2";
  ASSERT_TRUE(editor_->key("ctrl+s"));
  const std::optional<std::string> dialog = editor_->waitForBox(kPlacementLimit);
  ASSERT_TRUE(dialog) << "Ctrl+S showed no save dialog\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(acceptFileDialog(*dialog, project));
  ASSERT_TRUE(editor_->sync(kStartLimit));
  ASSERT_TRUE(fs::exists(project)) << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());

  ASSERT_TRUE(editor_->start({project.string()})) << editor_->process()->error();
  ASSERT_TRUE(editor_->waitForMainWindow(kStartLimit)) << editor_->output();
  // The cursor where it was, as the user put it then.
  ASSERT_TRUE(editor_->clickAt(kObjectX + 40, kRulerY));
  const PreviewLook reopened = previewUntil(showsLarger, "e2e-setting-5-reopened.png");
  EXPECT_TRUE(reopened == larger) << "the reopened project does not show the saved figure";
}

// Tab and Shift+Tab between the number rows' fields, pressed on the keyboard: the field of
// "X" opened by a click, Tab on to "Y", Shift+Tab back to "X", where the typed value goes.
TEST_F(DesktopSettingWindow, ShiftTabInANumberFieldGoesBackToThePreviousRow) {
  ASSERT_NO_FATAL_FAILURE(startEditor());
  PreviewLook figure;
  ASSERT_NO_FATAL_FAILURE(addFigure("e2e-setting-tab-figure.png", figure));

  ASSERT_TRUE(editor_->clickAt(kValueX, kDesktopSettingWindowRowXY));
  ASSERT_TRUE(editor_->key("Tab"));
  ASSERT_TRUE(editor_->key("shift+Tab"));
  ASSERT_TRUE(editor_->typeText("200", editor_->window()));
  ASSERT_TRUE(editor_->key("Return"));
  const PreviewLook moved = previewUntil(
      [&](const PreviewLook& look) { return look.centreX > figure.centreX + 20; },
      "e2e-setting-tab-x.png");
  EXPECT_GT(moved.centreX, figure.centreX + 20)
      << "the value typed after Shift+Tab did not reach X: the figure did not move right";
  EXPECT_NEAR(moved.bright, figure.bright, figure.bright / 10);
}

}  // namespace
