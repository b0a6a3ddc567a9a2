// An exit() while an ExitCallEnd lives runs the program's end before anything is torn down:
// each service and static that the end uses is still whole when it runs, even one first used
// after the end was installed (its destructor is registered later, so the C library's exit
// handlers would have destroyed it first).
#include "app/exit_call_end.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

#include "system/config.h"
#include "system/ini_file.h"
#include "system/log.h"
#include "system/service_holder.h"
#include "system/setting_service.h"
#include "system/standard_error_writer.h"
#include "system/text.h"
#include "system/timer.h"

namespace {

// A static whose destructor marks it gone (outside itself, where the mark outlives it): the
// witness that no exit handler ran before the end.
std::atomic<bool> witnessGone{false};
struct Witness {
  ~Witness() { witnessGone.store(true); }
};

// A service as the program's windows keep their settings: bound to the parameter store.
struct SettingsOwner : System::Service<SettingsOwner> {
  System::Config::Section config{"Test.owner"};
  int32_t width = 0;
  System::Config::Int widthParameter{config, "Width", &width, 640};
  System::Config::Binding binding{config, Setting::ParameterIni::instance()};
};

struct UpCase {
  const char* name;
  // Brings the service or static up, after the end was installed.
  std::function<void()> bringUp;
  // Uses it from the end; the text it gives is printed, and checked by the test.
  std::function<std::string()> use;
  const char* expected;
};

void PrintTo(const UpCase& up, std::ostream* out) { *out << up.name; }

Witness& witness() {
  static Witness kept;
  return kept;
}

System::ServiceStack* services = nullptr;
// The timers' expiries (none comes: the process ends first).
std::atomic<int> expiries{0};

const UpCase kCases[] = {
    {"AStaticFirstUsedAfterTheEndWasInstalled", [] { witness(); },
     [] { return std::string(witnessGone.load() ? "destroyed" : "whole"); }, "whole"},
    {"TheServicesAndTheSettingsTheyBind",
     [] {
       services->acquire<Setting::ParameterIni>();
       services->acquire<SettingsOwner>();
       SettingsOwner::instance()->width = 800;
     },
     [] {
       return SettingsOwner::instance() && Setting::ParameterIni::instance()
                  ? "width " + std::to_string(SettingsOwner::instance()->width)
                  : std::string("gone");
     },
     "width 800"},
    {"TheSharedEmptyValueOfTheSettingsStores",
     [] { System::IniFile::emptyValue(); },
     [] {
       System::IniFile store;
       return "empty [" + store.findValue("Missing", "Key").text + "]";
     },
     "empty []"},
    {"TheTimersTable",
     [] {
       static System::Timer timer;
       timer.set(1000, [] { ++expiries; });
     },
     [] {
       System::Timer timer;
       timer.set(1000, [] { ++expiries; });
       const bool set = timer.isSet();
       timer.clear();
       return std::string(set ? "timer set" : "timer not set");
     },
     "timer set"},
    {"TheTextHelpersAndTheLog",
     [] { System::expandPlaceholders("{a}", [](const std::string&) { return "x"; }); },
     [] {
       const std::string text =
           System::expandPlaceholders("{what} kept", [](const std::string&) { return "work"; });
       System::Log::info("ExitCallEndTest", "%s", text.c_str());
       return text;
     },
     "work kept"},
};

// As while the program runs: the end installed, then the case's service or static first used,
// and exit() called as the toolkit calls it when the display goes. The end's status is the
// process's.
[[noreturn]] void exitWithItUp(const UpCase& up) {
  System::ServiceStack stack;
  services = &stack;
  const App::ExitCallEnd end([&up](int status) {
    std::fprintf(stderr, "the end saw: %s\n", up.use().c_str());
    return status + 4;
  });
  up.bringUp();
  std::exit(3);
}

class ExitCallEndWith : public ::testing::TestWithParam<UpCase> {};

TEST_P(ExitCallEndWith, TheEndRunsFirstWithItWhole) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exitWithItUp(GetParam()), ::testing::ExitedWithCode(7),
              ::testing::HasSubstr(std::string("the end saw: ") + GetParam().expected));
  GTEST_FLAG_SET(death_test_style, style);
}

// The end hands lines to standard error's writing thread, as its log lines go, and returns
// at once.
[[noreturn]] void exitWithLinesWaiting() {
  const App::ExitCallEnd end([](int status) {
    for (int line = 1; line <= 1000; ++line)
      (void)System::StandardErrorWriter::take("line " + std::to_string(line) + " of the end\n");
    return status + 4;
  });
  std::exit(3);
}

// What the end said reaches standard error, to its last line, before the process ends: it
// ends without the logger's own end, which would have waited for the writing thread.
TEST(ExitCallEnd, TheLinesWaitingForStandardErrorAreWrittenFirst) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exitWithLinesWaiting(), ::testing::ExitedWithCode(7),
              ::testing::HasSubstr("line 1000 of the end\n"));
  GTEST_FLAG_SET(death_test_style, style);
}

INSTANTIATE_TEST_SUITE_P(UpAtTheExit, ExitCallEndWith, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
