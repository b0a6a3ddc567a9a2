// A script's run that let go of large pictures leaves none of their memory taken once it
// ends: while the next object's run goes on, the program's resident size is back near what
// it was before the run (the graphics driver once kept the last ones it had drawn with, 240
// MB after a loop of filters that met the run's bound, until the program ended).
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "project_code_bounds.h"
#include "project_code_project.h"
#include "running_program.h"

// A named namespace: the test programs are built in units of several files each.
namespace RunPicturesReleaseTest {

namespace fs = std::filesystem;
using AppTest::ProjectCodeWay;
using AppTest::RunningProgram;

// What the resident size may differ by: the runs' own states and the program's caches.
constexpr long kMarginMb = 60;

struct ReleaseRow {
  const char* name;
  const char* code;
  // What the program keeps for reuse of the row's pictures beside the margin, in MB: the
  // texture shelf of the drawing thread (gpu/gl/texture_shelf.h) keeps released textures
  // below the size it never keeps (32 MiB), a few a thread, one of each size it was given.
  long shelvedMb = 0;
};

const ReleaseRow kRows[] = {
    // A figure of 68 MB, a filter's output of 160 MB made from it, then filters refused by
    // the run's bound until the run's time is up.
    {"filters until the bound",
     "obj.load('figure','四角形',0xffffff,3000) "
     "for i=1,1e9 do pcall(obj.effect,'ラスター','横幅',2000,'高さ',2000) end"},
    // A figure of 98 MB, drawn with the object.
    {"one large figure", "obj.load('figure','四角形',0xffffff,3500)"},
    // A blur's passes on the compute stage, of 54 MB pictures each.
    {"a blur", "obj.load('figure','四角形',0xffffff,2000) obj.effect('ぼかし','範囲',300)"},
    // Temporary buffers of two sizes in turn, each of about 32 MB, until the run's time is up:
    // each new one fitted none of the holes the others left in the heap, which grew by
    // hundreds of megabytes though the run's own count stayed within its bound.
    // Each buffer is just below the size the shelf never keeps. What stayed was 30 to 36 MB,
    // or 58 to 64 (68 once) where the shelf kept a buffer of the other size too, depending
    // on when each was let go; with sizes above it (2100 and 2101) 35 to 37 MB, never more.
    // The margin holds one; the shelf's second name is the program's own cache. The holes
    // the row was written for left hundreds of megabytes.
    {"pictures of two sizes in turn",
     "for i = 1, 1e9 do local s = (i % 2 == 0) and 2000 or 2001 "
     "obj.setoption('drawtarget', 'tempbuffer', s, s) end",
     31},
};

// Code that logs `name` as it starts, then keeps its run busy for `seconds`.
std::string spin(const std::string& name, int seconds) {
  return "debug_print('" + name + "') local c = os.clock() while os.clock() - c < " +
         std::to_string(seconds) + " do end";
}

class RunPicturesRelease : public ::testing::TestWithParam<ReleaseRow> {
 protected:
  void SetUp() override {
    dataHome_ = fs::temp_directory_path() / ("velumo2-pictures-release-" + std::to_string(getpid()));
    fs::remove_all(dataHome_);
    const fs::path data = dataHome_ / "velumo2";
    AppTest::installProbeScripts(data);
    std::ofstream(data / "velumo2.ini", std::ios::binary)
        << "[Logger]\r\nDebuggerLogLevel=1\r\nFileLogLevel=2\r\n[Translate]\r\nLanguage=\r\n";
    std::ofstream(data / "system.conf", std::ios::binary)
        << "[Config]\r\nScriptMemoryLimit=" << AppTest::kRunBoundMb << "\r\n";
  }
  void TearDown() override { fs::remove_all(dataHome_); }

  fs::path dataHome_;
};

TEST_P(RunPicturesRelease, TheNextRunFindsTheirMemoryGivenBack) {
  const ReleaseRow& row = GetParam();
  AppTest::ProbeProject project;
  project.mark("before");
  // The resident size is read while this run goes on, then the row's run follows.
  project.projectRun(ProjectCodeWay::ScriptControl, spin("spinning before", 3));
  project.projectRun(ProjectCodeWay::ScriptControl, row.code);
  project.mark("after");
  project.projectRun(ProjectCodeWay::ScriptControl, spin("spinning after", 6));
  const fs::path file = dataHome_ / "release.vlp2";
  std::ofstream(file, std::ios::binary) << project.text();

  RunningProgram program(dataHome_, {file.string()}, {AppTest::smallQuarantine()});
  const std::size_t before = program.waitForOutputFrom(AppTest::markLine("before"), 0,
                                                       std::chrono::seconds(120));
  ASSERT_NE(before, std::string::npos) << program.output();
  const std::size_t spinning = program.waitForOutputFrom("spinning before", before,
                                                         std::chrono::seconds(60));
  ASSERT_NE(spinning, std::string::npos) << program.output();
  const long beforeKb = program.statusKilobytes("VmRSS");
  ASSERT_GT(beforeKb, 0);
  const std::size_t after = program.waitForOutputFrom(AppTest::markLine("after"), spinning + 1,
                                                      std::chrono::seconds(60));
  ASSERT_NE(after, std::string::npos) << program.output();
  // The next run lets the driver's memory go as it starts, before it logs.
  ASSERT_NE(program.waitForOutputFrom("spinning after", after, std::chrono::seconds(60)),
            std::string::npos)
      << program.output();
  ASSERT_TRUE(program.running()) << program.output();
  const long afterKb = program.statusKilobytes("VmRSS");
  EXPECT_LT((afterKb - beforeKb) >> 10, kMarginMb + row.shelvedMb)
      << (beforeKb >> 10) << " MB before the run, " << (afterKb >> 10) << " MB after it\n"
      << program.output().substr(before);

  ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
  const int status = program.waitForExit(std::chrono::seconds(30));
  EXPECT_TRUE(status == 0 || status == 1) << "status " << status;
}

INSTANTIATE_TEST_SUITE_P(Rows, RunPicturesRelease, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ReleaseRow>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

}  // namespace RunPicturesReleaseTest
