/*
 * Lists one folder as a flat table while the slow work runs on pool threads. The constructor
 * starts a worker that reads and sorts the entries, and its result comes back through the mailbox
 * to take, which resets the model. A later sort copies the current rows on another worker and
 * returns through reorder, which moves the views' persistent indexes along. Finished rows are
 * immutable and shared, so a worker can read them without a lock while the window's thread shows
 * them; only that thread replaces rows_. Each replacement empties the name look-up, and
 * sortGeneration_ makes results of outdated sorts fall away.
 */
#include "ui/controls/explorer_folder_model.h"

#include <QAbstractFileIconProvider>
#include <QCollator>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QMimeData>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <numeric>
#include <utility>

namespace Control {
namespace {

// Runs `deliver` with the model on the window's thread, unless the model is gone by then:
// the call is posted while the mailbox is held, and a model takes the mailbox from its
// workers before it goes (its posted calls go with it).
template <class Mailbox, class Deliver>
void post(const std::shared_ptr<Mailbox>& mailbox, Deliver deliver) {
  // The lock covers only the posting. The call is queued, so deliver runs later in the model's
  // thread, without the lock.
  std::lock_guard lock(mailbox->lock);
  if (auto* model = mailbox->model)
    QMetaObject::invokeMethod(
        model, [model, deliver = std::move(deliver)]() mutable { deliver(*model); },
        Qt::QueuedConnection);
}

}  // namespace

ExplorerFolderModel::ExplorerFolderModel(QObject* parent, const QString& folder,
                                         std::shared_ptr<QAbstractFileIconProvider> icons,
                                         int sortColumn, Qt::SortOrder order,
                                         std::function<void(ExplorerFolderModel&)> loaded)
    : QAbstractTableModel(parent),
      folder_(folder),
      icons_(std::move(icons)),
      mailbox_(std::make_shared<Mailbox>()),
      rows_(std::make_shared<const Rows>()),
      sortColumn_(sortColumn),
      sortOrder_(order),
      onLoaded_(std::move(loaded)) {
  mailbox_->model = this;
  // With no folder there is nothing to read: the model counts as loaded with no rows, no worker
  // starts and the loaded callback is not called.
  if (folder_.isEmpty()) {
    loaded_ = true;
    return;
  }
  // The worker owns what it reads with: the folder's name, the icon provider (shared), the
  // sort and the mailbox.
  QThreadPool::globalInstance()->start([folder, icons = icons_, sortColumn, order,
                                        mailbox = mailbox_] {
    auto rows = std::make_shared<Rows>();
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs);
    while (it.hasNext()) {
      // A model gone stops its listing.
      if ((rows->size() & 1023) == 0) {
        std::lock_guard lock(mailbox->lock);
        if (!mailbox->model) return;
      }
      const QFileInfo info = it.nextFileInfo();
      Entry entry;
      entry.name = info.fileName();
      entry.folder = info.isDir();
      entry.size = entry.folder ? 0 : info.size();
      entry.modified = info.lastModified();
      entry.type = icons->type(info);
      // The places run from 0 without gaps or repeats. They restore the folder's own order for
      // column -1, and they identify a row across two orders when sort works out where it went.
      entry.listed = static_cast<int>(rows->size());
      rows->push_back(std::move(entry));
    }
    sortRows(*rows, sortColumn, order);
    post(mailbox, [rows = std::shared_ptr<const Rows>(std::move(rows)), sortColumn,
                   order](ExplorerFolderModel& model) {
      // The rows come sorted as the listing began; a sort asked for since follows.
      const int wantedColumn = model.sortColumn_;
      // The model's fields are set back to what the rows are really sorted by, because sort
      // returns at once when the request equals them. If the listing began by name and the user
      // chose size meanwhile, the fields go back to name and the call for size starts a second
      // sort. It must follow take, since sort only records the request until loaded_ is set. The
      // loaded callback may thus run before that second sort has finished.
      const Qt::SortOrder wantedOrder = model.sortOrder_;
      model.sortColumn_ = sortColumn;
      model.sortOrder_ = order;
      model.take(rows);
      model.sort(wantedColumn, wantedOrder);
      if (model.onLoaded_) model.onLoaded_(model);
    });
  });
}

ExplorerFolderModel::~ExplorerFolderModel() {
  // Waits for a worker that is just posting. From then on workers find no model and drop their
  // results; they keep the mailbox itself alive through their shared pointer.
  std::lock_guard lock(mailbox_->lock);
  mailbox_->model = nullptr;
}

void ExplorerFolderModel::take(std::shared_ptr<const Rows> rows) {
  // A reset tells the views to forget their indexes, which suits a first listing; reorder instead
  // keeps them valid.
  beginResetModel();
  rows_ = std::move(rows);
  rowOfName_.clear();
  ++sortGeneration_;  // a sort of the rows before is of no use now
  loaded_ = true;
  endResetModel();
}

