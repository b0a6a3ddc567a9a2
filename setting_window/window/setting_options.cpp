/*
 * Ties each stored option key to the member it fills and the default it starts from, as one table
 * that settings code can walk in order.
 */
#include "setting_window/window/setting_options.h"

namespace Component {

std::span<const System::Config::Entry<SettingRowOptions>> settingRowOptionEntries() {
  using Entry = System::Config::Entry<SettingRowOptions>;
  // Static because the returned span only points at the array, which has to outlive the call.
  static const Entry entries[] = {
      {"SectionViewMode", &SettingRowOptions::sectionViewMode, 2},
      {"SlideMouseHidden", &SettingRowOptions::slideMouseHidden, 0},
      {"SliderButtonHidden", &SettingRowOptions::sliderButtonHidden, 0},
      {"SliderCursorHidden", &SettingRowOptions::sliderCursorHidden, 0},
      {"SliderMoveMode", &SettingRowOptions::sliderMoveMode, 1},
      {"SliderMoveRatio", &SettingRowOptions::sliderMoveRatio, 100},
  };
  return entries;
}

}  // namespace Component
