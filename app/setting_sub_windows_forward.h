#pragma once
// The setting window's sub-windows as the number and colour rows reach them: one object
// installed for the program's life that hands each request to the window that answers it.
// Each window implements only its own part of Component::SettingSubWindows; a part whose
// window does not exist keeps the headless default (nothing happens).
#include <memory>

#include "setting_window/rows/setting_sub_windows.h"

namespace App {

class SettingSubWindowsForward : public Component::SettingSubWindows {
 public:
  void openColor(const std::shared_ptr<Edit::Object>& object,
                 Effect::EffectItemColor& item) override {
    if (colour) colour->openColor(object, item);
  }
  void updateTargetColor() override {
    if (colour) colour->updateTargetColor();
  }
  void openTimeControl(const std::shared_ptr<Edit::Object>& object,
                       Effect::EffectItemNumber& item) override {
    if (timeControl) timeControl->openTimeControl(object, item);
  }

  // The windows, not owned; null while a window does not exist.
  Component::SettingSubWindows* colour = nullptr;
  Component::SettingSubWindows* timeControl = nullptr;
};

}  // namespace App
