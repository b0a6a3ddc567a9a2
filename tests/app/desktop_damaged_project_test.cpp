// A project file cut short, opened in the real program: the start says what was read, and
// Ctrl+S asks before it writes over the file. "No" leaves the file as it was; "Yes" saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "desktop_fixture.h"

namespace {

using namespace DesktopTest;

// Three square figures recorded, two written: the file ends at a line end after the second.
std::string cutProject() {
  std::string text =
      "[project]\r\nobjects=3\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=640\r\n"
      "video.height=360\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n";
  for (int n = 0; n < 2; ++n) {
    const std::string id = std::to_string(n);
    text += "[" + id + "]\r\nlayer=" + id + "\r\nframe=0,29\r\n[" + id +
            ".0]\r\neffect.name=図形\r\n[" + id + ".1]\r\neffect.name=標準描画\r\n";
  }
  return text;
}

TEST_F(DesktopWindow, CtrlSOverAProjectThatOpenedCutAsksFirst) {
  const fs::path project = work_ / "cut.vlp2";
  const std::string cut = cutProject();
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
