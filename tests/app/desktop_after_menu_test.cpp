// What follows a menu in the running program, as a user meets it: the right-click after a
// layer header's menu, the wheel and the click after a number row's movement menu, and the
// colour window's title after a project is opened under it. What the user sees is checked:
// the menus that open, and the pixels of the rows, the time counter and the title.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop_fixture.h"

// Named: the unity build puts this file beside others with names of the same meaning.
namespace AfterMenuRows {
namespace {

using namespace DesktopTest;

// The second layer's header in the timeline's left column.
constexpr int kLayer2HeaderX = 300;
constexpr int kLayer2HeaderY = 571;
// The first item of the header's menu (the layer's lock, with its check box), in the menu.
constexpr Geometry kMenuFirstItem{4, 4, 120, 18};
// The rows of the setting window, the time counter under the preview, and a point of the
// ruler inside the figure's second (its frames lie at the ruler's left end).
constexpr Geometry kSettingRows{966, 365, 290, 320};
constexpr Geometry kTimeCounter{258, 462, 100, 26};
constexpr int kRulerX = 376;
constexpr int kRulerY = 512;
// The colour window's title once the window is shown below the setting window: its text
// runs from x 987 and y 502 to 514, between the window's icon and its buttons, inside the
// bar's body of y 497 to 518.
constexpr Geometry kColourTitle{984, 499, 230, 18};

class DesktopAfterMenu : public DesktopWindow {
 protected:
  void startOnFigure() {
    const fs::path project = work_ / "figure.vlp2";
    std::ofstream(project, std::ios::binary) << squareFigureProject("100", "00ff00");
    ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
    ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
    ASSERT_TRUE(editor_->sync(kStartLimit));
  }

  // The menu a press opened: the one window of the program shown besides the main window (a
  // context menu tells the desktop it is a plain window, not a menu); nothing when none shows.
  std::optional<std::string> waitForOpenedMenu() const {
    std::optional<std::string> menu;
    E2e::waitUntil(
        [&] {
          for (const std::string& window : editor_->shownWindows())
            if (window != editor_->window()) menu = window;
          return menu.has_value();
        },
        kPlacementLimit);
    return menu;
  }

