// Every item of the menu bar and of the windows' context menus either acts or is greyed by
// its enable test. Each item runs in a world of its own (the program's windows over a small
// project); an enabled item must change something the world can observe: the project, the
// scene's view, a setting, a window, a question, a dialog, a box, the clipboard, a popup or
// an event. An item that does nothing fails, unless the table of exceptions below names it
// with the reason.
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/menu/menu_walk.h"
#include "tests/menu/menu_world.h"
#include "ui/menu_bar.h"

namespace {

using MenuTest::World;
using MenuTest::collect;
using MenuTest::Item;
using MenuTest::PopupPilot;
using MenuTest::Source;
using MenuTest::chooseWithKeys;
using MenuTest::closePopups;
using MenuTest::sources;

// Items whose effect lies outside the walk's view, by "<menu>: <item path>"; a name ending
// in "*" stands for every item whose name begins with the rest.
//
// They are the items that end the program, and items that act only through a service the
// walk does not start (the render service, the input service, the graphics device, the
// translation service); their own tests cover them.
const std::map<std::string, std::string>& exceptions() {
  static const std::map<std::string, std::string> table{
      {"ファイル: 終了", "ends the program (not run here; the desktop tests close it)"},
      {"設定: 入力プラグインの設定", "needs the input service (its dialog tests start one)"},
      {"設定: 画面・色の設定", "needs the graphics device (its dialog test starts one)"},
      {"設定: 言語の設定", "needs the translation service (the settings menu tests start one)"},
      {"ファイル: プロジェクトを保存して終了", "ends the program (not run here)"},
      {"編集: クリップボードにイメージをコピー", "renders on the render worker"},
      {"編集: クリップボードにイメージをコピー(背景透過)", "renders on the render worker"},
      {"表示: プレビュー再生 > プレビュー再生・停止", "plays through the render service"},
      {"表示: プレビュー再生 > プレビュー再生・一時停止", "plays through the render service"},
      {"プレイヤーバー: 再生", "plays through the render service"},
      {"音量: *", "the volume is the render service's player's"},
  };
  return table;
}

// The reason an item is excepted, or null.
const std::string* exceptionFor(const std::string& name) {
  for (const auto& [pattern, reason] : exceptions()) {
    const bool prefix = !pattern.empty() && pattern.back() == '*';
    if (prefix ? name.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0 : name == pattern)
      return &reason;
  }
  return nullptr;
}

// Items not run at all: they would end the test program.
bool mustNotRun(const std::string& name) {
  return name == "ファイル: 終了" || name == "ファイル: プロジェクトを保存して終了";
}

class MenuWalkTest : public ::testing::Test {
 protected:
  // Runs `choose` on a fresh world and checks that the enabled item did something.
  void expectActs(const std::string& name, const std::function<void(World&)>& prepare,
                  const std::function<void(World&)>& choose) {
    World world;
    if (prepare) prepare(world);
    const std::vector<std::string> before = world.observe();
    choose(world);
    const std::vector<std::string> after = world.observe();
    const bool acted = before != after;
    if (exceptionFor(name)) {
      excepted_.insert(name);
      if (acted) actingExceptions_.push_back(name);
      return;
    }
    EXPECT_TRUE(acted) << name << " is enabled and did nothing";
  }

  void reportExceptions() {
    for (const auto& name : actingExceptions_)
      std::cout << "[ exception acts now, it can leave the table ] " << name << "\n";
  }

  std::set<std::string> excepted_;
  std::vector<std::string> actingExceptions_;
};

TEST_F(MenuWalkTest, EveryMenuBarItemActsOrIsGreyed) {
  std::vector<std::pair<int, Item>> items;
  {
    World world;
    items = MenuTest::menuBarItems(false);
  }
  ASSERT_GT(items.size(), 60u);
  int run = 0;
  for (const auto& entry : items) {
    const int position = entry.first;
    const Item& item = entry.second;
    if (!item.enabled || item.currentChoice || mustNotRun(item.name)) {
      if (mustNotRun(item.name)) EXPECT_NE(exceptionFor(item.name), nullptr) << item.name;
      continue;
    }
    ++run;
    expectActs(item.name, nullptr, [&](World& world) {
      QAction* action = MenuTest::menuBarAction(position, item.indices);
      ASSERT_NE(action, nullptr) << item.name;
      ASSERT_TRUE(action->isEnabled()) << item.name;
      const PopupPilot pilot(world, {});
      action->trigger();
    });
  }
  EXPECT_GT(run, 40);
  reportExceptions();
}

TEST_F(MenuWalkTest, EveryContextMenuItemActsOrIsGreyed) {
  int run = 0;
  for (const Source& source : sources()) {
    SCOPED_TRACE(source.name);
    std::vector<Item> items;
    {
      World world;
      if (source.prepare) source.prepare(world);
      const PopupPilot pilot(world, [&](QMenu& menu) {
        std::vector<int> indices;
        collect(menu, source.name + ": ", true, indices, items);
        closePopups();
      });
      source.open(world);
      EXPECT_TRUE(pilot.sawFirst()) << "no menu opened";
    }
    EXPECT_FALSE(items.empty());
    for (const Item& item : items) {
      if (!item.enabled || item.currentChoice) continue;
      ++run;
      expectActs(item.name, source.prepare, [&](World& world) {
        const PopupPilot pilot(world, [&](QMenu& menu) { chooseWithKeys(menu, item.indices); });
        source.open(world);
      });
    }
  }
  EXPECT_GT(run, 100);
  reportExceptions();
}

}  // namespace
