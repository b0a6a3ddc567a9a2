// Runs the built program on a virtual X screen whose keyboard types with a Japanese layout:
// the key right of "L" types ";" there as on a US keyboard, but it is the Japanese ";+" key,
// and a shortcut saved on that key runs when it is pressed.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "desktop_fixture.h"

namespace {

using namespace DesktopTest;

// The settings menu's keyboard dialog on the Japanese ";+" key (0xBB); the US ";:" key
// (0xBA) is given to nothing.
constexpr const char* kKeyFile =
    "[shortcut.0]\r\nname=設定:ショートカットキーの設定\r\ncode=187\r\n";
constexpr Milliseconds kBoxLimit{20000};
constexpr Milliseconds kToolLimit{10000};

TEST_F(DesktopWindow, TheSemicolonKeyOfAJapaneseLayoutRunsItsShortcut) {
  const fs::path keyboard = work_ / "data" / "velumo2" / "keyboard.ini";
  std::ofstream(keyboard, std::ios::binary) << kKeyFile;
  const E2e::CommandResult layout =
      E2e::runCommand({"setxkbmap", "jp"}, display_.environment(), kToolLimit);
  ASSERT_TRUE(layout.ok()) << "setxkbmap could not set the Japanese layout";
  ASSERT_NO_FATAL_FAILURE(startEditor());

  ASSERT_TRUE(editor_->key("semicolon"));
  const std::optional<std::string> dialog = editor_->waitForBox(kBoxLimit);
  ASSERT_TRUE(dialog) << "the ';' key of the Japanese layout ran nothing\n" << editor_->output();
  ASSERT_TRUE(editor_->key("Escape", *dialog));
  EXPECT_TRUE(editor_->waitUntilGone(*dialog, kBoxLimit));
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace
