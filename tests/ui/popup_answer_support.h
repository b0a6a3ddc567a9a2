#pragma once
// Answers the next context menu as the user does: a test queues the answer, then runs the
// press that opens the menu; the answer picks the item with the keys once the menu is open.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace PopupTest {

inline QAction* itemNamed(const QWidget* menu, const std::string& text) {
  for (QAction* action : menu->actions())
    if (action->text().toStdString() == text) return action;
  return nullptr;
}

// While the next context menu is open: records its items ("-" for a separator) and, unless
// `item` is empty, chooses `item` (of the sub-menu `subMenu` when one is named) with the
// keys as the user does; otherwise closes it.
inline void chooseInNextPopup(std::string subMenu, std::string item,
                              std::vector<std::string>* shown = nullptr) {
  QTimer::singleShot(0, [=] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return ADD_FAILURE() << "no context menu is open";
    if (shown)
      for (const QAction* action : menu->actions())
        shown->push_back(action->isSeparator() ? "-" : action->text().toStdString());
    const auto press = [](QWidget* target, Qt::Key key) {
      QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(target, &event);
    };
    QMenu* target = menu;
    if (!subMenu.empty()) {
      menu->setActiveAction(itemNamed(menu, subMenu));
      press(menu, Qt::Key_Right);
      target = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    QAction* chosen = target && !item.empty() ? itemNamed(target, item) : nullptr;
    if (chosen) {
      target->setActiveAction(chosen);
      press(target, Qt::Key_Return);
    } else if (!item.empty()) {
      ADD_FAILURE() << "no item " << item;
    }
    for (int guard = 0; guard < 8 && QApplication::activePopupWidget(); ++guard)
      QApplication::activePopupWidget()->close();
  });
}

}  // namespace PopupTest
