#pragma once
// The settings service over an install folder of the benchmark's own, whose style holds the
// layout metrics the windows read; the folder goes with the object.
#include <optional>

#include "system/file.h"
#include "system/service_holder.h"
#include "system/setting_service.h"
#include "tests/system/temp_folder.h"

namespace Bench {

class BenchSettings {
 public:
  BenchSettings() {
    install_.makeFolder("data");
    install_.writeFile("system.conf", "");
    install_.writeFile("style.conf",
                       "[Layout]\r\nSettingItemHeight=18\r\nExplorerHeaderHeight=26\r\n"
                       "ListItemHeight=19\r\nSettingItemHeaderWidth=100\r\n"
                       "SettingItemMarginWidth=4\r\nSettingHeaderHeight=40\r\n");
    System::FileName::resetVariableList(install_.path());
    settings_.emplace();
  }
  BenchSettings(const BenchSettings&) = delete;
  BenchSettings& operator=(const BenchSettings&) = delete;
  ~BenchSettings() {
    settings_.reset();
    System::FileName::resetVariableList();
  }

 private:
  TestSupport::TempFolder install_;
  std::optional<System::ServiceHolder<Setting::SettingService>> settings_;
};

}  // namespace Bench
