// Closing the window ends the program within the bound on its end once the question about
// unsaved work is answered, also while a script run that no guard stops holds a render
// worker: the unsaved work is left in a recovery backup.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "desktop_fixture.h"
#include "end_account.h"
#include "quit_bound_project.h"

// Named apart: the test programs are built from unity sources, which share the unnamed one.
namespace DesktopQuitBoundTest {

using namespace DesktopTest;

TEST_F(DesktopWindow, ClosingTheWindowEndsTheProgramWithinTheBoundWhileARunHoldsIt) {
  const AppTest::ProgramsOwnOrderlyEnd orderlyEnd;
  const AppTest::EndHold& hold = AppTest::finalizerHold();
  const fs::path data = work_ / "data" / "velumo2";
  AppTest::installEndHold(data, hold);
  // The project comes back from the resume file: its edits count as unsaved.
  std::ofstream(settingsFile(), std::ios::binary | std::ios::app) << "[Edit]\r\nEditResume=1\r\n";
  std::ofstream(data / "resume.vlp2", std::ios::binary) << AppTest::endHoldProject(hold);
  ASSERT_NO_FATAL_FAILURE(startEditor());
  // The run holds a render worker; the window still answers.
  ASSERT_TRUE(E2e::waitUntil(
      [&] { return editor_->output().find(hold.holdsLine) != std::string::npos; }, kStartLimit))
      << editor_->output();

  ASSERT_TRUE(editor_->requestClose());
  const std::optional<std::string> box = editor_->waitForBox(kPlacementLimit);
  ASSERT_TRUE(box) << "no question before closing\n" << editor_->output();
  // Return alone answers Cancel, the default: OK is the other button.
  ASSERT_TRUE(editor_->key("Tab", *box));
  ASSERT_TRUE(editor_->key("space", *box));
  const auto answered = std::chrono::steady_clock::now();
  const std::optional<int> status = editor_->process()->waitForExit(kExitLimit);
  const auto took = std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() -
                                                             answered);
  RecordProperty("answer_to_end_ms", static_cast<int>(took.count()));
  ASSERT_TRUE(status) << "the program still runs after the consent\n" << editor_->output();
  EXPECT_EQ(*status, AppTest::kForcedEndStatus) << editor_->output();
  // Within 5 seconds of the answer (4 for the orderly shut-down, then the forced end), as the
  // program's own clock tells it: the time seen from here also holds the answer's key on its
  // way through the display server and the process's teardown.
  EXPECT_TRUE(E2e::waitUntil(
      [&] {
        return editor_->output().find("[App::QuitBound] the program ends without finishing") !=
               std::string::npos;
      },
      kPlacementLimit));
  EXPECT_TRUE(AppTest::forcedWithinTheBound(editor_->output()))
      << took.count() << " ms from the answer to the end\n" << editor_->output();
  EXPECT_NE(editor_->output().find("Script runs in progress: " + AppTest::endHoldRun(hold)),
            std::string::npos)
      << editor_->output();
  int backups = 0;
  ASSERT_TRUE(fs::is_directory(data / "Backup")) << editor_->output();
  for (const auto& entry : fs::directory_iterator(data / "Backup"))
    backups += entry.path().filename().string().rfind("QuitBackup_", 0) == 0 &&
               entry.path().extension() == ".vlp2";
  EXPECT_EQ(backups, 1) << editor_->output();
}

}  // namespace DesktopQuitBoundTest
