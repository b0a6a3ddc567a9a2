// The keyboard settings dialog, driven while it runs: keys captured in a row's key cell,
// the defaults restored from the context menu, and what OK and Cancel leave in the entries,
// their menu items and keyboard.ini.
#include "ui/dialogs/shortcut_key_dialog.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <optional>
#include <string>
#include <vector>

#include "system/file.h"
#include "system/scoped_install_folder.h"
#include "system/service_holder.h"
#include "system/temp_folder.h"
#include "tests/ui/dialog_table_support.h"
#include "ui/dialogs/dialog_item_key_code.h"
#include "ui/keyboard_code.h"
#include "ui/keyboard_shortcut.h"
#include "ui/menu_bar.h"

namespace {

using namespace TestSupport::DialogTable;
using Dialog::ShortcutKeyDialog;
using Window::KeyCode;
using Window::Shortcut;
// Both flags lie above the key's own byte, so a code is key and flags joined by OR. The codes
// expected in the file show the bits: 16474 is 0x405A, 'Z' with 0x4000 for Ctrl, and 24659 is
// 0x6053, 'S' with Ctrl and a further 0x2000 for Shift.
constexpr int kCtrl = KeyCode::kCtrl;
constexpr int kShift = KeyCode::kShift;

// Three entries: two items of the file menu and one action of a window.
class ShortcutDialog : public ::testing::Test {
 protected:
  // The order of registration fixes the indexes the tests use: 0 is 開く, 1 is 閉じる, 2 is 再生. The
  // keys given here also become the defaults that the context menu restores: Ctrl+O, none and
  // Space.
  void SetUp() override {
    file_ = &bar_.topMenu(Window::WindowMenuManager::File);
    open_ = file_->insertItem("開く", records("開く")).setShortcut('O' | kCtrl).commandId();
    close_ = file_->insertItem("閉じる", records("閉じる")).setShortcut(0).commandId();
    shortcut().registerShortcut("再生", ' ', records("再生"));
  }

  // Dereferenced without a check, so it may be called only while holder_ keeps the service alive.
  static Shortcut& shortcut() { return *Shortcut::instance(); }
  // The action of an item or key that stands in for a command: it records that it ran.
  std::function<void()> records(std::string name) {
    // The function keeps a pointer to the fixture, so it must not run after the fixture is gone.
    return [this, name = std::move(name)] { ran_.push_back(name); };
  }
  std::string keyboardFile() const { return install_.folder() / "data/keyboard.ini"; }
  std::string itemText(int commandId) const {
    return bar_.findAction(commandId)->text().toStdString();
  }
  // The codes come in the order of the entries, not of the table's rows, so sorting the dialog
  // must not change this result.
  std::vector<int> codes() const {
    std::vector<int> result;
    for (const auto& entry : shortcut().entries()) result.push_back(entry.code);
    return result;
  }

