#pragma once
// What the benchmarks of the setting window and its colour and time-control windows run
// over: the offscreen application, the manager window, the installed settings, the edit
// services and the edit UI that hands closing scopes to the windows (installed for the
// object's life).
#include "bench/support/bench_settings.h"
#include "bench/support/offscreen_application.h"
#include "setting_window/window/setting_edit_ui.h"
#include "system/service_holder.h"
#include "tests/edit/edit_test_support.h"
#include "ui/window_service.h"

namespace Bench {

struct SettingWindowServices {
  SettingWindowServices() { Edit::setEditUi(&editUi); }
  ~SettingWindowServices() { Edit::setEditUi(nullptr); }
  SettingWindowServices(const SettingWindowServices&) = delete;
  SettingWindowServices& operator=(const SettingWindowServices&) = delete;

  QApplication& application = offscreenApplication();
  System::ServiceHolder<Window::WindowService> windowService;
  BenchSettings settings;
  TestSupport::EditServices services;
  Component::SettingEditUi editUi;
};

}  // namespace Bench
