// obj.copybuffer, obj.clearbuffer, obj.getpixel and obj.pixeloption: which copies are
// allowed, what a missing source does, and how pixels are read and cached.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/resource_buffer.h"
#include "script/script_confinement.h"
#include "script_render_support.h"

namespace {

using ::testing::HasSubstr;
using TestSupport::bytesAt;
using TestSupport::ScriptRenderTest;

class BufferFunctionsTest : public ScriptRenderTest {};

// A copy into the object replaces its image without writing obj.w and obj.h again: the
// scripts read the new size from obj.getpixel().
TEST_P(BufferFunctionsTest, CopiesGoWhereTheyAreAllowed) {
  struct Case {
    const char* script;
    const char* result;
  };
  const Case cases[] = {
      // A missing source leaves the destination alone.
      {"obj.load('plane', 3, 3) mes(tostring(obj.copybuffer('obj', 'tmp')) .. obj.w)", "false3"},
      {"mes(tostring(obj.copybuffer('tmp', 'obj')))", "false"},
      {"obj.load('plane', 3, 2, 0xff0000) obj.copybuffer('cache:a', 'obj') "
       "obj.load('plane', 1, 1) mes(tostring(obj.copybuffer('obj', 'cache:a'))) "
       "mes(table.concat({obj.getpixel()}, 'x') .. ',' .. obj.getpixel(0, 0))",
       "true3x2,16711680"},
      {"obj.copybuffer('tmp', 'frm') obj.copybuffer('obj', 'tmp') "
       "mes(table.concat({obj.getpixel()}, 'x'))",
       "64x48"},
      {"obj.copybuffer('obj', 'framebuffer') mes(obj.getpixel())", "64"},
      {"obj.copybuffer('obj', 'image:a.png') mes(obj.getpixel() .. ',' .. obj.getpixel(0, 0))",
       "5,65280"},
      {"obj.copybuffer('cache:b', 'image:a.png') obj.copybuffer('obj', 'cache:b') "
       "mes(select(2, obj.getpixel()))",
       "3"},
      {"mes(tostring(obj.copybuffer('obj', 'image:missing.xyz')))", "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(printed(c.script), c.result);
  }
}

TEST_P(BufferFunctionsTest, NamedBuffersOutliveTheRun) {
  run("obj.load('plane', 7, 2) obj.copybuffer('cache:keep', 'obj')");
  EXPECT_EQ(printed("obj.copybuffer('obj', 'cache:keep') mes(obj.getpixel())"), "7");
}

TEST_P(BufferFunctionsTest, CopiesThatAreNotAllowedAreLuaErrors) {
  struct Case {
    const char* call;
    const char* error;
  };
  const Case cases[] = {
      {"obj.copybuffer('obj', 'obj')", "invalid buffer type. src=object dst=object"},
      {"obj.copybuffer('frm', 'obj')", "invalid buffer type. src=object dst=frm"},
      {"obj.copybuffer('framebuffer', 'frm')", "invalid buffer type. src=framebuffer dst=framebuffer"},
      {"obj.copybuffer('framebuffer', 'image:a.png')", "invalid buffer type"},
      {"obj.copybuffer('image:a.png', 'obj')", "invalid buffer type"},
      {"obj.copybuffer('tmp', 'somewhere')", "invalid buffer type. src=somewhere dst=tempbuffer"},
      {"obj.load('plane', 100, 100) obj.copybuffer('framebuffer', 'obj')",
       "different buffer size. src=object dst=framebuffer"},
      {"obj.clearbuffer('tmp')", "invalid buffer type. target=tmp"},
      {"obj.pixeloption('colour', 'rgb')", "unsupported"},
      {"obj.copybuffer('obj')", "bad argument #2"},
      {"obj.getpixel('left')", "bad argument #1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_THAT(errorOf(c.call), HasSubstr(c.error));
  }
}

TEST_P(BufferFunctionsTest, TheObjectAndTheFrameAreCopiedAndClearedInTheFrame) {
  run("obj.load('plane', 64, 48, 0x0000ff) obj.copybuffer('framebuffer', 'obj')");
  EXPECT_EQ(bytesAt(*frame_.readBack(), 5, 5), (std::array<int, 4>{0, 0, 255, 255}));
  run("obj.clearbuffer('framebuffer', 0xff0000) obj.clearbuffer('tempbuffer')");
  EXPECT_EQ(bytesAt(*frame_.readBack(), 5, 5), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(printed("obj.load('plane', 2, 2) obj.clearbuffer('object', 0x00ff00) "
                    "mes(obj.getpixel(1, 1))"),
            "65280");
}

TEST_P(BufferFunctionsTest, PixelsComeInTheTypeAskedFor) {
  struct Case {
    const char* script;
    const char* result;
  };
  const Case cases[] = {
      {"mes(table.concat({obj.getpixel()}, ','))", "0,0"},
      {"obj.load('plane', 3, 2) mes(table.concat({obj.getpixel()}, ','))", "3,2"},
      {"mes(select('#', obj.getpixel(0, 0)))", "0"},
      {"obj.load('plane', 2, 2, 0xff0000) mes(table.concat({obj.getpixel(0, 0)}, ','))",
       "16711680,1"},
      {"obj.load('plane', 2, 2, 0xff0000) mes(table.concat({obj.getpixel(0, 0, 'rgb')}, ','))",
       "255,0,0,255"},
      {"obj.load('plane', 2, 2, 0xff0000) mes(table.concat({obj.getpixel(0, 0, 'yc')}, ','))",
       "1225,-692,2048,4096"},
      {"obj.load('plane', 2, 2, 0xffffff) mes(table.concat({obj.getpixel(1, 0, 'yc')}, ','))",
       "4096,0,0,4096"},
      {"obj.load('plane', 2, 2) obj.pixeloption('type', 'rgb') "
       "mes(select('#', obj.getpixel(0, 0)) .. select('#', obj.getpixel(0, 0, 'other')))",
       "42"},
      // A circle's corner is clear, its middle white: far positions are clamped to the edge.
      {"obj.load('figure', '円', 0xffffff, 100) "
       "mes(table.concat({obj.getpixel(-5, 1000000)}, ',') .. ';' .. obj.getpixel(50, 50))",
       "0,0;16777215"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(printed(c.script), c.result);
  }
}

TEST_P(BufferFunctionsTest, ReadPixelsAreKeptUntilTheSizeOrTheSourceChanges) {
  EXPECT_EQ(printed("obj.load('plane', 2, 2, 0xff0000) local a = obj.getpixel(0, 0) "
                    "obj.clearbuffer('object', 0x00ff00) local b = obj.getpixel(0, 0) "
                    "obj.pixeloption('get', 'object') local c = obj.getpixel(0, 0) "
                    "mes(a .. ',' .. b .. ',' .. c)"),
            "16711680,16711680,65280");
  static constexpr float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  frame_.clear(kBlue);
  EXPECT_EQ(printed("obj.load('plane', 2, 2) obj.pixeloption('get', 'frm') "
                    "mes(obj.getpixel(63, 0) .. ',' .. obj.getpixel())"),
            "255,2");
}

// A named buffer stays in the frame's cache under its name, which the cache's budget of
// pixels does not count: each new name counts against the run's memory bound. Forty names
// of a megabyte each are over a bound of 24 MB; the same name again adds nothing.
TEST_P(BufferFunctionsTest, NewNamesCountAgainstTheRunsMemoryBound) {
  TestSupport::SmallMemory bound(24, 48);
  const std::string name = "local long = string.rep('x', 2 ^ 20) obj.load('plane', 1, 1) ";
  struct Case {
    std::string script;
    const char* outcome;
  };
  const Case cases[] = {
      {name + "for i = 1, 40 do obj.copybuffer('cache:' .. long, 'obj') end mes('copied')",
       "copied"},
      {name + "for i = 1, 40 do obj.copybuffer('cache:' .. long .. i, 'obj') end mes('copied')",
       Plugin::kMemoryExceeded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_THAT(TestSupport::outcomeOf([&] {
                  auto instance = engine_->createEffectInstance(filter_, context_);
                  instance->projectCode = true;
                  instance->executeEffect(c.script);
                  return instance->scriptText;
                }),
                HasSubstr(c.outcome));
  }
}

// Named buffers stay in the frame's cache after the run that made them, for the later objects
// of the frame: every run of the frame counts what they all take with its own memory, so that
// runs one after another cannot keep more of them together than one run's bound. Each copy
// of the frame of 700 x 1000 takes 5,600,000 bytes: four fit a project's bound of 24 MB
// (25,165,824 bytes) beside a heap, five do not; eight fit an installed script's bound of
// 48 MB, nine do not. A buffer replaced under its name gives its bytes back.
TEST_P(BufferFunctionsTest, NamedBuffersOfEveryRunOfTheFrameCountTogether) {
  TestSupport::SmallMemory bound(24, 48);
  Media::RenderBuffer frame(700, 1000);
  context_.outputView.target = &frame;
  // A copy under a name of its own, and `runs` of them.
  const auto copy = [](int name) {
    return "obj.copybuffer('cache:" + std::to_string(name) + "', 'frm')";
  };
  const auto copies = [&](int runs) {
    std::vector<std::string> scripts;
    for (int run = 1; run <= runs; ++run) scripts.push_back(copy(run));
    return scripts;
  };
  // A plane of another size each time, copied in its place.
  const auto replace = [](int height) {
    return "obj.load('plane', 700, " + std::to_string(height) +
           ") obj.copybuffer('cache:b', 'obj')";
  };
  const std::string heap = "local t = {} for i = 1, 10 do "
                           "t[i] = string.rep(string.char(64 + i), 1048576) end";
  struct Case {
    const char* what;
    bool projectCode;
    std::vector<std::string> runs;
    const char* outcomes;  // one a run: m made, x over the memory bound
  };
  const Case cases[] = {
      {"six runs of project code", true, copies(6), "mmmmxx"},
      {"ten runs of an installed script", false, copies(10), "mmmmmmmmxx"},
      {"a heap beside earlier runs' buffers", true, {copy(1), copy(2), copy(3), heap}, "mmmx"},
      {"replaced again and again", true,
       {"obj.copybuffer('cache:a', 'frm')", replace(1000), replace(999), replace(1001),
        replace(998), replace(1000), replace(997), "obj.copybuffer('cache:b', 'frm')",
        "obj.copybuffer('cache:a', 'frm')"},
       "mmmmmmmmm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Render::ResourceCache frameCache(1 << 24);
    context_.resourceCache = &frameCache;
    std::string outcomes;
    for (const std::string& script : c.runs) {
      const std::string outcome = TestSupport::outcomeOf([&] {
        auto instance = engine_->createEffectInstance(filter_, context_);
        instance->projectCode = c.projectCode;
        instance->executeEffect("collectgarbage() " + script + " mes('made')");
        return instance->scriptText;
      });
      const bool refused = outcome.find(Plugin::kMemoryExceeded) != std::string::npos;
      outcomes += outcome == "made" ? 'm' : refused ? 'x' : '?';
    }
    EXPECT_EQ(outcomes, c.outcomes);
    // What stays in the cache (eight bytes a pixel) is within the runs' bound.
    EXPECT_LE(frameCache.used() * 8, c.projectCode ? Plugin::ScriptLimits::projectMemory()
                                                   : Plugin::ScriptLimits::installedMemory());
  }
  context_.resourceCache = &cache_;
}

INSTANTIATE_TEST_SUITE_P(Engines, BufferFunctionsTest, ::testing::Values("lua", "luajit"),
                         TestSupport::engineName);

}  // namespace
