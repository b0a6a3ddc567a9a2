// A random user on the real program: over a project that holds an object of every kind, it
// clicks, double-clicks, right-clicks, drags and wheels at random places of the main window
// and its tool windows, opens the menus of the menu bar and picks their items, presses keys
// and shortcuts (undo and redo among them) and types, and answers every dialog that opens at
// random. Every choice comes from one seed, printed at the start so that a run can be
// repeated (tools/random-user SEED SECONDS). The program must never crash, log an error (an
// exception box logs one too) or stop answering for 10 seconds; when it ends in order (the
// file menu's last items end it), it is started again.
//
// VELUMO_RANDOM_USER_SEED and VELUMO_RANDOM_USER_SECONDS choose the seed and the run time
// (a fixed seed and 60 seconds by default).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "desktop_fixture.h"
#include "small_movie.h"

namespace {

using namespace DesktopTest;

constexpr std::uint64_t kDefaultSeed = 20260501;
constexpr int kDefaultSeconds = 60;
// A program that takes longer than this to handle what it was sent has stopped answering.
constexpr Milliseconds kAnswerLimit{10000};
// The steps kept for the failure message.
constexpr std::size_t kTrailLength = 40;
// The file menu's title ends there on the menu bar.
constexpr int kFileMenuTitleEnd = 64;
// A long run is cut into rounds, each from the start's project and settings again.
constexpr auto kRoundLength = std::chrono::seconds(120);

std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  return end && *end == '\0' ? value : fallback;
}

// The random choices, the same on every machine for the same seed (the generator's
// sequence is fixed by the standard; the reduction to a range is done here).
class Choices {
 public:
  explicit Choices(std::uint64_t seed) : engine_(seed) {}
  // A number in [0, count).
  int below(int count) { return count <= 1 ? 0 : static_cast<int>(engine_() % count); }
  // A number in [low, high].
  int between(int low, int high) { return low + below(high - low + 1); }
  bool percent(int chance) { return below(100) < chance; }
  template <class T>
  const T& pick(const std::vector<T>& from) {
    return from[static_cast<std::size_t>(below(static_cast<int>(from.size())))];
  }

 private:
  std::mt19937_64 engine_;
};

// A project of a 320 x 180 scene of 90 frames with an object of every kind, one a layer: the
// movie with its sound, the sound alone, a text, a figure with two filters and a movement over
// two sections, a group control, a camera control and a scene object showing a second scene.
std::string everyKindProject(const fs::path& movie) {
  const std::string file = movie.string();
  const auto scene = [](int id, const char* name) {
    return "[scene." + std::to_string(id) + "]\r\nscene=" + std::to_string(id) + "\r\nname=" +
           name + "\r\nvideo.width=320\r\nvideo.height=180\r\nvideo.rate=30\r\n"
           "video.scale=1\r\naudio.rate=48000\r\ncursor.frame=10\r\n";
  };
  const auto object = [](int id, int layer, int sceneId, const char* frames) {
    return "[" + std::to_string(id) + "]\r\nlayer=" + std::to_string(layer) +
           (sceneId ? "\r\nscene=" + std::to_string(sceneId) : std::string()) + "\r\nframe=" +
           frames + "\r\n";
  };
  const auto effect = [](int id, int index, const std::string& lines) {
    return "[" + std::to_string(id) + "." + std::to_string(index) + "]\r\neffect.name=" + lines;
  };
  return "[project]\r\n" + scene(0, "Root") + scene(1, "Inner") +
         object(0, 0, 0, "0,59") + effect(0, 0, "動画ファイル\r\nファイル=" + file + "\r\n") +
         effect(0, 1, "映像再生\r\n") +
         object(1, 1, 0, "0,59") + effect(1, 0, "音声ファイル\r\nファイル=" + file + "\r\n") +
         effect(1, 1, "音声再生\r\n") +
         object(2, 2, 0, "10,49") + effect(2, 0, "テキスト\r\nテキスト=random user\r\n") +
         effect(2, 1, "標準描画\r\n") +
         object(3, 3, 0, "0,29,59") + effect(3, 0, "図形\r\n図形の種類=四角形\r\nサイズ=80.00\r\n") +
         effect(3, 1, "ぼかし\r\n") + effect(3, 2, "色調補正\r\n") +
         effect(3, 3, "標準描画\r\nX=-100.0,0.0,100.0,直線移動,0\r\n") +
         object(4, 4, 0, "0,89") + effect(4, 0, "グループ制御\r\n") +
         object(5, 5, 0, "0,89") + effect(5, 0, "カメラ制御\r\n") +
         object(6, 6, 0, "30,89") + effect(6, 0, "シーン\r\nシーン=1\r\n") +
         effect(6, 1, "映像再生\r\n") +
         object(7, 0, 1, "0,29") + effect(7, 0, "図形\r\n図形の種類=円\r\nサイズ=50.00\r\n") +
         effect(7, 1, "標準描画\r\n");
}

