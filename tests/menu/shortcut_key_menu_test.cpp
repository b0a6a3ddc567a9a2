// The keyboard settings over the real menu bar: keys given in the dialog to the two zoom-in
// items, whose shortcut names read alike, are saved and each comes back to its own item
// when the program starts again over the same data folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <string>
#include <vector>

#include "menu/menu_fixture.h"
#include "tests/ui/dialog_table_support.h"
#include "ui/dialogs/shortcut_key_dialog.h"

namespace {

using namespace TestSupport::DialogTable;
using TestSupport::MenuBarFixture;

constexpr int kF6 = 0x75;
constexpr int kF8 = 0x77;

// The row whose operation reads `name`, or -1.
int rowOf(DialogItemListViewBase& list, const std::string& name) {
  for (int row = 0; row < static_cast<int>(list.items.size()); ++row)
    if (shownText(list, row, 0).toStdString() == name) return row;
  return -1;
}

void captureKey(Dialog::DialogTemplate& dialog, int row, int key) {
  auto& list = tableField(dialog);
  ASSERT_GE(row, 0);
  // The list is longer than the table: the row is scrolled into view first.
  tableOf(list).scrollTo(tableOf(list).model()->index(row, 1));
  click(list, cellCentre(list, row, 1));
  QWidget* box = list.columns.at(1).editor->hwnd.data();
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(box, &press);
}

// The zoom-in item of the display menu's sub-menu with that caption.
QAction* zoomIn(const std::string& subMenu) {
  QAction* menu = MenuBarFixture::find(MenuBarFixture::topMenu(Window::WindowMenuManager::Display), subMenu);
  return menu ? MenuBarFixture::find(menu->menu(), "ズームイン") : nullptr;
}

TEST(ShortcutKeyMenu, KeysOfAlikeNamedItemsComeBackToTheirOwnItemsAfterARestart) {
  MenuBarFixture fixture;
  fixture.start();
  const Dialog::ScopedDialogDriver driver([](Dialog::DialogTemplate& dialog, QDialog& window) {
    auto& list = tableField(dialog);
    captureKey(dialog, rowOf(list, "表示:ズームイン (レイヤー編集の拡大表示)"), Qt::Key_F6);
    captureKey(dialog, rowOf(list, "表示:ズームイン (プレビュー編集の拡大表示)"), Qt::Key_F8);
    okButton(window)->click();
  });
  ASSERT_TRUE(Dialog::ShortcutKeyDialog().open());

  fixture.restart();
  QAction* preview = zoomIn("プレビュー編集の拡大表示");
  QAction* timeline = zoomIn("レイヤー編集の拡大表示");
  ASSERT_NE(preview, nullptr);
  ASSERT_NE(timeline, nullptr);
  EXPECT_EQ(preview->text().toStdString(), "ズームイン\tF8");
  EXPECT_EQ(timeline->text().toStdString(), "ズームイン\tF6");
  // Each key runs its own item.
  const Window::Shortcut& shortcut = *Window::Shortcut::instance();
  ASSERT_NE(shortcut.findCode(kF6), nullptr);
  ASSERT_NE(shortcut.findCode(kF8), nullptr);
  EXPECT_EQ(shortcut.findCode(kF6)->commandId, timeline->data().toInt());
  EXPECT_EQ(shortcut.findCode(kF8)->commandId, preview->data().toInt());
}

}  // namespace
