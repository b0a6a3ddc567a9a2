// The menus on the offscreen platform: command ids, what a menu does when it opens, the
// item lists, context menus and the rebuild after a language change.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <stdexcept>
#include <string>
#include <vector>

#include "system/active_language.h"
#include "system/scoped_install_folder.h"
#include "system/file.h"
#include "system/service_holder.h"
#include "system/temp_folder.h"
#include "system/translate_service.h"
#include "ui/keyboard_shortcut.h"
#include "ui/loop_guard.h"
#include "ui/menu_bar.h"
#include "ui/menu_item_list.h"
#include "ui/menu_popup.h"
#include "ui/window_service.h"

namespace {

using Window::BaseMenu;
using Window::MenuItem;
using Window::PopupMenu;
using Window::WindowMenuManager;
using Window::WindowMenu::ItemList;

// Drives real menus and compares what they hold afterwards. texts() flattens a menu into its
// captions, with "-" for a separator, and openAndClose() shows a drop-down so that its states,
// texts and item lists are refreshed. chooseInNextPopup() queues the key press for a context menu,
// whose show() does not return until the menu is closed. The tests change the variables their menu
// callbacks read, open the menu again and look at the actions. The language tests also follow the
// shortcut entries, which must come and go with the menu items they belong to.
std::vector<std::string> texts(const QWidget* menu) {
  std::vector<std::string> result;
  for (const QAction* action : menu->actions())
    result.push_back(action->isSeparator() ? "-" : action->text().toStdString());
  return result;
}

// Opens a menu as the user does and closes it again: it runs what opening a menu runs.
void openAndClose(QWidget* menu) {
  // The parameter is a plain widget, so the cast checks that it really is a drop-down menu. A
  // failed ASSERT leaves this helper and not the test that called it.
  auto* drop = qobject_cast<QMenu*>(menu);
  ASSERT_NE(drop, nullptr);
  // popup() returns at once, so no event loop runs before hide(). Whatever opening a menu
  // refreshes has to happen inside this call.
  drop->popup(QPoint(0, 0));
  drop->hide();
}

// While the next context menu is shown: chooses the item at `index`, or closes the menu
// without a choice when the index is negative.
void chooseInNextPopup(int index) {
  // The timer fires when an event loop runs, which here is the one inside the coming show(), so
  // this helper has to be called before it. The index is captured by value because the function
  // has returned by then.
  QTimer::singleShot(0, [index] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    if (index < 0) {
      // Escape closes the menu without a choice. The return below keeps a negative index away from
      // at(), which needs a valid one.
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(menu, &escape);
      return;
    }
    // The index counts actions, separators included. Return triggers the active action, so the
    // action is made active before the key is sent.
    menu->setActiveAction(menu->actions().at(index));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(menu, &enter);
  });
}

// Ids are handed out per root. The submenu goes on with 40002 after its parent's two items, while
// the second root starts at 40000 again. The submenu itself takes position 2 in its parent but
// uses up no id, since 40002 goes to its first item.
TEST(Menu, EveryRootNumbersItsCommandsFrom40000) {
  PopupMenu first;
  PopupMenu second;
  EXPECT_EQ(first.insertItem("a", [] {}).commandId(), 40000);
  EXPECT_EQ(first.insertItem("b", [] {}).commandId(), 40001);
  BaseMenu sub(first, "sub");
  EXPECT_EQ(sub.insertItem("c", [] {}).commandId(), 40002);
  EXPECT_EQ(second.insertItem("d", [] {}).commandId(), 40000);
  EXPECT_EQ(first.getSubMenuPosition(sub), 2);
  EXPECT_EQ(second.getSubMenuPosition(sub), -1);
  EXPECT_EQ(texts(first.handle()), (std::vector<std::string>{"a", "b", "sub"}));
}

