#pragma once
// Driving a dialog's table field as the user does while the dialog runs: the texts the
// table shows, where a cell is, pointer presses on it and the dialog's "OK" button.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

#include <string>

#include "ui/dialogs/dialog_list_view.h"
#include "ui/dialogs/dialog_template.h"

namespace TestSupport::DialogTable {

using Dialog::DialogItemListViewBase;

inline QTableView& tableOf(const DialogItemListViewBase& list) { return *list.view(); }

inline QString shownText(const DialogItemListViewBase& list, int row, int column) {
  const QTableView& table = tableOf(list);
  return table.model()->data(table.model()->index(row, column)).toString();
}

inline QPoint cellCentre(const DialogItemListViewBase& list, int row, int column) {
  QTableView& table = tableOf(list);
  return table.visualRect(table.model()->index(row, column)).center();
}

inline void mouse(const DialogItemListViewBase& list, QEvent::Type type, QPoint at,
           Qt::MouseButton button = Qt::LeftButton) {
  QWidget* viewport = tableOf(list).viewport();
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)),
                    type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
  QApplication::sendEvent(viewport, &event);
}

inline void click(const DialogItemListViewBase& list, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  mouse(list, QEvent::MouseButtonPress, at, button);
  mouse(list, QEvent::MouseButtonRelease, at, button);
}

inline QPushButton* okButton(QDialog& window) {
  for (QPushButton* button : window.findChildren<QPushButton*>())
    if (button->text() == "OK") return button;
  return nullptr;
}

// Runs the table's context menu entry on the row (none for -1), as a right click on it and
// the choice of the entry do.
inline void chooseFromMenu(DialogItemListViewBase& list, int row, const std::string& text) {
  list.contextItem = row >= 0 ? list.getItem(row) : nullptr;
  if (list.onContextMenu) list.onContextMenu();
  for (QAction* action : list.contextMenu.menu()->actions()) {
    if (action->text().toStdString() == text) {
      if (action->isEnabled()) list.contextMenu.runCommand(action->data().toInt());
      return;
    }
  }
  ADD_FAILURE() << "no entry " << text;
}

// The dialog's first field, a table.
inline DialogItemListViewBase& tableField(Dialog::DialogTemplate& dialog) {
  return static_cast<DialogItemListViewBase&>(*dialog.items.at(0));
}

}  // namespace TestSupport::DialogTable
