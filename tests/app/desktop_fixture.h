#pragma once
// What the desktop tests share: a virtual X screen of their own, a private data folder whose
// velumo2.ini sends every log line to standard error, and the program started on it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "desktop_session.h"

namespace DesktopTest {

namespace fs = std::filesystem;
using E2e::Geometry;
using E2e::Milliseconds;

// A sanitized start of the whole program takes seconds, more on a busy machine.
constexpr Milliseconds kStartLimit{60000};
constexpr Milliseconds kExitLimit{60000};
// What the program does at once in answer to a user's step (a move or a resize applied, a
// box or a menu shown, a file saved). A sanitized program among other test programs can
// take seconds for it: only a failure waits the whole limit.
constexpr Milliseconds kPlacementLimit{30000};
// The screen is larger than any placement the tests ask for, so none is clipped.
constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1200;

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program's resident memory: now ("VmRSS"), or at its peak ("VmHWM"); -1 when unknown.
// Writing "5" to its clear_refs sets the peak back to what it holds now.
inline long residentKilobytes(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// The value of `key` in `section` of an ini file's text; empty when absent.
inline std::string iniValue(const std::string& ini, const std::string& section, const std::string& key) {
  const std::size_t start = ini.find("[" + section + "]\r\n");
  if (start == std::string::npos) return {};
  const std::size_t end = ini.find("\r\n[", start);
  const std::string body = ini.substr(start, end == std::string::npos ? end : end - start);
  const std::size_t at = body.find("\r\n" + key + "=");
  if (at == std::string::npos) return {};
  const std::size_t value = at + key.size() + 3;
  return body.substr(value, body.find("\r\n", value) - value);
}

// A project of one 640 x 360 scene with the cursor on frame 5 and, on the first layer over
// frames 0 to 29, one object: the input effect of `inputLines` (its name and items, each
// line ending in CR LF) drawn by the standard output; `outputLines` go into the output's
// section.
inline std::string oneObjectProject(const std::string& inputLines,
                                    const std::string& outputLines = "") {
  return "[project]\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=640\r\n"
         "video.height=360\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n"
         "cursor.frame=5\r\n[0]\r\nlayer=0\r\nframe=0,29\r\n[0.0]\r\n" + inputLines +
         "[0.1]\r\neffect.name=標準描画\r\n" + outputLines;
}

// The project of one object: a square figure of `size` scene pixels in `colour` (RRGGBB).
inline std::string squareFigureProject(const std::string& size, const std::string& colour,
                                       const std::string& outputLines = "") {
  return oneObjectProject("effect.name=図形\r\n図形の種類=四角形\r\nサイズ=" + size + "\r\n色=" +
                              colour + "\r\n",
                          outputLines);
}

// The object of such a project in the timeline at the main window's default placement
// (1280 x 720 at the screen's corner), and the preview's picture area.
constexpr int kTimelineObjectX = 370;
constexpr int kLayer1Y = 543;
constexpr Geometry kPreview{260, 30, 695, 425};
// The text window's edit, once a focused text object showed it (the bottom docking area, from
// the timeline's end to the right column, below the header).
constexpr Geometry kTextEdit{650, 525, 300, 185};

// The preview's white pixels: a text's default colour over the black frame.
inline int whitePixels(const E2e::Picture& picture) {
  int count = 0;
  for (int y = kPreview.y; y < kPreview.y + kPreview.height && y < picture.height; ++y)
    for (int x = kPreview.x; x < kPreview.x + kPreview.width && x < picture.width; ++x) {
      const unsigned char* p = picture.at(x, y);
      count += p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
  return count;
}

// The pixels of the first layer's row in the timeline, about such an object, that differ
// between two pictures (a deletion changes some hundreds).
inline int layerRowChanges(const E2e::Picture& before, const E2e::Picture& after) {
  int count = 0;
  for (int y = kLayer1Y - 6; y <= kLayer1Y + 6 && y < before.height && y < after.height; ++y)
    for (int x = kTimelineObjectX - 100; x <= kTimelineObjectX + 100; ++x) {
      if (x >= before.width || x >= after.width) break;
      const unsigned char* a = before.at(x, y);
      const unsigned char* b = after.at(x, y);
      count += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
    }
  return count;
}
// The object setting window (the right docking area) with such an object selected: where
// the wheel turns it, the icon at the right end of a row's label, the "X" row (the first of
// the figure's block) and its name button, and, three wheel steps down, the figure's "色" row.
constexpr int kSettingWheelX = 1150;
constexpr int kSettingWheelY = 500;
constexpr int kRowIconX = 1075;
constexpr int kNumberRowNameX = 1020;
constexpr int kNumberRowY = 377;
constexpr int kColourRowY = 640;

// The pixels of `area` of a screenshot, row by row; none when the picture does not hold it.
inline std::vector<unsigned char> pixelsOf(const E2e::Picture& picture, const Geometry& area) {
  std::vector<unsigned char> pixels;
  if (picture.width < area.x + area.width || picture.height < area.y + area.height) return pixels;
  for (int y = area.y; y < area.y + area.height; ++y)
    pixels.insert(pixels.end(), picture.at(area.x, y), picture.at(area.x + area.width, y));
  return pixels;
}

// How many pixels of the area stand out from its most common colour (its background): the
// written text, a caret, a row's marks.
inline int inkIn(const E2e::Picture& picture, const Geometry& area) {
  const std::vector<unsigned char> pixels = pixelsOf(picture, area);
  std::map<std::array<unsigned char, 3>, int> counts;
  for (std::size_t i = 0; i + 3 <= pixels.size(); i += 3)
    ++counts[{pixels[i], pixels[i + 1], pixels[i + 2]}];
  if (counts.empty()) return 0;
  const std::array<unsigned char, 3> background =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  int ink = 0;
  for (std::size_t i = 0; i + 3 <= pixels.size(); i += 3) {
    int distance = 0;
    for (int c = 0; c < 3; ++c) distance += std::abs(pixels[i + c] - background[c]);
    ink += distance > 48;
  }
  return ink;
}

// Answers the box the program shows now, unless it came before the main window and the
// start answered it.
inline void answerTheBox(E2e::EditorSession& editor, const char* picture) {
  if (const std::optional<std::string> box = editor.waitForBox(Milliseconds(5000))) {
    (void)editor.screenshot(fs::path(VELUMO_DESKTOP_ARTEFACTS) / picture, *box);
    ASSERT_TRUE(editor.key("Return", *box));
    ASSERT_TRUE(editor.waitUntilGone(*box, kPlacementLimit)) << editor.output();
  } else {
    EXPECT_GT(editor.answeredStartBoxes(), 0) << "no box shown\n" << editor.output();
  }
}

class DesktopWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = E2e::VirtualDisplay::missingTools();
    if (!missing.empty())
      GTEST_SKIP() << "the desktop tests need a virtual X server and its tools; missing: "
                   << missing << " (tools/install-deps installs them)";
    static std::atomic<int> runs{0};
    work_ = fs::temp_directory_path() /
            ("velumo2-desktop-test-" + std::to_string(getpid()) + "-" + std::to_string(++runs));
    fs::remove_all(work_);
    fs::create_directories(work_ / "data" / "velumo2");
    // Every line the program logs goes to its standard error too, which a failure shows
    // (the text of a box the start answered among them). No language file is used, whatever
    // the desktop's own language: the tests look for the program's own texts.
    std::ofstream(settingsFile(), std::ios::binary)
        << "[Logger]\r\nDebuggerLogLevel=2\r\nFileLogLevel=2\r\n[Translate]\r\nLanguage=\r\n";
    ASSERT_TRUE(display_.start(work_ / "xvfb.log", kScreenWidth, kScreenHeight))
        << display_.error() << "\n" << readFile(work_ / "xvfb.log");
    editor_.emplace(display_, work_ / "data", work_ / "velumo2.out", work_);
  }
  void TearDown() override {
    // The program goes before its display, and both go whatever the test asserted.
    editor_.reset();
    display_.stop();
    if (!work_.empty()) fs::remove_all(work_);
  }

  // Starts the program with the command-line arguments (and environment entries that replace
  // the test's own) and waits for its main window.
  void startEditor(const std::vector<std::string>& arguments = {},
                   const std::vector<std::string>& environment = {}) {
    ASSERT_TRUE(editor_->start(arguments, environment)) << editor_->process()->error();
    ASSERT_TRUE(editor_->waitForMainWindow(kStartLimit))
        << "no main window of the program on the display\n" << editor_->output();
  }

  // Opens the File menu with a click on the bar's first title ("ファイル", at its left end);
  // the menu's window, or nothing. Call it once the program has handled what came before.
  std::optional<std::string> openFileMenu() {
    EXPECT_TRUE(editor_->clickAt(30, 10));
    std::optional<std::string> menu = editor_->waitForMenu(kPlacementLimit);
    if (!menu) {
      // A busy machine may have delivered the first click before the window was active.
      EXPECT_TRUE(editor_->clickAt(30, 10));
      menu = editor_->waitForMenu(kStartLimit);
    }
    EXPECT_TRUE(menu) << "a click on the bar's first title opened no menu\n" << editor_->output();
    return menu;
  }

  // Ends the program with a quit signal; it must end in order.
  void terminateEditor() {
    ASSERT_EQ(editor_->terminate(kExitLimit), 0) << editor_->output();
  }

  fs::path settingsFile() const { return work_ / "data" / "velumo2" / "velumo2.ini"; }

  // The language of the next start, kept in velumo2.ini as the language dialog keeps it: the
  // title of a language file ("English"), or "" for the program's own texts.
  void chooseLanguage(const std::string& language) {
    std::string ini = readFile(settingsFile());
    const std::string key = "[Translate]\r\nLanguage=";
    const std::size_t at = ini.find(key);
    ASSERT_NE(at, std::string::npos) << ini;
    const std::size_t value = at + key.size();
    ini.replace(value, ini.find("\r\n", value) - value, language);
    std::ofstream(settingsFile(), std::ios::binary) << ini;
  }

  // The title of a window of the program, as the desktop shows it.
  std::string windowTitle(const std::string& window) const {
    const E2e::CommandResult title =
        E2e::runCommand({"xdotool", "getwindowname", window}, display_.environment(), kStartLimit);
    return title.output.substr(0, title.output.find('\n'));
  }

  // Types the name of `path`, a file in the test's folder where the program runs and its file
  // dialogs open, into an open or save file dialog and accepts it. Only the name is typed: a
  // whole path typed key by key into the dialog's name field was seen mangled by its
  // completion list on a slow machine ("clip.vlp2.vlp2", the folder not changed). The
  // completion list may still open under the typed name and take the first Return: Return is
  // pressed again while the dialog stays. The sanitized program on a busy machine may take
  // seconds to close it.
  // Keys typed before the program has finished showing the dialog (its name field not yet
  // focused) are lost on a busy machine: the program is synced first, and a name still not
  // taken is selected and typed anew.
  void acceptFileDialog(const std::string& dialog, const fs::path& path) {
    ASSERT_EQ(path.parent_path(), work_) << "the dialog opens in the test's folder";
    ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
    for (int attempt = 0; attempt < 2; ++attempt) {
      // (The dialog may close between the look and a key: the keys' results do not matter;
      // whether it went does.)
      if (attempt > 0 && !editor_->key("ctrl+a", dialog)) break;
      (void)editor_->typeText(path.filename().string(), dialog);
      (void)editor_->key("Return", dialog);
      // A Return that was lost is pressed again after a while.
      constexpr Milliseconds kKeyAgainAfter{5000};
      for (int again = 0; again < 3 && !editor_->waitUntilGone(dialog, kKeyAgainAfter); ++again)
        (void)editor_->key("Return", dialog);
      if (editor_->waitUntilGone(dialog, kKeyAgainAfter)) return;
    }
    if (editor_->waitUntilGone(dialog, kStartLimit)) return;
    // What the dialog shows, and which windows are up, for whoever looks into the failure.
    const fs::path png = fs::path(VELUMO_DESKTOP_ARTEFACTS) / "e2e-file-dialog-stayed.png";
    (void)editor_->screenshot(png, dialog);
    std::string windows;
    for (const std::string& window : editor_->shownWindows()) windows += " " + window;
    FAIL() << "the file dialog " << dialog << " stayed (its picture: " << png
           << "; windows shown:" << windows << ")\n"
           << editor_->output();
  }

  // The program's picture once it has handled everything sent to it, kept beside the tests
  // under `name` after the test's own name: tests of one file run at once in several shards,
  // and a picture one writes must not be the one another reads.
  E2e::Picture look(const std::string& name) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string owner = test ? std::string(test->test_suite_name()) + "." + test->name() : "";
    std::replace(owner.begin(), owner.end(), '/', '_');
    const fs::path png = fs::path(VELUMO_DESKTOP_ARTEFACTS) / (owner + "-" + name);
    EXPECT_TRUE(editor_->sync(kStartLimit));
    EXPECT_TRUE(editor_->screenshot(png)) << png;
    std::optional<E2e::Picture> picture = E2e::readPng(png);
    EXPECT_TRUE(picture) << png;
    return picture.value_or(E2e::Picture{});
  }

