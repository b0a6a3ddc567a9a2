#pragma once
// The scripting host of the program, with its engines, installed before the registry reads
// script files and before any text's blocks run; the log of the test kept meanwhile.
#include "effect/script_host.h"
#include "script/script_effect_host.h"
#include "script/script_service.h"
#include "system/log_capture.h"
#include "system/service_holder.h"
#include "system/temp_folder.h"

namespace WindowTest {

class InstalledScriptHost {
 protected:
  InstalledScriptHost() {
    Plugin::registerScriptPlugins(*Plugin::ScriptService::instance());
    Effect::setScriptHost(&host_);
  }
  ~InstalledScriptHost() { Effect::setScriptHost(nullptr); }

  TestSupport::TempFolder folder_;
  TestSupport::LogCapture log_;

 private:
  System::ServiceHolder<Plugin::ScriptService> service_;
  Plugin::ScriptEffectHost host_;
};

}  // namespace WindowTest
