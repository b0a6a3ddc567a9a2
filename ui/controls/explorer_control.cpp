/*
 * Hosts a folder browser in the window's client area and moves the list settings between config
 * and that browser. The first procMove that finds the control in view builds the browser through
 * initialize, which registers the listener and then browses to the saved folder. Navigation drives
 * the rest: before a folder is left the listener has saveSetting read the view into config, and
 * once the next one is shown it stores the path, calls the owner's callback and has loadSetting
 * put config back on the view. The ini binding reads the same config, so the destructor runs
 * saveSetting while the browser still exists.
 */
#include "ui/controls/explorer_control.h"

#include <QColor>
#include <QDir>
#include <QPalette>
#include <algorithm>
#include <QStandardPaths>
#include <QWidget>
#include <charconv>
#include <filesystem>
#include <optional>
#include <vector>

#include "system/exception.h"
#include "system/log.h"
#include "system/setting_service.h"
#include "ui/style_brush_list.h"
#include "ui/window_service.h"

namespace Control {
namespace {

// The brush's components are passed on as fractions, which fromRgbF expects between 0 and 1, so no
// scaling to 255 takes place here.
QColor styleColour(Media::ComResource<Media::SolidColorBrush>& brush) {
  const Media::ColorF& colour = brush.get()->color();
  return QColor::fromRgbF(colour.r, colour.g, colour.b, colour.a);
}

// The toolkit draws the file list itself: it takes the style's colours, as the controls the
// program draws do, instead of the toolkit's own light ones.
void applyStyleColours(QWidget& widget, Window::StyleBrushList& brushes) {
  const QColor background = styleColour(brushes.Background);
  const QColor text = styleColour(brushes.Text);
  const QColor disabled = styleColour(brushes.TextDisable);
  QPalette palette = widget.palette();
  // Each group is set separately because a palette keeps its own colours per group. Only the plain
  // text roles differ between them: the disabled group takes the dimmed colour, while selected
  // text keeps the normal one.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const QColor shown = group == QPalette::Disabled ? disabled : text;
    palette.setColor(group, QPalette::Window, background);
    palette.setColor(group, QPalette::Base, background);
    palette.setColor(group, QPalette::AlternateBase, styleColour(brushes.Grouping));
    palette.setColor(group, QPalette::Button, styleColour(brushes.TitleHeader));
    palette.setColor(group, QPalette::Highlight, styleColour(brushes.TextSelect));
    palette.setColor(group, QPalette::HighlightedText, text);
    palette.setColor(group, QPalette::Text, shown);
    palette.setColor(group, QPalette::WindowText, shown);
    palette.setColor(group, QPalette::ButtonText, shown);
  }
  widget.setPalette(palette);
  // Without this the widget would not fill its own background from the palette's Window colour
  // before painting.
  widget.setAutoFillBackground(true);
}

// The literal is above the largest int32_t, so the cast is needed to turn it into the negative
// number an HRESULT of failure is.
constexpr int32_t kUnspecifiedFailure = static_cast<int32_t>(0x80004005);

// Keeps empty parts, so the result has one part more than the text has commas: "a,,b" gives "a",
// "" and "b", and an empty text gives a single empty part. After the last comma find returns npos,
// and substr cuts the oversized length down to the end of the text.
std::vector<std::string> splitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// Accepts a text only when the whole of it is a number in range: "120" gives 120, but "120px", "
// 120", "+120" and an empty text give nothing. A leading minus is read, so callers must deal with
// negative values themselves.
std::optional<int32_t> parseDecimal(const std::string& text) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
  return value;
}

// The saved columns with their widths, or nothing when any key or width is unreadable.
bool readSavedColumns(const ExplorerControl::ConfigSection& config,
                      std::vector<ExplorerPropertyKey>& keys, std::vector<int32_t>& widths) {
  // On failure the vectors may already hold part of the list, so the caller must replace their
  // contents. Differing lengths are not noticed here either; loadSetting compares both with
  // columnNum.
  for (const std::string& text : splitAtCommas(config.columnList)) {
    const auto key = ExplorerPropertyKey::fromString(text);
    if (!key) return false;
    keys.push_back(*key);
  }
  for (const std::string& text : splitAtCommas(config.columnWidth)) {
    const auto width = parseDecimal(text);
    if (!width) return false;
    widths.push_back(*width);
  }
  return true;
}

