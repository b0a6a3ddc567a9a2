// Every item of the menu bar and of the windows' context menus either acts or is greyed by
// its enable test. Each item runs in a world of its own (the program's windows over a small
// project); an enabled item must change something the world can observe: the project, the
// scene's view, a setting, a window, a question, a dialog, a box, the clipboard, a popup or
// an event. An item that does nothing fails, unless the table of exceptions below names it
// with the reason.
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "main_window/lists/object_button_control.h"
#include "main_window/lists/scene_button_control.h"
#include "tests/menu/menu_world.h"
#include "ui/menu_bar.h"

namespace {

using MenuTest::World;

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

std::string withoutKey(const QString& text) {
  const std::string whole = text.toStdString();
  return whole.substr(0, whole.find('\t'));
}

// One item of a menu tree: its action indices from the top menu down, its name, whether it
// could be chosen (its own test and those of the sub-menus above it), and whether it is the
// current one of a choice (a checked radio item: choosing it again keeps the value).
struct Item {
  std::vector<int> indices;
  std::string name;
  bool enabled = false;
  bool currentChoice = false;
};

void collect(const QMenu& menu, const std::string& prefix, bool enabled, std::vector<int>& indices,
             std::vector<Item>& items) {
  const QList<QAction*> actions = menu.actions();
  for (int i = 0; i < actions.size(); ++i) {
    const QAction* action = actions[i];
    if (action->isSeparator()) continue;
    indices.push_back(i);
    const std::string name = prefix + withoutKey(action->text());
    const bool on = enabled && action->isEnabled();
    if (action->menu())
      collect(*action->menu(), name + " > ", on, indices, items);
    else
      items.push_back({indices, name, on, action->actionGroup() && action->isChecked()});
    indices.pop_back();
  }
}

void closePopups() {
  for (int guard = 0; guard < 8 && QApplication::activePopupWidget(); ++guard)
    QApplication::activePopupWidget()->close();
}

void pressKey(QWidget* target, Qt::Key key) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// Plays the user for the context menus that open while it lives: the first one is handed to
// `onFirst`; any later one (a popup that a chosen command opens) is counted and closed.
class PopupPilot {
 public:
  PopupPilot(World& world, std::function<void(QMenu&)> onFirst)
      : world_(world), onFirst_(std::move(onFirst)) {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start();
  }
  bool sawFirst() const { return first_; }

 private:
  void tick() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    if (!first_ && onFirst_) {
      first_ = true;
      onFirst_(*menu);
      return;
    }
    ++world_.seen.popups;
    closePopups();
  }

  World& world_;
  std::function<void(QMenu&)> onFirst_;
  QTimer timer_;
  bool first_ = false;
};

// Chooses the item at `indices` of the open menu with the keys, as the user does.
void chooseWithKeys(QMenu& top, const std::vector<int>& indices) {
  QMenu* menu = &top;
  for (std::size_t level = 0; level < indices.size(); ++level) {
    QAction* action = menu->actions().at(indices[level]);
    menu->setActiveAction(action);
    if (level + 1 == indices.size()) {
      pressKey(menu, Qt::Key_Return);
      break;
    }
    pressKey(menu, Qt::Key_Right);
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      ADD_FAILURE() << "a sub-menu did not open";
      break;
    }
  }
  closePopups();
}

// A context menu of a window: how to prepare the world and how to open the menu.
struct Source {
  std::string name;
  std::function<void(World&)> prepare;  // none: the world as it starts
  std::function<void(World&)> open;
};

int rowY(World& world, int layer) {
  const Component::EditComponent& timeline = world.timeline();
  return (layer - timeline.firstLayer()) * timeline.layerHeight + timeline.layerHeight / 2;
}

std::vector<Source> sources() {
  const auto selectImage = [](World& world) { world.edit().selectObject(world.imageObject, true); };
  return {
      {"レイヤー編集(空き)", nullptr,
       [](World& w) {
         w.timeline().objectArea.procContextMenu(w.timeline().frameToPixel(200), rowY(w, 5));
       }},
      {"レイヤー編集(オブジェクト)", nullptr,
       [](World& w) {
         w.timeline().objectArea.procContextMenu(w.timeline().frameToPixel(80), rowY(w, 1));
       }},
      // The headers' menu is the hovered layer's: the pointer comes to it first.
      {"レイヤーヘッダー", nullptr,
       [](World& w) {
         w.timeline().layerHeaders.procMouseMove(10, rowY(w, 1));
         w.timeline().layerHeaders.procContextMenu(10, rowY(w, 1));
       }},
      {"タイムゲージ", nullptr, [](World& w) { w.timeline().ruler.procContextMenu(100, 5); }},
      {"シーンボタン", nullptr, [](World& w) { w.timeline().sceneButton.procContextMenu(0, 0); }},
      {"プレビュー", nullptr, [](World& w) { w.preview().procContextMenu(10, 10); }},
      {"プレビュー(選択)", selectImage, [](World& w) { w.preview().procContextMenu(10, 10); }},
      {"プレイヤーバー", nullptr, [](World& w) { w.preview().playerBar.procContextMenu(0, 0); }},
      {"音量", nullptr,
       [](World& w) { w.preview().playerBar.volumeButton.procContextMenu(0, 0); }},
      {"拡大率", nullptr, [](World& w) { w.preview().playerBar.zoomButton.procContextMenu(0, 0); }},
      {"シーンリスト", nullptr, [](World& w) { w.sceneList().procContextMenu(0, 0); }},
      {"シーンリストの行", nullptr,
       [](World& w) {
         auto& row = static_cast<Component::SceneButtonControl&>(*w.sceneList().list.items.at(0));
         row.procContextMenu(0, 0);
       }},
      {"オブジェクトリスト", nullptr, [](World& w) { w.objectList().procContextMenu(0, 0); }},
      {"オブジェクトリストの行", nullptr,
       [](World& w) {
         auto& row =
             static_cast<Component::ObjectButtonControl&>(*w.objectList().list.items.at(0));
         row.procContextMenu(0, 0);
       }},
      {"メディアエクスプローラー", nullptr, [](World& w) { w.explorer().procContextMenu(0, 0); }},
      {"ログ", nullptr, [](World& w) { w.log().procContextMenu(0, 0); }},
  };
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
    auto& bar = Window::WindowService::instance()->menuManager();
    bar.updateMenuState();
    for (int position = 0; position < Window::WindowMenuManager::kTopMenuCount; ++position) {
      const auto* top = qobject_cast<QMenu*>(bar.topMenu(position).handle());
      ASSERT_NE(top, nullptr);
      std::vector<int> indices;
      std::vector<Item> found;
      collect(*top, std::string(Window::WindowMenuManager::kCaptions[position]) + ": ", true,
              indices, found);
      for (auto& item : found) items.emplace_back(position, std::move(item));
    }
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
      auto& bar = Window::WindowService::instance()->menuManager();
      bar.updateMenuState();
      QMenu* menu = qobject_cast<QMenu*>(bar.topMenu(position).handle());
      QAction* action = nullptr;
      for (std::size_t level = 0; menu && level < item.indices.size(); ++level) {
        action = menu->actions().value(item.indices[level]);
        if (!action) break;
        menu = action->menu();
      }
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
