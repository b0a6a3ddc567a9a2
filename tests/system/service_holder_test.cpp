#include "system/service_holder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "system/config.h"
#include "system/setting_service.h"

namespace {

std::vector<std::string> events;

struct First : System::Service<First> {
  First() { events.push_back("+First"); }
  ~First() {
    // A service is still reachable while it destroys itself.
    events.push_back(instance() == this ? "-First(reachable)" : "-First");
  }
};
struct Second : System::Service<Second> {
  Second() { events.push_back("+Second"); }
  ~Second() { events.push_back("-Second"); }
};
struct Failing : System::Service<Failing> {
  Failing() { throw std::runtime_error("constructor failed"); }
};

// A window's settings bound to the parameter store, as the program's windows keep theirs: its
// destruction saves them into the store.
struct SettingsOwner : System::Service<SettingsOwner> {
  ~SettingsOwner() { std::fputs("a service was destroyed at exit\n", stderr); }
  System::Config::Section config{"Test.owner"};
  int32_t width = 0;
  System::Config::Int widthParameter{config, "Width", &width, 640};
  System::Config::Binding binding{config, Setting::ParameterIni::instance()};
};

// The services up, as while the program runs, and exit() called (the toolkit calls it when the
// display goes).
[[noreturn]] void exitWithTheServicesUp() {
  System::ServiceStack services;
  services.acquire<Setting::ParameterIni>();
  services.acquire<SettingsOwner>();
  SettingsOwner::instance()->width = 800;
  std::exit(3);
}

}  // namespace

// No exit handler destroys a service: none saves into a store another handler freed. The
// process ends with the status exit() was given, not by a signal.
TEST(ServiceStack, AnExitWithTheServicesUpDestroysNoneAndEndsWithItsStatus) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exitWithTheServicesUp(), ::testing::ExitedWithCode(3),
              ::testing::Not(::testing::HasSubstr("destroyed at exit")));
  GTEST_FLAG_SET(death_test_style, style);
}

TEST(ServiceHolder, ASecondHolderCountsAndTheLastReleaseDestroys) {
  events.clear();
  {
    System::ServiceHolder<First> outer;
    First* created = First::instance();
    ASSERT_NE(created, nullptr);
    {
      System::ServiceHolder<First> inner;
      EXPECT_EQ(First::instance(), created);
      EXPECT_EQ(First::useCount(), 2);
    }
    EXPECT_EQ(First::instance(), created);
    EXPECT_EQ(First::useCount(), 1);
  }
  EXPECT_EQ(First::instance(), nullptr);
  EXPECT_EQ(First::useCount(), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"+First", "-First(reachable)"}));
}

TEST(ServiceStack, AFailedCreationReleasesWhatWasAcquiredInReverseOrder) {
  events.clear();
  System::ServiceStack stack;
  stack.acquire<First>();
  stack.acquire<Second>();
  EXPECT_THROW(stack.acquire<Failing>(), std::runtime_error);
  EXPECT_EQ(Failing::instance(), nullptr);
  stack.releaseAll();
  EXPECT_EQ(First::instance(), nullptr);
  EXPECT_EQ(Second::instance(), nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"+First", "+Second", "-Second", "-First(reachable)"}));
}
