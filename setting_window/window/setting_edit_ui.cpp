#include "setting_window/window/setting_edit_ui.h"

#include "setting_window/rows/setting_sub_windows.h"
#include "setting_window/window/setting_component.h"

namespace Component {

void SettingEditUi::refreshSettingWindows(const Edit::UpdateSection& scope) {
  if (SettingComponent* window = SettingComponent::instance()) window->refreshFromScope(scope);
  if (scope.updateColorSetting) SettingSubWindows::instance().updateTargetColor();
}

}  // namespace Component
