#pragma once
// The keys of the window's section "Setting" of velumo2.ini: the options every number row's
// slider follows, and how the rows show the points of an object.
#include <span>

#include "setting_window/rows/item_row_block.h"
#include "system/config.h"

namespace Component {

// In the order they are written: key, member, default.
std::span<const System::Config::Entry<SettingRowOptions>> settingRowOptionEntries();

}  // namespace Component