// The keys a user presses on the main window: the editing shortcuts (undo and redo often),
// the cursor and frame keys, and keys that do little. (A new project is reached through the
// menu only, so that the objects of the project stay for most of the run.)
const std::vector<std::string> kKeys = {
    "ctrl+z", "ctrl+z", "ctrl+shift+z", "ctrl+y", "ctrl+c", "ctrl+x", "ctrl+v", "ctrl+d",
    "ctrl+g", "ctrl+shift+g", "ctrl+a", "Delete", "BackSpace", "space", "Return", "Escape",
    "Tab", "Left", "Right", "Up", "Down", "shift+Left", "shift+Right", "ctrl+Left", "ctrl+Right",
    "Home", "End", "Prior", "Next", "alt+Left", "alt+Right", "s", "b", "k", "1", "5", "0",
    "ctrl+o", "ctrl+s", "ctrl+shift+s", "F1", "F5", "plus", "minus", "Menu"};

// Where the main window at its default placement shows the project: the timeline's rows
// around the objects and their layer headers, the object setting window, the preview with
// its player bar, the object list and the scene list.
const std::vector<Geometry> kBusyAreas = {
    {256, 500, 250, 190}, {1028, 315, 245, 380}, {260, 30, 755, 460}, {1028, 45, 245, 60},
    {0, 520, 250, 50}};

class RandomUser : public DesktopWindow {
 protected:
  // One step of the run, kept for the failure message.
  void note(const std::string& step) {
    if (step.find("dialog") != std::string::npos) ++dialogAnswers_;
    if (step.rfind("pop-up item", 0) == 0) ++popupItems_;
    trail_.push_back(std::to_string(steps_) + ": " + step);
    if (trail_.size() > kTrailLength) trail_.pop_front();
  }

  std::string trail() const {
    std::string text;
    for (const std::string& step : trail_) text += "  " + step + "\n";
    return text;
  }

  // A point inside the window, away from its border by `margin` pixels where it is large
  // enough.
  std::pair<int, int> somewhere(const Geometry& window, int margin = 2) {
    const int width = std::max(window.width - 2 * margin, 1);
    const int height = std::max(window.height - 2 * margin, 1);
    return {margin + choices_->below(width), margin + choices_->below(height)};
  }

  // A point of the window; in the main window, half of them fall where the project's
  // objects and their settings are shown at the default layout, so that edits happen often.
  std::pair<int, int> pointIn(const std::string& window, const Geometry& where) {
    if (window != editor_->window() || choices_->percent(50)) return somewhere(where);
    const Geometry& area = choices_->pick(kBusyAreas);
    const auto [x, y] = somewhere(area, 0);
    return {area.x + x, area.y + y};
  }

  // The main window or one of the shown tool windows.
  std::string someWindow() {
    const auto tools = editor_->otherWindows().tools;
    if (tools.empty() || choices_->percent(70)) return editor_->window();
    return choices_->pick(tools);
  }

  void clickSomewhere(int button, bool twice) {
    const std::string window = someWindow();
    const auto where = editor_->geometry(window);
    const auto main = editor_->geometry();
    if (!where || !main) return;
    // A menu opened by keys may be listed as a window of its own.
    const bool fileMenu = window != editor_->window() && isFileMenu(*where, *main);
    const auto [x, y] = pointIn(window, fileMenu ? upperPart(*where) : *where);
    note("button " + std::to_string(button) + (twice ? " twice" : "") + " at " +
         std::to_string(x) + "," + std::to_string(y) +
         (window == editor_->window() ? "" : " of tool window " + window));
    (void)editor_->clickAt(x, y, button, window);
    if (twice) (void)editor_->clickAt(x, y, button, window);
    // A right click mostly opens a menu, which the toolkit shows a moment later.
    if (button == 3) (void)editor_->waitForMenu(Milliseconds(1000));
  }

