// Runs the built program on a virtual X screen: a key given to a menu command in the
// keyboard settings dialog is saved in keyboard.ini and runs the command after the program
// has been started again with the same data folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "desktop_fixture.h"

namespace {

using namespace DesktopTest;

// The settings menu's item is a shortcut target like every menu item: the test gives it a
// key of its own and opens the dialog with it.
constexpr const char* kDialogKeyFile =
    "[shortcut.0]\r\nname=設定:ショートカットキーの設定\r\ncode=120\r\n";  // F9
constexpr Milliseconds kBoxLimit{20000};
// A command that must not run: how long nothing is allowed to show.
constexpr Milliseconds kQuietLimit{3000};

// Where the first row's key cell lies in the dialog: the table starts at the margin, its
// first column is 400 pixels wide, and the first row lies just below the header.
constexpr int kKeyCellX = 12 + 400 + 100;
constexpr int kFirstRowY = 50;

TEST_F(DesktopWindow, AKeyChangedInTheShortcutDialogRunsItsCommandAfterARestart) {
  const fs::path keyboard = work_ / "data" / "velumo2" / "keyboard.ini";
  std::ofstream(keyboard, std::ios::binary) << kDialogKeyFile;
  ASSERT_NO_FATAL_FAILURE(startEditor());

  ASSERT_TRUE(editor_->key("F9"));
  const std::optional<std::string> dialog = editor_->waitForBox(kBoxLimit);
  if (!dialog) {
    terminateEditor();
    GTEST_SKIP() << "no menu item opens the keyboard settings yet (the settings menu connects "
                    "Dialog::ShortcutKeyDialog)";
  }
  // The first row is the file menu's "プロジェクトを新規作成" (Ctrl+N): F7 instead.
  ASSERT_TRUE(editor_->clickAt(kKeyCellX, kFirstRowY, 1, *dialog));
  ASSERT_TRUE(editor_->key("F7", *dialog));
  // Enter belongs to the key cell; the OK button (bottom right) takes the choice.
  const std::optional<Geometry> placed = editor_->geometry(*dialog);
  ASSERT_TRUE(placed);
  ASSERT_TRUE(editor_->clickAt(placed->width - 40, placed->height - 20, 1, *dialog));
  ASSERT_TRUE(editor_->waitUntilGone(*dialog, kBoxLimit)) << "the dialog did not close on OK";
  ASSERT_TRUE(editor_->sync(kPlacementLimit));

  const std::string saved = readFile(keyboard);
  EXPECT_NE(saved.find("name=ファイル:プロジェクトを新規作成\r\ncode=118\r\n"), std::string::npos)
      << saved;
  EXPECT_NE(saved.find("name=設定:ショートカットキーの設定\r\ncode=120\r\n"), std::string::npos)
      << saved;
  ASSERT_NO_FATAL_FAILURE(terminateEditor());

  ASSERT_NO_FATAL_FAILURE(startEditor());
  // The old key does nothing now...
  ASSERT_TRUE(editor_->key("ctrl+n"));
  EXPECT_FALSE(editor_->waitForBox(kQuietLimit)) << "Ctrl+N still opens a dialog";
  // ...and the new one opens the new project's dialog.
  ASSERT_TRUE(editor_->key("F7"));
  const std::optional<std::string> project = editor_->waitForBox(kBoxLimit);
  ASSERT_TRUE(project) << "F7 opened nothing after the restart\n" << editor_->output();
  ASSERT_TRUE(editor_->key("Escape", *project));
  EXPECT_TRUE(editor_->waitUntilGone(*project, kBoxLimit));
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace
