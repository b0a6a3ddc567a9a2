// A user's way to another language: a key bound to the Settings menu's language item opens
// the language dialog, the language file of the data folder is chosen, and the menu bar
// shows its captions in that language at once; the choice is kept for the next start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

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
  const E2e::CommandResult title =
      E2e::runCommand({"xdotool", "getwindowname", *dialog}, display_.environment(), kStartLimit);
  EXPECT_EQ(title.output.substr(0, title.output.find('\n')), "Language");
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

}  // namespace