  // Members are built from the top down and destroyed from the bottom up. The folder therefore
  // outlives the shortcut service, and the service outlives the menu bar whose items have entries
  // in it.
  TestSupport::ScopedInstallFolder install_;
  System::ServiceHolder<Shortcut> holder_;
  Window::WindowMenuManager bar_;
  // What the stand-in commands ran, in order.
  std::vector<std::string> ran_;
  Window::BaseMenu* file_ = nullptr;
  int open_ = 0;
  int close_ = 0;
};

// The key-capture box of the dialog's table.
QLineEdit* keyBox(Dialog::DialogTemplate& dialog) {
  // Column 1 holds the keys. The box is looked up again after each click on a cell, so no test
  // relies on a pointer from an earlier row.
  return qobject_cast<QLineEdit*>(tableField(dialog).columns.at(1).editor->hwnd.data());
}

// sendEvent delivers straight to the box and returns once it is handled, so the events can live on
// the stack and the text can be checked at once. No ShortcutOverride comes first, as it would from
// a real keyboard.
void press(QWidget* box, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent down(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(box, &down);
  QKeyEvent up(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(box, &up);
}

TEST_F(ShortcutDialog, CapturedKeysAreAppliedToTheEntriesTheirMenuItemsAndTheFile) {
  std::vector<std::string> seen;
  // The driver must exist before open() is called, since its function runs while open() has not
  // yet returned. What it collects in `seen` is compared afterwards.
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog& window) {
    auto& list = tableField(dialog);
    // The dialog has the keyboard, as when the user opened it.
    window.activateWindow();
    QApplication::processEvents();
    for (int row = 0; row < 3; ++row)
      seen.push_back(shownText(list, row, 0).toStdString() + "=" +
                     shownText(list, row, 1).toStdString());
    click(list, cellCentre(list, 0, 1));
    QLineEdit* box = keyBox(dialog);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->placeholderText().toStdString(), Dialog::DialogItemKeyCode::kCue);
    // A modifier alone is no key: the box still asks for one.
    press(box, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(box->text().toStdString(), "");
    press(box, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(box->text().toStdString(), "Ctrl+Shift+S");
    // Typing never types: the text is the key's.
    press(box, Qt::Key_Delete);
    EXPECT_EQ(box->text().toStdString(), "Delete");
    // Each key replaces the one before it, so Delete is overwritten here and Ctrl+Shift+S is what
    // the row will commit.
    press(box, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);

    // Clicking another row's cell ends the capture in row 0 and writes its key into the table,
    // which the next line reads back.
    click(list, cellCentre(list, 1, 1));
    seen.push_back("committed " + shownText(list, 0, 1).toStdString());
    press(keyBox(dialog), Qt::Key_F5);
    // A key without a name clears the shortcut.
    click(list, cellCentre(list, 2, 1));
    press(keyBox(dialog), Qt::Key_VolumeUp);
    EXPECT_EQ(keyBox(dialog)->text().toStdString(), "");
    // The order shown does not matter for what is applied.
    emit tableOf(list).horizontalHeader()->sectionClicked(1);
    // Row 2's box is still open at this point, so OK also has to take over the key that was just
    // cleared.
    okButton(window)->click();
  });
  EXPECT_TRUE(ShortcutKeyDialog().open());
  EXPECT_EQ(seen, (std::vector<std::string>{"ファイル:開く=Ctrl+O", "ファイル:閉じる=", "再生=Space",
                                            "committed Ctrl+Shift+S"}));
  // F5 is 0x74, written to the file as 116. The third entry goes from Space to 0.
  EXPECT_EQ(codes(), (std::vector<int>{'S' | kCtrl | kShift, 0x74, 0}));
  EXPECT_EQ(itemText(open_), "開く\tCtrl+Shift+S");
  EXPECT_EQ(itemText(close_), "閉じる\tF5");
  // All three entries differ from their defaults, so all three are written. A cleared key is
  // stored as code=0, otherwise the default Space would come back on loading.
  EXPECT_EQ(TestSupport::readWholeFile(keyboardFile()),
            "[shortcut.0]\r\nname=ファイル:開く\r\ncode=24659\r\n"
            "[shortcut.1]\r\nname=ファイル:閉じる\r\ncode=116\r\n"
            "[shortcut.2]\r\nname=再生\r\ncode=0\r\n");
}

TEST_F(ShortcutDialog, EnterTabAndEscapeAreKeysOfTheCellNotOfTheDialog) {
  bool openAfterKeys = false;
  std::vector<std::string> texts;
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog& window) {
    auto& list = tableField(dialog);
    click(list, cellCentre(list, 0, 1));
    for (int key : {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Escape}) {
      QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier);
      // The flag is cleared first, so an accepted event can only be the box's doing. Qt sends a
      // ShortcutOverride before a key acts as a shortcut, and accepting it has the key delivered
      // as an ordinary press.
      override.ignore();
      QApplication::sendEvent(keyBox(dialog), &override);
      EXPECT_TRUE(override.isAccepted()) << key;
      press(keyBox(dialog), key);
      texts.push_back(keyBox(dialog)->text().toStdString());
    }
    // Read before OK is clicked, because OK closes the window whatever the keys did.
    openAfterKeys = window.isVisible();
    okButton(window)->click();
  });
  EXPECT_TRUE(ShortcutKeyDialog().open());
  EXPECT_TRUE(openAfterKeys);
  // Escape has no name: the last key cleared the shortcut.
  EXPECT_EQ(texts, (std::vector<std::string>{"Enter", "Tab", ""}));
  // Return and Tab were captured too, but only the last key counts. With code 0 the menu text
  // loses its tab and key name.
  EXPECT_EQ(shortcut().entries()[0].code, 0);
  EXPECT_EQ(itemText(open_), "開く");
}