// The client area's rectangle, in which a visible control must lie to be seen (a hidden
// window parks its controls far outside it).
bool insideClientArea(const Window::Rect& rect) {
  const auto* windows = Window::WindowService::instance();
  const QWidget* area = windows ? windows->clientArea() : nullptr;
  if (!area) return false;
  // The area's own rectangle starts at 0,0, so the control's rectangle must be in client area
  // coordinates. A partial overlap is enough to count as inside.
  return QRect(rect.x, rect.y, rect.width, rect.height).intersects(area->rect());
}

}  // namespace

// The defaults repeat the member initialisers in ConfigSection and should change with them. The
// table is static because the returned span only points into it. A ColumnNum of 0 stands for no
// saved columns and makes loadSetting choose the default ones.
std::span<const System::Config::Entry<ExplorerControl::ConfigSection>>
ExplorerControl::ConfigSection::entries() {
  using E = System::Config::Entry<ConfigSection>;
  static const E table[] = {
      E("FolderPath", &ConfigSection::folderPath, ""),
      E("FolderViewMode", &ConfigSection::folderViewMode, 4),
      E("FolderIconSize", &ConfigSection::folderIconSize, 48),
      E("SortColumn", &ConfigSection::sortColumn, ""),
      E("SortDirection", &ConfigSection::sortDirection, 1),
      E("ColumnNum", &ConfigSection::columnNum, 0),
      E("ColumnList", &ConfigSection::columnList, ""),
      E("ColumnWidth", &ConfigSection::columnWidth, ""),
  };
  return table;
}

void ExplorerControl::Listener::onNavigationPending(const std::string&) {
  // The view being left keeps its settings for the next folder.
  if (control) control->saveSetting();
}

void ExplorerControl::Listener::onNavigationComplete(const std::string& folder) {
  // The destructor clears this pointer, so an event that arrives through a listener still held
  // elsewhere does nothing.
  if (!control) return;
  control->config.folderPath = folder;
  // The callback sees the new folderPath, but the view has not been given its settings yet;
  // loadSetting follows it.
  if (control->navigationCallback) control->navigationCallback(*control);
  control->loadSetting();
}

ExplorerControl::ExplorerControl(Window::WindowControlContainer& container, int32_t x,
                                 int32_t y, int32_t w, int32_t h, const std::string& sectionName)
    : WindowControl(container, x, y, w, h),
      section_(sectionName),
      table_(section_, config, ConfigSection::entries()),
      binding_(section_, Setting::ParameterIni::instance()) {
  binding_.load();
  // The browser's widget takes its own input; the dispatcher has nothing to deliver here.
  if (mouseService) mouseService->removeMouse(this);
}

ExplorerControl::~ExplorerControl() {
  // Nothing may leave a destructor: a failure here is logged and the rest still runs.
  try {
    // The teardown order matters: the listener is unregistered and cut off first, so that closing
    // the browser cannot call back into a half-destroyed control, and the settings are read before
    // the browser is reset. A control that was never in view skips the saving and keeps the
    // settings it loaded.
    if (listener && browser && !browser->unadvise(adviseCookie))
      throw System::makeHresultException("explorer->Unadvise", kDestroyPlace, kUnspecifiedFailure);
  } catch (const std::exception&) {
  }
  if (listener) listener->control = nullptr;
  if (initialized) saveSetting();
  browser.reset();
  listener.reset();
}

// A control that has never been in view costs no browser. Once made, the browser is kept while
// hidden and merely shrunk to an empty rectangle, so its folder and view state survive until it is
// shown again.
void ExplorerControl::procMove() {
  const bool shown = visible && visibleRect.width > 0 && visibleRect.height > 0 &&
                     insideClientArea(visibleRect);
  if (shown) {
    if (!initialized) initialize();
    browser->setRect(visibleRect.x, visibleRect.y, visibleRect.width, visibleRect.height);
  } else if (initialized) {
    browser->setRect(0, 0, 0, 0);
  }
}

void ExplorerControl::initialize() {
  if (initialized) return;
  browser.reset();
  auto* windows = Window::WindowService::instance();
  QWidget* parent = windows ? windows->clientArea() : nullptr;
  // Thrown before initialized is set, so a later procMove can try again once there is a client
  // area.
  if (!parent)
    throw System::makeHresultException("explorer->Initialize", kInitializePlace,
                                       kUnspecifiedFailure);
  browser = std::make_unique<ExplorerBrowser>(parent, ExplorerBrowser::kAuto);
  if (QWidget* list = browser->widget()) applyStyleColours(*list, windows->styleBrushes());
  initialized = true;
  listener = std::make_shared<Listener>(this);
  // The listener has to be registered before the browsing starts, because the completion of this
  // first navigation is what applies the saved settings through loadSetting.
  adviseCookie = browser->advise(listener);
  browseToFolder(config.folderPath);
}

