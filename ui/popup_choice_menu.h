#pragma once
// The preset menus' part of Effect::SettingWindowAccess (a row's preset button) as a context
// menu at the mouse cursor; Component::EffectSettingWindowAccess passes that part to it.
#include "effect/setting_window_access.h"

namespace Window {

class PopupChoiceMenu : public Effect::SettingWindowAccess {
 public:
  std::optional<std::size_t> choose(const std::vector<std::string>& entries) override;
};

}  // namespace Window