  void dragSomewhere() {
    const auto where = editor_->geometry();
    if (!where) return;
    const auto [x0, y0] = pointIn(editor_->window(), *where);
    // Mostly short drags, as on a handle or an object; now and then across the window.
    int x1 = x0 + choices_->between(-80, 80);
    int y1 = y0 + choices_->between(-40, 40);
    if (choices_->percent(25)) std::tie(x1, y1) = somewhere(*where);
    const int steps = choices_->between(1, 10);
    note("drag " + std::to_string(x0) + "," + std::to_string(y0) + " to " + std::to_string(x1) +
         "," + std::to_string(y1) + " in " + std::to_string(steps));
    (void)editor_->dragFromTo(x0, y0, x1, y1, steps);
  }

  // Opens a menu of the menu bar (the bar's titles lie left of x = 230 on the top row) and
  // waits a moment for it to show.
  void openBarMenu() {
    const int x = choices_->between(4, 230);
    const int y = choices_->between(4, 16);
    note("menu bar at " + std::to_string(x) + "," + std::to_string(y));
    (void)editor_->clickAt(x, y, 1);
    (void)editor_->waitForMenu(Milliseconds(1000));
  }

  void pressKey() {
    const std::string& key = choices_->pick(kKeys);
    note("key " + key);
    (void)editor_->key(key);
  }

  std::string someText() {
    static const std::string letters = "abcxyz0123456789.-,: ";
    std::string text;
    for (int count = choices_->between(1, 8); count > 0; --count)
      text.push_back(letters[static_cast<std::size_t>(choices_->below(
          static_cast<int>(letters.size())))]);
    return text;
  }

  // Whether a window other than the main window stands where the file menu opens, under
  // the menu bar's first title.
  static bool isFileMenu(const Geometry& window, const Geometry& main) {
    return window.x - main.x < kFileMenuTitleEnd && window.y - main.y < 60;
  }
  // The upper part of the file menu, above its items that end the program.
  static Geometry upperPart(Geometry menu) {
    menu.height = menu.height * 6 / 10;
    return menu;
  }

  // Picks an item of an open pop-up (a click inside it) or closes it. The file menu's last
  // items end the program: a click there stays in its upper part.
  void answerPopup(const std::string& popup, bool close) {
    const auto where = editor_->geometry(popup);
    const auto main = editor_->geometry();
    if (!where || !main) return;
    if (close || choices_->percent(20)) {
      note("Escape on pop-up");
      (void)editor_->key("Escape", popup);
      return;
    }
    const bool fileMenu = isFileMenu(*where, *main);
    const auto [x, y] = somewhere(fileMenu ? upperPart(*where) : *where, 4);
    note("pop-up item at " + std::to_string(x) + "," + std::to_string(y) +
         (fileMenu ? " (file menu)" : ""));
    (void)editor_->clickAt(x, y, 1, popup);
  }

  // Answers a dialog at random: accepts, cancels, types into it, steps through its fields
  // or clicks in it. A dialog that is still there after several answers is cancelled.
  void answerDialog(const std::string& dialog, int round) {
    if (round >= 4) {
      note("Escape on dialog (still open)");
      (void)editor_->key("Escape", dialog);
      return;
    }
    switch (choices_->below(6)) {
      case 0:
        note("Return on dialog");
        (void)editor_->key("Return", dialog);
        break;
      case 1:
        note("Escape on dialog");
        (void)editor_->key("Escape", dialog);
        break;
      case 2: {
        const std::string text = someText();
        note("typed '" + text + "' into dialog");
        (void)editor_->key("ctrl+a", dialog);
        (void)editor_->typeText(text, dialog);
        break;
      }
      case 3: {
        const int tabs = choices_->between(1, 6);
        note("Tab x" + std::to_string(tabs) + " and space on dialog");
        for (int tab = 0; tab < tabs; ++tab) (void)editor_->key("Tab", dialog);
        (void)editor_->key("space", dialog);
        break;
      }
      case 4:
        note("Down and Up on dialog");
        (void)editor_->key(choices_->percent(50) ? "Down" : "Up", dialog);
        break;
      default: {
        const auto where = editor_->geometry(dialog);
        if (!where) break;
        const auto [x, y] = somewhere(*where, 4);
        note("click in dialog at " + std::to_string(x) + "," + std::to_string(y));
        (void)editor_->clickAt(x, y, 1, dialog);
        break;
      }
    }
  }