// The log keeps the order of events: the callback given to show() writes "closed" and the command
// adds its letter with a leading comma. "closed,b(popup)" therefore shows that the command ran
// after the closing, with the popup flag set.
TEST(Menu, APopupRunsTheChosenItemAfterItClosed) {
  struct Case {
    int choose;
    std::string expected;
  };
  for (const Case& c : {Case{1, "closed,b(popup)"}, Case{-1, "closed"}}) {
    std::string log;
    PopupMenu menu;
    menu.insertItem("a", [&] { log += ",a"; });
    menu.insertSeparator();
    menu.insertItem("b", [&] {
      log += ",b";
      if (PopupMenu::isRunningPopupCommand()) log += "(popup)";
    });
    // Item 1 is action 2 in the row a, separator, b. A negative choice is passed on as -1, because
    // adding one would choose a.
    chooseInNextPopup(c.choose < 0 ? -1 : c.choose + 1);  // the separator counts
    menu.show([&] { log += "closed"; });
    EXPECT_EQ(log, c.expected) << c.choose;
    EXPECT_FALSE(PopupMenu::isRunningPopupCommand());
  }
}

// Here the exception leaves show() and reaches its caller. The flag has to be reset on that way
// out too, or later commands would take themselves for popup commands.
TEST(Menu, AFailingPopupCommandClearsThePopupFlag) {
  PopupMenu menu;
  menu.insertItem("a", [] { throw std::runtime_error("fails"); });
  chooseInNextPopup(0);
  EXPECT_THROW(menu.show(), std::runtime_error);
  EXPECT_FALSE(PopupMenu::isRunningPopupCommand());
}

// The items go in through the MenuSink interface that PopupMenu implements. Each action carries
// its command id as its data, and runCommand() finds the command by it. The two commands add 1 and
// 10, so the sum tells which of them ran.
TEST(Menu, AMenuSinkItemCanBeGreyAndRunsItsAction) {
  PopupMenu menu;
  int runs = 0;
  System::MenuSink& sink = menu;
  sink.appendItem("on", [&] { ++runs; });
  sink.appendSeparator();
  sink.appendItem("off", [&] { runs += 10; }, false);
  const QList<QAction*> actions = menu.menu()->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_TRUE(actions[0]->isEnabled());
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_FALSE(actions[2]->isEnabled());
  EXPECT_TRUE(menu.runCommand(actions[0]->data().toInt()));
  EXPECT_EQ(runs, 1);
}

TEST(Menu, AContextMenuAppliesItsOwnTablesWhenShown) {
  // The bar and the context menu both number from 40000: each keeps its own tables.
  WindowMenuManager bar;
  const MenuItem barItem = bar.topMenu(WindowMenuManager::Edit).insertItem("bar", [] {});
  PopupMenu menu;
  MenuItem item = menu.insertItem("popup", [] {});
  item.setEnable([] { return false; });
  item.setText([] { return std::string("now"); });
  ASSERT_EQ(item.commandId(), barItem.commandId());
  // Starts as the opposite of the expected value, so the test fails if the timer below does not
  // run.
  bool enabledWhileShown = true;
  std::string textWhileShown;
  // Queued before the closing key press, so that it reads the action while the menu is still open.
  QTimer::singleShot(0, [&] {
    enabledWhileShown = item.action()->isEnabled();
    textWhileShown = item.action()->text().toStdString();
  });
  chooseInNextPopup(-1);
  menu.show();
  EXPECT_FALSE(enabledWhileShown);
  EXPECT_EQ(textWhileShown, "now");
  // Opening the bar's menu applies the bar's own tables. Had the popup's entries for the same id
  // been found there, this item would turn grey and read "now".
  openAndClose(bar.topMenu(WindowMenuManager::Edit).handle());
  EXPECT_TRUE(barItem.action()->isEnabled());
  EXPECT_EQ(barItem.action()->text().toStdString(), "bar");
}

// Each test gets a new bar, so its ids start at 40000 and no predicates or item lists are left
// from another test.
class MenuBar : public ::testing::Test {
 protected:
  WindowMenuManager bar;
};