void ExplorerFolderModel::sortRows(Rows& rows, int column, Qt::SortOrder order) {
  if (column < 0 || column >= kColumnCount) {
    // The folder's own order ignores the requested direction.
    std::sort(rows.begin(), rows.end(),
              [](const Entry& a, const Entry& b) { return a.listed < b.listed; });
    return;
  }
  // Names and types compare as a person reads them ("take2" before "take10", whatever the
  // case), through keys made once per file rather than per comparison.
  QCollator collator;
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::vector<QCollatorSortKey> names, types;
  names.reserve(rows.size());
  for (const Entry& entry : rows) names.push_back(collator.sortKey(entry.name));
  if (column == kType) {
    types.reserve(rows.size());
    for (const Entry& entry : rows) types.push_back(collator.sortKey(entry.type));
  }
  // Keys are found by a row's position in the unsorted rows, so the entries must stay in place
  // until the order of places is final.
  const auto byName = [&](int a, int b) { return names[a].compare(names[b]) < 0; };
  const auto less = [&](int a, int b) {
    const Entry& l = rows[a];
    const Entry& r = rows[b];
    switch (column) {
      case kName:
      case kSize:
        // Folders before files.
        if (l.folder != r.folder) return l.folder;
        if (column == kSize && l.size != r.size) return l.size < r.size;
        return byName(a, b);
      case kType:
        // Folders get no precedence by type or by time, unlike by name and size. Equal values fall
        // back to the name in each case.
        if (const int compared = types[a].compare(types[b]); compared != 0) return compared < 0;
        return byName(a, b);
      default:
        if (l.modified != r.modified) return l.modified < r.modified;
        return byName(a, b);
    }
  };
  // Sorts row numbers instead of entries, so each entry is moved just once at the end. If places
  // ends as 2, 0, 1, the third entry becomes the first.
  std::vector<int> places(rows.size());
  std::iota(places.begin(), places.end(), 0);
  std::stable_sort(places.begin(), places.end(), less);
  // Reversing the finished order turns everything round, including the folders, which come last in
  // a descending sort by name or size. Ties are reversed as well.
  if (order == Qt::DescendingOrder) std::reverse(places.begin(), places.end());
  Rows sorted;
  sorted.reserve(rows.size());
  for (const int row : places) sorted.push_back(std::move(rows[row]));
  rows = std::move(sorted);
}

void ExplorerFolderModel::sort(int column, Qt::SortOrder order) {
  if (column >= kColumnCount) column = -1;
  // Compared with the last order asked for, which may still be in work, so repeating a request
  // does not start a second worker.
  if (column == sortColumn_ && order == sortOrder_) return;
  sortColumn_ = column;
  sortOrder_ = order;
  if (!loaded_) return;  // the listing sorts as it ends
  // Two quick clicks give generations 1 and 2; when the result of 1 arrives, reorder sees that the
  // model is at 2 and discards it. The worker's shared pointer keeps its basis alive even if the
  // model has replaced its rows by then.
  const uint64_t generation = ++sortGeneration_;
  QThreadPool::globalInstance()->start([basis = rows_, column, order, generation,
                                        mailbox = mailbox_] {
    auto rows = std::make_shared<Rows>(*basis);
    sortRows(*rows, column, order);
    // Where each row of the basis went, for the views' selection and current file.
    std::vector<int> oldRowOf(basis->size());
    // Joins the two orders through the listed places. If the basis holds places 2, 0, 1 and the
    // sorted rows 0, 1, 2, oldRowOf becomes 1, 2, 0 and newRowOf becomes 2, 0, 1: the row that was
    // first is now third.
    for (std::size_t row = 0; row < basis->size(); ++row)
      oldRowOf[(*basis)[row].listed] = static_cast<int>(row);
    auto newRowOf = std::make_shared<std::vector<int>>(basis->size());
    for (std::size_t row = 0; row < rows->size(); ++row)
      (*newRowOf)[oldRowOf[(*rows)[row].listed]] = static_cast<int>(row);
    post(mailbox, [generation, rows = std::shared_ptr<const Rows>(std::move(rows)),
                   newRowOf = std::shared_ptr<const std::vector<int>>(std::move(newRowOf))](
                      ExplorerFolderModel& model) { model.reorder(generation, rows, newRowOf); });
  });
}

void ExplorerFolderModel::reorder(uint64_t generation, std::shared_ptr<const Rows> rows,
                                  std::shared_ptr<const std::vector<int>> newRowOf) {
  // The map only fits the rows it was made from. take also raises the generation, so a sort of
  // replaced rows stops here.
  if (generation != sortGeneration_ || newRowOf->size() != rows_->size()) return;
  // The order is fixed: views may store persistent indexes on this signal, so the list is read
  // after it, and the new rows must be in place before layoutChanged makes the views read them
  // again.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& index : from)
    to.append(index.isValid() ? createIndex((*newRowOf)[index.row()], index.column())
                              : QModelIndex());
  changePersistentIndexList(from, to);
  rows_ = std::move(rows);
  rowOfName_.clear();
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The common check of the methods that take an index: it gives null for an invalid index, one of
// another model or a row out of range. The pointer holds only until rows_ is replaced. The column
// is left to the caller.
const ExplorerFolderModel::Entry* ExplorerFolderModel::entry(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this || index.row() < 0 ||
      index.row() >= static_cast<int>(rows_->size()))
    return nullptr;
  return &(*rows_)[index.row()];
}