TEST_F(ShortcutDialog, RestoringDefaultsChangesTheRowsAndCancelKeepsEverything) {
  // Entries 0 and 2 move away from their defaults and are saved, so that a restored row and an
  // unchanged file can both be recognised.
  shortcut().setCode(0, 'P' | kCtrl);
  shortcut().setCode(2, 'Q');
  ASSERT_TRUE(shortcut().save());
  const std::string saved = TestSupport::readWholeFile(keyboardFile());

  std::vector<std::string> keys;
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog&) {
    auto& list = tableField(dialog);
    // Without a clicked row nothing happens.
    chooseFromMenu(list, -1, ShortcutKeyDialog::kResetOne);
    keys.push_back(shownText(list, 0, 1).toStdString());
    // One row is restored before all of them, so each command's effect shows alone: row 2 goes
    // from Q to Space here, while row 0 keeps Ctrl+P until kResetAll.
    chooseFromMenu(list, 2, ShortcutKeyDialog::kResetOne);
    keys.push_back(shownText(list, 2, 1).toStdString());
    chooseFromMenu(list, -1, ShortcutKeyDialog::kResetAll);
    keys.push_back(shownText(list, 0, 1).toStdString());
    // Cancelled: the driver leaves without OK.
  });
  EXPECT_FALSE(ShortcutKeyDialog().open());
  EXPECT_EQ(keys, (std::vector<std::string>{"Ctrl+P", "Space", "Ctrl+O"}));
  // The restored keys lived only in the table's rows; the entries still hold what was set before
  // the dialog opened.
  EXPECT_EQ(codes(), (std::vector<int>{'P' | kCtrl, 0, 'Q'}));
  EXPECT_EQ(itemText(open_), "開く\tCtrl+P");
  EXPECT_EQ(TestSupport::readWholeFile(keyboardFile()), saved);
}

TEST_F(ShortcutDialog, ADefaultRestoredThenConfirmedLeavesTheFile) {
  shortcut().setCode(0, 'P' | kCtrl);
  ASSERT_TRUE(shortcut().save());
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog& window) {
    // Entry 0 returns from Ctrl+P to Ctrl+O. An entry that equals its default is not written, so
    // its record disappears and the file reads back empty.
    chooseFromMenu(tableField(dialog), 0, ShortcutKeyDialog::kResetOne);
    okButton(window)->click();
  });
  EXPECT_TRUE(ShortcutKeyDialog().open());
  EXPECT_EQ(codes(), (std::vector<int>{'O' | kCtrl, 0, ' '}));
  EXPECT_EQ(itemText(open_), "開く\tCtrl+O");
  EXPECT_EQ(TestSupport::readWholeFile(keyboardFile()), "");
}

TEST_F(ShortcutDialog, AlikeNamesAreToldApartByTheirSubMenus) {
  Window::BaseMenu& view = bar_.topMenu(Window::WindowMenuManager::Display);
  // Both submenus hang below the same top menu and hold an item of the same name, so the two
  // entries share the name 表示:ズームイン. They follow the fixture's three entries, as rows 3 and 4.
  Window::BaseMenu preview(view, "プレビュー編集の拡大表示");
  preview.insertItem("ズームイン", records("preview zoom in")).setShortcut(0x6B);
  Window::BaseMenu timeline(view, "レイヤー編集の拡大表示");
  timeline.insertItem("ズームイン", records("timeline zoom in")).setShortcut(0);
  std::vector<std::string> names;
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog& window) {
    auto& list = tableField(dialog);
    names = {shownText(list, 3, 0).toStdString(), shownText(list, 4, 0).toStdString()};
    click(list, cellCentre(list, 4, 1));
    press(keyBox(dialog), Qt::Key_Z, Qt::ControlModifier);
    okButton(window)->click();
  });
  EXPECT_TRUE(ShortcutKeyDialog().open());
  EXPECT_EQ(names, (std::vector<std::string>{"表示:ズームイン (プレビュー編集の拡大表示)",
                                             "表示:ズームイン (レイヤー編集の拡大表示)"}));
  // The stored name leaves out the submenu; occurrence=1 marks the second of the alike names,
  // counted from 0. The section number counts written records, so entry 4 lands in shortcut.0.
  EXPECT_EQ(TestSupport::readWholeFile(keyboardFile()),
            "[shortcut.0]\r\nname=表示:ズームイン\r\noccurrence=1\r\ncode=16474\r\n");
}

TEST(ShortcutDialogWithoutManager, HasNothingToShow) {
  // No shortcut service is held in this test. The driver would confirm a window if one appeared,
  // so a false result cannot come from a cancelled dialog.
  const Dialog::ScopedDialogDriver driver([](Dialog::DialogTemplate&, QDialog& window) {
    okButton(window)->click();
  });
  EXPECT_FALSE(ShortcutKeyDialog().open());
}

}  // namespace
