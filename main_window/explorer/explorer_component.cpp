/*
 * Joins navigation buttons, a path box and a folder browser in one window, with the browser's
 * current folder as the state the rest reads. The buttons, Enter in the box, the bookmark list and
 * the data folder items ask the browser to navigate, and its callback then refreshes the box.
 * Adding or removing a bookmark fires an event on which the explorers refresh their boxes, because
 * the text shown may be a bookmark's name instead of a path.
 */
#include "main_window/explorer/explorer_component.h"

#include <QCursor>
#include <filesystem>
#include <system_error>

#include "system/dialog.h"
#include "system/event_service.h"
#include "system/file.h"
#include "system/setting_service.h"
#include "ui/default_layout.h"
#include "ui/dialogs/dialog_template.h"
#include "ui/list_box.h"
#include "ui/menu_base.h"
#include "ui/menu_popup.h"
#include "ui/tool_tips.h"
#include "ui/window_service.h"

namespace Component {
namespace {

constexpr float kBookmarkRectangle[4] = {0.3f, 0.2f, 0.7f, 0.55f};
// The first two points, (0.3, 0.55) and (0.7, 0.55), are the lower corners of the rectangle above,
// so band and point join without a gap. Change the two arrays together.
constexpr float kBookmarkNotch[6] = {0.3f, 0.55f, 0.7f, 0.55f, 0.5f, 0.8f};

// A bookmark ribbon: a band with a pointed end.
const Control::IconShape& bookmarkIcon() {
  static const Control::IconShape shape{kBookmarkNotch, kBookmarkRectangle, {}};
  return shape;
}
// Compares addresses, not coordinates: only the Arrow constants themselves select left or right,
// and any other pointer gives the up shape. The shapes are static because references to them are
// returned.
const Control::IconShape& arrowIcon(const float* triangle) {
  static const Control::IconShape left{Control::Arrow::kLeft, nullptr, {}};
  static const Control::IconShape right{Control::Arrow::kRight, nullptr, {}};
  static const Control::IconShape up{Control::Arrow::kUp, nullptr, {}};
  return triangle == Control::Arrow::kLeft ? left : triangle == Control::Arrow::kRight ? right : up;
}

Window::WindowClient::Placement defaultPlacement(int32_t index) {
  Window::WindowClient::Placement placement = Window::DefaultLayout::kExplorer;
  placement.visible = index == 0;
  return placement;
}

struct DataFolder {
  const char* caption;
  const char* path;
};
// The paths keep their variables here and are expanded only when a menu item is chosen.
constexpr DataFolder kDataFolders[] = {
    {"アプリケーションデータフォルダ", "%AppData%\\"},
    {"スクリプトフォルダ", "%Script%\\"},
    {"プラグインフォルダ", "%Plugin%\\"},
    {"図形ファイルフォルダ", "%Figure%\\"},
    {"遷移画像ファイルフォルダ", "%Transition%\\"},
    {"エイリアスファイルフォルダ", "%Alias%\\"},
    {"初期値・プリセットフォルダ", "%Default%\\"},
    {"バックアップファイルフォルダ", "%Backup%\\"},
    {"ログファイルフォルダ", "%Log%\\"},
    {"言語ファイルフォルダ", "%Language%\\"},
};

void fireBookmarksChanged() {
  if (auto* events = Event::EventService::instance()) events->bookmarksChanged().fire();
}

// Header controls take no input of their own.
template <class Control>
Control& inert(Control& control) {
  if (control.mouseService) control.mouseService->removeMouse(&control);
  return control;
}

}  // namespace

// MultiInstanceComponent has to stay the first base, since the second is built from the title and
// section name it makes. Likewise the container must be declared before the rows and the rows
// before the controls placed in them. The three buttons start at 0, 1 and 2 header heights and the
// path row at 3: for a height of 24, at 0, 24, 48 and 72.
ExplorerComponent::ExplorerComponent(int32_t index)
    : MultiInstanceComponent(kTitle, "Window.explorer", index),
      WindowClientRenderTarget(instanceTitle, instanceSectionName, defaultPlacement(index)),
      container(Window::WindowControlContainer::filling(rect, kContainerPriority)),
      headerRow(container, 0, 0, 0, Setting::Style::explorerHeaderHeight),
      backButton(headerRow, 0, Setting::Style::explorerHeaderHeight,
                 arrowIcon(Control::Arrow::kLeft), false),
      forwardButton(headerRow, Setting::Style::explorerHeaderHeight,
                    Setting::Style::explorerHeaderHeight, arrowIcon(Control::Arrow::kRight),
                    false),
      upButton(headerRow, 2 * Setting::Style::explorerHeaderHeight,
               Setting::Style::explorerHeaderHeight, arrowIcon(Control::Arrow::kUp), false),
      pathRow(headerRow, 3 * Setting::Style::explorerHeaderHeight, 0, 0, 0),
      pathBox(pathRow, 0, -Setting::Style::explorerHeaderHeight),
      bookmarkButton(pathRow, -Setting::Style::explorerHeaderHeight,
                     Setting::Style::explorerHeaderHeight, bookmarkIcon(), false),
      explorer(container, 0, Setting::Style::explorerHeaderHeight, 0, 0, instanceSectionName),
      self_(std::make_shared<ExplorerComponent*>(this)) {
  acceptsContextMenu = true;
  inert(headerRow);
  inert(pathRow);
  backButton.toolTipText = "前に戻る";
  forwardButton.toolTipText = "次に移動";
  upButton.toolTipText = "親のフォルダに移動";
  bookmarkButton.toolTipText = "ブックマークを表示";
  backButton.clickCallback = [this](Control::ButtonControl&) {
    browseBy(Control::ExplorerBrowser::Browse::kBack);
  };
  forwardButton.clickCallback = [this](Control::ButtonControl&) {
    browseBy(Control::ExplorerBrowser::Browse::kForward);
  };
  upButton.clickCallback = [this](Control::ButtonControl&) {
    browseBy(Control::ExplorerBrowser::Browse::kParent);
  };
  bookmarkButton.clickCallback = [this](Control::ButtonControl&) { showBookmarkList(); };
  // Control characters cannot be part of a path.
  pathBox.inputPattern.emplace(L"[^\\x00-\\x1f]");
  // Returns true only for Enter, after passing the typed text to the browser; the box is then
  // refreshed by the navigation callback.
  pathBox.keyHook = [this](int32_t key) {
    if (key != Control::EditControl::kEnter) return false;
    explorer.browseToFolder(pathBox.textUtf8());
    return true;
  };
  explorer.navigationCallback = [this](Control::ExplorerControl&) { updatePathText(); };
  if (auto* events = Event::EventService::instance()) {
    // The listener may outlive this window, so it captures a weak pointer to the shared slot
    // instead of `this` alone. A failed lock means the slot is gone; a null inside it means the
    // destructor has already begun.
    std::weak_ptr<ExplorerComponent*> weak = self_;
    events->bookmarksChanged().add([weak] {
      if (const auto self = weak.lock(); self && *self) (*self)->updatePathText();
    });
  }
  // Loading clears the shared list first, so only one instance may do it: a later explorer that
  // loaded too would discard the changes made since.
  if (instanceIndex == 0) loadBookmarkFile(explorerBookmarks(), kBookmarkFile);
}

ExplorerComponent::~ExplorerComponent() {
  *self_ = nullptr;
  if (instanceIndex == 0) saveBookmarkFile(explorerBookmarks(), kBookmarkFile);
}

void ExplorerComponent::browseBy(Control::ExplorerBrowser::Browse how) {
  // Does nothing until the browser is initialized. No path is passed, as `how` tells where to go.
  if (explorer.initialized) explorer.browser->browseTo({}, how);
}

std::string ExplorerComponent::getFolderName() const {
  // Compares the stored text exactly, so a bookmark is found only if its path was kept in the form
  // the browser reports. The first match in list order gives the name.
  for (const ExplorerBookmark& bookmark : explorerBookmarks())
    if (bookmark.path == currentFolder()) return bookmark.name;
  return currentFolder();
}

bool ExplorerComponent::isBookmarked() const {
  for (const ExplorerBookmark& bookmark : explorerBookmarks())
    if (bookmark.path == currentFolder()) return true;
  return false;
}

void ExplorerComponent::updatePathText() {
  pathBox.setTextUtf8(getFolderName());
  pathBox.updateTextLayout();
  pathBox.updateScroll();
  // The new text is already in the box here; only the immediate repaint is skipped when the window
  // is hidden, has no area or has no render target yet.
  if (isHidden() || !drawing.renderTarget || rect.width <= 0 || rect.height <= 0) return;
  // Paints and presents the box alone, without repainting the other controls.
  pathBox.procPaint();
  if (service) service->present();
}

void ExplorerComponent::addBookmark(const std::string& folderPath) {
  const std::string expanded = System::FileName::expandVariable(folderPath);
  const std::string proposal = proposeBookmarkName(expanded);
  std::error_code error;
  // Checks the expanded path, because the file system does not know variables such as %AppData%.
  if (expanded.empty() || !std::filesystem::exists(expanded, error)) {
    Dialog::showError("%s", "このフォルダはブックマークに追加できません");
    return;
  }
  Dialog::DialogTemplate dialog("ブックマークの追加");
  Dialog::DialogItemText* name = dialog.addNameInput(proposal, true);
  if (!dialog.create(0)) return;
  auto& list = explorerBookmarks();
  // Names are kept unique: a bookmark that already has the chosen name is replaced. Paths are not
  // compared, so one folder can stand under several names, which is why removal erases every
  // match.
  std::erase_if(list, [&](const ExplorerBookmark& b) { return b.name == name->text; });
  // Stores the path as it was given, not the expanded one, so that it still equals currentFolder()
  // in later comparisons.
  list.push_back({name->text, folderPath});
  fireBookmarksChanged();
}

void ExplorerComponent::removeBookmark() {
  std::erase_if(explorerBookmarks(),
                [&](const ExplorerBookmark& b) { return b.path == currentFolder(); });
  fireBookmarksChanged();
}

void ExplorerComponent::showBookmarkList() {
  auto& list = explorerBookmarks();
  if (list.empty()) {
    const int cursorHeight = 32;
    // Moved 32 pixels down so that the pointer does not cover the tip.
    Window::ToolTips::show(QCursor::pos() + QPoint(0, cursorHeight),
                           "ブックマークを追加すると表示されます", kToolTipTime);
    return;
  }
  // Sorts the shared list itself, not a copy, so the new order also decides which name
  // getFolderName finds first and how the file is written.
  sortBookmarks(list);
  Window::ListBox::initialize();
  int current = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Copied into the callback by value: the shared list can change before an item is chosen, and
    // a reference into the vector could then dangle.
    const std::string path = list[i].path;
    Window::ListBox::addItem(list[i].name, [this, path] { explorer.browseToFolder(path); });
    // The first match stays selected when the folder has several bookmarks; without a match the
    // index remains -1 and no selection is set.
    if (current < 0 && path == currentFolder()) current = static_cast<int>(i);
  }
  if (current >= 0) Window::ListBox::setCurrentSelection(current);
  const Window::Rect& row = pathRow.visibleRect;
  Window::ListBox::show(row.x, row.y, row.width, row.height, this);
}