QModelIndex ExplorerFolderModel::index(const QString& path) const {
  if (folder_.isEmpty()) return {};
  // A path as this model makes them (its folder, a slash, a name) names its file at once; any
  // other is compared as a file's path (a selection kept over a new listing asks for every
  // selected file).
  QString name;
  // The length of the folder with its closing slash. For "/music" it is 7, so "/music/a.mp3" has
  // its slash at position 6 and the name "a.mp3" from 7 on; for "/" it is 1. The size test below
  // keeps the name from being empty and position prefix - 1 within the path.
  const qsizetype prefix = folder_.endsWith(u'/') ? folder_.size() : folder_.size() + 1;
  if (path.size() > prefix && path.startsWith(folder_) && path[prefix - 1] == u'/' &&
      path.indexOf(u'/', prefix) < 0) {
    name = path.mid(prefix);
  } else {
    const QFileInfo info(path);
    if (QFileInfo(info.path()).absoluteFilePath() != QFileInfo(folder_).absoluteFilePath())
      return {};
    name = info.fileName();
  }
  // The names' rows, found once per order of the rows.
  if (rowOfName_.isEmpty() && !rows_->empty()) {
    rowOfName_.reserve(static_cast<qsizetype>(rows_->size()));
    for (std::size_t row = 0; row < rows_->size(); ++row)
      rowOfName_.insert((*rows_)[row].name, static_cast<int>(row));
  }
  const auto found = rowOfName_.constFind(name);
  return found == rowOfName_.constEnd() ? QModelIndex() : createIndex(*found, 0);
}

QString ExplorerFolderModel::filePath(const QModelIndex& index) const {
  const Entry* const file = entry(index);
  if (!file) return {};
  // The counterpart of index(path), and written so that its fast branch recognises the result. A
  // folder that ends in a slash, such as "/", gets no second one.
  return folder_.endsWith(u'/') ? folder_ + file->name : folder_ + u'/' + file->name;
}

bool ExplorerFolderModel::isDir(const QModelIndex& index) const {
  const Entry* const file = entry(index);
  return file && file->folder;
}

int ExplorerFolderModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a row, and rows have no children in a flat table.
  return parent.isValid() ? 0 : static_cast<int>(rows_->size());
}

int ExplorerFolderModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ExplorerFolderModel::data(const QModelIndex& index, int role) const {
  const Entry* const file = entry(index);
  if (!file) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      switch (index.column()) {
        case kName: return file->name;
        case kSize:
          // Folders show an empty size instead of the 0 stored for sorting.
          return file->folder ? QString() : QLocale::system().formattedDataSize(file->size);
        case kType: return file->type;
        case kModified: return QLocale::system().toString(file->modified, QLocale::ShortFormat);
        default: return {};
      }
    case Qt::DecorationRole:
      if (index.column() != kName || !icons_) return {};
      // Folders share the provider's general icon, while a file is looked up by its path. This
      // happens when a view asks for the icon, not during the listing.
      return file->folder ? icons_->icon(QAbstractFileIconProvider::Folder)
                          : icons_->icon(QFileInfo(filePath(index)));
    case Qt::TextAlignmentRole:
      if (index.column() == kSize) return QVariant::fromValue(Qt::AlignTrailing | Qt::AlignVCenter);
      return {};
    default: return {};
  }
}

QVariant ExplorerFolderModel::headerData(int section, Qt::Orientation orientation,
                                         int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // The toolkit's own names of the columns, in its translations.
  switch (section) {
    // A translation is found by context, text and, for "Type", the remark in the third argument,
    // so these strings must match the toolkit's own exactly.
    case kName: return QCoreApplication::translate("QFileSystemModel", "Name");
    case kSize: return QCoreApplication::translate("QFileSystemModel", "Size");
    case kType:
      return QCoreApplication::translate("QFileSystemModel", "Type", "All other platforms");
    case kModified: return QCoreApplication::translate("QFileSystemModel", "Date Modified");
    default: return {};
  }
}

Qt::ItemFlags ExplorerFolderModel::flags(const QModelIndex& index) const {
  if (!entry(index)) return Qt::NoItemFlags;
  // Files can be dragged out, but without the drop flag nothing can be dropped on them. The last
  // flag spares views from asking for children.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
         Qt::ItemNeverHasChildren;
}

QStringList ExplorerFolderModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* ExplorerFolderModel::mimeData(const QModelIndexList& indexes) const {
  QList<QUrl> urls;
  for (const QModelIndex& index : indexes)
    if (index.column() == kName && entry(index)) urls.append(QUrl::fromLocalFile(filePath(index)));
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  return data.release();  // the view's drag owns it
}

Qt::DropActions ExplorerFolderModel::supportedDragActions() const {
  return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

}  // namespace Control