std::string ExplorerControl::desktopFolder() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  std::error_code error;
  // The overload with an error code is used so that an unreadable path counts as no directory
  // instead of throwing.
  if (!desktop.isEmpty() && std::filesystem::is_directory(desktop.toStdString(), error))
    return desktop.toStdString();
  return QDir::homePath().toStdString();
}

// Tries the path as written, then with "\" turned into "/" (so "music\live" becomes "music/live"),
// then the desktop folder. True therefore means that some folder is shown, not that it is the
// requested one; config.folderPath gets the real one from the listener.
bool ExplorerControl::browseToFolder(const std::string& path) {
  if (!browser) return false;
  if (!path.empty()) {
    if (browser->browseTo(path)) return true;
    // A path written with "\" separators is read with either.
    if (path.find('\\') != std::string::npos) {
      std::string slashed = path;
      std::replace(slashed.begin(), slashed.end(), '\\', '/');
      if (browser->browseTo(slashed)) return true;
    }
  }
  return browser->browseTo(desktopFolder());
}

void ExplorerControl::loadSetting() {
  if (!browser) return;
  // A setting the view refuses ends the loading: the view keeps what it took so far.
  if (!browser->setViewModeAndIconSize(config.folderViewMode, config.folderIconSize)) return;
  // Left empty when no sort column is saved, and passed on like that to ask the view for no
  // sorting.
  std::optional<ExplorerBrowser::SortColumn> sort;
  if (!config.sortColumn.empty()) {
    const auto key = ExplorerPropertyKey::fromString(config.sortColumn);
    if (!key) return;
    sort = ExplorerBrowser::SortColumn{*key, config.sortDirection};
  }
  if (!browser->setSortColumn(sort)) return;

  std::vector<ExplorerPropertyKey> keys;
  std::vector<int32_t> widths;
  if (config.columnNum != 0 && !readSavedColumns(config, keys, widths)) config.columnNum = 0;
  const auto count = static_cast<std::size_t>(config.columnNum);
  // The saved columns count only if the number, the keys and the widths agree: a ColumnNum of 3
  // with two widths falls back to the defaults. Testing for zero or less also catches a negative
  // number, whose conversion to size_t would be huge. The default columns get width 0, which the
  // loop below takes as "leave the view's own width".
  if (config.columnNum <= 0 || count != keys.size() || count != widths.size()) {
    const auto defaults = defaultExplorerColumns();
    keys.assign(defaults.begin(), defaults.end());
    widths.assign(keys.size(), 0);
    config.columnNum = static_cast<int32_t>(keys.size());
  }
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (widths[i] > 0 && !browser->setColumnWidth(keys[i], widths[i])) return;
  browser->setColumns(keys);
}

void ExplorerControl::saveSetting() {
  if (!browser) return;
  config.folderViewMode = browser->viewMode();
  config.folderIconSize = browser->iconSize();
  // With no sort in the view only the column is cleared; the direction keeps its last value, which
  // loadSetting ignores while the column is empty.
  if (const auto sort = browser->sortColumn()) {
    config.sortColumn = sort->key.toString();
    config.sortDirection = sort->direction;
  } else {
    config.sortColumn.clear();
  }
  const std::vector<ExplorerPropertyKey> shown = browser->columns();
  config.columnNum = static_cast<int32_t>(shown.size());
  config.columnList.clear();
  config.columnWidth.clear();
  // Keys and widths are written in the same order, so the n-th width belongs to the n-th key: two
  // columns 200 and 80 wide give ColumnNum 2 and ColumnWidth "200,80". A key's text must not
  // contain a comma, since readSavedColumns splits there.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i != 0) {
      config.columnList += ',';
      config.columnWidth += ',';
    }
    config.columnList += shown[i].toString();
    // Room enough for a 32-bit number, which needs at most 11 characters with its sign. to_chars
    // writes no terminating zero, so the end comes from written.ptr.
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, browser->columnWidth(shown[i]));
    config.columnWidth.append(digits, written.ptr);
  }
}

}  // namespace Control