  // Looks until `wanted` holds for the picture and it settled (two looks alike), at most
  // for the start limit; the last picture.
  template <class Wanted>
  E2e::Picture lookUntil(Wanted wanted, const std::string& name) {
    E2e::Picture before;
    E2e::Picture now;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    do {
      before = std::move(now);
      std::this_thread::sleep_for(Milliseconds(200));
      now = look(name);
    } while (!(wanted(now) && now.pixels == before.pixels) &&
             std::chrono::steady_clock::now() < deadline);
    return now;
  }

  // Clicks the object of the timeline at (x, y) and waits, at most the start limit, until
  // `field` (the text window's edit, a setting row its focus shows) has changed and settled:
  // on a busy machine the field shows a while after the click, and a click meant for it before
  // then lands on the window behind, which takes the keys typed next. False when it did not.
  bool focusObjectShowing(int x, int y, const Geometry& field) {
    const std::vector<unsigned char> before = pixelsOf(look("focus-before.png"), field);
    if (!editor_->clickAt(x, y)) return false;
    std::vector<unsigned char> last;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::vector<unsigned char> seen = pixelsOf(look("focus-after.png"), field);
      if (!seen.empty() && seen != before && seen == last) return true;
      last = seen;
      std::this_thread::sleep_for(Milliseconds(100));
    }
    return false;
  }

  fs::path work_;
  E2e::VirtualDisplay display_;
  std::optional<E2e::EditorSession> editor_;
};

}  // namespace DesktopTest
