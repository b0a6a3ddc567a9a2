#include "ui/controls/explorer_browser.h"

#include <QAbstractFileIconProvider>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QListView>
#include <QMimeDatabase>
#include <QMutex>
#include <QItemSelectionModel>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Control {
namespace {

QString toQString(const std::string& text) { return QString::fromStdString(text); }

bool isFolder(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

// A file's icon and type told by its name alone. The toolkit's own provider reads the head
// of every file to learn its kind, on the window's thread as the listing's updates land: a
// folder of 20 000 files held the window for seconds. The name tells the common media files
// apart (their icons are those the content would give); a file whose name says nothing is
// shown as a plain file, never read.
class NameIconProvider : public QAbstractFileIconProvider {
 public:
  QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
  QIcon icon(const QFileInfo& info) const override {
    if (info.isRoot()) return icon(Drive);
    if (info.isDir()) return icon(Folder);
    return kindOf(info).icon;
  }
  QString type(const QFileInfo& info) const override {
    // A folder's or a drive's type needs no reading.
    if (!info.isFile()) return QAbstractFileIconProvider::type(info);
    return kindOf(info).type;
  }

 private:
  struct Kind {
    QIcon icon;
    QString type;
  };
  // The kind of each name ending, looked up once: the listing asks for each file's kind on
  // the window's thread, and the type database matches a name against its patterns at a
  // cost far above a file's share of the window's time.
  Kind kindOf(const QFileInfo& info) const {
    // The name's last extension tells the kind; a name without one is a plain file. Only the
    // extension is kept, so that the table stays as small as the kinds a folder holds (a
    // sequence of numbered pictures is one entry).
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    QString key = QStringLiteral("x") + (dot > 0 ? name.mid(dot).toLower() : QString());
    QMutexLocker lock(&kindsLock_);
    auto found = kinds_.constFind(key);
    if (found != kinds_.constEnd()) return *found;
    // A folder of more extensions than any set of media has (numbered ones, "take.1" to
    // "take.99999") shows the rest as plain files rather than look each up.
    if (kinds_.size() >= kMaxKinds) {
      key = QStringLiteral("x");
      found = kinds_.constFind(key);
      if (found != kinds_.constEnd()) return *found;
    }
    const QMimeType mime = database_.mimeTypeForFile(key, QMimeDatabase::MatchExtension);
    Kind kind{QIcon::fromTheme(mime.iconName()),
              mime.comment().isEmpty() ? mime.name() : mime.comment()};
    return *kinds_.insert(key, std::move(kind));
  }

  static constexpr qsizetype kMaxKinds = 256;
  QMimeDatabase database_;
  mutable QMutex kindsLock_;
  mutable QHash<QString, Kind> kinds_;
};

}  // namespace

std::string normalFolderPath(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  std::string text = absolute.lexically_normal().generic_string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

ExplorerBrowser::ExplorerBrowser(QWidget* parent, int32_t mode) {
  stack_ = new QStackedWidget(parent);
  stack_->hide();
  iconProvider_ = std::make_shared<NameIconProvider>();
  model_ = makeModel({}, {});
  // The browser watches the shown folder and lists it again in a new model, which reads it
  // on a thread of its own: the window's thread never compares the files it holds.
  watcher_ = new QFileSystemWatcher(stack_);
  relistTimer_ = new QTimer(stack_);
  relistTimer_->setSingleShot(true);
  relistTimer_->setInterval(500);
  QObject::connect(relistTimer_, &QTimer::timeout, stack_, [this] { relist(); });
  QObject::connect(watcher_, &QFileSystemWatcher::directoryChanged, stack_,
                   [this](const QString& folder) {
                     if (folder == toQString(current_) && !relistTimer_->isActive())
                       relistTimer_->start();
                   });

  details_ = new QTreeView(stack_);
  details_->setModel(model_);
  details_->setRootIsDecorated(false);
  // Every row is as high as the first: the view places a row by arithmetic instead of
  // asking each file's data for its size (End in 100 000 files asked them all, 2.8 s).
  details_->setUniformRowHeights(true);
  details_->setItemsExpandable(false);
  details_->setExpandsOnDoubleClick(false);
  details_->setSortingEnabled(true);
  details_->header()->setSortIndicator(-1, Qt::AscendingOrder);
  details_->header()->setSectionsMovable(true);
  // Every column keeps the width the user gave it, the last one too.
  details_->header()->setStretchLastSection(false);
  details_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  details_->setDragEnabled(true);
  details_->setDragDropMode(QAbstractItemView::DragOnly);
  details_->setFrameShape(QFrame::NoFrame);

  icons_ = new QListView(stack_);
  icons_->setModel(model_);
  icons_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  icons_->setDragEnabled(true);
  icons_->setDragDropMode(QAbstractItemView::DragOnly);
  icons_->setResizeMode(QListView::Adjust);
  // As in the details: every item is as large as the first, none is measured.
  icons_->setUniformItemSizes(true);
  icons_->setFrameShape(QFrame::NoFrame);

  stack_->addWidget(details_);
  stack_->addWidget(icons_);
  // Opening a folder browses into it, as a double click does in a file manager.
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(details_),
                                  static_cast<QAbstractItemView*>(icons_)}) {
    QObject::connect(view, &QAbstractItemView::activated, view, [this](const QModelIndex& index) {
      if (model_->isDir(index)) browseTo(model_->filePath(index).toStdString());
    });
  }
  setViewModeAndIconSize(mode == kAuto ? kDetails : mode, iconSize_);
}

