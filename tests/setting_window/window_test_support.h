#pragma once
// What the setting window tests share: the manager window with the style the window reads,
// the edit services over the test effects, the window's access for the effects (rows, hover
// actions, the preview's handles, and preset menus answered by the test), the edit UI that
// hands the closing scopes to the window, and the window itself over an object of several
// effects.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "edit/object.h"
#include "edit/scene.h"
#include "setting_window/window/effect_setting.h"
#include "setting_window/window/effect_setting_window_access.h"
#include "setting_window/window/setting_component.h"
#include "setting_window/window/setting_edit_ui.h"
#include "tests/edit/edit_test_support.h"
#include "tests/ui/control_test_support.h"
#include "ui/menu_popup.h"

namespace WindowTest {

inline constexpr int kHeaderHeight = 40;

class SettingWindowFixture : public ControlTest::ControlFixture {
 protected:
  // `scripts`: the registry's script step (TestSupport::TestRegistry).
  explicit SettingWindowFixture(std::function<void(Effect::EffectService&)> scripts = {})
      : services(std::move(scripts)) {
    Effect::setSettingWindowAccess(&access);
    Edit::setEditUi(&editUi);
    service().resize(1000, 800);
    window.emplace();
    service().resize(1000, 800);
  }
  ~SettingWindowFixture() override {
    window.reset();
    Edit::setEditUi(nullptr);
    Effect::setSettingWindowAccess(nullptr);
  }

  // An object on layer 0 from frame 0 to 99 with the chain (input, output, the filters).
  template <class... Filters>
  std::shared_ptr<Edit::Object> objectWith() {
    auto object = TestSupport::place(0, 0, 99);
    object->effects.push_back(std::make_shared<TestSupport::TestInput>());
    object->effects.push_back(std::make_shared<TestSupport::TestOutput>());
    (object->effects.push_back(std::make_shared<Filters>()), ...);
    return object;
  }
  // Makes the object the focus, as a click on the timeline does.
  void focus(const std::shared_ptr<Edit::Object>& object) {
    services.edit().setFocusObject(object);
  }
  Component::SettingComponent& win() { return *window; }
  Component::EffectSetting& block(size_t index) { return *window->blocks.at(index); }
  size_t undoSteps() {
    Undo::UndoHistory* history = services.undo().history();
    return history ? history->steps.size() : 0;
  }

  ControlTest::ScopedSettings settings{
      "SettingItemHeaderWidth=100\r\nSettingItemMarginWidth=4\r\nSettingHeaderHeight=40\r\n"};
  TestSupport::EditServices services;
  // The preset menus: they keep the entries shown and answer `answer` (nothing unless a test
  // sets it).
  struct Choices : Effect::SettingWindowAccess {
    std::optional<std::size_t> choose(const std::vector<std::string>& entries) override {
      shown = entries;
      return answer;
    }
    std::vector<std::string> shown;
    std::optional<std::size_t> answer;
  } choices;
  Component::EffectSettingWindowAccess access{choices};
  Component::SettingEditUi editUi;
  std::optional<Component::SettingComponent> window;
};

// The enabled state of the popup's item, as the menu shows it when it opens.
inline bool enabledItem(Window::PopupMenu& menu, const QString& text) {
  menu.updateMenuState();
  for (QAction* action : menu.menu()->actions())
    if (action->text() == text) return action->isEnabled();
  ADD_FAILURE() << "no item " << text.toStdString();
  return false;
}

}  // namespace WindowTest
