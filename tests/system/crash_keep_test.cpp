// What a crash keeps: the copy of the unsaved work handed over beforehand is written, whole and
// marked for the next start's offer, by a fault or an abort on any thread, and the process
// still ends by its signal. Each case runs in a child process of its own (a crash ends it).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "system/crash_keep.h"
#include "system/end_fence.h"

// Named apart: the test programs are built from unity sources, which share the unnamed one.
namespace CrashKeepTest {

namespace fs = std::filesystem;

void fault() {
  volatile int* volatile nowhere = reinterpret_cast<int*>(std::uintptr_t{64});
  *nowhere = 1;
}

// Ended by the crash: by its signal, or by the report of a checker that took it.
bool endedByTheCrash(int status) {
  return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::string kWork = "[project]\r\nfile=/home/user/p.vlp2\r\n" + std::string(300000, 'w');

struct CrashCase {
  const char* name;
  std::function<void()> crash;
  bool kept;  // false: nothing was handed over (dropped)
};

class CrashKeep : public ::testing::TestWithParam<CrashCase> {
 protected:
  void SetUp() override {
    style_ = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The same folder in the child, which runs this test again up to the crash.
    const bool child = !GTEST_FLAG_GET(internal_run_death_test).empty();
    folder_ = fs::temp_directory_path() /
              ("velumo-crash-keep-" + std::to_string(child ? ::getppid() : ::getpid()) + "-" +
               GetParam().name);
    if (!child) {
      fs::remove_all(folder_);
      fs::create_directories(folder_);
    }
  }
  void TearDown() override {
    GTEST_FLAG_SET(death_test_style, style_);
    if (GTEST_FLAG_GET(internal_run_death_test).empty()) fs::remove_all(folder_);
  }
  fs::path backup() const { return folder_ / "CrashBackup_2026-01-01_00-00-00-000-1.vlp2"; }

  fs::path folder_;

 private:
  std::string style_;
};

TEST_P(CrashKeep, TheWorkHandedOverIsWrittenAndTheCrashGoesOn) {
  const CrashCase& given = GetParam();
  const std::string path = backup().string();
  const std::string said =
      given.kept ? "its unsaved work was kept in " + path : std::string();
  EXPECT_EXIT(
      {
        System::CrashKeep::install();
        System::CrashKeep::prepare("an older copy", path);
        System::CrashKeep::prepare(kWork, path);
        if (!given.kept) System::CrashKeep::drop();
        given.crash();
        std::_Exit(0);
      },
      endedByTheCrash, said);
  if (given.kept) {
    EXPECT_TRUE(readAll(backup()) == kWork);
    EXPECT_TRUE(fs::exists(path + ".offer"));
  } else {
    EXPECT_FALSE(fs::exists(backup()));
  }
  EXPECT_FALSE(fs::exists(path + ".crash-part"));
}

const CrashCase kCrashes[] = {
    {"FaultOnThisThread", fault, true},
    {"FaultOnAnotherThread", [] { std::thread(fault).join(); }, true},
    {"AbortOnAnotherThread", [] { std::thread([] { std::abort(); }).join(); }, true},
    {"AbortOnThisThread", [] { std::abort(); }, true},
    {"SegvSentByAnotherProcess", [] { ::kill(::getpid(), SIGSEGV); ::pause(); }, true},
    {"StackRunOut",
     [] {
       struct Deep {
         static int down(int n) {
           volatile char block[4096];
           block[0] = static_cast<char>(n);
           return down(n + 1) + block[0];
         }
       };
       Deep::down(0);
     },
     true},
    // Everything was saved: the crash writes nothing.
    {"NothingUnsaved", fault, false},
    // The program's end raised its fence: its own thread's fault still keeps the work.
    {"FaultOfTheEndingThreadBehindTheFence", [] { System::EndFence::raise(); fault(); }, true},
};

INSTANTIATE_TEST_SUITE_P(Crashes, CrashKeep, ::testing::ValuesIn(kCrashes),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder that cannot take the copy: the crash says so, leaves no part behind and still ends
// as a crash.
TEST(CrashKeepFolder, AFolderThatCannotTakeTheCopyIsSaidAndTheCrashGoesOn) {
  const std::string path = "/proc/velumo-no-such-folder/CrashBackup_x.vlp2";
  EXPECT_EXIT(
      {
        System::CrashKeep::install();
        System::CrashKeep::prepare(kWork, path);
        fault();
      },
      endedByTheCrash, "its unsaved work could not be written to " + path);
}

}  // namespace CrashKeepTest