ExplorerBrowser::~ExplorerBrowser() { delete stack_.data(); }

uint32_t ExplorerBrowser::advise(std::shared_ptr<ExplorerBrowserEvents> events) {
  events_ = std::move(events);
  cookie_ = nextCookie_++;
  return cookie_;
}

bool ExplorerBrowser::unadvise(uint32_t cookie) {
  if (cookie == 0 || cookie != cookie_) return false;
  events_.reset();
  cookie_ = 0;
  return true;
}

void ExplorerBrowser::setRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!stack_) return;
  if (width <= 0 || height <= 0) {
    stack_->hide();
    stack_->setGeometry(0, 0, 0, 0);
    return;
  }
  stack_->setGeometry(x, y, width, height);
  stack_->show();
  stack_->raise();
}

bool ExplorerBrowser::browseTo(const std::string& path, Browse how) {
  std::string target;
  switch (how) {
    case Browse::kDefault:
      target = isFolder(path) ? normalFolderPath(path) : std::string();
      break;
    case Browse::kBack:
      if (canGoBack()) target = history_[position_ - 1];
      break;
    case Browse::kForward:
      if (canGoForward()) target = history_[position_ + 1];
      break;
    case Browse::kParent:
      if (!current_.empty() && current_ != "/")
        target = std::filesystem::path(current_).parent_path().generic_string();
      break;
  }
  // A folder of the history may have gone since it was shown.
  if (target.empty() || !isFolder(target)) {
    if (events_) events_->onNavigationFailed(how == Browse::kDefault ? path : target);
    return false;
  }
  if (events_ && !current_.empty()) events_->onNavigationPending(current_);
  switch (how) {
    case Browse::kBack: --position_; break;
    case Browse::kForward: ++position_; break;
    default:
      if (!history_.empty()) history_.resize(position_ + 1);
      history_.push_back(target);
      position_ = history_.size() - 1;
      break;
  }
  show(target);
  if (events_) events_->onNavigationComplete(current_);
  return true;
}

