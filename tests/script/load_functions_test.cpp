// obj.load: each kind makes (or leaves, or removes) the object image, the script sees the new
// size and a reset position at once, and bad arguments are Lua errors the script can catch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stop_token>
#include <thread>
#include <vector>

#include "../media/ffmpeg_test_media.h"
#include "../media/image_test_files.h"
#include "../media/lying_image_files.h"
#include "../media/peak_memory.h"
#include "../system/log_capture.h"
#include "../system/scoped_logger.h"
#include "gpu/render_buffer.h"
#include "gpu/resource_buffer.h"
#include "media/image/image_service.h"
#include "media/input/builtin_readers.h"
#include "media/input/input_service.h"
#include "render/cache_service.h"
#include "render/image_cache.h"
#include "script/script_current.h"
#include "script_render_support.h"

namespace {

using ::testing::HasSubstr;
using TestSupport::ScriptRenderTest;

class LoadFunctionsTest : public ScriptRenderTest {};

TEST_P(LoadFunctionsTest, EachKindGivesTheImageItShould) {
  struct Case {
    const char* script;
    const char* size;  // what the script prints afterwards: "w x h"
  };
  const Case cases[] = {
      {"obj.load('plane', 100, 50)", "100x50"},
      {"obj.load('plane', 0, 50)", "0x0"},
      {"obj.load('plane', 100000, 2)", "16384x2"},
      {"obj.load('figure', '円')", "100x100"},
      {"obj.load('figure', '円', 0xff0000, 40)", "40x40"},
      {"obj.load('figure', '円', 0xff0000, 0)", "0x0"},
      {"obj.load('円')", "100x100"},
      {"obj.load('plane', 4, 4) obj.load('text', '')", "4x4"},
      {"obj.load('layer', 0)", "0x0"},
      {"obj.load('framebuffer')", "64x48"},
      {"obj.load('framebuffer', 10, 10, 100000, 100000)", "54x38"},
      {"obj.load('image', 'a.png')", "5x3"},
      {"obj.load('a.png')", "5x3"},
      {"obj.load('image', 'missing.xyz')", "0x0"},
      {"obj.load('movie', 'clip.mov')", "8x6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(printed(std::string(c.script) + " mes(obj.w .. 'x' .. obj.h)"), c.size);
  }
}

TEST_P(LoadFunctionsTest, TextIsDrawnAndAnyOtherValueCountsAsText) {
  auto load = run("obj.load('hello') local w1 = obj.w obj.load('text', 'hello hello') "
                  "mes(tostring(w1 > 0 and obj.w > w1 and obj.h > 0))");
  EXPECT_EQ(load->scriptText, "true");
}

TEST_P(LoadFunctionsTest, ALoadResetsThePositionAndTheScriptSeesIt) {
  EXPECT_EQ(printed("obj.ox = 40 obj.zoom = 3 obj.alpha = 0.5 obj.load('plane', 2, 2) "
                    "mes(obj.ox .. ',' .. obj.zoom .. ',' .. obj.alpha)"),
            "0,1,1");
}

TEST_P(LoadFunctionsTest, AMovieFrameComesFromTheTimeAndTheLengthIsReturned) {
  // 0.2 s of a 10 frames-per-second movie is its frame 2; 2.5 s is frame 25, clamped to the
  // last (9).
  auto load = run("mes(obj.load('movie', 'clip.mov', 0.2)) obj.pixeloption('type', 'rgb') "
                  "local r = obj.getpixel(0, 0) mes(',' .. r)");
  EXPECT_EQ(load->scriptText, "1,40");
  EXPECT_EQ(printed("obj.load('movie', 'clip.mov', 2.5) local r = obj.getpixel(0, 0, 'rgb') "
                    "mes(r)"),
            "180");
  EXPECT_EQ(printed("mes(obj.load('movie', 'missing.xyz'))"), "0");
}

TEST_P(LoadFunctionsTest, BadCallsAreLuaErrorsTheScriptCanCatch) {
  struct Case {
    const char* call;
    const char* error;
  };
  const Case cases[] = {
      {"obj.load('figure', 'no such figure')", "figure not exist"},
      {"obj.load('tempbuffer')", "tempbuffer not exist"},
      {"obj.load('plane', 'wide', 2)", "bad argument #2"},
      {"obj.load()", "bad argument #1"},
      {"obj.load({})", "bad argument #1"},
      {"setfont()", "bad argument #1"},
      {"obj.load('movie', 'clip.mov', {})", "bad argument #3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_THAT(errorOf(c.call), HasSubstr(c.error));
  }
}

TEST_P(LoadFunctionsTest, AnEmptyRangeIsLoggedAndKeepsTheImage) {
  TestSupport::LogCapture log;
  EXPECT_EQ(printed("obj.load('plane', 3, 3) obj.load('framebuffer', 10, 10, 0, 5) "
                    "mes(obj.w)"),
            "3");
  EXPECT_THAT(log.texts("SCRIPT"), ::testing::ElementsAre("invalid framebuffer range"));
}

// The program's records about a file a script names (opening it, failing to) quote its path
// as one record on one line: a line feed in the path starts no record of the script's
// choosing, and no carriage return or terminal command reaches the log file or standard
// error.
TEST_P(LoadFunctionsTest, APathTheScriptNamesIsLoggedOnOneLine) {
  const std::string forged = "[12/16 10:00:00] [ERROR] [App::run] FORGED";
  const char* calls[] = {"obj.load('image', P)", "obj.load('movie', P)",
                         "obj.getaudio(nil, P, 'pcm', 10)"};
  for (std::size_t call = 0; call < std::size(calls); ++call) {
    SCOPED_TRACE(calls[call]);
    // A path of its own for each call: a file that failed is not opened again. The escapes
    // of the script's text are those the log shows in place of the characters.
    const std::string path = "/x" + std::to_string(call) + "\\n" + forged + "\\27[2J\\r";
    TestSupport::ScopedLogger logger;
    logger.change([](System::Logger& settings) {
      settings.fileLogLevel = 1;
      settings.debuggerLogLevel = 1;
    });
    testing::internal::CaptureStderr();
    printed("local P = '" + path + "' pcall(function() " + calls[call] + " end)");
    EXPECT_TRUE(System::Logger::flushStandardError(std::chrono::seconds(30)));
    const std::string standardError = testing::internal::GetCapturedStderr();
    for (const std::string& text : {logger.fileText(), standardError}) {
      EXPECT_THAT(text, HasSubstr(path));
      EXPECT_EQ(text.find('\x1b'), std::string::npos);
      EXPECT_EQ(text.find('\r'), std::string::npos);
      std::size_t start = 0;
      for (std::size_t end = text.find('\n'); end != std::string::npos;
           start = end + 1, end = text.find('\n', start))
        EXPECT_NE(text.compare(start, 17, "[12/16 10:00:00] "), 0)
            << text.substr(start, end - start);
    }
  }
}

// Loads that fail in a loop cannot fill the log: the records one run causes (the program's
// own about each failing load among them) stay within one bound, and what was left out is
// said once, with its number, after the run.
TEST_P(LoadFunctionsTest, FailingLoadsStayWithinTheRunsBoundOfRecords) {
  const std::string flood =
      "for i = 1, 1500 do obj.load('image', '/nonexistent/' .. ('L'):rep(900) .. i) end";
  TestSupport::ScopedLogger logger;
  logger.change([](System::Logger& settings) { settings.fileLogLevel = 1; });
  for (int run = 0; run < 2; ++run) printed(flood);
  const std::string text = logger.fileText();
  std::size_t floodBytes = 0;
  std::size_t notices = 0;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    const std::string_view line(text.data() + start, end - start);
    if (line.find("/nonexistent/") != std::string_view::npos) floodBytes += line.size() + 1;
    if (line.find("were left out of the log past its bound") != std::string_view::npos) {
      ++notices;
      EXPECT_THAT(std::string(line), ::testing::MatchesRegex(".*\\] [1-9][0-9]* records .*"));
    }
  }
  EXPECT_LE(floodBytes, 2 * Plugin::ScriptRunBudget::kMostDebugPrinted);
  EXPECT_GT(floodBytes, Plugin::ScriptRunBudget::kMostDebugPrinted);
  EXPECT_EQ(notices, 2u);
}

// However many runs fill their bounds, the log file keeps its last room for the program's
// own records: its error after them is in the file.
TEST_P(LoadFunctionsTest, TheProgramsErrorAfterFailingLoadsReachesTheLogFile) {
  TestSupport::ScopedLogger logger;
  logger.change([](System::Logger& settings) { settings.maxFileSize = 1; });
  for (int run = 0; run < 2; ++run)
    printed("for i = 1, 1500 do obj.load('image', '/nonexistent/' .. ('L'):rep(900) .. i) end");
  System::Log::error("Test::after", "the program's own error");
  const std::string text = logger.fileText();
  EXPECT_LE(text.size(), std::size_t{1} << 20);
  EXPECT_THAT(text, HasSubstr("] [ERROR] [Test::after] the program's own error\n"));
}

TEST_P(LoadFunctionsTest, TheTemporaryBufferIsLoadedWholeOrInPart) {
  EXPECT_EQ(printed("obj.load('plane', 20, 10, 0xffffff) obj.copybuffer('tmp', 'obj') "
                    "obj.load('plane', 1, 1) obj.load('tempbuffer', 5, 5, 100, 100) "
                    "mes(obj.w .. 'x' .. obj.h .. ',' .. obj.getpixel(0, 0)) "
                    "obj.load('before') obj.load('tempbuffer') mes(',' .. obj.w)"),
            "15x5,16777215,20");
}

TEST_P(LoadFunctionsTest, AFramePieceKeepsItsColour) {
  static constexpr float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  frame_.clear(kBlue);
  EXPECT_EQ(printed("obj.load('framebuffer', 3, 3, 4, 4) mes(obj.getpixel(1, 1))"), "255");
}

TEST_P(LoadFunctionsTest, SetfontKeepsWhatItIsNotGivenUntilTheNextRun) {
  run("setfont('Serif', 30, 3, 0xff0000, 0x00ff00) obj.setfont('Sans', 20)");
  const Plugin::ScriptFontState& font = Plugin::scriptFontState();
  EXPECT_EQ(font.name, "Sans");
  EXPECT_FLOAT_EQ(font.size, 20.0f);
  EXPECT_EQ(font.type, 3);
  EXPECT_FLOAT_EQ(font.color1.red, 1.0f);
  EXPECT_FLOAT_EQ(font.color2.green, 1.0f);
  run("");
  EXPECT_EQ(font.type, 0);
  EXPECT_FLOAT_EQ(font.color1.green, 1.0f);
  EXPECT_FLOAT_EQ(font.color2.red, 0.0f);
}

TEST_P(LoadFunctionsTest, AnotherLayersObjectIsLoadedWithItsFiltersWhenAsked) {
  auto solid = std::make_shared<TestSupport::SolidInput>();
  solid->width = 6;
  solid->height = 2;
  auto object = world_.placeSolid(2, 0, 10, solid);
  auto recolour = std::make_shared<TestSupport::RecolourFilter>();
  object->effects.push_back(recolour);
  EXPECT_EQ(printed("obj.load('layer', 3) mes(obj.w .. ',' .. obj.getpixel(0, 0))"), "6,16711680");
  EXPECT_EQ(printed("obj.load('layer', 3, true) mes(obj.getpixel(0, 0))"), "255");
  EXPECT_EQ(printed("obj.load('layer', 2) mes(obj.w)"), "0");
}

// The images a script asks for count against its run's memory bound: one larger than the
// bound fails the run before any of it is allocated (a figure of side 16384 would take 2 GB),
// whether or not the script caught the refusal; images within it are made.
TEST_P(LoadFunctionsTest, AnImageOverTheMemoryBoundFailsTheRunBeforeItIsMade) {
  TestSupport::SmallMemory bound(24, 48);
  const struct {
    const char* script;
    bool fromProject;
    const char* printed;  // nullptr when the run must fail
  } cases[] = {
      // 2000 x 2000 at 8 bytes a pixel is 32 MB: over the project's bound, within the other.
      {"obj.load('figure', '四角形', 0xffffff, 2000) mes(obj.w)", true, nullptr},
      {"obj.load('figure', '四角形', 0xffffff, 2000) mes(obj.w)", false, "2000"},
      {"obj.load('plane', 2000, 2000) mes(obj.w)", true, nullptr},
      {"obj.load('plane', 4000, 2000) mes(obj.w)", false, nullptr},
      {"obj.setoption('drawtarget', 'tempbuffer', 4000, 2000)", false, nullptr},
      {"setfont('Sans', 1500) obj.load('text', 'WWWW')", true, nullptr},
      // A text is drawn whole in memory (4 bytes a pixel), then laid over its image through a
      // picture on the device (4 more): all count before any is made. About 3800 x 470
      // pixels: 14 MB the image alone, 28 MB with its drawing.
      {"setfont('Sans', 400) obj.load('text', string.rep('W', 10)) mes(obj.w)", true, nullptr},
      {"setfont('Sans', 400) obj.load('text', string.rep('W', 5)) mes(tostring(obj.w > 1500))", true,
       "true"},
      // Sides beyond the largest image are clamped first, and still refused.
      {"obj.load('figure', '円', 0xff000, 0xff000) mes(obj.w)", true, nullptr},
      {"obj.load('plane', 100000, 100000)", false, nullptr},
      {"pcall(function() obj.load('plane', 100000, 100000) end) mes('caught')", true, nullptr},
      // A still picture by the size its header gives, before any reader decodes it (the
      // reader here would give 5 x 3): its decoded copy and the run's image of it, 12 bytes
      // a pixel. A file of a gigabyte's picture, and one of 2000 x 1200 (28.8 MB).
      {"obj.load('image', 'huge.png') mes(obj.w)", false, nullptr},
      {"obj.load('movie', 'huge.png') mes(obj.w)", false, nullptr},
      {"obj.load('huge.png') mes(obj.w)", false, nullptr},
      {"local ok = pcall(obj.load, 'image', 'huge.png') mes(tostring(ok))", true, nullptr},
      {"obj.load('image', 'large.png') mes(obj.w)", true, nullptr},
      {"obj.load('image', 'large.png') mes(obj.w)", false, "5"},
      // An SVG drawing takes a picture of the whole image in memory beside it: 1500 x 1500
      // takes 18 MB on the device and 9 MB in memory.
      {"obj.load('figure', '{svg}', 0xffffff, 1500) mes(obj.w)", true, nullptr},
      {"obj.load('figure', '{svg}', 0xffffff, 1500) mes(obj.w)", false, "1500"},
      // Within the bound: made as asked.
      {"obj.load('image', 'small.png') mes(obj.w)", true, "5"},
      {"obj.load('figure', '{svg}', 0xffffff, 1000) mes(obj.w)", true, "1000"},
      {"obj.load('plane', 1000, 1000) mes(obj.w)", true, "1000"},
      {"obj.setoption('drawtarget', 'tempbuffer', 1000, 500) mes('drawn')", true, "drawn"},
  };
  folder_.writeFile("huge.png", ImageTestFiles::pngHeaderOnly(16384, 16384));
  folder_.writeFile("large.png", ImageTestFiles::pngHeaderOnly(2000, 1200));
  folder_.writeFile("small.png", ImageTestFiles::pngHeaderOnly(5, 3));
  // A figure's file is named as it is, not found beside the script.
  const std::string drawing = folder_.writeFile(
      "drawing.svg",
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 2 2'><circle cx='1' cy='1' r='1'/></svg>");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fromProject ? "project: " : "installed: ") + c.script);
    std::string script = c.script;
    if (const auto at = script.find("{svg}"); at != std::string::npos)
      script.replace(at, 5, drawing);
    TestSupport::LogCapture log;
    auto instance = engine_->createEffectInstance(filter_, context_);
    instance->projectCode = c.fromProject;
    const std::string failure = TestSupport::whatOf([&] { instance->executeEffect(script); });
    if (c.printed) {
      EXPECT_EQ(instance->scriptText, c.printed) << failure;
      EXPECT_TRUE(log.texts("SCRIPT").empty());
      continue;
    }
    EXPECT_THAT(failure, HasSubstr(Plugin::kMemoryExceeded));
    ASSERT_EQ(log.texts("SCRIPT").size(), 1u);
    EXPECT_THAT(log.texts("SCRIPT")[0], HasSubstr(c.fromProject ? "(24 MB)" : "(48 MB)"));
  }
}

// A text is laid out and drawn in passes the run's clock cannot stop, and a font name goes
// to the font lookup: each has a longest length, beyond which the call is a Lua error at
// once (a million characters would take minutes). A font size that is no number draws at
// the smallest size.
TEST_P(LoadFunctionsTest, TextsAndFontNamesBeyondTheirLongestAreRefused) {
  struct Case {
    const char* call;
    const char* outcome;  // the error's text, or "ok"
  };
  const Case cases[] = {
      {"obj.load('text', string.rep('a', 16384))", "ok"},
      {"obj.load('text', string.rep('a', 16385))", "text too long (more than 16384 bytes)"},
      {"obj.load(string.rep('a', 16385))", "text too long"},
      {"obj.load('text', string.rep('\\233\\190\\141', 1000000))", "text too long"},
      {"setfont(string.rep('a', 1024), 20)", "ok"},
      {"setfont(string.rep('a', 1025), 20)", "font name too long (more than 1024 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_THAT(errorOf(c.call), HasSubstr(c.outcome));
  }
  EXPECT_EQ(printed("setfont('', 0/0) obj.load('text', 'W') local w = obj.w "
                    "setfont('', 1) obj.load('text', 'W') mes(tostring(w > 0 and w == obj.w))"),
            "true");
}

// What a run holds already counts with the images it asks for: a run whose heap leaves less
// room than an image takes is refused that image, though the image alone would fit. The
// images here take 12 MB (1500 x 1000) of a bound of 24 MB, a read-back of the frame 18 MB;
// the heap holds 14 MB more.
TEST_P(LoadFunctionsTest, ImagesCountWithWhatTheRunHoldsAgainstItsMemoryBound) {
  TestSupport::SmallMemory bound(24, 48);
  Media::RenderBuffer frame(1500, 1000);
  context_.outputView.target = &frame;
  // The state's heap also holds what earlier runs left until it is collected: every run
  // collects first, and after each text it makes.
  const std::string hold =
      "local hold = {} for i = 1, 14 do "
      "hold[i] = string.rep(string.char(64 + i), 1048576) collectgarbage() end ";
  // Each run in a frame of its own: named buffers of earlier frames are gone.
  const auto outcome = [&](const std::string& script) {
    Render::ResourceCache frameCache(1 << 24);
    context_.resourceCache = &frameCache;
    return TestSupport::outcomeOf([&] {
      auto instance = engine_->createEffectInstance(filter_, context_);
      instance->projectCode = true;
      instance->executeEffect("collectgarbage() " + script + " mes('made')");
      return instance->scriptText;
    });
  };
  EXPECT_EQ(outcome(hold), "made");
  const char* calls[] = {
      "obj.load('plane', 1500, 1000)",
      "obj.load('figure', '四角形', 0xffffff, 1300)",
      "obj.setoption('drawtarget', 'tempbuffer', 1500, 1000)",
      "obj.load('framebuffer')",
      "obj.copybuffer('obj', 'frm')",
      "obj.copybuffer('cache:a', 'frm')",
      "obj.load('plane', 4, 4) obj.pixeloption('get', 'frm') obj.getpixel(0, 0)",
  };
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    EXPECT_EQ(outcome(call), "made");
    EXPECT_THAT(outcome(hold + call), HasSubstr(Plugin::kMemoryExceeded));
  }
}

// The images a run makes and keeps count together with its heap: each alone fits the bound
// of 24 MB (25,165,824 bytes), two or three of them held at once (or a heap beside them) do
// not. An image replaced or let go gives its bytes back, so a loop that makes one after
// another goes on. A plane takes 8 bytes a pixel: one of 1000 x 1000 takes 8,000,000 bytes,
// one of 1500 x 1000 12,000,000 (two fit), one of 1600 x 1000 12,800,000 (two do not); a
// read-back of the frame of 1000 x 1000 keeps 4,000,000 and needs a copy of 8,000,000 on the
// device while it is made.
TEST_P(LoadFunctionsTest, ImagesTheRunHoldsCountTogetherAgainstItsMemoryBound) {
  TestSupport::SmallMemory bound(24, 48);
  Media::RenderBuffer frame(1000, 1000);
  context_.outputView.target = &frame;
  const struct {
    const char* script;
    bool fits;
  } cases[] = {
      // The object image and a named buffer.
      {"obj.load('plane', 1600, 1000) obj.copybuffer('cache:a', 'obj')", false},
      // The temporary buffer and the object image.
      {"obj.setoption('drawtarget', 'tempbuffer', 1600, 1000) obj.load('plane', 1600, 1000)",
       false},
      // Two named buffers and the object image.
      {"obj.load('plane', 1100, 1000) obj.copybuffer('cache:a', 'obj') "
       "obj.copybuffer('cache:b', 'obj')",
       false},
      // The object image, a named buffer and a heap of 10 MB.
      {"obj.load('plane', 1000, 1000) obj.copybuffer('cache:a', 'obj') local t = {} "
       "for i = 1, 10 do t[i] = string.rep(string.char(64 + i), 1048576) end",
       false},
      // The object image, the read-back of the frame and a named buffer.
      {"obj.load('plane', 1400, 1000) obj.pixeloption('get', 'frm') obj.getpixel(0, 0) "
       "obj.copybuffer('cache:a', 'obj')",
       false},
      // Replaced, not added up (the image before lives while the next is made and drawn,
      // a band of the figure at a time in memory and on the device: two and a band fit).
      {"for i = 1, 40 do obj.load('plane', 1500, 1000 + i % 2) end", true},
      {"for i = 1, 40 do obj.load('figure', '円', 0xffffff, 950 + i % 2) end", true},
      {"for i = 1, 40 do obj.load('figure', '四角形', 0xffffff, 900 + i % 2) "
       "obj.getpixel(0, 0) end",
       true},
      {"for i = 1, 40 do obj.setoption('drawtarget', 'tempbuffer', 1500, 1000 + i % 2) end",
       true},
      {"obj.load('plane', 1000, 1000) for i = 1, 40 do obj.copybuffer('cache:a', 'obj') end",
       true},
      // Many small named buffers.
      {"obj.load('plane', 100, 100) for i = 1, 200 do obj.copybuffer('cache:' .. i, 'obj') end",
       true},
      // A temporary buffer without pixels is the call's error, which pcall catches whole.
      {"obj.load('plane', 10, 10) assert(not pcall(obj.setoption, 'drawtarget', 'tempbuffer', "
       "0, 0)) pcall(obj.draw) pcall(obj.copybuffer, 'tmp', 'obj')",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Each in a frame of its own: named buffers of earlier frames are gone.
    Render::ResourceCache frameCache(1 << 24);
    context_.resourceCache = &frameCache;
    const std::string outcome = TestSupport::outcomeOf([&] {
      auto instance = engine_->createEffectInstance(filter_, context_);
      instance->projectCode = true;
      instance->executeEffect(std::string("collectgarbage() ") + c.script + " mes('made')");
      return instance->scriptText;
    });
    if (c.fits)
      EXPECT_EQ(outcome, "made");
    else
      EXPECT_THAT(outcome, HasSubstr(Plugin::kMemoryExceeded));
  }
}

// A load takes long, and one run of loads ends only when the run's watchdog, finding its time
// up, tells the next interface call (the hook alone would look at the clock hundreds of
// loads later). The watchdog sleeps while no run goes on: a run that begins and ends before
// it wakes for it must not leave it asleep through the next run's start. Busy threads keep
// the woken watchdog waiting for a processor while short runs begin and end.
TEST_P(LoadFunctionsTest, ALoopOfLoadsAfterShortRunsStopsAtItsTime) {
  using namespace std::chrono_literals;
  const TestSupport::RunBudgetOf budget(200ms);
  {
    // Each stops when the block ends, also when a run throws.
    std::vector<std::jthread> burners;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < std::min(2 * processors, 16u); ++i)
      burners.emplace_back([](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
        }
      });
    for (int i = 0; i < 30; ++i) {
      // Longer than the watchdog's look while a run goes on: it is asleep when the run begins.
      std::this_thread::sleep_for(120ms);
      run("");
    }
  }
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THAT(TestSupport::whatOf(
                  [&] { run("for i = 1, 1e6 do obj.load('figure', '円', 0xffffff, 2000) end"); }),
              HasSubstr(Plugin::ScriptRunBudget::kExceeded));
  // The budget and the load under way, with room for a slow machine; without the watchdog's
  // word the loop goes on for tens of seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// One large figure takes its rasteriser long, and is drawn in bands that look at the
// run's clock between them: a run whose time runs out while it draws one ends with its time,
// not one figure later. The circles fill 5600 x 5600 pixels, the most the bound of a
// project's code lets a figure have; an SVG drawing is drawn whole in each band, clipped to
// it: one of two hundred shapes over the whole image takes two seconds here in one piece
// (ten times as many are refused before they are drawn, as too costly).
TEST_P(LoadFunctionsTest, ALargeFigureLateInItsRunStopsAtItsTime) {
  using namespace std::chrono_literals;
  std::string drawing = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 2 2'>";
  for (int i = 0; i < 200; ++i) drawing += "<circle cx='1' cy='1' r='1' fill-opacity='0.5'/>";
  const std::string file = folder_.writeFile("many.svg", drawing + "</svg>");
  const std::string loads[] = {
      "for i = 1, 4 do obj.load('figure', '円', 0xffffff, 5600 - i % 2) end",
      "obj.load('figure', '" + file + "', 0xffffff, 4000)",
  };
  for (const std::string& load : loads) {
    SCOPED_TRACE(load);
    const TestSupport::RunBudgetOf budget(1s);
    const auto started = std::chrono::steady_clock::now();
    const std::string outcome = TestSupport::outcomeOf([&] {
      auto instance = engine_->createEffectInstance(filter_, context_);
      instance->projectCode = true;
      instance->executeEffect("local t = os.clock() while os.clock() - t < 0.8 do end " + load +
                              " mes('made')");
      return instance->scriptText;
    });
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_THAT(outcome, HasSubstr(Plugin::ScriptRunBudget::kExceeded));
    // The budget and the figure under way (its texture alone takes the device about a
    // second here, and five on a sanitized build with other work on every core): a bound
    // against a run that goes on. That the drawing stops between bands is FigureTest's and
    // SvgFiles'.
    EXPECT_LT(elapsed, 8s) << std::chrono::duration<double>(elapsed).count() << " s";
  }
}

// librsvg cannot be stopped inside one drawing, and a band draws the whole document: a
// document whose one drawing would outlast the run is refused before it is read or drawn,
// as a Lua error that pcall catches, and the run goes on. The same document drawn small,
// and an ordinary one drawn large, are drawn.
TEST_P(LoadFunctionsTest, AnSvgFigureTooCostlyToDrawIsRefusedBeforeItIsDrawn) {
  const std::string open =
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
      "width='100' height='100' viewBox='0 0 100 100'>";
  // A morphology of large radius over three times the box each way: seven seconds at 1000.
  const std::string morphology = folder_.writeFile(
      "morph.svg", open +
                       "<filter id='f' x='-1' y='-1' width='3' height='3'><feMorphology "
                       "operator='dilate' radius='40'/><feGaussianBlur stdDeviation='30'/>"
                       "</filter><rect x='10' y='10' width='80' height='80' filter='url(#f)'/></svg>");
  // Each group uses the one before twice: a million paths from a kilobyte.
  std::string doubling = open + "<defs><path id='a0' d='M0 0L100 100L0 100Z'/>";
  for (int i = 1; i <= 20; ++i)
    doubling += "<g id='a" + std::to_string(i) + "'><use xlink:href='#a" + std::to_string(i - 1) +
                "'/><use xlink:href='#a" + std::to_string(i - 1) + "'/></g>";
  const std::string uses = folder_.writeFile("uses.svg", doubling + "</defs><use href='#a20'/></svg>");
  const std::string cycle =
      folder_.writeFile("cycle.svg", open + "<g id='a'><use href='#a'/></g></svg>");
  const std::string plain = folder_.writeFile("plain.svg", open + "<rect width='50' height='50'/></svg>");
  // An embedded PNG whose header gives 16 000 x 16 000 pixels: decoded whole, a gigabyte.
  const std::string picture = folder_.writeFile(
      "picture.svg", open +
                         "<image width='100' height='100' href='data:image/png;base64,"
                         "iVBORw0KGgoAAAANSUhEUgAAPoAAAD6ACAYAAAAAAAAA'/></svg>");
  // A marker of the figure's size at each of 5000 vertices: a second at 2000, growing with
  // the vertices and the figure's pixels.
  std::string points;
  for (int i = 0; i < 5000; ++i) points += std::to_string(i / 50.0) + ",50 ";
  const std::string markers = folder_.writeFile(
      "markers.svg", open +
                         "<marker id='m' markerUnits='userSpaceOnUse' markerWidth='200' "
                         "markerHeight='200'><rect width='200' height='200'/></marker><polyline "
                         "stroke='black' marker-mid='url(#m)' points='" + points + "'/></svg>");
  struct Case {
    std::string load;
    const char* printed;
  };
  const Case cases[] = {
      {"obj.load('figure', '" + morphology + "', 0xffffff, 1000)", "false figure too costly to draw"},
      {"obj.load('figure', '" + uses + "', 0xffffff, 100)", "false figure too costly to draw"},
      {"obj.load('figure', '" + cycle + "', 0xffffff, 100)", "false figure too costly to draw"},
      {"obj.load('figure', '" + picture + "', 0xffffff, 100)", "false figure too costly to draw"},
      {"obj.load('figure', '" + markers + "', 0xffffff, 2000)", "false figure too costly to draw"},
      {"obj.load('figure', '" + morphology + "', 0xffffff, 200)", "true 200"},
      {"obj.load('figure', '" + plain + "', 0xffffff, 1000)", "true 1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.load);
    auto instance = engine_->createEffectInstance(filter_, context_);
    instance->projectCode = true;
    const std::string failure = TestSupport::whatOf([&] {
      instance->executeEffect("local ok, e = pcall(function() " + c.load +
                              " end) mes(tostring(ok) .. ' ' .. (ok and obj.w or "
                              "tostring(e):match('figure too costly to draw') or tostring(e)))");
    });
    EXPECT_EQ(instance->scriptText, c.printed) << failure;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, LoadFunctionsTest, ::testing::Values("lua", "luajit"),
                         TestSupport::engineName);

// Scripts that load real files through the program's own readers.
class LoadRealFilesTest : public ScriptRenderTest {
 protected:
  LoadRealFilesTest() : ScriptRenderTest(Plugin::makeBuiltinReaders()) {}

  System::ServiceHolder<Media::ImageService> images_;
};

// A picture or movie a script loads is decoded within what the run's memory bound leaves,
// whatever its header says: one larger is refused as the run's memory error before its
// pixels are made (nothing of it is decoded and kept), and the file stays whole for the
// program's own use. The bound here is 8 MB: room for about 650,000 pixels at 12 bytes each
// (the decoded picture and the run's image of it). Files named as pictures are decoded by
// their content; a file's picture copied into a buffer is read the same way.
TEST_P(LoadRealFilesTest, APictureLargerThanTheRunsRoomIsRefusedBeforeItIsDecoded) {
  TestSupport::SmallMemory bound(8, 16);
  folder_.writeFile("lying.png", ImageTestFiles::makeWebP(1000, 1000, 1, 1));
  folder_.writeFile("deep.png", ImageTestFiles::makeTiffOfPictures(
                                    {{2, 2}, {1000, 1000}}, ImageTestFiles::TiffLink::SubDirectory));
  folder_.writeFile("small.png", ImageTestFiles::makeWebP(64, 48, 64, 48));
  TestSupport::VideoSpec movie;
  movie.width = movie.height = 1000;
  movie.frames = 3;
  movie.bFrames = 0;
  // With sound: the file refused for the run must not open as a sound file for the others.
  TestSupport::AudioSpec sound;
  sound.codec = AV_CODEC_ID_AAC;
  sound.samples = 48000;
  TestSupport::writeMedia(folder_.path() + "/large.mp4", movie, sound);
  movie.width = 64;
  movie.height = 48;
  TestSupport::writeMedia(folder_.path() + "/small.mp4", movie, std::nullopt);
  Cache::ImageCache& pictures = Cache::CacheService::instance()->image();
  const struct {
    const char* script;
    const char* printed;  // nullptr when the load must be refused
  } cases[] = {
      {"obj.load('image', 'lying.png') mes(obj.w)", nullptr},
      {"obj.load('lying.png') mes(obj.w)", nullptr},
      {"obj.load('image', 'deep.png') mes(obj.w)", nullptr},
      {"obj.load('movie', 'large.mp4', 0.05) mes(obj.w)", nullptr},
      {"local ok = pcall(obj.load, 'movie', 'large.mp4') mes(tostring(ok))", nullptr},
      {"obj.load('image', 'small.png') mes(obj.w)", "64"},
      {"obj.load('movie', 'small.mp4', 0.05) mes(obj.w)", "64"},
      // A file's picture copied into a buffer is read as obj.load reads it.
      {"obj.copybuffer('obj', 'image:lying.png')", nullptr},
      {"obj.copybuffer('cache:a', 'image:deep.png')", nullptr},
      {"obj.copybuffer('obj', 'image:large.mp4')", nullptr},
      {"obj.copybuffer('obj', 'image:small.png') mes(obj.getpixel())", "64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    pictures.store().clear();
    auto instance = engine_->createEffectInstance(filter_, context_);
    instance->projectCode = true;
    const std::string failure = TestSupport::whatOf([&] { instance->executeEffect(c.script); });
    if (c.printed) {
      EXPECT_EQ(instance->scriptText, c.printed) << failure;
      continue;
    }
    EXPECT_THAT(failure, HasSubstr(Plugin::kMemoryExceeded));
    EXPECT_EQ(pictures.store().total() + pictures.store().onePassTotal(), 0u);
  }
  // The program's own use, without the run's bound, decodes them whole.
  EXPECT_FALSE(Plugin::InputService::instance()->fileCache().contains(folder_.path() + "/large.mp4"));
  const auto frame = pictures.getFrameImage(folder_.path() + "/large.mp4", 0.05);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, 1000u);
  for (const char* name : {"lying.png", "deep.png"}) {
    const auto picture = pictures.getImage(folder_.path() + "/" + name);
    ASSERT_NE(picture, nullptr) << name;
    EXPECT_EQ(picture->width, 1000u) << name;
  }
}

// A movie whose frames grow in the middle of the stream past the run's room (it opens at 320
// x 240, within the room): the run's load of a grown frame is its memory error, refused
// before the frame is made (the process's peak does not rise by one grown frame), whether
// the run opened the file itself or reads through the reader the program had open; the
// program's own read of the same frame still gives it, at the size the stream opened with.
TEST_P(LoadRealFilesTest, AMovieThatGrowsPastTheRunsRoomIsRefusedBeforeItsFramesAreMade) {
  TestSupport::SmallMemory bound(8, 16);
  constexpr int kLargeSide = 4000;
  constexpr long kLargeFrameKb = long{kLargeSide} * kLargeSide * 3 / 2 / 1024;
  const std::string path =
      TestSupport::writeGrowingMovie(folder_.path(), AV_CODEC_ID_H264, 320, kLargeSide);
  Cache::ImageCache& pictures = Cache::CacheService::instance()->image();
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "the program's reader" : "opened by the run");
    pictures.store().clear();
    Plugin::InputService::instance()->fileCache().clear();
    if (shared) ASSERT_NE(pictures.getFrameImage(path, 0.0), nullptr);
    {
      auto instance = engine_->createEffectInstance(filter_, context_);
      instance->projectCode = true;
      instance->executeEffect("obj.load('movie', 'grown.mpg', 0.05) mes(obj.w)");
      EXPECT_EQ(instance->scriptText, "320");
    }
    auto instance = engine_->createEffectInstance(filter_, context_);
    instance->projectCode = true;
    TestSupport::resetPeakResidentSize();
    const long before = TestSupport::peakResidentKilobytes();
    const std::string failure = TestSupport::whatOf(
        [&] { instance->executeEffect("obj.load('movie', 'grown.mpg', 2.04) mes(obj.w)"); });
    EXPECT_LT(TestSupport::peakResidentKilobytes() - before, kLargeFrameKb);
    EXPECT_THAT(failure, HasSubstr(Plugin::kMemoryExceeded));
  }
  const auto frame = pictures.getFrameImage(path, 2.04);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, 320u);
}

INSTANTIATE_TEST_SUITE_P(Engines, LoadRealFilesTest, ::testing::Values("lua", "luajit"),
                         TestSupport::engineName);

}  // namespace