  // Handles what the last step opened: dialogs first (they hold the rest), then pop-ups.
  void answerWhatOpened() {
    for (int round = 0; round < 10; ++round) {
      if (!editor_->sync(kAnswerLimit)) return;  // the caller reports it
      const auto others = editor_->otherWindows();
      if (!others.dialogs.empty()) {
        answerDialog(others.dialogs.back(), round);
        continue;
      }
      // Tooltips and menus alike: an item is picked or the pop-up closed, so that no
      // later click at random lands in an open menu (the file menu's last items end the
      // program).
      if (others.popups.empty()) return;
      answerPopup(others.popups.back(), round >= 6);
    }
  }

  // What an end of the program with `status` means: nothing when it ended in order, as the
  // file menu's last items end it (the run starts it again).
  // A menu opened by keys (a menu bar's Left and Right wrap round) is not always where a
  // click put it, and its items are reached by keys as well: any orderly end (the shut-down
  // logged, status 0) counts as asked for. A crash or a sanitizer report never ends so.
  std::optional<std::string> ending(int status) {
    if (status == 0 &&
        editor_->output().find("[App::run] shutting down", checkedOutput_) != std::string::npos) {
      ended_ = true;
      return std::nullopt;
    }
    return "the program ended with status " + std::to_string(status);
  }

  // Where every thread of a program that stopped answering stands, read by the debugger when
  // the machine has one: a hang seen once on a loaded machine must say where it waited.
  std::string threadStacks() {
    const E2e::ChildProcess* program = editor_->process();
    if (!program || program->pid() <= 0) return {};
    const E2e::CommandResult stacks = E2e::runCommand(
        {"gdb", "-p", std::to_string(program->pid()), "-batch", "-nx", "-ex",
         "thread apply all bt 40"},
        E2e::environmentWith({}, {}), Milliseconds(120000));
    if (stacks.output.empty()) return "(no debugger to read the threads' stacks)\n";
    return "the threads' stacks:\n" + stacks.output + "\n";
  }

  // Why the run must stop, or nothing while the program is sound.
  std::optional<std::string> fault() {
    if (std::optional<int> status = editor_->process()->waitForExit(Milliseconds(0)))
      return ending(*status);
    if (!editor_->sync(kAnswerLimit)) {
      // A program shutting down answers no more: it must then end, in order.
      if (editor_->output().find("[App::run] shutting down", checkedOutput_) == std::string::npos)
        return "the program did not answer within " + std::to_string(kAnswerLimit.count()) +
               " ms\n" + threadStacks();
      const std::optional<int> status = editor_->process()->waitForExit(kExitLimit);
      if (!status) return "the program did not end after it began to shut down";
      return ending(*status);
    }
    const std::string output = editor_->output();
    const std::size_t error = output.find("] [ERROR] [", checkedOutput_);
    // (A line may still be being written: the next look starts a little before the end.)
    checkedOutput_ = output.size() > 32 ? output.size() - 32 : 0;
    if (error != std::string::npos)
      return "the program logged an error: " + output.substr(error, 400);
    return std::nullopt;
  }

  std::optional<Choices> choices_;
  std::deque<std::string> trail_;
  bool ended_ = false;
  std::size_t checkedOutput_ = 0;
  std::chrono::steady_clock::time_point roundStart_;
  int steps_ = 0;
  int dialogAnswers_ = 0;
  int popupItems_ = 0;
};