ExplorerFolderModel* ExplorerBrowser::makeModel(
    const std::string& folder, std::function<void(ExplorerFolderModel&)> loaded) {
  const QHeaderView* header = details_ ? details_->header() : nullptr;
  const int column = header ? header->sortIndicatorSection() : -1;
  const Qt::SortOrder order = header ? header->sortIndicatorOrder() : Qt::AscendingOrder;
  // Folders and files alike, in the order the user sorts by.
  return new ExplorerFolderModel(stack_, toQString(folder), iconProvider_,
                                 column >= 0 && column < kExplorerColumnCount ? column : -1,
                                 order, std::move(loaded));
}

void ExplorerBrowser::show(const std::string& folder) {
  if (!current_.empty()) watcher_->removePath(toQString(current_));
  current_ = folder;
  relistTimer_->stop();
  if (listing_) {
    listing_->deleteLater();
    listing_ = nullptr;
  }
  // The views show the new folder at once, empty until its files are read.
  adopt(makeModel(folder, {}), false);
  watcher_->addPath(toQString(folder));
}

void ExplorerBrowser::relist() {
  if (current_.empty()) return;
  // A listing still under way is begun again: it would miss what changed since.
  if (listing_) listing_->deleteLater();
  listing_ = nullptr;
  // Shown once it is whole, if it is still the listing awaited then.
  listing_ = makeModel(current_, [this](ExplorerFolderModel& fresh) {
    if (&fresh == listing_) adopt(&fresh);
  });
}

void ExplorerBrowser::adopt(ExplorerFolderModel* fresh, bool keep) {
  if (fresh == listing_) listing_ = nullptr;
  // What the user sees stays: the selected files, the file at the top, the columns, their
  // widths and the sort.
  QAbstractItemView* const shown =
      mode_ == kDetails ? static_cast<QAbstractItemView*>(details_) : icons_;
  QStringList selected;
  QString current, top;
  if (keep) {
    // The selected rows read off the selection's ranges, each row once: asking the selection
    // row by row compares each row with every range.
    std::vector<char> seen(static_cast<std::size_t>(std::max(0, model_->rowCount())), 0);
    for (const QItemSelectionRange& range : shown->selectionModel()->selection())
      for (int row = std::max(0, range.top()); row <= range.bottom(); ++row)
        if (row < static_cast<int>(seen.size()) && !seen[row]) {
          seen[row] = 1;
          selected.append(model_->filePath(model_->index(row, 0)));
        }
    current = model_->filePath(shown->currentIndex());
    top = model_->filePath(shown->indexAt(QPoint(1, 1)));
  }
  const QByteArray header = details_->header()->saveState();

  ExplorerFolderModel* const old = model_;
  model_ = fresh;
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(details_),
                                  static_cast<QAbstractItemView*>(icons_)}) {
    QItemSelectionModel* const oldSelection = view->selectionModel();
    view->setModel(fresh);
    delete oldSelection;
  }
  details_->header()->restoreState(header);
  // The header's state holds the sort; the new model was listed in that order already.
  if (const int column = details_->header()->sortIndicatorSection(); column >= 0)
    details_->sortByColumn(column, details_->header()->sortIndicatorOrder());
  QItemSelectionModel* const selection = shown->selectionModel();
  // The selection is given whole, as runs of neighbouring rows: a file selected at a time
  // compares the whole selection so far at each file, and 30 000 files selected when one
  // was added to the folder held the window for 80 s.
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(selected.size()));
  for (const QString& path : selected)
    if (const QModelIndex index = fresh->index(path); index.isValid()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  QItemSelection kept;
  const int lastColumn = fresh->columnCount() - 1;
  for (std::size_t first = 0; first < rows.size();) {
    std::size_t last = first;
    while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1) ++last;
    kept.append(QItemSelectionRange(fresh->index(rows[first], 0),
                                    fresh->index(rows[last], lastColumn)));
    first = last + 1;
  }
  if (!kept.isEmpty()) selection->select(kept, QItemSelectionModel::Select);
  if (!current.isEmpty() && fresh->index(current).isValid())
    selection->setCurrentIndex(fresh->index(current), QItemSelectionModel::NoUpdate);
  if (!top.isEmpty() && fresh->index(top).isValid())
    shown->scrollTo(fresh->index(top), QAbstractItemView::PositionAtTop);
  if (old) old->deleteLater();
}

