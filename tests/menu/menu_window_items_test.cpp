// The menu bar's items that act on the timeline and preview windows: the frame range of the
// Edit menu (items and keys), the paste under the pointer, the zoom steps of both windows,
// the BPM grid, the explorers named after their folders and their keys in every language.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

#include "menu/menu_fixture.h"
#include "tests/menu/menu_world.h"
#include "ui/keyboard_code.h"
#include "ui/menu_bar.h"

namespace {

using Bar = TestSupport::MenuBarFixture;
constexpr int kMenuWindowItemsEdit = Window::WindowMenuManager::Edit;
constexpr int kMenuWindowItemsDisplay = Window::WindowMenuManager::Display;

class MenuWindowItemsTest : public ::testing::Test {
 protected:
  // The item's text as the open menu shows it.
  static std::string shownText(int position, const std::string& text) {
    Bar::refresh();
    QAction* action = Bar::find(Bar::topMenu(position), text);
    EXPECT_NE(action, nullptr) << text;
    return action ? Bar::withoutKey(action->text().toStdString()) : std::string();
  }
  static bool key(int code) { return Window::Shortcut::instance()->procKeyDown(code, 0); }

  MenuTest::World world;
};

TEST_F(MenuWindowItemsTest, TheFrameRangeItemsAndKeysSetAndClearTheTimelinesRange) {
  Edit::Scene& scene = world.scene();
  const int last = scene.lastFrame();
  world.timeline().setFrameRange(-1, -1);
  EXPECT_FALSE(Bar::enabled(kMenuWindowItemsEdit, "フレーム範囲選択を解除")) << "no range to clear";

  world.edit().setCursorFrame(20);
  Bar::choose(kMenuWindowItemsEdit, "現在のフレームを選択開始フレームにする");
  EXPECT_EQ(scene.selectedFrameStart, 20);
  EXPECT_EQ(scene.selectedFrameEnd, last) << "the open end is completed to the last frame";
  world.edit().setCursorFrame(70);
  Bar::choose(kMenuWindowItemsEdit, "現在のフレームを選択終了フレームにする");
  EXPECT_EQ(scene.selectedFrameEnd, 70);
  EXPECT_TRUE(Bar::enabled(kMenuWindowItemsEdit, "フレーム範囲選択を解除"));
  Bar::choose(kMenuWindowItemsEdit, "フレーム範囲選択を解除");
  EXPECT_EQ(scene.selectedFrameStart, -1);
  EXPECT_EQ(scene.selectedFrameEnd, -1);

  // The keys 0xDB and 0xDD do the same.
  world.edit().setCursorFrame(40);
  EXPECT_TRUE(key(0xDD));
  EXPECT_EQ(scene.selectedFrameStart, 0) << "an end alone starts the range at frame 0";
  EXPECT_EQ(scene.selectedFrameEnd, 40);
  world.edit().setCursorFrame(10);
  EXPECT_TRUE(key(0xDB));
  EXPECT_EQ(scene.selectedFrameStart, 10);
  EXPECT_EQ(scene.selectedFrameEnd, 40);
}

TEST_F(MenuWindowItemsTest, CtrlVPastesUnderThePointerWhileItIsOverTheRows) {
  Component::EditComponent& timeline = world.timeline();
  const Window::Rect& area = timeline.objectArea.fullRect;
  ASSERT_GT(area.width, 20);
  ASSERT_GT(timeline.visibleLayers, 6);
  const int layerHeight = timeline.layerHeight;
  // The pointer over layer 6 in the middle of the rows.
  const int x = area.width / 2;
  const int frame = timeline.pixelToFrame(x);
  Window::WindowMouseService& mice = *Window::WindowMouseService::instance();
  mice.mouseMove(area.x + x, area.y + 6 * layerHeight + 3);
  EXPECT_TRUE(Window::Shortcut::instance()->procKeyDown('V', Window::KeyCode::kCtrl));
  const auto& pasted = world.scene().getLayerObjects(6).objects;
  ASSERT_EQ(pasted.size(), 1u) << "the copy lands on the pointer's layer";
  EXPECT_EQ(pasted.front()->start, frame) << "and starts at the pointer's frame";

  // Elsewhere (over the ruler) the paste goes to the cursor frame instead.
  mice.mouseMove(area.x + 10, area.y - 5);
  const std::size_t before = world.scene().getLayerObjects(6).objects.size();
  EXPECT_TRUE(Window::Shortcut::instance()->procKeyDown('V', Window::KeyCode::kCtrl));
  EXPECT_EQ(world.scene().getLayerObjects(6).objects.size(), before);
}

TEST_F(MenuWindowItemsTest, ThePreviewZoomStepsSetTheWindowsZoom) {
  int32_t& zoom = world.preview().displayZoom;
  zoom = 100;
  Bar::choose(kMenuWindowItemsDisplay, "50%");
  EXPECT_EQ(zoom, 50);
  Bar::choose(kMenuWindowItemsDisplay, "WindowSize");
  EXPECT_EQ(zoom, 0);
  Bar::choose(kMenuWindowItemsDisplay, "200%");
  EXPECT_EQ(zoom, 200);
  // Zoom in and out walk the same list.
  const auto choosePreviewZoom = [](const char* text) {
    Bar::refresh();
    QAction* sub = Bar::find(Bar::topMenu(kMenuWindowItemsDisplay), "プレビュー編集の拡大表示");
    ASSERT_NE(sub, nullptr);
    QAction* action = Bar::find(sub->menu(), text);
    ASSERT_NE(action, nullptr);
    action->trigger();
  };
  choosePreviewZoom("ズームアウト");
  EXPECT_EQ(zoom, 100);
  choosePreviewZoom("ズームアウト");
  EXPECT_EQ(zoom, 50);
  choosePreviewZoom("ズームイン");
  EXPECT_EQ(zoom, 100);
  EXPECT_TRUE(key(0x6B)) << "+ on the number pad";
  EXPECT_EQ(zoom, 200);
}

TEST_F(MenuWindowItemsTest, TheTimelineZoomStepsKeepTheCursorFrameInPlace) {
  Edit::Scene& scene = world.scene();
  Component::EditComponent& timeline = world.timeline();
  world.edit().setCursorFrame(60);
  const int column = timeline.frameToPixel(60);
  const auto chooseTimelineZoom = [](const char* text) {
    Bar::refresh();
    QAction* sub = Bar::find(Bar::topMenu(kMenuWindowItemsDisplay), "レイヤー編集の拡大表示");
    ASSERT_NE(sub, nullptr);
    QAction* action = Bar::find(sub->menu(), text);
    ASSERT_NE(action, nullptr);
    action->trigger();
  };
  ASSERT_EQ(scene.zoom.zoom, 10000);
  chooseTimelineZoom("ズームイン");
  EXPECT_EQ(scene.zoom.zoom, 15000);
  EXPECT_NEAR(timeline.frameToPixel(60), column, 1);
  EXPECT_TRUE(key(0xDC)) << "the zoom-out key";
  EXPECT_EQ(scene.zoom.zoom, 10000);
  EXPECT_NEAR(timeline.frameToPixel(60), column, 1);
  chooseTimelineZoom("ズームアウト");
  EXPECT_EQ(scene.zoom.zoom, 7500);
  EXPECT_EQ(timeline.zoomGauge.zoom.zoom, 7500) << "the gauge follows";
}

TEST_F(MenuWindowItemsTest, TheBpmGridItemSwitchesTheTimelinesGridWithItsCheck) {
  Component::EditComponent& timeline = world.timeline();
  ASSERT_EQ(timeline.settings.tempoGrid, 0);
  EXPECT_FALSE(Bar::checked(kMenuWindowItemsDisplay, "グリッド(BPM)の表示"));
  Bar::choose(kMenuWindowItemsDisplay, "グリッド(BPM)の表示");
  EXPECT_EQ(timeline.settings.tempoGrid, 1);
  EXPECT_TRUE(Bar::checked(kMenuWindowItemsDisplay, "グリッド(BPM)の表示"));
  // The timeline's own item switches the same grid.
  timeline.toggleTempoGrid();
  EXPECT_FALSE(Bar::checked(kMenuWindowItemsDisplay, "グリッド(BPM)の表示"));
}

TEST_F(MenuWindowItemsTest, AnExplorerIsListedUnderTheFolderItShows) {
  const std::string title = world.explorer().title;
  TestSupport::TempFolder folders;
  folders.makeFolder("clips");
  const std::string folder = folders / "clips";
  ASSERT_TRUE(world.explorer().explorer.browseToFolder(folder));
  const std::string name = world.explorer().getFolderName();
  ASSERT_FALSE(name.empty());
  QAction* sub = Bar::find(Bar::topMenu(kMenuWindowItemsDisplay), "メディアエクスプローラー");
  ASSERT_NE(sub, nullptr);
  Bar::refresh();
  ASSERT_FALSE(sub->menu()->actions().empty());
  EXPECT_EQ(Bar::withoutKey(sub->menu()->actions().front()->text().toStdString()), name);
  EXPECT_NE(name, title);
}

// An explorer's item keeps its key under the program's own title, whatever language the
// menu shows: a key saved in keyboard.ini under that name is the item's key in every
// language, and so is one an earlier version saved under the title shown in English.
TEST(ExplorerItemShortcut, TheKeyIsKeptUnderTheProgramsOwnTitleInEveryLanguage) {
  constexpr const char* kEnglish =
      "[Menu]\r\n表示=View\r\nメディアエクスプローラー=Media Explorer\r\n";
  constexpr const char* kName = "表示:メディアエクスプローラー:1";
  constexpr int kZ = 0x5A;
  struct Case {
    const char* language;   // the language file; null: the program's own texts
    const char* savedName;  // the name keyboard.ini holds the key under
    const char* shown;      // the item's text
    const char* listed;     // its name in the keyboard settings
  };
  const Case cases[] = {
      {nullptr, kName, "メディアエクスプローラー:1", kName},
      {kEnglish, kName, "Media Explorer:1", "View:Media Explorer:1"},
      {kEnglish, "表示:Media Explorer:1", "Media Explorer:1", "View:Media Explorer:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language ? "English, " : "Japanese, ") + c.savedName);
    std::optional<TestSupport::ActiveLanguage> language;
    if (c.language) language.emplace(c.language);
    MenuTest::World world;
    // The user's keyboard.ini, read as at a start; the menus built again (as after a change
    // of language) take its keys.
    const std::string keyboard = System::FileName::expandVariable(Window::Shortcut::kFilePath);
    std::ofstream(keyboard, std::ios::binary)
        << "[shortcut.0]\r\nname=" << c.savedName << "\r\ncode=" << kZ << "\r\n";
    Window::Shortcut& shortcut = *Window::Shortcut::instance();
    ASSERT_TRUE(shortcut.load());
    Bar::bar().clearMenus();
    Bar::bar().rebuildMenus();

    const auto& entries = shortcut.entries();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& e) { return e.name == kName; });
    ASSERT_NE(entry, entries.end()) << "no shortcut named " << kName;
    EXPECT_EQ(entry->code, kZ);
    EXPECT_EQ(shortcut.displayName(static_cast<std::size_t>(entry - entries.begin())), c.listed);
    QAction* item = Bar::find(Bar::topMenu(kMenuWindowItemsDisplay), c.shown);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().toStdString(), std::string(c.shown) + "\tZ");
    const bool hidden = world.explorer().isHidden();
    EXPECT_TRUE(shortcut.procKeyDown(kZ, 0));
    EXPECT_NE(world.explorer().isHidden(), hidden) << "the key shows or hides the explorer";
    // Saved again, the key stands under the program's own title.
    ASSERT_TRUE(shortcut.save());
    EXPECT_EQ(TestSupport::readWholeFile(keyboard),
              std::string("[shortcut.0]\r\nname=") + kName + "\r\ncode=90\r\n");
  }
}

}  // namespace