TEST_F(MenuBar, HasTheFiveTopMenusInOrder) {
  EXPECT_EQ(texts(bar.menuBar()),
            (std::vector<std::string>{"ファイル", "編集", "表示", "設定", "その他"}));
  // Names such as File and Edit are used as positions in the bar, so their values and the order of
  // the captions have to agree.
  for (int position = 0; position < WindowMenuManager::kTopMenuCount; ++position) {
    EXPECT_EQ(bar.getSubMenuPosition(bar.topMenu(position)), position);
    EXPECT_EQ(bar.subMenuText(position).position, position);
  }
}

TEST(WindowMenuBar, TheWindowCarriesTheBarAcrossItsTop) {
  System::ServiceHolder<Window::WindowService> holder;
  auto& service = *Window::WindowService::instance();
  QMenuBar* bar = service.menuManager().menuBar();
  EXPECT_EQ(bar->parentWidget(), service.window());
  EXPECT_EQ(bar->geometry().topLeft(), QPoint(0, 0));
  // The width is read straight after resize() without running the event loop, so the bar has to
  // follow the window at once.
  service.window()->resize(700, 500);
  EXPECT_EQ(bar->width(), 700);
}

TEST_F(MenuBar, ChoosingAnItemRunsItsCommandAndAnExceptionStaysInTheLoopGuard) {
  int runs = 0;
  const MenuItem item = bar.topMenu(WindowMenuManager::File).insertItem("開く", [&] { ++runs; });
  const MenuItem failing = bar.topMenu(WindowMenuManager::File).insertItem("壊れた", [] {
    throw std::runtime_error("broken command");
  });
  item.action()->trigger();
  EXPECT_EQ(runs, 1);
  // The command runs inside a Qt signal, which an exception must not pass through. The guard keeps
  // it until rethrowPending() throws it from ordinary code.
  failing.action()->trigger();
  EXPECT_TRUE(Window::hasPendingException());
  EXPECT_THROW(Window::rethrowPending(), std::runtime_error);
  // No item of this bar has the id 40999, and runCommand() reports an unknown id with false
  // instead of failing.
  EXPECT_FALSE(bar.runCommand(40999));
}

// The predicates and the text function capture the three variables by reference and are asked
// again on each opening. Changing the variables is enough; the items are not registered anew.
TEST_F(MenuBar, OpeningAMenuAppliesTheEnableCheckAndTextTables) {
  BaseMenu& view = bar.topMenu(WindowMenuManager::Display);
  bool enabled = false;
  bool checked = true;
  std::string text = "100%";
  MenuItem a = view.insertItem("a", [] {});
  a.setEnable([&] { return enabled; });
  // An id keeps its first predicate.
  a.setEnable([] { return true; });
  MenuItem b = view.insertItem("b", [] {}).setRadioCheck();
  b.setCheck([&] { return checked; });
  // The part behind the tab is the shortcut. setText() replaces what stands before it, so
  // "zoom\tCtrl+Z" becomes "100%\tCtrl+Z".
  MenuItem c = view.insertItem("zoom\tCtrl+Z", [] {});
  c.setText([&] { return text; });

  openAndClose(view.handle());
  // The second predicate answers true, so a would be enabled here if it had replaced the first.
  EXPECT_FALSE(a.action()->isEnabled());
  EXPECT_TRUE(b.action()->isChecked());
  EXPECT_EQ(c.action()->text().toStdString(), "100%\tCtrl+Z");

  enabled = true;
  checked = false;
  text = "200%";
  openAndClose(view.handle());
  EXPECT_TRUE(a.action()->isEnabled());
  EXPECT_FALSE(b.action()->isChecked());
  EXPECT_EQ(c.action()->text().toStdString(), "200%\tCtrl+Z");
}

