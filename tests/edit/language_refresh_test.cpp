// The last step of a language change: every window hears of a change of everything it
// shows, once, and nothing is heard of it after the refresh is released.
#include "edit/language_refresh.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "edit/edit_service.h"
#include "edit_test_support.h"
#include "system/scoped_install_folder.h"
#include "system/service_holder.h"
#include "system/translate_service.h"

namespace {

TEST(LanguageRefresh, ALanguageChangeTellsEveryListenerOnceAndOpensNoUndoStep) {
  TestSupport::ScopedInstallFolder install;
  System::ServiceHolder<Translate::TranslateService> translation;
  TestSupport::EditServices services;
  std::vector<std::string> heard;
  Event::EventService& events = services.events();
  events.cursorFrameChanged().add([&](int) { heard.push_back("frame"); });
  events.focusObjectChanged().add([&](const auto&) { heard.push_back("focus"); });
  events.sceneChanged().add([&](int scene) { heard.push_back("scene " + std::to_string(scene)); });
  events.editDataChanged().add([&](const auto&) { heard.push_back("data"); });
  events.layersChanged().add([&] { heard.push_back("layers"); });
  // The step count is taken before the change and compared at the end, so an undo step opened by
  // the refresh would show as a difference.
  const auto steps = services.scene().undoHistory.steps.size();
  {
    // The block is the lifetime of the refresh: its holder goes at the closing brace, ahead of the
    // second updateLanguage() below.
    System::ServiceHolder<Edit::LanguageRefresh> refresh;
    Translate::TranslateService::instance()->updateLanguage();
    // Comparing the whole vector fixes the order as well as the count, so a doubled, missing or
    // swapped event fails here.
    EXPECT_EQ(heard, (std::vector<std::string>{"data", "layers", "scene 0", "focus", "frame"}));
  }
  heard.clear();
  Translate::TranslateService::instance()->updateLanguage();
  EXPECT_TRUE(heard.empty()) << "released, it no longer runs";
  EXPECT_EQ(services.scene().undoHistory.steps.size(), steps);
}

TEST(LanguageRefresh, AScopeAlreadyOpenIsLeftAlone) {
  TestSupport::EditServices services;
  int layers = 0;
  services.events().layersChanged().add([&] { ++layers; });
  // The caller owns this scope. While it is open refreshEverything() reports no layer change and
  // leaves it open, so the test closes it itself.
  auto scope = services.edit().beginUpdate();
  Edit::refreshEverything(services.edit());
  EXPECT_EQ(layers, 0);
  EXPECT_FALSE(scope.isClosed());
  scope.close();
}

}  // namespace
