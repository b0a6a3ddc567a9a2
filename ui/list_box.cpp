/*
 * Runs one drop-down list shared by all its users, with its state in a single static object. A
 * user calls initialize, adds items with their actions, sets the selection and calls show; the
 * popup's own pointer, key and focus events then lead to select and close. A row number indexes
 * both the widget and the actions vector, so the two must be filled and cleared together. Closing
 * empties both, so the items have to be added again before the next show.
 */
#include "ui/list_box.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <vector>

#include "ui/control_font.h"
#include "ui/window_service.h"

namespace Window::ListBox {
namespace {

constexpr int kMinimumHeight = 256;
constexpr int kFrame = 4;
// Scroll bar steps for each wheel event, however large its turn.
constexpr int kWheelRows = 2;

// The list's own handling of keys, the pointer and the focus while it is open.
class PopupList : public QListWidget {
 public:
  explicit PopupList(QWidget* owner) : QListWidget(owner) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without tracking, moves arrive only while a button is held, and the current row could not
    // follow the pointer.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The items read like the other native controls, not in the toolkit's own font.
    setFont(controlFont());
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Closing hides and empties the list but does not delete it, so the base class can still
    // handle the event.
    if (event->key() == Qt::Key_Escape) ListBox::close();
    QListWidget::keyPressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const int row = indexAt(event->position().toPoint()).row();
    if (row >= 0) setCurrentRow(row);
  }
  // The action runs before close, which clears the actions. With Ctrl held the list stays open for
  // another choice. A press below the last item finds row -1 and runs the action of the row that
  // was current.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QListWidget::mousePressEvent(event);
    const int row = indexAt(event->position().toPoint()).row();
    if (row >= 0) setCurrentRow(row);
    ListBox::select();
    if (event->modifiers() & Qt::ControlModifier) return QListWidget::mousePressEvent(event);
    ListBox::close();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QListWidget::focusOutEvent(event);
    ListBox::close();
  }
  void wheelEvent(QWheelEvent* event) override {
    QScrollBar* bar = verticalScrollBar();
    const int delta = event->angleDelta().y();
    if (delta < 0) bar->setValue(bar->value() + kWheelRows);
    else if (delta > 0) bar->setValue(std::max(bar->value() - kWheelRows, 0));
    event->accept();
  }
};

struct State {
  QPointer<PopupList> list;
  bool open = false;
  // The row to start on when the list opens; while it is open, the widget's current row counts
  // instead.
  int selection = -1;
  void* ownerData = nullptr;
  std::vector<std::function<void()>> actions;
};

State& state() {
  static State s;
  return s;
}

QWidget* managerClient() {
  WindowService* windows = WindowService::instance();
  return windows ? windows->clientArea() : nullptr;
}

}  // namespace

void initialize() {
  State& s = state();
  if (!s.list) {
    // Owned by the manager window, so it goes with it; the guard then notices.
    s.list = new PopupList(managerClient());
    // The former list may have been destroyed while open; a flag left true would make show return
    // at once.
    s.open = false;
    s.actions.clear();
  }
  close();
  s.list->clear();
  s.actions.clear();
  // Set after close, which leaves 0 here if the list was open; -1 stands for no row.
  s.selection = -1;
}

void addItem(const std::string& text, std::function<void()> onSelect) {
  State& s = state();
  if (!s.list) initialize();
  s.list->addItem(QString::fromStdString(text));
  s.actions.push_back(std::move(onSelect));
}

void setCurrentSelection(int index) { state().selection = index; }

int currentSelection() {
  const State& s = state();
  return s.list && s.open ? s.list->currentRow() : s.selection;
}

// The rows' full height, limited to a quarter of the window but never to less than 256, plus the
// frame. For a window of 1200 and rows of 20, 5 rows give 104 and 30 rows give 304. The product is
// 64-bit so that a large count cannot overflow.
int listHeight(int windowHeight, int rowHeight, int count) {
  const int64_t rows = static_cast<int64_t>(std::max(rowHeight, 0)) * std::max(count, 0);
  const int64_t limit = std::max(windowHeight / 4, kMinimumHeight);
  return static_cast<int>(std::min(limit, rows)) + kFrame;
}

void show(int x, int y, int width, int ownerHeight, void* ownerData) {
  State& s = state();
  if (s.open) return;
  if (!s.list) initialize();
  s.open = true;
  s.ownerData = ownerData;
  QWidget* client = managerClient();
  const QPoint at = client ? client->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
  const int rowHeight = s.list->count() > 0 ? s.list->sizeHintForRow(0) : 0;
  const int managerHeight = client && client->window() ? client->window()->height() : 0;
  const int height = listHeight(managerHeight, rowHeight, s.list->count());
  int top = at.y() + ownerHeight;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect all = screen->virtualGeometry();
    // The list flips above its owner when it would pass the bottom of the whole desktop: an owner
    // at 1000, 20 high, with a list of 304 on a desktop ending at 1080 puts the top at 696, not
    // 1020.
    if (top + height > all.y() + all.height()) top = at.y() - height;
  }
  s.list->setGeometry(at.x(), top, width, height);
  s.list->setCurrentRow(s.selection);
  s.list->show();
  // The chosen entry is the first row shown, so that it is in sight however far down it is.
  if (QListWidgetItem* chosen = s.list->item(s.selection))
    s.list->scrollToItem(chosen, QAbstractItemView::PositionAtTop);
  else
    s.list->scrollToTop();
  s.list->setFocus();
}

void close() {
  State& s = state();
  if (!s.open) return;
  // Cleared before the hide, which can take the focus from the list and call close again; that
  // second call then returns at once.
  s.open = false;
  s.ownerData = nullptr;
  if (s.list) {
    s.list->hide();
    s.list->clear();
  }
  s.actions.clear();
  s.selection = 0;
}

void select() {
  State& s = state();
  if (!s.open || !s.list) return;
  const int row = s.list->currentRow();
  if (row < 0 || static_cast<std::size_t>(row) >= s.actions.size()) return;
  // The action may close or refill the list: run a copy.
  const std::function<void()> action = s.actions[static_cast<std::size_t>(row)];
  if (action) action();
}

// The row stops at both ends, and the action runs even if it did not change: row 3 of 5 moved by 4
// gives the last, 4. Without a current row the first is taken, whatever the delta.
void moveSelection(int delta) {
  State& s = state();
  if (!s.list) return;
  int index = s.list->currentRow();
  if (index >= 0) index += delta;
  index = std::max(std::min(index, s.list->count() - 1), 0);
  s.list->setCurrentRow(index);
  select();
}

// The list can be destroyed with its parent while the flag is still true, so both are checked.
bool isOpen() { return state().open && state().list; }
void* ownerData() { return state().ownerData; }

// While the list is open, a left press closes it and is reported as held; right presses and
// context menus are held but leave it open. Other events, a middle press among them, give false.
bool holdsInput(QEvent* event) {
  if (!isOpen()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        close();
        return true;
      }
      return mouse->button() == Qt::RightButton;
    }
    case QEvent::ContextMenu: return true;
    default: return false;
  }
}

QListWidget* widget() { return state().list; }

}  // namespace Window::ListBox