TEST_F(RandomUser, ClicksKeysAndDialogsAtRandomNeverBreakTheProgram) {
  const std::uint64_t seed = environmentNumber("VELUMO_RANDOM_USER_SEED", kDefaultSeed);
  const auto seconds = static_cast<int>(
      environmentNumber("VELUMO_RANDOM_USER_SECONDS", kDefaultSeconds));
  std::cout << "random user: seed " << seed << ", " << seconds
            << " s (again: tools/random-user " << seed << " " << seconds << ")" << std::endl;
  choices_.emplace(seed);

  const fs::path movie = work_ / "clip.avi";
  std::ofstream(movie, std::ios::binary) << smallMovie();
  const fs::path project = work_ / "every-kind.vlp2";
  // The project's settings as a user keeps them: no resume file piling up during the run.
  std::ofstream(settingsFile(), std::ios::binary | std::ios::app)
      << "[Edit]\r\nEditResume=0\r\n";
  const std::string settings = readFile(settingsFile());

  // Every round starts from the project and the settings of the first: the objects a round
  // deleted and the tool windows it closed are back.
  const auto start = [&] {
    fs::remove_all(settingsFile().parent_path());
    fs::create_directories(settingsFile().parent_path());
    std::ofstream(settingsFile(), std::ios::binary) << settings;
    std::ofstream(project, std::ios::binary) << everyKindProject(movie);
    // The program runs in the test's own folder: a name typed into a save dialog lands there.
    // Playing goes to the sound library's silent driver: the test machine has no sound card.
    const bool started = editor_->start({project.string()}, {"SDL_AUDIODRIVER=dummy"});
    ASSERT_TRUE(started) << editor_->process()->error();
    ASSERT_TRUE(editor_->waitForMainWindow(kStartLimit))
        << "no main window of the program on the display\n" << editor_->output();
    checkedOutput_ = 0;
    roundStart_ = std::chrono::steady_clock::now();
  };
  start();
  if (HasFatalFailure()) return;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::optional<std::string> stopped;
  while (!stopped && std::chrono::steady_clock::now() < deadline) {
    ++steps_;
    const int action = choices_->below(100);
    if (action < 22) {
      clickSomewhere(1, false);
    } else if (action < 27) {
      clickSomewhere(1, true);
    } else if (action < 39) {
      clickSomewhere(3, false);
    } else if (action < 51) {
      dragSomewhere();
    } else if (action < 59) {
      clickSomewhere(choices_->percent(50) ? 4 : 5, false);
    } else if (action < 71) {
      openBarMenu();
    } else if (action < 93) {
      pressKey();
    } else {
      const std::string text = someText();
      note("typed '" + text + "'");
      (void)editor_->typeText(text, editor_->window());
    }
    answerWhatOpened();
    stopped = fault();
    if (stopped) break;
    if (std::chrono::steady_clock::now() - roundStart_ > kRoundLength && !ended_) {
      // The round ends as a user's session does: the program must shut down in order.
      const std::optional<int> status = editor_->terminate(kExitLimit);
      if (status != 0) {
        stopped = "the program did not end in order at the end of a round (status " +
                  (status ? std::to_string(*status) : std::string("none")) + ")";
        break;
      }
      note("round ended; started again");
      ended_ = true;
    }
    if (ended_) {
      ended_ = false;
      if (trail_.back().find("started again") == std::string::npos)
        note("the file menu ended the program; started again");
      start();
      if (HasFatalFailure()) return;
    }
  }
  std::cout << "random user: " << steps_ << " steps, " << dialogAnswers_ << " dialog answers, "
            << popupItems_ << " menu or pop-up clicks\n";
  // The program's whole output is kept beside the tests, with the run's last steps.
  const std::string output = editor_->output();
  std::ofstream(fs::path(VELUMO_DESKTOP_ARTEFACTS) / ("random-user-" + std::to_string(seed) + ".log"), std::ios::binary)
      << output << "\nseed " << seed << ", the last steps:\n" << trail();
  if (stopped) {
    FAIL() << *stopped << "\nseed " << seed << ", step " << steps_ << "; the last steps:\n"
           << trail() << "the program's last output:\n"
           << output.substr(output.size() > 6000 ? output.size() - 6000 : 0);
  }
  // How the window looks at the end, for whoever wants to see where the run went.
  (void)editor_->screenshot(fs::path(VELUMO_DESKTOP_ARTEFACTS) / "e2e-random-user.png");
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace
