// A new project on the real program: Ctrl+N opens the project dialog, the user types the
// size and the frame rate, and the project's scene takes them. The resume file the program
// writes at its end holds the scene as it then was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "desktop_fixture.h"

namespace {

using namespace DesktopTest;

// Selects what the focused edit box holds and types `text` over it.
void replaceText(E2e::EditorSession& editor, const std::string& box, const std::string& text) {
  ASSERT_TRUE(editor.key("ctrl+a", box));
  ASSERT_TRUE(editor.typeText(text, box));
}

TEST_F(DesktopWindow, CtrlNAsksForTheProjectsFormatAndTheSceneTakesIt) {
  std::ofstream(settingsFile(), std::ios::binary | std::ios::app) << "[Edit]\r\nEditResume=1\r\n";
  ASSERT_NO_FATAL_FAILURE(startEditor());

  ASSERT_TRUE(editor_->key("ctrl+n"));
  const std::optional<std::string> box = editor_->waitForBox(kPlacementLimit);
  ASSERT_TRUE(box) << "no project dialog after Ctrl+N\n" << editor_->output();
  EXPECT_TRUE(editor_->screenshot(fs::path(VELUMO_DESKTOP_ARTEFACTS) / "e2e-project-dialog.png",
                                  *box));
  // The fields in tab order: width, height, frame rate, sampling rate, then the OK button.
  ASSERT_NO_FATAL_FAILURE(replaceText(*editor_, *box, "1280"));
  ASSERT_TRUE(editor_->key("Tab", *box));
  ASSERT_NO_FATAL_FAILURE(replaceText(*editor_, *box, "720"));
  ASSERT_TRUE(editor_->key("Tab", *box));
  ASSERT_NO_FATAL_FAILURE(replaceText(*editor_, *box, "30"));
  ASSERT_TRUE(editor_->key("Tab", *box));
  ASSERT_TRUE(editor_->key("Tab", *box));
  ASSERT_TRUE(editor_->key("space", *box));
  ASSERT_TRUE(editor_->waitUntilGone(*box, kPlacementLimit))
      << "the dialog refused the values\n" << editor_->output();
  ASSERT_TRUE(editor_->sync(kPlacementLimit));
  ASSERT_NO_FATAL_FAILURE(terminateEditor());

  const std::string project = readFile(work_ / "data" / "velumo2" / "resume.vlp2");
  EXPECT_NE(project.find("video.width=1280\r\n"), std::string::npos) << project;
  EXPECT_NE(project.find("video.height=720\r\n"), std::string::npos) << project;
  EXPECT_NE(project.find("video.rate=30\r\n"), std::string::npos) << project;
  EXPECT_NE(project.find("video.scale=1\r\n"), std::string::npos) << project;
}

}  // namespace
