/*
 * Routes the edit model's requests to the setting windows that are open. Windows are looked up
 * through instance() on each call, so one that is absent is simply skipped. The two lock waits
 * hand over to the helpers of edit_lock_wait.h.
 */
#include "setting_window/window/setting_edit_ui.h"

#include "setting_window/rows/setting_sub_windows.h"
#include "setting_window/text/effect_text_setting_component.h"
#include "setting_window/window/edit_lock_wait.h"
#include "setting_window/time_control/effect_time_setting_component.h"
#include "setting_window/window/setting_component.h"

namespace Component {

void SettingEditUi::refreshSettingWindows(const Edit::UpdateSection& scope) {
  if (SettingComponent* window = SettingComponent::instance()) window->refreshFromScope(scope);
  if (scope.updateColorSetting) SettingSubWindows::instance().updateTargetColor();
  if (auto* text = EffectTextSettingComponent::instance()) text->refreshFromScope(scope);
  if (EffectTimeSettingComponent* window = EffectTimeSettingComponent::instance())
    window->refreshFromScope(scope);
}

// Without a time-control window the request is dropped and the item is left as it is.
void SettingEditUi::showTimeControl(const std::shared_ptr<Edit::Object>& object,
                                    Effect::EffectItemNumber& item) {
  if (EffectTimeSettingComponent* window = EffectTimeSettingComponent::instance())
    window->showTargetMovement(object, item);
}

bool SettingEditUi::waitForEditLock(const std::function<bool()>& tryTake,
                                    std::chrono::milliseconds quiet) {
  return waitForEditLockInWindow(tryTake, quiet);
}

bool SettingEditUi::waitForEditLockQuietly(const std::function<bool()>& tryTake,
                                           std::chrono::milliseconds wait) {
  // The Component:: prefix selects the free function; the bare name would find this method and
  // recurse. An empty result means it gave no answer, so the base class waits instead.
  if (const std::optional<bool> taken = Component::waitForEditLockQuietly(tryTake, wait))
    return *taken;
  return EditUi::waitForEditLockQuietly(tryTake, wait);
}

}  // namespace Component
