// A user's way to another language: a key bound to the Settings menu's language item opens
// the language dialog, the language file of the data folder is chosen, and the menu bar
// shows its captions in that language at once; the choice is kept for the next start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop_fixture.h"

namespace {

using namespace DesktopTest;

// F11, a key no item has by default.
constexpr int kLanguageKeyCode = 0x7A;
// The menu bar along the window's top edge.
constexpr int kMenuBarHeight = 20;

// The bar's pixels of a picture of the main window.
std::vector<unsigned char> menuBarPixels(const E2e::Picture& picture) {
  const std::size_t row = static_cast<std::size_t>(picture.width) * 3;
  return {picture.pixels.begin(),
          picture.pixels.begin() + static_cast<std::ptrdiff_t>(row * kMenuBarHeight)};
}

class DesktopLanguage : public DesktopWindow {
 protected:
  void SetUp() override {
    DesktopWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const fs::path data = work_ / "data" / "velumo2";
    // (The fixture starts without a language, whatever the desktop's own language.)
    std::ofstream(data / "keyboard.ini", std::ios::binary)
        << "[shortcut.0]\r\nname=設定:言語の設定\r\ncode=" << kLanguageKeyCode << "\r\n";
    fs::create_directories(data / "Language");
    std::ofstream(data / "Language" / "English.vll2", std::ios::binary)
        << "[Menu]\r\nファイル=File Menu Of The Test\r\n編集=Edit Menu Of The Test\r\n"
           "表示=View Menu Of The Test\r\n設定=Settings Menu Of The Test\r\n"
           "その他=Other Menu Of The Test\r\n言語の設定=Language\r\n";
  }

