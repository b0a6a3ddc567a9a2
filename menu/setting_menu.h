#pragma once
// The Settings menu: one item per settings dialog, each a shortcut target without a key of
// its own.
#include "menu/menu_base.h"

namespace Menu {

class SettingMenu : public MenuBase {
 public:
  void initialize() override;
};

}  // namespace Menu
