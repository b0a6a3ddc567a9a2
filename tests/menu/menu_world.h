#pragma once
// The program's windows and menu bar over test services, as the entry point builds them:
// the timeline, the preview with its player bar, the scene and object lists, a media
// explorer and the log window, then the main menu. Every way a command can reach the user
// is recorded instead of shown: the edit model's questions, dialogs, message boxes, the
// clipboard, popups opened by a command, and the event lists fired. A small project is on
// the scene: three objects (one of them a group control), a midpoint, a selected frame
// range, an object in the clipboard and one undo step.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <array>
#include <fstream>
#include <span>
#include <sstream>
#include <variant>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/edit_command_object.h"
#include "edit/render_switches.h"
#include "edit/undo_service.h"
#include "main_window/explorer/explorer_component.h"
#include "main_window/explorer/explorer_bookmarks.h"
#include "main_window/lists/object_list_component.h"
#include "main_window/lists/scene_list_component.h"
#include "main_window/log/log_component.h"
#include "main_window/preview/preview_edit_component.h"
#include "main_window/timeline/edit_component.h"
#include "main_window/timeline/timeline_window_access.h"
#include "menu/main_menu.h"
#include "system/log.h"
#include "system/logger.h"
#include "system/temp_folder.h"
#include "tests/edit/edit_test_support.h"
#include "tests/edit/scripted_edit_ui.h"
#include "tests/main_window/lists_test_support.h"
#include "tests/ui/control_test_support.h"
#include "ui/dialogs/dialog_template.h"
#include "ui/docking_layout.h"
#include "ui/keyboard_shortcut.h"
#include "ui/message_box.h"
#include "ui/qt_ui_bridge.h"
#include "ui/timeline_access.h"

namespace MenuTest {

// The style the windows read and the preview's zoom choices.
inline constexpr const char* kLayout =
    "TimeGaugeHeight=32\r\nLayerHeaderWidth=96\r\nLayerHeight=28\r\nScrollBarSize=20\r\n"
    "PlayerControlHeight=32\r\n[Font]\r\nControl=12\r\nLog=12\r\n";
inline constexpr const char* kSystem = "[Config]\r\nPreviewZoom=0,50,100,200\r\n";

// What reached the user beyond the project and the windows' state.
struct Seen {
  int questions = 0;  // the edit model's questions (confirmations, names, numbers, paths)
  std::vector<std::string> dialogs;  // the captions of the dialogs opened
  int boxes = 0;
  int clipboardWrites = 0;
  int popups = 0;  // context menus a command opened itself
  std::array<int, Event::EventService::kListCount> events{};
};

// The edit model's questions, each counted and answered as a user who keeps their data
// would; the frame range and the pointer are the timeline window's, as in the program.
class RecordingEditUi : public TestSupport::ScriptedEditUi {
 public:
  explicit RecordingEditUi(Seen& seen) : seen_(seen) {
    onConfirm = [this](const std::string&, const std::string&) { return ask(); };
    onChooseSavePath = [this](std::string&) { return ask(); };
    onChooseOpenPath = [this](std::string&) { return ask(); };
    onAskFrameLength = [this](const std::string&, int) { return askValue<int>(); };
    onAskNumber = [this](const std::string&, const std::string&, double, double, double) {
      return askValue<double>();
    };
    onAskTimeFrame = [this](const std::string&, const std::string&, const std::string&, int) {
      return askValue<int>();
    };
    onSetFrameRange = [](int start, int end) {
      Window::TimelineAccess::instance().setFrameRange(start, end);
    };
    onTimelineMouse = [] { return Window::TimelineAccess::instance().pointerInRows(); };
  }
  bool inputText(const std::string&, std::string&) override { return ask(); }
  bool editScene(const std::string&, Edit::SceneSettings&) override { return ask(); }