  std::vector<unsigned char> shownMenuBar(const std::string& name) {
    const fs::path png = fs::path(VELUMO_DESKTOP_ARTEFACTS) / name;
    EXPECT_TRUE(editor_->screenshot(png)) << png;
    const std::optional<E2e::Picture> picture = E2e::readPng(png);
    EXPECT_TRUE(picture) << png << " is no valid PNG";
    return picture ? menuBarPixels(*picture) : std::vector<unsigned char>();
  }
};

TEST_F(DesktopLanguage, TheLanguageDialogRelabelsTheMenuBarAtOnce) {
  ASSERT_NO_FATAL_FAILURE(startEditor());
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  const std::vector<unsigned char> before = shownMenuBar("e2e-language-before.png");
  ASSERT_FALSE(before.empty());

  ASSERT_TRUE(editor_->key("F11"));
  const std::optional<std::string> dialog = editor_->waitForBox(kStartLimit);
  ASSERT_TRUE(dialog) << "the language key showed no dialog\n" << editor_->output();
  // The list has the focus and holds "Default" then "English": the next entry, then the
  // dialog's OK button.
  ASSERT_TRUE(editor_->key("Down", *dialog));
  ASSERT_TRUE(editor_->key("Tab", *dialog));
  ASSERT_TRUE(editor_->key("space", *dialog));
  ASSERT_TRUE(editor_->waitUntilGone(*dialog, kStartLimit))
      << "the dialog did not close on OK\n" << editor_->output();
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();

  std::vector<unsigned char> after;
  const auto deadline = std::chrono::steady_clock::now() + kPlacementLimit;
  do {
    after = shownMenuBar("e2e-language-after.png");
  } while (after == before && std::chrono::steady_clock::now() < deadline);
  EXPECT_NE(after, before) << "the menu bar still shows its captions of before\n"
                           << editor_->output();
  EXPECT_NE(editor_->output().find("language loaded."), std::string::npos) << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
  EXPECT_EQ(iniValue(readFile(settingsFile()), "Translate", "Language"), "English");
}

// A first start on an English desktop: a fresh home without velumo2.ini gets the shipped
// English file and shows its texts with no step by the user; the language dialog (its title
// English too) takes "Default" and the program's own texts come back, and stay.
class DesktopEnglishStart : public DesktopWindow {
 protected:
  void SetUp() override {
    DesktopWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::remove(settingsFile());
    // A shortcut is kept under the item's name in the program's own texts, whatever the
    // language the menus show: the key chosen before still opens the item in English.
    std::ofstream(work_ / "data" / "velumo2" / "keyboard.ini", std::ios::binary)
        << "[shortcut.0]\r\nname=設定:言語の設定\r\ncode=" << kLanguageKeyCode << "\r\n";
  }
};

TEST_F(DesktopEnglishStart, StartsInEnglishAndDefaultGivesTheProgramsOwnTextsBack) {
  ASSERT_NO_FATAL_FAILURE(
      startEditor({}, {"LANG=en_US.UTF-8", "LC_ALL=", "LC_MESSAGES="}));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  const fs::path installed = work_ / "data" / "velumo2" / "Language" / "English.vll2";
  EXPECT_TRUE(fs::is_regular_file(installed)) << installed;
  const E2e::Picture english = look("e2e-started-english.png");
  ASSERT_FALSE(english.pixels.empty());

  ASSERT_TRUE(editor_->key("F11"));
  const std::optional<std::string> dialog = editor_->waitForBox(kStartLimit);
  ASSERT_TRUE(dialog) << "the language key showed no dialog\n" << editor_->output();
  EXPECT_EQ(windowTitle(*dialog), "Language");
  // The list has the focus on "English", below "Default": the entry above, then OK.
  ASSERT_TRUE(editor_->key("Up", *dialog));
  ASSERT_TRUE(editor_->key("Tab", *dialog));
  ASSERT_TRUE(editor_->key("space", *dialog));
  ASSERT_TRUE(editor_->waitUntilGone(*dialog, kStartLimit))
      << "the dialog did not close on OK\n" << editor_->output();

  const auto japanese = lookUntil(
      [&](const E2e::Picture& now) { return menuBarPixels(now) != menuBarPixels(english); },
      "e2e-language-default.png");
  EXPECT_NE(menuBarPixels(japanese), menuBarPixels(english))
      << "the menu bar still shows the English captions\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
  const std::string ini = readFile(settingsFile());
  EXPECT_NE(ini.find("[Translate]\r\nLanguage=\r\n"), std::string::npos) << ini;
}

// In English, the settings of the screen and colours and the plug-in list speak English too:
// the dialog's caption, and the kind of each plug-in the list shows (the fake reader and
// writer of the adapter tests, in the program's plug-in folder, describe themselves).
class DesktopEnglishDialogs : public DesktopWindow {
 protected:
  void SetUp() override {
    DesktopWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
#if defined(VELUMO_FAKE_INPUT_PLUGIN) && defined(VELUMO_FAKE_OUTPUT_PLUGIN)
    const fs::path plugins = work_ / "data" / "velumo2" / "Plugin";
    fs::create_directories(plugins);
    fs::copy_file(VELUMO_FAKE_INPUT_PLUGIN, plugins / "fake_input_plugin.vli2");
    fs::copy_file(VELUMO_FAKE_OUTPUT_PLUGIN, plugins / "fake_output_plugin.vlo2");
#else
    GTEST_SKIP() << "the fake plug-ins are built with the graphics tests";
#endif
    std::ofstream(work_ / "data" / "velumo2" / "keyboard.ini", std::ios::binary)
        << "[shortcut.0]\r\nname=設定:画面・色の設定\r\ncode=" << kDisplayKeyCode << "\r\n";
  }

  // Opens the plug-in list as a user does (a click on the bar's first title, then Left to its
  // last menu, whose first item is the list) and returns the list's kind column below its
  // header, then closes the list. The pointer stays on the bar, away from the list's rows.
  std::vector<unsigned char> shownKinds(const std::string& name, std::string& caption) {
    EXPECT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    EXPECT_TRUE(editor_->clickAt(30, 10));
    const std::optional<std::string> first = editor_->waitForMenu(kStartLimit);
    EXPECT_TRUE(first) << "a click on the bar's first title opened no menu\n" << editor_->output();
    if (!first) return {};
    EXPECT_TRUE(editor_->key("Left", *first));
    EXPECT_TRUE(editor_->waitUntilGone(*first, kStartLimit));
    const std::optional<std::string> last = editor_->waitForMenu(kStartLimit);
    EXPECT_TRUE(last) << "Left opened no menu\n" << editor_->output();
    if (!last) return {};
    EXPECT_TRUE(editor_->key("Return", *last));
    const std::optional<std::string> list = editor_->waitForBox(kStartLimit);
    EXPECT_TRUE(list) << "the plug-in list did not open\n" << editor_->output();
    if (!list) return {};
    caption = windowTitle(*list);
    // The list is taller than the main window it is centred on (720 pixels, at the screen's
    // top): it stays on the screen, its title bar included.
    const std::optional<E2e::Geometry> at = editor_->geometry(*list);
    EXPECT_TRUE(at && at->x >= 0 && at->y >= 0 && at->x + at->width <= kScreenWidth &&
                at->y + at->height <= kScreenHeight)
        << "the plug-in list lies off the screen at " << (at ? E2e::toString(*at) : "?");
    // The list as it has settled: drawn, and two looks alike.
    const fs::path png = fs::path(VELUMO_DESKTOP_ARTEFACTS) / name;
    std::vector<unsigned char> kinds;
    std::vector<unsigned char> before;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    do {
      before = std::move(kinds);
      std::this_thread::sleep_for(Milliseconds(200));
      EXPECT_TRUE(editor_->screenshot(png, *list)) << png;
      const std::optional<E2e::Picture> picture = E2e::readPng(png);
      kinds = picture ? kindColumn(*picture) : std::vector<unsigned char>();
    } while ((kinds.empty() || kinds != before) && std::chrono::steady_clock::now() < deadline);
    EXPECT_FALSE(kinds.empty()) << "the list shows no table: " << png;
    EXPECT_TRUE(editor_->key("Escape", *list));
    EXPECT_TRUE(editor_->waitUntilGone(*list, kStartLimit));
    return kinds;
  }

  // The kind column (the table's last 150 pixels) from the first row down: the header ends
  // where the name column, wider than any name, turns to the rows' white.
  static std::vector<unsigned char> kindColumn(const E2e::Picture& picture) {
    constexpr int kNameColumnX = 400;
    int top = 0;
    while (top < picture.height && !isWhite(picture.at(kNameColumnX, top))) ++top;
    std::vector<unsigned char> pixels;
    for (int y = top; y < std::min(top + 200, picture.height); ++y)
      for (int x = picture.width - 150; x < picture.width - 20; ++x)
        pixels.insert(pixels.end(), picture.at(x, y), picture.at(x, y) + 3);
    return pixels;
  }
  static bool isWhite(const unsigned char* rgb) {
    return rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255;
  }

  // F7, a key no item has by default.
  static constexpr int kDisplayKeyCode = 0x76;
};

TEST_F(DesktopEnglishDialogs, TheDisplaySettingsAndThePluginKindsAreEnglish) {
  chooseLanguage("English");
  ASSERT_NO_FATAL_FAILURE(startEditor());
  ASSERT_TRUE(editor_->key("F7"));
  const std::optional<std::string> display = editor_->waitForBox(kStartLimit);
  ASSERT_TRUE(display) << "the key showed no dialog\n" << editor_->output();
  EXPECT_EQ(windowTitle(*display), "Display and color");
  ASSERT_TRUE(editor_->key("Escape", *display));
  ASSERT_TRUE(editor_->waitUntilGone(*display, kStartLimit));
  std::string caption;
  const std::vector<unsigned char> english = shownKinds("e2e-plugins-english.png", caption);
  EXPECT_EQ(caption, "Plug-in information");
  ASSERT_NO_FATAL_FAILURE(terminateEditor());

  // The same list in the program's own texts: the kinds must read otherwise in English.
  chooseLanguage("");
  ASSERT_NO_FATAL_FAILURE(startEditor());
  const std::vector<unsigned char> japanese = shownKinds("e2e-plugins-japanese.png", caption);
  EXPECT_EQ(caption, "プラグイン情報");
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
  ASSERT_FALSE(english.empty());
  ASSERT_EQ(english.size(), japanese.size());
  const E2e::Picture kinds{130, static_cast<int>(english.size() / 390), english};
  EXPECT_GT(kinds.colourCount(3), 2) << "the list shows no kind (e2e-plugins-english.png)";
  EXPECT_TRUE(english != japanese)
      << "the plug-in kinds read the same in English as in Japanese (e2e-plugins-*.png)";
}

}  // namespace
