#include "menu/display_menu.h"

#include <string>
#include <string_view>

#include "edit/edit_command_view.h"
#include "edit/render_switches.h"
#include "edit/edit_service.h"
#include "edit/scene.h"
#include "main_window/explorer/explorer_component.h"
#include "main_window/preview/preview_edit_component.h"
#include "main_window/preview/preview_geometry.h"
#include "main_window/timeline/edit_component.h"
#include "render/render_service.h"
#include "system/ini_file.h"
#include "system/setting_service.h"
#include "ui/docking_layout.h"
#include "ui/keyboard_shortcut.h"
#include "ui/window_client.h"
#include "ui/window_service.h"
#include "system/setting_keys.h"

namespace Menu {
namespace {

constexpr std::string_view kExplorerSection = "Window.explorer";

// Docks a hidden window back into its area before it shows again, then lays every window
// out anew.
void showOrHide(Window::WindowClient* window) {
  auto* windows = Window::WindowService::instance();
  if (!windows) return;
  const bool hidden = window->isHidden();
  if (hidden) windows->docking().dockClient(*window);
  window->setVisible(hidden);
  windows->updateLayout();
}

// The item that shows or hides a tool window. Its own text is the window's title, which
// names its shortcut; it shows `shown`, or the translated title when that is empty.
Window::MenuItem insertWindowItem(Window::BaseMenu& menu, Window::WindowClient* window,
                                  std::string_view shown = {}) {
  const std::string& title = window->title;
  return menu
      .insertItem(title, shown.empty() ? Window::translateMenuText(title) : std::string(shown),
                  [window] { showOrHide(window); })
      .setCheck([window] { return !window->isHidden(); })
      .setShortcut(0);
}

// An explorer is listed under the folder it shows, or its title while it shows none: the
// translated title with the explorer's number. Its shortcut keeps the untranslated title
// ("メディアエクスプローラー:1"), so that a key chosen under one language is found under
// any other.
void insertExplorerItem(Window::BaseMenu& menu, Window::WindowClient* window) {
  auto* explorer = dynamic_cast<Component::ExplorerComponent*>(window);
  if (!explorer) return;
  const std::string number =
      ":" + Component::MultiInstanceComponent::numberText(explorer->instanceIndex + 1);
  const auto shownTitle = [number] {
    return Window::translateMenuText(Component::ExplorerComponent::kTitle) + number;
  };
  // Earlier versions kept such a key under the shown title: a key saved that way under the
  // language in use now moves to the item's own name.
  if (auto* shortcut = Window::Shortcut::instance(); shortcut && shownTitle() != window->title) {
    const std::string& caption = menu.shortcutCaption();
    shortcut->renameSaved(caption + ":" + shownTitle(), caption + ":" + window->title);
  }
  insertWindowItem(menu, window, shownTitle()).setText([explorer, shownTitle] {
    std::string folder = explorer->getFolderName();
    return folder.empty() ? shownTitle() : folder;
  });
}

// The preview window's zoom: a value of the list, or a step along it.
void setPreviewZoom(int32_t zoom) {
  if (auto* preview = Component::PreviewEditComponent::instance()) preview->preview.setZoom(zoom);
}
void stepPreviewZoom(int direction) {
  if (auto* preview = Component::PreviewEditComponent::instance())
    preview->preview.stepZoom(direction);
}

// The timeline window's zoom, one step along its table with the cursor frame kept in place.
void shiftTimelineZoom(int steps) {
  if (auto* timeline = Component::EditComponent::instance()) timeline->shiftFrameZoom(steps);
}

bool tempoGrid() {
  const auto* timeline = Component::EditComponent::instance();
  return timeline && timeline->settings.tempoGrid != 0;
}

std::vector<int32_t> previewZoomSteps() {
  auto* settings = Setting::SettingService::instance();
  if (!settings) return {};
  return previewZoomList(settings->system.config);
}

bool cameraGrid() {
  auto* render = Render::RenderService::instance();
  return render && render->video().settings().cameraGrid != 0;
}

// Play or stop (back to where playback began) and play or pause (the cursor stays on the
// frame shown last).
void playOrStop(bool restoreCursor) {
  auto* render = Render::RenderService::instance();
  if (!render) return;
  Render::MoviePlayer& player = render->player();
  if (player.isPlaying()) player.stop(restoreCursor);
  else player.play();
}

void declareWindows(Window::BaseMenu& menu) {
  std::vector<Window::WindowClient*> explorers;
  if (auto* windows = Window::WindowService::instance()) {
    const std::vector<Window::WindowClient*> clients = windows->clients();
    for (Window::WindowClient* window : clients) {
      if (window->layout.sectionName().rfind(kExplorerSection, 0) == 0) explorers.push_back(window);
      else insertWindowItem(menu, window);
    }
  }
  Window::BaseMenu explorerMenu(menu, "メディアエクスプローラー");
  for (Window::WindowClient* window : explorers) insertExplorerItem(explorerMenu, window);
}

void declarePreviewZoom(Window::BaseMenu& menu) {
  Window::BaseMenu zoom(menu, "プレビュー編集の拡大表示");
  for (int32_t step : previewZoomSteps())
    zoom.insertItem(Component::zoomText(step), [step] { setPreviewZoom(step); }).setShortcut(0);
  zoom.insertSeparator();
  zoom.insertItem("ズームイン", [] { stepPreviewZoom(1); }).setShortcut(0x6B);
  zoom.insertItem("ズームアウト", [] { stepPreviewZoom(-1); }).setShortcut(0x6D);
}

}  // namespace

std::vector<int32_t> previewZoomList(const System::IniFile::SectionRef& config) {
  const System::IniFile::VALUE& value = config.findValue(Setting::Keys::Config::PreviewZoom);
  return Component::parseZoomList(value.text);
}

void DisplayMenu::initialize() {
  Window::BaseMenu& menu = targetMenu();
  declareWindows(menu);
  menu.insertSeparator();
  declarePreviewZoom(menu);
  {
    Window::BaseMenu zoom(menu, "レイヤー編集の拡大表示");
    zoom.insertItem("ズームイン", [] { shiftTimelineZoom(1); }).setShortcut(0xDE);
    zoom.insertItem("ズームアウト", [] { shiftTimelineZoom(-1); }).setShortcut(0xDC);
  }
  menu.insertSeparator();
  menu.insertItem("グリッド(BPM)の表示", [] {
        if (auto* timeline = Component::EditComponent::instance()) timeline->toggleTempoGrid();
      })
      .setCheck(tempoGrid)
      .setShortcut(0);
  menu.insertItem("グリッド(カメラ制御)の表示",
                  [] { Edit::EditCommand::setCameraGrid(!cameraGrid()); })
      .setCheck(cameraGrid)
      .setShortcut(0);
  menu.insertItem("編集視点(カメラ制御)表示", [] {
        Edit::EditCommand::setCameraFreeView(!Edit::renderSwitches().isCameraFreeView());
      })
      .setCheck([] { return Edit::renderSwitches().isCameraFreeView(); })
      .setShortcut(0);
  menu.insertItem("クリッピングオブジェクトの視覚化", [] {
        Edit::EditCommand::setVisibleClippingObjectView(
            !Edit::renderSwitches().isVisibleClippingObject());
      })
      .setCheck([] { return Edit::renderSwitches().isVisibleClippingObject(); })
      .setShortcut(0);
  menu.insertSeparator();
  Window::BaseMenu playback(menu, "プレビュー再生");
  playback.insertItem("プレビュー再生・停止", [] { playOrStop(true); }).setShortcut(0);
  playback.insertItem("プレビュー再生・一時停止", [] { playOrStop(false); }).setShortcut(0x20);
}

}  // namespace Menu
