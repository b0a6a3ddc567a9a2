// A key given to a media explorer's item of the Display menu is kept in keyboard.ini under
// the item's own name, whatever the language the menus show: chosen in the keyboard
// settings in English, it shows and hides the explorer after a restart in Japanese, and a
// key chosen in Japanese does so after a restart in English.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "desktop_fixture.h"

namespace {

using namespace DesktopTest;

constexpr const char* kExplorerItem = "表示:メディアエクスプローラー:1";
// The keyboard settings' table, in the dialog's coordinates: past its margin and its
// 400-pixel operation column lies the key column; its header, then the first row.
constexpr int kKeyColumnX = 12 + 400 + 100;
constexpr int kHeaderY = 22;
constexpr int kFirstRowY = 50;
// Where the explorer stands at the main window's default placement: its left column, below
// the bar.
constexpr Geometry kExplorerArea{0, 30, 250, 450};

std::vector<unsigned char> explorerArea(const E2e::Picture& picture) {
  return pixelsOf(picture, kExplorerArea);
}

class DesktopExplorerKey : public DesktopWindow {
 protected:
  void SetUp() override {
    DesktopWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // F9 opens the keyboard settings; Z is the explorer's key as a start in Japanese saved
    // it, which any version reads.
    std::ofstream(keyboardFile(), std::ios::binary)
        << "[shortcut.0]\r\nname=設定:ショートカットキーの設定\r\ncode=120\r\n"
        << "[shortcut.1]\r\nname=" << kExplorerItem << "\r\ncode=90\r\n";
  }

  fs::path keyboardFile() const { return work_ / "data" / "velumo2" / "keyboard.ini"; }

  // Presses the key in the main window: the explorer shows or hides, so its part of the
  // window changes.
  void expectKeyShowsOrHidesTheExplorer(const std::string& key, const std::string& name) {
    // The window as it has settled (two looks alike), so that only the key changes it.
    const std::vector<unsigned char> before =
        explorerArea(lookUntil([](const E2e::Picture&) { return true; }, name + "-before.png"));
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(editor_->key(key));
    const E2e::Picture after = lookUntil(
        [&](const E2e::Picture& now) { return explorerArea(now) != before; }, name + "-after.png");
    // (Compared as a whole: a failure names the pictures rather than printing their bytes.)
    EXPECT_TRUE(explorerArea(after) != before)
        << "the key " << key << " neither showed nor hid the explorer (" << name << "-*.png)\n"
        << editor_->output();
    // (A dialog over the window would change its picture too.)
    EXPECT_TRUE(editor_->otherWindows().dialogs.empty()) << "the key " << key << " opened a dialog";
  }

  // Gives the explorer's item `key` in the keyboard settings. Its current key is a late
  // letter, which no other item has and whose name sorts after every other key's: sorted by
  // the key column twice (ascending, then descending), its row is the first. The two clicks
  // on the header stand apart, so that they make no double click.
  void chooseExplorerKey(const std::string& key, const std::string& caption) {
    ASSERT_TRUE(editor_->key("F9"));
    const std::optional<std::string> dialog = editor_->waitForBox(kStartLimit);
    ASSERT_TRUE(dialog) << "F9 opened no keyboard settings\n" << editor_->output();
    EXPECT_EQ(windowTitle(*dialog), caption);
    for (int sort = 0; sort < 2; ++sort) {
      ASSERT_TRUE(editor_->clickAt(kKeyColumnX + 30 * sort, kHeaderY, 1, *dialog));
      ASSERT_TRUE(editor_->sync(kStartLimit));
    }
    ASSERT_TRUE(editor_->clickAt(kKeyColumnX, kFirstRowY, 1, *dialog));
    ASSERT_TRUE(editor_->key(key, *dialog));
    // Enter belongs to the key cell; the OK button (bottom right) takes the choice.
    const std::optional<Geometry> placed = editor_->geometry(*dialog);
    ASSERT_TRUE(placed);
    ASSERT_TRUE(editor_->clickAt(placed->width - 40, placed->height - 20, 1, *dialog));
    ASSERT_TRUE(editor_->waitUntilGone(*dialog, kStartLimit)) << "the dialog did not close on OK";
    ASSERT_TRUE(editor_->sync(kStartLimit));
  }

  void expectSavedKey(int code) {
    const std::string saved = readFile(keyboardFile());
    EXPECT_NE(saved.find(std::string("name=") + kExplorerItem + "\r\ncode=" +
                         std::to_string(code) + "\r\n"),
              std::string::npos)
        << saved;
  }
};

TEST_F(DesktopExplorerKey, AKeyChosenInOneLanguageShowsAndHidesTheExplorerInTheOther) {
  // Three starts, each taking the key the one before chose in the other language.
  struct Start {
    const char* language;
    const char* key;       // the explorer's key at the start
    const char* chosen;    // the key then chosen in the keyboard settings, or null
    int chosenCode;
    const char* caption;   // the keyboard settings' caption in the language
  };
  const Start starts[] = {
      {"English", "z", "y", 0x59, "Keyboard shortcuts"},
      {"", "y", "x", 0x58, "ショートカットキーの設定"},
      {"English", "x", nullptr, 0, nullptr},
  };
  for (const Start& start : starts) {
    const std::string name = std::string("e2e-explorer-key-") +
                             (*start.language ? "english-" : "japanese-") + start.key;
    SCOPED_TRACE(name);
    chooseLanguage(start.language);
    ASSERT_NO_FATAL_FAILURE(startEditor());
    ASSERT_NO_FATAL_FAILURE(expectKeyShowsOrHidesTheExplorer(start.key, name));
    if (start.chosen) {
      ASSERT_NO_FATAL_FAILURE(chooseExplorerKey(start.chosen, start.caption));
      expectSavedKey(start.chosenCode);
    }
    ASSERT_NO_FATAL_FAILURE(terminateEditor());
  }
}

}  // namespace