 private:
  bool ask() {
    ++seen_.questions;
    return false;
  }
  template <class T>
  std::optional<T> askValue() {
    ++seen_.questions;
    return std::nullopt;
  }
  Seen& seen_;
};

// The toolkit's bridge, counting what goes to the clipboard.
class RecordingBridge : public Window::QtUiBridge {
 public:
  explicit RecordingBridge(Seen& seen) : seen_(seen) {}
  System::ClipboardStatus setClipboardText(const std::string& text) override {
    ++seen_.clipboardWrites;
    return QtUiBridge::setClipboardText(text);
  }
  System::ClipboardStatus setClipboardImage(int width, int height, int stride,
                                            const uint8_t* pixels) override {
    ++seen_.clipboardWrites;
    return QtUiBridge::setClipboardImage(width, height, stride, pixels);
  }

 private:
  Seen& seen_;
};

// Installs a bridge while it lives.
class ScopedBridge {
 public:
  explicit ScopedBridge(System::UiBridge* bridge) { System::setUiBridge(bridge); }
  ScopedBridge(const ScopedBridge&) = delete;
  ScopedBridge& operator=(const ScopedBridge&) = delete;
  ~ScopedBridge() { System::setUiBridge(nullptr); }
};

class ScopedTimelineAccess {
 public:
  explicit ScopedTimelineAccess(Window::TimelineAccess* access) {
    Window::TimelineAccess::install(access);
  }
  ScopedTimelineAccess(const ScopedTimelineAccess&) = delete;
  ScopedTimelineAccess& operator=(const ScopedTimelineAccess&) = delete;
  ~ScopedTimelineAccess() { Window::TimelineAccess::install(nullptr); }
};

// The preview's view switches, kept for the world alone.
class KeptSwitches : public Edit::RenderSwitches {
 public:
  KeptSwitches() { Edit::setRenderSwitches(this); }
  KeptSwitches(const KeptSwitches&) = delete;
  KeptSwitches& operator=(const KeptSwitches&) = delete;
  ~KeptSwitches() override { Edit::setRenderSwitches(nullptr); }
  void setCameraGrid(bool enable) override { cameraGrid = enable; }
  void setCameraFreeView(bool enable) override { cameraFreeView = enable; }
  void setVisibleClippingObject(bool enable) override { visibleClippingObject = enable; }
  bool isCameraFreeView() const override { return cameraFreeView; }
  bool isVisibleClippingObject() const override { return visibleClippingObject; }
  bool cameraGrid = false;
  bool cameraFreeView = false;
  bool visibleClippingObject = false;
};

class World {
 public:
  // The manager window's client area, in which the docking places the tool windows.
  static constexpr int kClientWidth = 997;
  static constexpr int kClientHeight = 1019;

  World() {
    Component::explorerBookmarks().clear();
    QGuiApplication::clipboard()->clear();
    events_.emplace();
    shortcuts_.emplace();
    windows_.emplace();
    services_.emplace();
    ui_.emplace(seen);
    selection_.emplace();
    timeline_.emplace();
    preview_.emplace();
    sceneList_.emplace();
    objectList_.emplace();
    explorer_.emplace(0);
    log_.emplace();
    menu_.emplace();
    Window::WindowService::instance()->resize(kClientWidth, kClientHeight);
    listen();
    buildProject();
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World() {
    menu_.reset();
    log_.reset();
    explorer_.reset();
    objectList_.reset();
    sceneList_.reset();
    preview_.reset();
    timeline_.reset();
    selection_.reset();
    ui_.reset();
    services_.reset();
    windows_.reset();
    shortcuts_.reset();
    events_.reset();
    Component::explorerBookmarks().clear();
    // Items of a rebuilt menu are deleted once control is back in the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  Edit::EditService& edit() { return services_->edit(); }
  Edit::Scene& scene() { return services_->scene(); }
  Component::EditComponent& timeline() { return *timeline_; }
  Component::PreviewEditComponent& preview() { return *Component::PreviewEditComponent::instance(); }
  Component::SceneListComponent& sceneList() { return *Component::SceneListComponent::instance(); }
  Component::ObjectListComponent& objectList() { return *Component::ObjectListComponent::instance(); }
  Component::ExplorerComponent& explorer() { return *explorer_; }
  Component::LogComponent& log() { return *log_; }

  // Everything a command can change that the walk can see, one line per fact; two calls
  // differ exactly when something observable happened in between.
  std::vector<std::string> observe() {
    std::vector<std::string> lines;
    const auto add = [&lines](std::string line) { lines.push_back(std::move(line)); };
    const std::string file = folder_ / "project.vlp2";
    edit().project.saveFile(file);
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) add("project " + line);
    const Edit::Scene& s = scene();
    add("scene " + std::to_string(s.id) + " cursor " + std::to_string(s.cursorFrame) +
        " range " + std::to_string(s.selectedFrameStart) + ".." +
        std::to_string(s.selectedFrameEnd) + " view " + std::to_string(s.displayLayer) + "," +
        std::to_string(s.displayFrame) + " zoom " + std::to_string(s.zoom.zoom));
    add("selected " + std::to_string(s.selection.objects.size()));
    add("focus " + (s.focusObject ? std::to_string(s.focusObject->layer) + ":" +
                                        std::to_string(s.focusObject->start)
                                  : std::string("none")));
    add("clipboard " + std::to_string(edit().clipboard.objects.size()));
    const Undo::UndoService& undo = *Undo::UndoService::instance();
    add("undo " + std::to_string(undo.canUndo()) + " redo " + std::to_string(undo.canRedo()));
    addSettings(lines, "edit", edit().settings, Edit::EditSettings::entries());
    addSettings(lines, "timeline", timeline_->settings, Component::TimelineSettings::entries());
    add("preview zoom " + std::to_string(preview().displayZoom));
    const auto& options = objectList().options;
    add("object list " + std::to_string(options.video) + std::to_string(options.audio) +
        std::to_string(options.control) + std::to_string(options.filter) +
        std::to_string(options.media));
    add("switches " + std::to_string(switches_.cameraGrid) +
        std::to_string(switches_.cameraFreeView) + std::to_string(switches_.visibleClippingObject));
    Window::WindowService& windows = *Window::WindowService::instance();
    for (Window::WindowClient* window : windows.clients()) {
      const auto order = windows.docking().getSortedAreaClients(window->layout.area);
      const auto place = std::find(order.begin(), order.end(), window) - order.begin();
      add("window " + window->title + (window->isHidden() ? " hidden" : " shown") + " area " +
          std::to_string(window->layout.area) + " place " + std::to_string(place));
    }
    add("explorer " + explorer_->currentFolder() + " bookmarks " +
        std::to_string(Component::explorerBookmarks().size()));
    add("questions " + std::to_string(seen.questions));
    for (const std::string& caption : seen.dialogs) add("dialog " + caption);
    add("boxes " + std::to_string(seen.boxes) + " clipboard " +
        std::to_string(seen.clipboardWrites) + " popups " + std::to_string(seen.popups));
    for (std::size_t list = 0; list < seen.events.size(); ++list)
      add("event " + std::to_string(list) + " x" + std::to_string(seen.events[list]));
    return lines;
  }

  std::shared_ptr<Edit::Object> imageObject;    // layer 0, frames 0 .. 99
  std::shared_ptr<Edit::Object> figureObject;   // layer 1, frames 50 .. 149, midpoint at 80
  std::shared_ptr<Edit::Object> controlObject;  // layer 2, frames 0 .. 49
  std::shared_ptr<Edit::Object> focusedObject;  // layer 0, frames 220 .. 259, between two
  Seen seen;

 private:
  void listen() {
    Event::EventService& events = services_->events();
    const auto count = [this](std::size_t list) { return [this, list](auto&&...) {
      ++seen.events[list];
    }; };
    events.cursorFrameChanged().add(count(0));
    events.visibleFramesChanged().add(count(1));
    events.frameRangeChanged().add(count(2));
    events.focusObjectChanged().add(count(3));
    events.settingFrameChanged().add(count(4));
    events.sceneChanged().add(count(5));
    events.frameNotice().add(count(6));
    events.editDataChanged().add(count(7));
    events.layersChanged().add(count(8));
    events.selectionChanged().add(count(9));
    events.bookmarksChanged().add(count(10));
    events.playbackChanged().add(count(11));
  }

  template <class Settings>
  static void addSettings(std::vector<std::string>& lines, const char* owner,
                          const Settings& settings,
                          std::span<const System::Config::Entry<Settings>> table) {
    for (const auto& entry : table) {
      std::visit(
          [&](const auto& field) {
            std::ostringstream value;
            value << settings.*field.member;
            lines.push_back(std::string(owner) + " " + entry.key + "=" + value.str());
          },
          entry.field);
    }
  }

  void buildProject() {
    imageObject = services_->put(0, 0, 99, {"画像ファイル", "標準描画"});
    figureObject = services_->put(1, 50, 149, {"図形", "標準描画"});
    controlObject = services_->put(2, 0, 49, {"グループ制御"});
    figureObject->boundaries = {30};
    edit().setCursorFrame(60);
    // Neighbours on the focus object's layer, for the next and previous object keys.
    services_->put(0, 120, 199, {"図形", "標準描画"});
    focusedObject = services_->put(0, 220, 259, {"図形", "標準描画"});
    services_->put(0, 300, 399, {"図形", "標準描画"});
    edit().setFocusObject(focusedObject);
    preview().displayZoom = 75;
    timeline_->refreshAfterEdit(-1);
    timeline_->setFrameRange(10, 40);
    // One undo step: a copy of the image pasted further along.
    edit().clipboard.addCopy(imageObject);
    Edit::EditCommand::pasteObject(3, 300);
    edit().clipboard.addCopy(figureObject);
    // The lists show the project's rows, as after the program has opened it.
    sceneList().rebuildRows();
    objectList().updateList();
    seen = Seen{};
  }

  // What the program has at start-up: settings, log, shortcuts, the window.
  ControlTest::ScopedSettings settings_{kLayout, kSystem};
  TestSupport::TempFolder folder_;
  KeptSwitches switches_;
  int earlyRecordsDropped_ = (System::Log::takeEarlyRecords(), 0);
  System::ServiceHolder<System::Logger> logger_;
  RecordingBridge bridge_{seen};
  ScopedBridge bridgeInstall_{&bridge_};
  Component::TimelineWindowAccess timelineAccess_;
  ScopedTimelineAccess timelineAccessInstall_{&timelineAccess_};
  // The object-add and effect-add entries run the edit commands, as the program installs.
  TestSupport::ScopedEffectEditAccess editAccess_;
  Window::ScopedMessageBoxSink boxes_{[this](const Window::MessageBoxRequest& request) {
    ++seen.boxes;
    return Window::headlessAnswer(request.buttons);
  }};
  Dialog::ScopedDialogDriver dialogs_{[this](Dialog::DialogTemplate& dialog, QDialog&) {
    seen.dialogs.push_back(dialog.title);
  }};
  std::optional<System::ServiceHolder<Event::EventService>> events_;
  std::optional<System::ServiceHolder<Window::Shortcut>> shortcuts_;
  std::optional<System::ServiceHolder<Window::WindowService>> windows_;
  std::optional<ListsTest::KindServices> services_;
  std::optional<RecordingEditUi> ui_;
  std::optional<ListsTest::ScopedSelectionInput> selection_;
  std::optional<Component::EditComponent> timeline_;
  // A service of the program: reached through its instance, like the menus reach it.
  std::optional<System::ServiceHolder<Component::PreviewEditComponent>> preview_;
  // A service of the program: reached through its instance, like the menus reach it.
  std::optional<System::ServiceHolder<Component::SceneListComponent>> sceneList_;
  // A service of the program: reached through its instance, like the menus reach it.
  std::optional<System::ServiceHolder<Component::ObjectListComponent>> objectList_;
  std::optional<Component::ExplorerComponent> explorer_;
  std::optional<Component::LogComponent> log_;
  std::optional<System::ServiceHolder<Menu::MainMenu>> menu_;
};

}  // namespace MenuTest
