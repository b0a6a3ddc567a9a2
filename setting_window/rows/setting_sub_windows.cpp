/*
 * Routes requests through one non-owning pointer; whoever installs windows must install null
 * before destroying them.
 */
#include "setting_window/rows/setting_sub_windows.h"

namespace Component {
namespace {

SettingSubWindows headless;
SettingSubWindows* installed = nullptr;

}  // namespace

SettingSubWindows& SettingSubWindows::instance() { return installed ? *installed : headless; }

void SettingSubWindows::install(SettingSubWindows* windows) { installed = windows; }

}  // namespace Component