void ExplorerComponent::procContextMenu(int32_t, int32_t) {
  Window::PopupMenu menu;
  createExplorerMenu(menu);
  menu.show();
}

void ExplorerComponent::createExplorerMenu(Window::BaseMenu& menu) {
  // The two bookmark items have opposite conditions, so for a given folder just one of them can be
  // used.
  menu.insertItem("ブックマークに追加", [this] { addBookmark(currentFolder()); })
      .setEnable([this] { return !isBookmarked(); });
  menu.insertItem("ブックマークから削除", [this] { removeBookmark(); })
      .setEnable([this] { return isBookmarked(); });
  menu.insertSeparator();
  {
    Window::BaseMenu folders(menu, "アプリケーションデータ");
    for (const DataFolder& folder : kDataFolders) {
      const std::string path = folder.path;
      folders.insertItem(folder.caption, [this, path] {
        explorer.browseToFolder(System::FileName::expandVariable(path));
      });
    }
  }
  menu.insertSeparator();
  createPopupMenu(menu);
}

void ExplorerComponent::procPaint() {
  if (isHidden() || !drawing.renderTarget || rect.width <= 0 || rect.height <= 0) return;
  Media::RenderTarget::DrawScope scope(*drawing.renderTarget, rect.x, rect.y,
                                       rect.x + rect.width, rect.y + rect.height, true);
  // The children paint inside the scope opened above, which has to stay alive until the loop ends.
  for (Window::WindowControl* child : container.children) child->procPaint();
}

void ExplorerComponent::procMove() { container.updateLayout(); }

}  // namespace Component
