// A project file cut short, opened in the real program: the start says what was read, and
// Ctrl+S asks before it writes over the file. "No" leaves the file as it was; "Yes" saves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "cut_project.h"
#include "desktop_fixture.h"

namespace {

using namespace DesktopTest;

TEST_F(DesktopWindow, CtrlSOverAProjectThatOpenedCutAsksFirst) {
  const fs::path project = work_ / "cut.vlp2";
  const std::string cut = AppTest::cutProject();
  std::ofstream(project, std::ios::binary) << cut;
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));

  // The start's box says what was read; it is answered like any other box.
  const std::string said = "読み込んだオブジェクト: 2（ファイルの記録: 3）";
  ASSERT_TRUE(E2e::waitUntil([&] { return editor_->output().find(said) != std::string::npos; },
                             kPlacementLimit))
      << editor_->output();
  if (const std::optional<std::string> box = editor_->waitForBox(Milliseconds(2000))) {
    ASSERT_TRUE(editor_->key("Return", *box));
    ASSERT_TRUE(editor_->waitUntilGone(*box, kPlacementLimit));
  }

  // Ctrl+S asks; Cancel ("No") keeps the file as it was.
  ASSERT_TRUE(editor_->key("ctrl+s"));
  std::optional<std::string> box = editor_->waitForBox(kPlacementLimit);
  ASSERT_TRUE(box) << "Ctrl+S asked nothing\n" << editor_->output();
  ASSERT_TRUE(editor_->key("Escape", *box));
  ASSERT_TRUE(editor_->waitUntilGone(*box, kPlacementLimit));
  ASSERT_TRUE(editor_->sync(kPlacementLimit));
  EXPECT_EQ(readFile(project), cut);

  // Asked again, OK saves what was read: a whole file of two objects.
  ASSERT_TRUE(editor_->key("ctrl+s"));
  box = editor_->waitForBox(kPlacementLimit);
  ASSERT_TRUE(box) << "the second Ctrl+S asked nothing\n" << editor_->output();
  // Return alone answers Cancel, the default: OK is the other button.
  ASSERT_TRUE(editor_->key("Tab", *box));
  ASSERT_TRUE(editor_->key("space", *box));
  ASSERT_TRUE(editor_->waitUntilGone(*box, kPlacementLimit));
  ASSERT_TRUE(E2e::waitUntil([&] { return readFile(project) != cut; }, kPlacementLimit))
      << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
  const std::string saved = readFile(project);
  EXPECT_NE(saved.find("\r\nobjects=2\r\n"), std::string::npos) << saved;
  EXPECT_TRUE(saved.ends_with("[end]\r\nobjects=2\r\n")) << saved;
}

}  // namespace
