#pragma once
// The menu walk's tools: an item tree collected from a menu, a pilot that plays the user for
// the context menus that open, and the windows' context menus with how to open each.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "main_window/lists/object_button_control.h"
#include "main_window/lists/scene_button_control.h"
#include "tests/menu/menu_world.h"
#include "ui/menu_bar.h"

namespace MenuTest {

inline std::string withoutKey(const QString& text) {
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

inline void collect(const QMenu& menu, const std::string& prefix, bool enabled, std::vector<int>& indices,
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

// Every item of the menu bar of the world that runs now, with its top menu's position. Each
// name begins with its top menu's caption: the program's own (`shownCaptions` false) or the
// one shown.
inline std::vector<std::pair<int, Item>> menuBarItems(bool shownCaptions) {
  std::vector<std::pair<int, Item>> items;
  auto& bar = Window::WindowService::instance()->menuManager();
  bar.updateMenuState();
  for (int position = 0; position < Window::WindowMenuManager::kTopMenuCount; ++position) {
    const auto* top = qobject_cast<QMenu*>(bar.topMenu(position).handle());
    if (!top) {
      ADD_FAILURE() << "no top menu at " << position;
      continue;
    }
    const std::string caption = shownCaptions ? top->title().toStdString()
                                              : Window::WindowMenuManager::kCaptions[position];
    std::vector<int> indices;
    std::vector<Item> found;
    collect(*top, caption + ": ", true, indices, found);
    for (auto& item : found) items.emplace_back(position, std::move(item));
  }
  return items;
}

// The action of the menu bar's item at `indices` under the top menu at `position`, with the
// menus' enable tests run first; null when there is none.
inline QAction* menuBarAction(int position, const std::vector<int>& indices) {
  auto& bar = Window::WindowService::instance()->menuManager();
  bar.updateMenuState();
  QMenu* menu = qobject_cast<QMenu*>(bar.topMenu(position).handle());
  QAction* action = nullptr;
  for (std::size_t level = 0; menu && level < indices.size(); ++level) {
    action = menu->actions().value(indices[level]);
    if (!action) return nullptr;
    menu = action->menu();
  }
  return action;
}

inline void closePopups() {
  for (int guard = 0; guard < 8 && QApplication::activePopupWidget(); ++guard)
    QApplication::activePopupWidget()->close();
}

inline void pressKey(QWidget* target, Qt::Key key) {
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
inline void chooseWithKeys(QMenu& top, const std::vector<int>& indices) {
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

inline int rowY(World& world, int layer) {
  const Component::EditComponent& timeline = world.timeline();
  return (layer - timeline.firstLayer()) * timeline.layerHeight + timeline.layerHeight / 2;
}

inline std::vector<Source> sources() {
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

}  // namespace MenuTest
