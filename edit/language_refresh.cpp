/*
 * Ties the language change to the edit windows: the constructor registers a callback with the
 * translation service, which opens and closes a full-refresh scope on the edit service.
 */
#include "edit/language_refresh.h"

#include <exception>

#include "edit/edit_service.h"
#include "edit/scene.h"
#include "system/log.h"
#include "system/translate_service.h"

namespace Edit {

void refreshEverything(EditService& edit) {
  if (!edit.currentScene()) return;
  try {
    auto scope = edit.beginUpdate();
    scope.updateLayer = true;
    scope.rebuildEffectSetting = true;
    scope.resetSettingSection = true;
    scope.updateEffectSetting = true;
    scope.updateTimeSetting = true;
    scope.updateColorSetting = true;
    scope.updateTextSetting = true;
    scope.notifyObject = true;
    scope.notifyLayer = true;
    scope.notifyScene = true;
    scope.notifyFocus = true;
    scope.notifyFrame = true;
    scope.sceneId = edit.currentScene()->id;
    // Closing inside the try lets a failed refresh end as a warning, so that the exception does
    // not travel into the language change.
    scope.close();
  } catch (const std::exception& failure) {
    System::Log::warn("Edit::refreshEverything", "windows not refreshed.\n%s", failure.what());
  }
}

LanguageRefresh::LanguageRefresh() {
  if (auto* translation = Translate::TranslateService::instance()) {
    refreshId_ = translation->addRefreshCallback(
        Translate::TranslateService::RefreshStep::RefreshViews, [] {
          // The service is looked up at each call rather than captured, so the callback does
          // nothing when there is none.
          if (auto* edit = EditService::instance()) refreshEverything(*edit);
        });
  }
}

LanguageRefresh::~LanguageRefresh() {
  if (auto* translation = Translate::TranslateService::instance(); translation && refreshId_)
    translation->removeRefreshCallback(refreshId_);
}

}  // namespace Edit