TEST_F(MenuBar, AnItemListIsRebuiltNumberedOnEveryOpening) {
  BaseMenu& file = bar.topMenu(WindowMenuManager::File);
  BaseMenu recent(file, "最近使ったファイル");
  std::vector<std::string> files = {"a.vlp2", "b.vlp2", "c.vlp2"};
  std::vector<int> chosen;
  // Reserves eight ids, 40000 to 40007, however many texts there are. The callback receives the id
  // less the first one, so 40002 arrives as index 2.
  ItemList& list = ItemList::add(recent, 8, [&](int index) { chosen.push_back(index); },
                                 [&] { return files; });
  bar.topMenu(WindowMenuManager::Edit).insertItem("next", [] {});
  EXPECT_EQ(list.firstCommandId(), 40000);

  // The parent is opened, not the list's own submenu: that already has to fill the submenu.
  openAndClose(file.handle());
  EXPECT_EQ(texts(recent.handle()),
            (std::vector<std::string>{"&1 a.vlp2", "&2 b.vlp2", "&3 c.vlp2"}));
  // The reserved ids stay the list's: the next item took the id after them.
  EXPECT_TRUE(bar.runCommand(40002));
  // 40008 is "next" in the Edit menu. Its empty command adds nothing to chosen, which ends as 2
  // from the id above and 1 from the action below.
  EXPECT_TRUE(bar.runCommand(40008));
  recent.handle()->actions().at(1)->trigger();
  EXPECT_EQ(chosen, (std::vector<int>{2, 1}));

  // A long text is cut; more texts than ids are dropped.
  files = {std::string(300, 'x'), "2", "3", "4", "5", "6", "7", "8", "9"};
  openAndClose(file.handle());
  const std::vector<std::string> shown = texts(recent.handle());
  // Nine texts meet eight ids, so the last one is dropped. The cut to 256 is made before the
  // number goes in front: 300 x become 256 behind "&1 ".
  ASSERT_EQ(shown.size(), 8u);
  EXPECT_EQ(shown[0], "&1 " + std::string(256, 'x'));
  EXPECT_EQ(shown[7], "&8 8");
}

// registerShortcuts() fixes the list with the names it has at that moment, and the texts carry no
// numbers. The shortcut entries hold command ids, so a rebuilt list could put another text under
// an id that already has a key.
TEST_F(MenuBar, AFixedItemListRegistersItsShortcutsAndIsNotRebuilt) {
  TestSupport::ScopedInstallFolder install;
  System::ServiceHolder<Window::Shortcut> shortcuts;
  BaseMenu& file = bar.topMenu(WindowMenuManager::File);
  BaseMenu exports(file, "プラグイン出力");
  std::vector<std::string> names = {"動画", "音声"};
  ItemList& list = ItemList::add(exports, 4, [](int) {}, [&] { return names; });
  list.registerShortcuts("プラグイン出力");
  names = {"other"};
  openAndClose(file.handle());
  EXPECT_EQ(texts(exports.handle()), (std::vector<std::string>{"動画", "音声"}));
  const auto& entries = Window::Shortcut::instance()->entries();
  ASSERT_EQ(entries.size(), 2u);
  // The entry's name is the given caption, a colon and the text. The code is 0 until a key is set,
  // and the id is 40000 plus the index 1.
  EXPECT_EQ(entries[1].name, "プラグイン出力:音声");
  EXPECT_EQ(entries[1].code, 0);
  EXPECT_EQ(entries[1].commandId, 40001);
}

// The menus of a language: the captions and items come out of its table.
constexpr const char* kEnglish =
    "[Menu]\r\nファイル=File\r\n編集=Edit\r\n開く=Open\r\n言語=Language\r\n";