  // The band of an open menu's first item (its check box and label), as the menu shows it.
  std::vector<unsigned char> firstItemOf(const std::string& menu, const std::string& name) {
    const fs::path png = fs::path(VELUMO_DESKTOP_ARTEFACTS) / ("e2e-after-menu-" + name);
    EXPECT_TRUE(editor_->sync(kStartLimit));
    EXPECT_TRUE(editor_->screenshot(png, menu)) << png;
    const std::optional<E2e::Picture> picture = E2e::readPng(png);
    EXPECT_TRUE(picture) << png;
    return picture ? pixelsOf(*picture, kMenuFirstItem) : std::vector<unsigned char>{};
  }
};

// A layer header's menu, an item chosen with the pointer; then a right-click on the same
// header, at the same point as before, twice: each opens the menu again.
TEST_F(DesktopAfterMenu, TheHeadersMenuOpensAgainAfterAnItemWasChosen) {
  ASSERT_NO_FATAL_FAILURE(startOnFigure());
  ASSERT_TRUE(editor_->clickAt(kLayer2HeaderX, kLayer2HeaderY, 3));
  const std::optional<std::string> menu = waitForOpenedMenu();
  ASSERT_TRUE(menu) << "the header opened no menu\n" << editor_->output();
  const std::vector<unsigned char> unlocked = firstItemOf(*menu, "header-0.png");
  // The first item (the layer's lock), clicked where it stands in the menu.
  const std::optional<Geometry> placed = editor_->geometry(*menu);
  ASSERT_TRUE(placed);
  ASSERT_TRUE(editor_->clickAt(placed->width / 2, 14, 1, *menu));
  ASSERT_TRUE(editor_->waitUntilGone(*menu, kPlacementLimit));
  ASSERT_TRUE(editor_->sync(kStartLimit));
  for (int again = 0; again < 2; ++again) {
    SCOPED_TRACE(again);
    ASSERT_TRUE(editor_->clickAt(kLayer2HeaderX, kLayer2HeaderY, 3));
    const std::optional<std::string> reopened = waitForOpenedMenu();
    ASSERT_TRUE(reopened) << "the right-click on the header was lost\n" << editor_->output();
    // The item was chosen: the lock's box is ticked now.
    EXPECT_NE(firstItemOf(*reopened, "header-" + std::to_string(again + 1) + ".png"), unlocked);
    ASSERT_TRUE(editor_->key("Escape", *reopened));
    ASSERT_TRUE(editor_->waitUntilGone(*reopened, kPlacementLimit));
    ASSERT_TRUE(editor_->sync(kStartLimit));
  }
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// A number row's name opens its movement menu on the press; Escape closes it. The wheel
// over the setting window then scrolls its rows, and the next click on the ruler moves the
// cursor (the time counter changes).
TEST_F(DesktopAfterMenu, TheWheelAndTheClickAfterAMovementMenuReachTheWindow) {
  ASSERT_NO_FATAL_FAILURE(startOnFigure());
  ASSERT_TRUE(editor_->clickAt(kNumberRowNameX, kNumberRowY));
  const std::optional<std::string> menu = waitForOpenedMenu();
  ASSERT_TRUE(menu) << "the row's name opened no menu\n" << editor_->output();
  ASSERT_TRUE(editor_->sync(kStartLimit));
  ASSERT_TRUE(editor_->key("Escape", *menu));
  ASSERT_TRUE(editor_->waitUntilGone(*menu, kPlacementLimit));
  ASSERT_TRUE(editor_->sync(kStartLimit));

  // The rows as they stand once the menu is gone (the name's button may still be lit, which
  // the wheel's step must not be taken for), then one step of the wheel.
  ASSERT_TRUE(editor_->pointTo(kSettingWheelX, kSettingWheelY));
  const E2e::Picture closed = look("e2e-after-menu-1-closed.png");
  ASSERT_TRUE(editor_->clickAt(kSettingWheelX, kSettingWheelY, 5));
  const E2e::Picture scrolled = look("e2e-after-menu-2-wheel.png");
  EXPECT_NE(pixelsOf(scrolled, kSettingRows), pixelsOf(closed, kSettingRows))
      << "the wheel did not scroll the setting window\n" << editor_->output();
  // (Compared with the rows once the menu was gone: the first picture may be taken before
  // the counter is drawn whole in a slow program.)
  EXPECT_EQ(pixelsOf(scrolled, kTimeCounter), pixelsOf(closed, kTimeCounter));

  ASSERT_TRUE(editor_->clickAt(kRulerX, kRulerY));
  const E2e::Picture clicked = look("e2e-after-menu-3-click.png");
  EXPECT_NE(pixelsOf(clicked, kTimeCounter), pixelsOf(closed, kTimeCounter))
      << "the click on the ruler was lost\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// The colour window open on the figure's colour; a project without objects opened under
// it: its title changes, and what it shows is what the title bar shows once drawn afresh
// (the pointer passes over the bar, which draws it whole) — no trace of the old title.
TEST_F(DesktopAfterMenu, TheColourWindowsTitleIsDrawnOnceAfterAProjectIsOpened) {
  ASSERT_NO_FATAL_FAILURE(startOnFigure());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(editor_->clickAt(kSettingWheelX, kSettingWheelY, 5));
  ASSERT_TRUE(editor_->clickAt(kRowIconX, kColourRowY));
  ASSERT_TRUE(editor_->pointTo(270, 40));
  const E2e::Picture opened = lookUntil(
      [](const E2e::Picture& picture) {
        const std::vector<unsigned char> title = pixelsOf(picture, kColourTitle);
        return !title.empty() && std::adjacent_find(title.begin(), title.end(),
                                                    std::not_equal_to<>()) != title.end();
      },
      "e2e-colour-title-0.png");

  const fs::path empty = work_ / "empty.vlp2";
  std::ofstream(empty, std::ios::binary)
      << "[project]\r\ndisplay.scene=0\r\n"
         "[scene.0]\r\nscene=0\r\nvideo.width=640\r\nvideo.height=480\r\nvideo.rate=24\r\n"
         "video.scale=1\r\n";
  ASSERT_TRUE(editor_->key("ctrl+o"));
  const std::optional<std::string> dialog = editor_->waitForBox(kPlacementLimit);
  ASSERT_TRUE(dialog) << "Ctrl+O showed no open dialog\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(acceptFileDialog(*dialog, empty));
  ASSERT_TRUE(editor_->sync(kExitLimit)) << editor_->output();
  ASSERT_TRUE(editor_->pointTo(270, 40));
  const E2e::Picture loaded = look("e2e-colour-title-1-loaded.png");
  EXPECT_NE(pixelsOf(loaded, kColourTitle), pixelsOf(opened, kColourTitle))
      << "the title did not change";

  // Over the bar and away again: the bar is drawn afresh, unlit.
  ASSERT_TRUE(editor_->pointTo(kColourTitle.x + 20, kColourTitle.y + kColourTitle.height / 2));
  ASSERT_TRUE(editor_->sync(kStartLimit));
  ASSERT_TRUE(editor_->pointTo(270, 40));
  const E2e::Picture fresh = look("e2e-colour-title-2-fresh.png");
  EXPECT_EQ(pixelsOf(loaded, kColourTitle), pixelsOf(fresh, kColourTitle))
      << "the new title was drawn over the old one\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace
}  // namespace AfterMenuRows
