// Runs the built program on a virtual X screen and handles its window as a user's desktop
// does: finds it, photographs it, moves and resizes it, ends the program and starts it
// again, and closes the window through the window manager's close request, answering the
// question about unsaved edits.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "desktop_fixture.h"

namespace {

using namespace DesktopTest;

// The placement velumo2.ini keeps of the main window (not maximised).
void expectKeptPlacement(const std::string& ini, const Geometry& placed) {
  EXPECT_EQ(iniValue(ini, "Window", "x"), std::to_string(placed.x)) << ini;
  EXPECT_EQ(iniValue(ini, "Window", "y"), std::to_string(placed.y)) << ini;
  EXPECT_EQ(iniValue(ini, "Window", "w"), std::to_string(placed.width)) << ini;
  EXPECT_EQ(iniValue(ini, "Window", "h"), std::to_string(placed.height)) << ini;
  EXPECT_EQ(iniValue(ini, "Window", "zoom"), "0") << ini;
}

// The first start opens the window at the default placement and draws it (its picture is
// kept next to the tests as a PNG, for whoever looks into a failure). The placement the
// user gives it is kept in velumo2.ini at the end and comes back at the next start.
TEST_F(DesktopWindow, TheWindowIsDrawnAndItsPlacementComesBackAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(startEditor());
  EXPECT_TRUE(editor_->waitForGeometry(Geometry{0, 0, 1280, 720}, kPlacementLimit))
      << E2e::toString(editor_->geometry().value_or(Geometry{}));
  // A graphics device without ordered pixel-shader writes (the software renderer) is worth a
  // warning before the window opens; nothing else stops the start.
  const bool warned = editor_->output().find("D3D ROVs not supported.") != std::string::npos;
  EXPECT_EQ(editor_->answeredStartBoxes(), warned ? 1 : 0) << editor_->output();

  // Until the program has drawn, the window shows one flat colour.
  const fs::path png = fs::path(VELUMO_DESKTOP_ARTEFACTS) / "e2e-started.png";
  std::optional<E2e::Picture> picture;
  const auto deadline = std::chrono::steady_clock::now() + kPlacementLimit;
  do {
    ASSERT_TRUE(editor_->screenshot(png)) << png;
    picture = E2e::readPng(png);
    ASSERT_TRUE(picture) << png << " is no valid PNG";
  } while (picture->colourCount(3) < 3 && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(picture->width, 1280);
  EXPECT_EQ(picture->height, 720);
  EXPECT_GE(picture->colourCount(3), 3) << "the window shows nothing drawn: " << png;
  // The media explorer's file list (left, under its path box) is drawn by the toolkit, in
  // the dark style's colours rather than the toolkit's own light ones.
  const unsigned char* list = picture->at(120, 300);
  EXPECT_TRUE(list[0] < 100 && list[1] < 100 && list[2] < 100)
      << int{list[0]} << "," << int{list[1]} << "," << int{list[2]} << " in " << png;

  const Geometry placed{123, 77, 900, 600};
  ASSERT_TRUE(editor_->move(placed.x, placed.y));
  ASSERT_TRUE(editor_->resize(placed.width, placed.height));
  ASSERT_TRUE(editor_->waitForGeometry(placed, kPlacementLimit))
      << E2e::toString(editor_->geometry().value_or(Geometry{}));
  // The program has taken the new placement before it is asked to end.
  ASSERT_TRUE(editor_->sync(kPlacementLimit));
  ASSERT_NO_FATAL_FAILURE(terminateEditor());

  expectKeptPlacement(readFile(settingsFile()), placed);

  ASSERT_NO_FATAL_FAILURE(startEditor());
  EXPECT_TRUE(editor_->waitForGeometry(placed, kPlacementLimit))
      << E2e::toString(editor_->geometry().value_or(Geometry{}));
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// A placement kept from a larger desktop, or damaged (a size of two thousand million pixels,
// a corner far off the screen), is brought onto the screen at the start: the whole window,
// its top edge too, can be reached, and the placement kept at the end is the one shown.
TEST_F(DesktopWindow, AKeptPlacementLargerThanTheScreenIsBroughtOntoIt) {
  std::ofstream(settingsFile(), std::ios::binary | std::ios::app)
      << "[Window]\r\nx=5000\r\ny=-4000\r\nw=2147483647\r\nh=2147483647\r\nzoom=0\r\n";
  ASSERT_NO_FATAL_FAILURE(startEditor());
  const Geometry screen{0, 0, kScreenWidth, kScreenHeight};
  EXPECT_TRUE(editor_->waitForGeometry(screen, kPlacementLimit))
      << E2e::toString(editor_->geometry().value_or(Geometry{}));
  ASSERT_TRUE(editor_->sync(kPlacementLimit));
  ASSERT_NO_FATAL_FAILURE(terminateEditor());

  expectKeptPlacement(readFile(settingsFile()), screen);
}

// The program under test connects to no session bus: its address leads nowhere, so that the
// sound library's connection when the preview first plays fails at once instead of forking a
// launcher from the many-threaded program (where, under the address sanitizer, the child once
// waited for ever on an allocator lock and the program with it). Playing and stopping the
// preview then leaves the program answering.
TEST_F(DesktopWindow, ThePreviewPlaysWithoutASessionBusToLaunch) {
  ASSERT_NO_FATAL_FAILURE(startEditor({}, {"SDL_AUDIODRIVER=dummy"}));
  std::ifstream environment(
      "/proc/" + std::to_string(editor_->process()->pid()) + "/environ", std::ios::binary);
  std::string entry, address;
  while (std::getline(environment, entry, '\0'))
    if (entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0) address = entry.substr(25);
  ASSERT_EQ(address.rfind("unix:path=", 0), 0u) << address;
  EXPECT_FALSE(fs::exists(address.substr(10))) << address;
  for (int press = 0; press < 2; ++press) {
    ASSERT_TRUE(editor_->key("space"));
    ASSERT_TRUE(editor_->sync(kPlacementLimit)) << editor_->output();
  }
  EXPECT_EQ(editor_->output().find("] [ERROR] ["), std::string::npos) << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// With nothing edited, the window manager's close request ends the program at once, without
// asking, and the program still shuts down in order.
TEST_F(DesktopWindow, TheCloseRequestEndsTheProgramWithoutAsking) {
  ASSERT_NO_FATAL_FAILURE(startEditor());
  ASSERT_TRUE(editor_->requestClose());
  // A question would hold the program in its box until the limit.
  ASSERT_EQ(editor_->process()->waitForExit(kExitLimit), 0)
      << "the program did not end in order after the close request\n" << editor_->output();
  EXPECT_NE(readFile(settingsFile()).find("[Window]\r\n"), std::string::npos);
}

// The icon a window gives the desktop is the program's own, installed beside it: the same
// size, and the same colour in every pixel it shows fully opaque (its rounded tile, most of
// the picture; edges may differ by the rounding of a conversion).
void expectProgramIcon(const std::optional<E2e::WindowIcon>& icon, const std::string& window) {
  const fs::path installed = fs::path(VELUMO2_EXE).parent_path() / "velumo2.png";
  const std::optional<E2e::Picture> file = E2e::readPng(installed);
  ASSERT_TRUE(file) << installed << " is not installed beside the program";
  ASSERT_TRUE(icon) << window << " gives the desktop no icon";
  ASSERT_EQ(icon->width, file->width) << window;
  ASSERT_EQ(icon->height, file->height) << window;
  int opaque = 0;
  int differing = 0;
  for (int y = 0; y < icon->height; ++y) {
    for (int x = 0; x < icon->width; ++x) {
      const uint32_t argb = icon->pixels[static_cast<std::size_t>(y) * icon->width + x];
      if (argb >> 24 != 0xff) continue;
      ++opaque;
      const unsigned char* rgb = file->at(x, y);
      if ((argb & 0xffffffu) != (uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]))
        ++differing;
    }
  }
  EXPECT_GT(opaque, icon->width * icon->height / 2) << window;
  EXPECT_EQ(differing, 0) << window << ": pixels unlike the installed icon";
}

// The main window and a dialog it opens show the program's icon.
TEST_F(DesktopWindow, TheWindowsShowTheProgramsIcon) {
  ASSERT_NO_FATAL_FAILURE(startEditor());
  expectProgramIcon(editor_->windowIcon(), "the main window");
  ASSERT_TRUE(editor_->key("ctrl+n"));
  const std::optional<std::string> dialog = editor_->waitForBox(kStartLimit);
  ASSERT_TRUE(dialog) << "Ctrl+N showed no dialog\n" << editor_->output();
  expectProgramIcon(editor_->windowIcon(*dialog), "the new project's dialog");
  ASSERT_TRUE(editor_->key("Escape", *dialog));
  EXPECT_TRUE(editor_->waitUntilGone(*dialog, kStartLimit));
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// A user's way through the File menu: Ctrl+O shows the open dialog, the project typed into
// it opens and joins the recent projects, and a click on "終了", the menu's last item, ends
// the program without a question (the project is unchanged).
// The pixels of a picture that are exactly the colour.
int countColour(const E2e::Picture& picture, unsigned char r, unsigned char g, unsigned char b) {
  int count = 0;
  for (std::size_t at = 0; at + 2 < picture.pixels.size(); at += 3)
    if (picture.pixels[at] == r && picture.pixels[at + 1] == g && picture.pixels[at + 2] == b)
      ++count;
  return count;
}

// A project named on the command line shows its cursor frame in the preview as soon as it
// is open, before anything moves the cursor: a green square larger than the scene fills
// the preview's picture.
TEST_F(DesktopWindow, AProjectOpenedAtTheStartShowsItsCursorFrameInThePreview) {
  const fs::path project = work_ / "green.vlp2";
  std::ofstream(project, std::ios::binary) << squareFigureProject("1000.00", "00ff00");
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));

  const fs::path png = fs::path(VELUMO_DESKTOP_ARTEFACTS) / "e2e-opened-project.png";
  int green = 0;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  do {
    ASSERT_TRUE(editor_->screenshot(png)) << png;
    const std::optional<E2e::Picture> picture = E2e::readPng(png);
    ASSERT_TRUE(picture) << png << " is no valid PNG";
    green = countColour(*picture, 0, 255, 0);
  } while (green < 10000 && std::chrono::steady_clock::now() < deadline);
  EXPECT_GE(green, 10000) << "the preview shows no frame of the opened project: " << png;
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

TEST_F(DesktopWindow, TheOpenShortcutOpensAProjectAndTheExitItemEndsTheProgram) {
  const fs::path project = work_ / "clip.vlp2";
  std::ofstream(project, std::ios::binary)
      << "[project]\r\ndisplay.scene=0\r\n"
         "[scene.0]\r\nscene=0\r\nvideo.width=640\r\nvideo.height=480\r\nvideo.rate=24\r\n"
         "video.scale=1\r\n";
  ASSERT_NO_FATAL_FAILURE(startEditor());

  ASSERT_TRUE(editor_->key("ctrl+o"));
  const std::optional<std::string> dialog = editor_->waitForBox(kPlacementLimit);
  ASSERT_TRUE(dialog) << "Ctrl+O showed no open dialog\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(acceptFileDialog(*dialog, project));

  // The project loads after the dialog closed: the click waits until the program has
  // handled everything before it. "ファイル" is the bar's first title, at its left end.
  ASSERT_TRUE(editor_->sync(kExitLimit)) << editor_->output();
  const std::optional<std::string> menu = openFileMenu();
  ASSERT_TRUE(menu);
  EXPECT_TRUE(editor_->screenshot(fs::path(VELUMO_DESKTOP_ARTEFACTS) / "e2e-file-menu.png", *menu));
  const std::optional<Geometry> placed = editor_->geometry(*menu);
  ASSERT_TRUE(placed);
  // Inside the last item, above the menu's bottom margin.
  ASSERT_TRUE(editor_->clickAt(placed->width / 2, placed->height - 12, 1, *menu));
  ASSERT_EQ(editor_->process()->waitForExit(kExitLimit), 0)
      << "the exit item did not end the program in order\n" << editor_->output();
  EXPECT_NE(readFile(work_ / "data" / "velumo2" / "history.ini").find(project.string()),
            std::string::npos)
      << "the opened project is not among the recent projects";
}

// A quit signal while a box of the start holds the program (the warning about what the
// graphics device lacks) ends it in order; the window it had not made yet never stays open.
TEST_F(DesktopWindow, AQuitSignalDuringTheStartsBoxEndsTheProgram) {
  ASSERT_TRUE(editor_->start()) << editor_->process()->error();
  const std::optional<std::string> box = editor_->waitForBox(kStartLimit);
  if (!box) GTEST_SKIP() << "this graphics device shows no box at the start";
  ASSERT_EQ(editor_->terminate(kExitLimit), 0)
      << "the program did not end in order after the signal\n" << editor_->output();
}

// Resumed edits count as unsaved: the close request asks first. Cancel keeps the program
// running with its window; OK ends it in order, and the edits are left in the resume file.
TEST_F(DesktopWindow, TheCloseRequestAsksFirstWhenTheEditsAreUnsaved) {
  const fs::path data = work_ / "data" / "velumo2";
  std::ofstream(settingsFile(), std::ios::binary | std::ios::app)
      << "[Edit]\r\nEditResume=1\r\n";
  std::ofstream(data / "resume.vlp2", std::ios::binary)
      << "[project]\r\ndisplay.scene=0\r\n"
         "[scene.0]\r\nscene=0\r\nvideo.width=640\r\nvideo.height=480\r\nvideo.rate=24\r\n"
         "video.scale=1\r\n";
  ASSERT_NO_FATAL_FAILURE(startEditor());

  ASSERT_TRUE(editor_->requestClose());
  std::optional<std::string> box = editor_->waitForBox(kPlacementLimit);
  ASSERT_TRUE(box) << "no question before closing\n" << editor_->output();
  ASSERT_TRUE(editor_->key("Escape", *box));
  ASSERT_TRUE(editor_->sync(kPlacementLimit));
  EXPECT_FALSE(editor_->isShown(*box));
  EXPECT_TRUE(editor_->isShown(editor_->window()));
  EXPECT_FALSE(editor_->process()->waitForExit(Milliseconds(0)));

  ASSERT_TRUE(editor_->requestClose());
  box = editor_->waitForBox(kPlacementLimit);
  ASSERT_TRUE(box) << "no question before closing\n" << editor_->output();
  EXPECT_TRUE(
      editor_->screenshot(fs::path(VELUMO_DESKTOP_ARTEFACTS) / "e2e-close-question.png", *box));
  // Return alone answers Cancel, the default: OK is the other button.
  ASSERT_TRUE(editor_->key("Tab", *box));
  ASSERT_TRUE(editor_->key("space", *box));
  ASSERT_EQ(editor_->process()->waitForExit(kExitLimit), 0)
      << "the program did not end in order after the consent\n" << editor_->output();
  EXPECT_NE(readFile(data / "resume.vlp2").find("video.width=640\r\n"), std::string::npos);
}

}  // namespace
