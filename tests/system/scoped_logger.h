#pragma once
// The program's logger for one test, in a program folder of its own: the settings service and
// the logger made in the program's order, with the test's [Logger] lines in velumo2.ini.
#include <filesystem>
#include <optional>
#include <string>

#include "system/file.h"
#include "system/logger.h"
#include "system/service_holder.h"
#include "system/setting_service.h"
#include "temp_folder.h"

namespace TestSupport {

class ScopedLogger {
 public:
  explicit ScopedLogger(const std::string& loggerLines = "") {
    install_.makeFolder("data");
    install_.writeFile("style.conf",
                       "[Layout]\nSettingItemHeight=18\nExplorerHeaderHeight=26\n"
                       "ListItemHeight=19\n");
    install_.writeFile("data/velumo2.ini", "[Logger]\n" + loggerLines);
    System::FileName::resetVariableList(install_.path());
    settings_.emplace();
    // Records kept by earlier tests of this process before any output existed are not ours.
    (void)System::Log::takeEarlyRecords();
    logger_.emplace();
  }
  ~ScopedLogger() {
    logger_.reset();
    settings_.reset();
    System::FileName::resetVariableList();
  }
  ScopedLogger(const ScopedLogger&) = delete;
  ScopedLogger& operator=(const ScopedLogger&) = delete;

  // Changes the logger's parameters: where a settings service of the test's own came first,
  // the [Logger] lines are not read.
  template <class Writer>
  void change(Writer&& writer) {
    System::Logger::instance()->changeSettings(writer);
  }

  // The text of the run's log file (empty while there is none).
  std::string fileText() const {
    const std::string folder = install_ / "data/Log";
    if (!std::filesystem::exists(folder)) return {};
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      text += readWholeFile(entry.path().string());
    return text;
  }

 private:
  TempFolder install_;
  std::optional<System::ServiceHolder<Setting::SettingService>> settings_;
  std::optional<System::ServiceHolder<System::Logger>> logger_;
};

}  // namespace TestSupport