bool ExplorerBrowser::setViewModeAndIconSize(int32_t mode, int32_t iconSize) {
  if (mode < kIcon || mode > kContent || iconSize < 16 || iconSize > 256) return false;
  mode_ = mode;
  iconSize_ = iconSize;
  const QSize size(iconSize, iconSize);
  if (mode == kDetails) {
    stack_->setCurrentWidget(details_);
    return true;
  }
  // The list modes keep small icons in lines; the others lay out large icons in a grid.
  const bool small = mode == kSmallIcon || mode == kList;
  icons_->setViewMode(small ? QListView::ListMode : QListView::IconMode);
  icons_->setFlow(mode == kList ? QListView::TopToBottom : QListView::LeftToRight);
  icons_->setWrapping(true);
  icons_->setIconSize(small ? QSize(16, 16) : size);
  icons_->setGridSize(small ? QSize() : QSize(iconSize + 48, iconSize + 36));
  stack_->setCurrentWidget(icons_);
  return true;
}

bool ExplorerBrowser::setSortColumn(const std::optional<SortColumn>& sort) {
  if (!sort) {
    // No sort column: the files stay in the order the model lists them.
    details_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    return true;
  }
  const int column = sort->key.column();
  if (column < 0) return false;
  details_->sortByColumn(column,
                         sort->direction == -1 ? Qt::DescendingOrder : Qt::AscendingOrder);
  return true;
}

std::optional<ExplorerBrowser::SortColumn> ExplorerBrowser::sortColumn() const {
  const QHeaderView* header = details_->header();
  const int column = header->sortIndicatorSection();
  if (column < 0 || column >= kExplorerColumnCount) return std::nullopt;
  return SortColumn{ExplorerPropertyKey::ofColumn(column),
                    header->sortIndicatorOrder() == Qt::DescendingOrder ? -1 : 1};
}

bool ExplorerBrowser::setColumns(const std::vector<ExplorerPropertyKey>& columns) {
  std::vector<int> logical;
  for (const ExplorerPropertyKey& key : columns) {
    const int column = key.column();
    if (column < 0) return false;
    logical.push_back(column);
  }
  if (logical.empty()) return false;
  QHeaderView* header = details_->header();
  for (int c = 0; c < kExplorerColumnCount; ++c) header->setSectionHidden(c, true);
  for (std::size_t visual = 0; visual < logical.size(); ++visual) {
    header->setSectionHidden(logical[visual], false);
    header->moveSection(header->visualIndex(logical[visual]), static_cast<int>(visual));
  }
  return true;
}

std::vector<ExplorerPropertyKey> ExplorerBrowser::columns() const {
  std::vector<ExplorerPropertyKey> shown;
  const QHeaderView* header = details_->header();
  for (int visual = 0; visual < header->count(); ++visual) {
    const int logical = header->logicalIndex(visual);
    if (logical >= 0 && logical < kExplorerColumnCount && !header->isSectionHidden(logical))
      shown.push_back(ExplorerPropertyKey::ofColumn(logical));
  }
  return shown;
}

bool ExplorerBrowser::setColumnWidth(const ExplorerPropertyKey& key, int32_t width) {
  const int column = key.column();
  if (column < 0 || width <= 0) return false;
  details_->header()->resizeSection(column, width);
  return true;
}

int32_t ExplorerBrowser::columnWidth(const ExplorerPropertyKey& key) const {
  const int column = key.column();
  return column < 0 ? 0 : details_->header()->sectionSize(column);
}

QWidget* ExplorerBrowser::widget() const { return stack_; }

}  // namespace Control
