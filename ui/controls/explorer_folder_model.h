#pragma once
// The files of one folder as the explorer's views list them: a flat table of their names,
// sizes, types and times. The folder is read, and the files sorted, on a worker thread; the
// window's thread only takes the finished rows, so that a folder of 100 000 files is listed
// and sorted again (a click on a column's header) while the window answers.
#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QAbstractFileIconProvider;

namespace Control {

class ExplorerFolderModel : public QAbstractTableModel {
 public:
  // The columns, as the settings number them.
  enum Column : int { kName = 0, kSize = 1, kType = 2, kModified = 3, kColumnCount = 4 };
  struct Entry {
    QString name;
    qint64 size = 0;
    QDateTime modified;
    QString type;
    bool folder = false;
    int listed = 0;  // its place in the folder's own order
  };
  using Rows = std::vector<Entry>;

  // Begins reading `folder` (an absolute path) into rows sorted by the column and order
  // (column -1: the folder's own order). `loaded` is called on the window's thread once the
  // rows are in.
  ExplorerFolderModel(QObject* parent, const QString& folder,
                      std::shared_ptr<QAbstractFileIconProvider> icons, int sortColumn,
                      Qt::SortOrder order,
                      std::function<void(ExplorerFolderModel&)> loaded = {});
  ~ExplorerFolderModel() override;

  const QString& folder() const { return folder_; }
  bool loaded() const { return loaded_; }
  // The row of the file at an absolute path (column 0); invalid when it is not listed.
  QModelIndex index(const QString& path) const;
  using QAbstractTableModel::index;
  QString filePath(const QModelIndex& index) const;
  bool isDir(const QModelIndex& index) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override;
  // Sorts the rows on a worker thread; they take the new order when it is done. The column
  // -1 restores the folder's own order.
  void sort(int column, Qt::SortOrder order) override;

  // The rows sorted by the column and order (for the worker; exposed for tests).
  static void sortRows(Rows& rows, int column, Qt::SortOrder order);

 private:
  // What a worker posts its result through: null once the model is gone.
  struct Mailbox {
    std::mutex lock;
    ExplorerFolderModel* model = nullptr;
  };
  void take(std::shared_ptr<const Rows> rows);
  void reorder(uint64_t generation, std::shared_ptr<const Rows> rows,
               std::shared_ptr<const std::vector<int>> newRowOf);
  const Entry* entry(const QModelIndex& index) const;

  QString folder_;
  std::shared_ptr<QAbstractFileIconProvider> icons_;
  std::shared_ptr<Mailbox> mailbox_;
  std::shared_ptr<const Rows> rows_;
  mutable QHash<QString, int> rowOfName_;  // made on the first look-up by path
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  uint64_t sortGeneration_ = 0;
  bool loaded_ = false;
  std::function<void(ExplorerFolderModel&)> onLoaded_;
};

}  // namespace Control