TEST(MenuLanguage, ALanguageChangeRebuildsTheMenusWithoutStaleCommandsOrShortcuts) {
  TestSupport::ActiveLanguage english(kEnglish);
  System::ServiceHolder<Window::Shortcut> shortcuts;
  auto& translation = *Translate::TranslateService::instance();
  WindowMenuManager bar;
  int opened = 0;
  int builds = 0;
  // The builder runs at once and again after each language change, which makes the two builds
  // counted below.
  bar.setMenuBuilder(WindowMenuManager::File, [&](BaseMenu& file) {
    ++builds;
    file.insertItem("開く", [&] { ++opened; }).setShortcut('O' | Window::KeyCode::kCtrl);
    BaseMenu recent(file, "最近使ったファイル");
    ItemList::add(recent, 2, [](int) {}, [] { return std::vector<std::string>{"a"}; });
    // Changing the language from the menu clears the menu the command came from.
    file.insertItem("言語", [&] {
      translation.language.clear();
      translation.updateLanguage();
    });
  });
  EXPECT_EQ(texts(bar.menuBar()).front(), "File");
  // 最近使ったファイル has no entry in the table, so it stays as it is among the translated items.
  EXPECT_EQ(texts(bar.topMenu(WindowMenuManager::File).handle()),
            (std::vector<std::string>{"Open\tCtrl+O", "最近使ったファイル", "Language"}));
  // The shortcut shows the menu's names and is kept under the program's own: a key chosen
  // under one language is found under another.
  EXPECT_EQ(Window::Shortcut::instance()->entries().at(0).name, "ファイル:開く");
  EXPECT_EQ(Window::Shortcut::instance()->displayName(0), "File:Open");
  // The builder asks for Ctrl+O both times, but the key set here has to win after the rebuild, as
  // the item then shows Ctrl+P.
  Window::Shortcut::instance()->setCode(0, 'P' | Window::KeyCode::kCtrl);
  ASSERT_TRUE(Window::Shortcut::instance()->save());
  const std::string saved =
      TestSupport::readWholeFile(System::FileName::expandVariable(Window::Shortcut::kFilePath));
  EXPECT_NE(saved.find("name=ファイル:開く\r\n"), std::string::npos) << saved;

  bar.topMenu(WindowMenuManager::File).handle()->actions().at(2)->trigger();
  ASSERT_FALSE(Window::hasPendingException());
  // With no event loop running, objects passed to deleteLater() stay alive until these events are
  // sent by hand. The checks below then see what is really left.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  EXPECT_EQ(builds, 2);
  EXPECT_EQ(texts(bar.menuBar()).front(), "ファイル");
  EXPECT_EQ(texts(bar.topMenu(WindowMenuManager::File).handle()),
            (std::vector<std::string>{"開く\tCtrl+P", "最近使ったファイル", "言語"}));
  // One entry, one item list, ids from 40000 again.
  const auto& entries = Window::Shortcut::instance()->entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "ファイル:開く");
  EXPECT_EQ(Window::Shortcut::instance()->displayName(0), "ファイル:開く");
  EXPECT_EQ(bar.itemLists().size(), 1u);
  // One id for 開く, two reserved by the list and one for 言語 make 4. Commands left from the first
  // build would raise the number.
  EXPECT_EQ(bar.commandCount(), 4u);
  EXPECT_TRUE(Window::Shortcut::instance()->procKeyDown('P', Window::KeyCode::kCtrl));
  EXPECT_EQ(opened, 1);
}

// The inner block ends the menu while the shortcut service lives on. An entry left behind would
// point to a command that is gone, so the entry has to go and the key has to be refused.
TEST(MenuLanguage, ADestroyedContextMenuTakesItsShortcutsAlong) {
  TestSupport::ScopedInstallFolder install;
  System::ServiceHolder<Window::Shortcut> shortcuts;
  auto& shortcut = *Window::Shortcut::instance();
  {
    PopupMenu menu;
    menu.insertItem("a", [] {}).setShortcut('A');
    EXPECT_EQ(shortcut.entries().size(), 1u);
  }
  EXPECT_TRUE(shortcut.entries().empty());
  EXPECT_FALSE(shortcut.procKeyDown('A', 0));
}

}  // namespace
