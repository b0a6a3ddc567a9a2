// A quit signal while File > Export writes an AVI over an earlier complete file of the chosen
// name: the program ends in order, the earlier file stays byte for byte with nothing left
// beside it, and the log says the export was cancelled and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "desktop_fixture.h"

// Named apart: the test programs are built from unity sources, which share the unnamed one.
namespace DesktopExportQuitTest {

using namespace DesktopTest;

// The AVI writer's item of the export menu, given F9: the export starts from the keyboard.
constexpr const char* kExportKeyFile =
    "[shortcut.0]\r\nname=ファイル:AVIファイル出力\r\ncode=120\r\n";

// A square figure over 100 000 frames: the export runs far longer than the test waits.
std::string longProject() {
  std::string project = squareFigureProject("100", "ff0000");
  const std::string range = "frame=0,29\r\n";
  project.replace(project.find(range), range.size(), "frame=0,99999\r\n");
  return project;
}

// The dialogs of the program shown now other than `known`; the first, or nothing.
std::optional<std::string> newDialog(const E2e::EditorSession& editor, const std::string& known) {
  for (const std::string& dialog : editor.otherWindows().dialogs)
    if (dialog != known) return dialog;
  return std::nullopt;
}

// The size of the largest file beside `target` whose name begins with the target's.
std::uintmax_t writtenBeside(const fs::path& target) {
  std::uintmax_t largest = 0;
  std::error_code error;
  const std::string prefix = target.filename().string() + ".";
  for (const auto& entry : fs::directory_iterator(target.parent_path(), error))
    if (entry.path().filename().string().rfind(prefix, 0) == 0)
      largest = std::max(largest, entry.file_size(error));
  return largest;
}

TEST_F(DesktopWindow, AQuitSignalDuringAnExportLeavesTheEarlierFileWhole) {
  std::ofstream(work_ / "data" / "velumo2" / "keyboard.ini", std::ios::binary) << kExportKeyFile;
  const fs::path project = work_ / "long.vlp2";
  std::ofstream(project, std::ios::binary) << longProject();
  const fs::path target = work_ / "movies" / "prev.avi";
  fs::create_directories(target.parent_path());
  const std::string earlier = "an earlier complete export\n" + std::string(100000, 'e');
  std::ofstream(target, std::ios::binary) << earlier;
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  ASSERT_TRUE(editor_->sync(kPlacementLimit));

  ASSERT_TRUE(editor_->key("F9"));
  const std::optional<std::string> dialog = editor_->waitForBox(kPlacementLimit);
  ASSERT_TRUE(dialog) << "F9 opened no save dialog\n" << editor_->output();
  // The name box has the focus: the whole path replaces what it proposes.
  ASSERT_TRUE(editor_->key("ctrl+a", *dialog));
  ASSERT_TRUE(editor_->typeText(target.string(), *dialog));
  ASSERT_TRUE(editor_->key("Return", *dialog));
  // The dialog asks whether to replace the file; "y" answers Yes, as the user agrees to.
  std::optional<std::string> question;
  ASSERT_TRUE(E2e::waitUntil(
      [&] { return (question = newDialog(*editor_, *dialog)).has_value(); }, kPlacementLimit))
      << "no question about replacing the file\n" << editor_->output();
  ASSERT_TRUE(editor_->key("y", *question));

  const std::string started = "export file start : " + target.string();
  ASSERT_TRUE(E2e::waitUntil(
      [&] { return editor_->output().find(started) != std::string::npos; }, kPlacementLimit))
      << "the export did not start\n" << editor_->output();
  // The signal comes once frames are written: the new file, beside the target under a name
  // of its own, holds more than two of them (640 x 360 at 24 bits).
  ASSERT_TRUE(E2e::waitUntil([&] { return writtenBeside(target) > 2 * 640 * 360 * 3; },
                             kPlacementLimit))
      << "no frames were written\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());

  const std::string output = editor_->output();
  EXPECT_EQ(output.find("export file complete"), std::string::npos)
      << "the export of 100 000 frames ended before the signal\n" << output;
  const std::string after = readFile(target);
  EXPECT_TRUE(after == earlier) << "the earlier file was replaced: " << after.size()
                                << " bytes, beginning " << after.substr(0, 4) << "\n" << output;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(target.parent_path()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"prev.avi"}) << "a temporary was left beside it";
  EXPECT_NE(output.find("export file cancel : the program is ending"), std::string::npos)
      << output;
}

}  // namespace DesktopExportQuitTest
