// obj.draw and obj.drawpoly: into the frame through the object's output (changing a copy of
// its view, the object then not drawn again), or into the temporary buffer with a view of
// their own; the quads a script gives are checked before anything is drawn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../system/log_capture.h"
#include "gpu/direct3d_service.h"
#include "gpu/resource_buffer.h"
#include "script/script_confinement.h"
#include "script/script_current.h"
#include "script/script_plugin_instance.h"
#include "script_render_support.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Bytes = std::array<int, 4>;
using TestSupport::bytesAt;
using TestSupport::ScriptRenderTest;

constexpr Bytes kWhite{255, 255, 255, 255};
constexpr Bytes kClear{0, 0, 0, 0};

class DrawFunctionsTest : public ScriptRenderTest {};

// The pixels in which two frames differ at all; the first is reported.
int differingPixels(const Media::ImageBuffer& expected, const Media::ImageBuffer& actual) {
  int differing = 0;
  for (uint32_t y = 0; y < expected.height; ++y)
    for (uint32_t x = 0; x < expected.width; ++x)
      if (TestSupport::halfPixel(expected, x, y) != TestSupport::halfPixel(actual, x, y) &&
          differing++ == 0)
        ADD_FAILURE() << "first different pixel: " << x << ", " << y;
  return differing;
}

// The pixels of a frame that something covers.
int coveredPixels(const Media::ImageBuffer& frame) {
  int covered = 0;
  for (uint32_t y = 0; y < frame.height; ++y)
    for (uint32_t x = 0; x < frame.width; ++x)
      if (TestSupport::halfPixel(frame, x, y)[3] > 0.0f) ++covered;
  return covered;
}

// A 4 x 4 white plane at the frame's centre (32, 24) covers the pixels 30 to 33.
TEST_P(DrawFunctionsTest, DrawIntoTheFrameMovesACopyAndTheObjectIsNotDrawnAgain) {
  struct Case {
    const char* script;
    int x;  // a pixel that shows the plane
  };
  const Case cases[] = {
      {"obj.draw()", 31},
      {"obj.draw(10)", 41},
      {"obj.ox = 10 obj.draw()", 41},
      {"obj.ox = 10 obj.draw(-20)", 21},
  };
  auto object = placeScript("");
  auto& script = dynamic_cast<Effect::ScriptEffect&>(*object->effects.front());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    script.record()->text = std::string("obj.load('plane', 4, 4, 0xffffff) ") + c.script;
    const auto frame = renderScene();
    ASSERT_TRUE(frame);
    EXPECT_EQ(bytesAt(*frame, c.x, 23), kWhite);
    // Nothing at the object's own place unless the draw put it there.
    if (c.x != 31) EXPECT_EQ(bytesAt(*frame, 31, 23), kClear);
  }
}

TEST_P(DrawFunctionsTest, ZoomAndAlphaMultiplyTheObjectsOwn) {
  placeScript("obj.load('plane', 4, 4, 0xffffff) obj.alpha = 0.5 obj.zoom = 2 "
              "obj.draw(0, 0, 0, 2, 0.5)");
  const auto frame = renderScene();
  ASSERT_TRUE(frame);
  // 16 x 16 at a quarter of full opacity: pixels 24 to 39.
  EXPECT_NEAR(bytesAt(*frame, 32, 24)[3], 64, 2);
  EXPECT_GT(bytesAt(*frame, 25, 24)[3], 0);
  EXPECT_EQ(bytesAt(*frame, 22, 24), kClear);
}

TEST_P(DrawFunctionsTest, DrawpolyPlacesTheImageOnTheCornersGiven) {
  placeScript("obj.load('plane', 4, 4, 0xffffff) "
              "obj.drawpoly(-10, -10, 0, 10, -10, 0, 10, 10, 0, -10, 10, 0)");
  const auto frame = renderScene();
  ASSERT_TRUE(frame);
  EXPECT_EQ(bytesAt(*frame, 23, 15), kWhite);
  EXPECT_EQ(bytesAt(*frame, 40, 32), kWhite);
  EXPECT_EQ(bytesAt(*frame, 20, 24), kClear);
}

TEST_P(DrawFunctionsTest, ColourQuadsDrawWithoutAnObjectImage) {
  placeScript("obj.drawpoly({{-5, -5, 0, 5, -5, 0, 5, 5, 0, -5, 5, 0, "
              "1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1}})");
  const auto frame = renderScene();
  ASSERT_TRUE(frame);
  EXPECT_EQ(bytesAt(*frame, 32, 24), (Bytes{255, 0, 0, 255}));
  EXPECT_EQ(bytesAt(*frame, 20, 24), kClear);
}

TEST_P(DrawFunctionsTest, TexturedQuadsTakeThePixelsOfTheImage) {
  placeScript("obj.load('plane', 8, 8, 0xffffff) "
              "obj.drawpoly({{-8, -8, 0, 8, -8, 0, 8, 8, 0, -8, 8, 0, "
              "0, 0, 8, 0, 8, 8, 0, 8}})");
  const auto frame = renderScene();
  ASSERT_TRUE(frame);
  EXPECT_EQ(bytesAt(*frame, 25, 17), kWhite);
  EXPECT_EQ(bytesAt(*frame, 38, 30), kWhite);
  EXPECT_EQ(bytesAt(*frame, 20, 24), kClear);
}

// The quads are read raw: a metatable of the list or of a quad changes nothing, and a
// missing entry stays missing.
TEST_P(DrawFunctionsTest, QuadTablesAreReadRaw) {
  const std::string quad28 = "{0,0,0, 1,0,0, 1,1,0, 0,1,0, 1,1,1,1, 1,1,1,1, 1,1,1,1, 1,1,1,1}";
  struct Case {
    std::string script;
    const char* expected;
  };
  const Case cases[] = {
      {"obj.drawpoly(form({form(" + quad28 + ")})) mes('drawn')", "drawn"},
      {"obj.drawpoly(form({" + quad28 + ", form(" + quad28 + ")}), 0.5) mes('drawn')", "drawn"},
      {"obj.drawpoly(form({})) mes('drawn')", "argument not table"},
      {"obj.drawpoly({form({1, 2, 3})}) mes('drawn')", "invalid number of argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TestSupport::expectTheSameInEveryTableForm(
        [&](const std::string& script) { return printed(script); },
        "obj.load('plane', 4, 4) " + c.script, c.expected);
  }
}

TEST_P(DrawFunctionsTest, BadQuadsAreLuaErrors) {
  const std::string quad20 = "{0,0,0, 1,0,0, 1,1,0, 0,1,0, 0,0, 1,0, 1,1, 0,1}";
  const std::string quad28 = "{0,0,0, 1,0,0, 1,1,0, 0,1,0, 1,1,1,1, 1,1,1,1, 1,1,1,1, 1,1,1,1}";
  struct Case {
    std::string call;
    const char* error;
  };
  const Case cases[] = {
      {"obj.drawpoly({})", "argument not table"},
      {"obj.drawpoly({1})", "argument not table"},
      {"obj.drawpoly({{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24}})",
       "invalid number of argument"},
      {"obj.drawpoly({" + quad28 + ", " + quad20 + "})", "invalid number of argument"},
      {"obj.drawpoly({" + quad28 + ", 5})", "invalid number of argument"},
      {"obj.drawpoly(0,0,0, 1,0,0, 1,1,0, 0,1,0, 5)", "bad argument #14"},
      {"obj.drawpoly(0,0,0)", "bad argument #4"},
      {"obj.draw('far')", "bad argument #1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_THAT(errorOf("obj.load('plane', 4, 4) " + c.call), HasSubstr(c.error));
  }
}

TEST_P(DrawFunctionsTest, DrawingIntoTheTemporaryBufferUsesAViewOfItsOwn) {
  auto target = std::make_shared<Media::ResourceBuffer>(20, 20);
  static constexpr float kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  target->createRenderTargetView();
  target->clearRenderTarget(kTransparent);
  auto instance = engine_->createEffectInstance(filter_, context_);
  instance->temporaryBuffer = target;
  // The object's own zoom does not count: 4 x 4 times 2 is 8 x 8, pixels 6 to 13.
  instance->executeEffect("obj.load('plane', 4, 4, 0xffffff) obj.zoom = 3 "
                          "obj.draw(0, 0, 0, 2) "
                          "obj.drawpoly({{-1,-1,0, 1,-1,0, 1,1,0, -1,1,0, "
                          "0,0,1,1, 0,0,1,1, 0,0,1,1, 0,0,1,1}})");
  EXPECT_FALSE(instance->drawn);
  EXPECT_NE(instance->takeObjectImage(), nullptr);
  const auto pixels = target->readBack();
  EXPECT_EQ(bytesAt(*pixels, 7, 7), kWhite);
  EXPECT_EQ(bytesAt(*pixels, 4, 4), kClear);
  EXPECT_EQ(bytesAt(*pixels, 10, 10), (Bytes{0, 0, 255, 255}));
}

// obj.setoption("drawtarget", "tempbuffer", w, h) makes one buffer of that size, cleared at
// each call; without a size the buffer there is taken; "framebuffer" goes back to the frame.
TEST_P(DrawFunctionsTest, TheDrawTargetOptionChoosesTheTemporaryBufferOrTheFrame) {
  auto instance = engine_->createEffectInstance(filter_, context_);
  instance->executeEffect("obj.setoption('drawtarget', 'tempbuffer', 20, 20) "
                          "obj.load('plane', 4, 4, 0xffffff) obj.draw()");
  const auto buffer = cache_.find("tempbuffer");
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(instance->temporaryBuffer, buffer);
  EXPECT_EQ(buffer->width(), 20u);
  EXPECT_EQ(buffer->height(), 20u);
  EXPECT_EQ(bytesAt(*buffer->readBack(), 10, 10), kWhite);
  EXPECT_EQ(bytesAt(*buffer->readBack(), 2, 2), kClear);

  auto again = engine_->createEffectInstance(filter_, context_);
  again->executeEffect("obj.setoption('drawtarget', 'tmp', 20, 20)");
  EXPECT_EQ(cache_.find("tempbuffer"), buffer) << "the same size keeps the buffer";
  EXPECT_EQ(bytesAt(*buffer->readBack(), 10, 10), kClear) << "and clears it";

  auto unsized = engine_->createEffectInstance(filter_, context_);
  unsized->executeEffect("obj.setoption('drawtarget', 'tempbuffer')");
  EXPECT_EQ(unsized->temporaryBuffer, buffer);
  unsized->executeEffect("obj.setoption('drawtarget', 'framebuffer')");
  EXPECT_EQ(unsized->temporaryBuffer, nullptr);
}

// Runs of obj.draw into the frame are drawn together, as one draw per picture and settings.
// One object per quad, each drawn by its own output, is the reference: overlapping quads with
// their own alpha, zoom and rotation, a change of sampler, a blend mode between them and a
// new picture give the same frame, pixel for pixel.
TEST_P(DrawFunctionsTest, ARunOfDrawsGivesThePixelsOfOneDrawPerQuad) {
  struct Quad {
    double x, y, zoom, alpha, rotation;
  };
  const std::string white = "obj.load('plane', 8, 6, 0xffffff) ";
  const std::string orange = "obj.load('plane', 8, 6, 0xff8000) ";
  const std::string green = "obj.load('plane', 5, 9, 0x20c060) ";
  const std::string clamped = "obj.setoption('sampler', 'clamp') ";
  const std::string added = "obj.setoption('blend', 'add') ";
  const std::string plain = "obj.setoption('blend', 0) ";
  const std::vector<std::pair<std::string, Quad>> quads = {
      {orange, {-20, -12, 1, 1, 0}},
      {orange, {-17, -10, 1.5, 0.5, 30}},
      {orange, {-12, -8, 2, 0.25, -15}},
      {orange + clamped, {-9, -6, 1.25, 0.75, 60}},
      {orange + clamped + added, {-6, -4, 1, 0.5, 0}},
      {white + clamped + plain, {-2, -2, 1, 0.6, 10}},
      {white + clamped + plain, {1, 0, 0.5, 1, 0}},
      {green + clamped + plain, {4, 2, 1.75, 0.8, 45}},
      {green + clamped + plain, {7, 5, 1, 1, -80}},
  };
  // The reference at frame 0: object i on layer i, its variables set.
  for (std::size_t i = 0; i < quads.size(); ++i) {
    const Quad& q = quads[i].second;
    placeScript(quads[i].first + "obj.ox = " + std::to_string(q.x) + " obj.oy = " +
                    std::to_string(q.y) + " obj.zoom = " + std::to_string(q.zoom) +
                    " obj.alpha = " + std::to_string(q.alpha) + " obj.rz = " +
                    std::to_string(q.rotation),
                static_cast<int>(i));
  }
  // The same quads at frame 20 from one object, each setting given only when it changes.
  std::string run;
  std::string settings;
  for (const auto& [wanted, q] : quads) {
    if (wanted != settings) run += wanted;
    settings = wanted;
    run += "obj.draw(" + std::to_string(q.x) + ", " + std::to_string(q.y) + ", 0, " +
           std::to_string(q.zoom) + ", " + std::to_string(q.alpha) + ", 0, 0, " +
           std::to_string(q.rotation) + ") ";
  }
  placeScript(run, 0, 20);

  const auto reference = renderScene(0);
  const auto gathered = renderScene(20);
  ASSERT_TRUE(reference && gathered);
  EXPECT_EQ(differingPixels(*reference, *gathered), 0);
  EXPECT_GT(coveredPixels(*reference), 200) << "the quads cover part of the frame";
}

// obj.drawpoly calls gather as obj.draw calls do: overlapping quads of two pictures, some
// turned about the y axis (drawn on their own), give the frame they give when every call is
// drawn before the next (any other interface function between them draws what waits).
TEST_P(DrawFunctionsTest, ARunOfDrawpolyCallsGivesThePixelsOfOneDrawPerCall) {
  const std::string calls[] = {
      "obj.load('plane', 8, 8, 0xff8000) ",
      "obj.drawpoly(-20,-14,0, -4,-12,0, -6,2,0, -22,0,0, 0,0, 8,0, 8,8, 0,8, 0.5) ",
      "obj.drawpoly({{-12,-8,0, 4,-8,0, 4,8,0, -12,8,0, 0,0, 8,0, 8,8, 0,8}, "
      "{-8,-4,0, 10,-6,0, 12,10,0, -6,6,0, 2,2, 6,2, 6,6, 2,6}}, 0.75) ",
      "obj.drawpoly(0,-10,-20, 16,-10,20, 16,6,20, 0,6,-20) ",
      "obj.load('plane', 6, 6, 0x2080ff) ",
      "obj.drawpoly(2,-2,0, 20,0,0, 18,16,0, 4,14,0, 0,0, 6,0, 6,6, 0,6, 0.6) ",
      "obj.drawpoly({{6,2,0, 26,2,0, 26,20,0, 6,20,0, 0,0, 6,0, 6,6, 0,6}}) ",
  };
  std::string gathered;
  std::string oneByOne;
  for (const std::string& call : calls) {
    gathered += call;
    oneByOne += call + "mes('') ";
  }
  placeScript(oneByOne, 0, 0);
  placeScript(gathered, 0, 20);
  const auto reference = renderScene(0);
  const auto frame = renderScene(20);
  ASSERT_TRUE(reference && frame);
  EXPECT_EQ(differingPixels(*reference, *frame), 0);
  EXPECT_GT(coveredPixels(*reference), 400) << "the quads cover part of the frame";
}

// A function run after draws sees them in the frame: here obj.getpixel reads the colour the
// first draw left and the second draw shows it.
TEST_P(DrawFunctionsTest, AFunctionAfterDrawsSeesThemInTheFrame) {
  placeScript("obj.load('plane', 4, 4, 0xffffff) obj.draw(-20) "
              "obj.pixeloption('get', 'frm') local colour = obj.getpixel(11, 23) "
              "obj.load('plane', 4, 4, colour) obj.draw(20)");
  const auto frame = renderScene();
  ASSERT_TRUE(frame);
  EXPECT_EQ(bytesAt(*frame, 11, 23), kWhite);
  EXPECT_EQ(bytesAt(*frame, 51, 23), kWhite);
}

// The draws before a Lua error reach the frame, as they did when each drew at once.
TEST_P(DrawFunctionsTest, DrawsBeforeAFailureStayInTheFrame) {
  placeScript("obj.load('plane', 4, 4, 0xffffff) obj.draw(-20) obj.draw(20) error('late')");
  const auto frame = renderScene();
  ASSERT_TRUE(frame);
  EXPECT_EQ(bytesAt(*frame, 11, 23), kWhite);
  EXPECT_EQ(bytesAt(*frame, 51, 23), kWhite);
}

// The quads a table gives take more memory in the host than in the script (the same quad a
// hundred thousand times is 16 bytes a quad in the table, 112 in the list): the list counts
// against the run's memory bound as it is read. A table with holes may claim any of its
// borders as its length, here one of hundreds of millions: only what is read counts, and
// the first hole is the error it always was.
TEST_P(DrawFunctionsTest, AQuadTableCountsAgainstTheMemoryBoundAsItIsRead) {
  TestSupport::SmallMemory bound(24, 48);
  const std::string quad =
      "local q = {-8,-8,0, 8,-8,0, 8,8,0, -8,8,0, 0,0, 4,0, 4,4, 0,4} "
      "obj.load('plane', 4, 4, 0xffffff) ";
  // Eight quads in the table's array, then keys 9, 18, 36 ... in its hash: the length's
  // search doubles from 9 as long as it finds a quad, to the border 9 * 2^26.
  std::string holes = "local t = {q, q, q, q, q, q, q, q";
  for (int k = 0; k <= 26; ++k) holes += ", [" + std::to_string(9LL << k) + "] = q";
  holes += "} ";
  struct Case {
    std::string script;
    const char* outcome;  // what the run printed, or a part of its failure
  };
  const Case cases[] = {
      {quad + "local t = {} for i = 1, 1000 do t[i] = q end obj.drawpoly(t) mes('drawn')", "drawn"},
      {quad + "local t = {} for i = 1, 150000 do t[i] = q end obj.drawpoly(t) mes('drawn')",
       Plugin::kMemoryExceeded},
      {quad + holes + "local ok, e = pcall(obj.drawpoly, t) mes(#t > 2 ^ 28 and e or 'short')",
       "invalid number of argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    auto instance = engine_->createEffectInstance(filter_, context_);
    instance->projectCode = true;
    const std::string failure = TestSupport::whatOf([&] { instance->executeEffect(c.script); });
    EXPECT_THAT(instance->scriptText + failure, HasSubstr(c.outcome));
  }
}

// Reading a long quad table looks at the run's clock as it goes: a call that would read two
// million quads before it came to the bad one at their end ends with the run's time
// instead, soon after the budget. The table is made by a run of its own before.
TEST_P(DrawFunctionsTest, ReadingALongQuadTableEndsWithTheRunsTime) {
  using namespace std::chrono_literals;
  EXPECT_EQ(printed("quads = {} local q = {-40,-30,0, 40,-30,0, 40,30,0, -40,30,0, "
                    "0,0, 1,0, 1,1, 0,1} for i = 1, 2 ^ 21 do quads[i] = q end "
                    "quads[#quads + 1] = {1, 2, 3} mes(#quads)"),
            "2097153");
  std::string failure;
  {
    const TestSupport::RunBudgetOf budget(100ms);
    failure = TestSupport::whatOf([&] { run("obj.load('plane', 1, 1) obj.drawpoly(quads)"); });
  }
  EXPECT_THAT(failure, HasSubstr(Plugin::ScriptRunBudget::kExceeded));
  EXPECT_THAT(failure, Not(HasSubstr("invalid number of argument")));
}

// Whether the run's batch of waiting quads was empty, each time a script asked through the
// test's function probeBatch: it asks the run directly, without the drawing of the batch
// that every interface function does first.
std::vector<bool>& batchSeen() {
  static std::vector<bool> seen;
  return seen;
}
int probeBatch(lua_State*) {
  batchSeen().push_back(Plugin::currentScriptInstance()->drawBatch().empty());
  return 0;
}

// A loop of draws leaves at most 16 384 quads waiting (2 MB of corners beside the script's
// memory): the draw that brings the batch to that many draws it.
TEST_P(DrawFunctionsTest, ALoopOfDrawsLeavesABoundedBatchWaiting) {
  batchSeen().clear();
  {
    auto instance = engine_->createEffectInstance(filter_, context_);
    TestSupport::setGlobalFunction(*engine_, *instance, "probeBatch", probeBatch);
  }
  placeScript("obj.load('plane', 1, 1, 0xffffff) for i = 1, 16383 do obj.draw(i % 50) end "
              "probeBatch() obj.draw() probeBatch() obj.draw() probeBatch()");
  ASSERT_TRUE(renderScene());
  EXPECT_EQ(batchSeen(), (std::vector<bool>{false, true, false}));
}

// What the draws of a run ask of the device counts against the run's time: a loop of draws
// that each cover the whole frame ends with the run's time, and the device has carried out
// what the run queued soon after (the frame is read back, which waits for it). A driver
// queues draws without bound and carries them out later: the run ended within its time and
// left the device minutes of drawing.
TEST_P(DrawFunctionsTest, ALoopOfFullFrameDrawsEndsWithTheRunsTimeAndSoDoesTheDevicesWork) {
  using namespace std::chrono_literals;
  constexpr auto kBudget = 300ms;
  world_.scene().width = 500;
  world_.scene().height = 500;
  placeScript("obj.load('plane', 4, 4, 0xffffff) for i = 1, 1e9 do obj.draw(0, 0, 0, 1000) end");
  TestSupport::LogCapture log;
  std::chrono::steady_clock::duration wall{};
  {
    const TestSupport::RunBudgetOf budget(kBudget);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(renderScene());
    wall = std::chrono::steady_clock::now() - start;
  }
  EXPECT_THAT(::testing::PrintToString(log.texts("SCRIPT")),
              HasSubstr(Plugin::ScriptRunBudget::kExceeded));
  EXPECT_LT(wall, kBudget + TestSupport::kStoppedRunWallLimit);
}

// One call can ask for as much: a table of quads that each cover a temporary buffer of
// 4000 x 4000, two thousand of them, 32 000 megapixels. The run ends with its time, its own
// work past the budget measured in its processor time, and the device is done with what it
// queued within the budget and a wait (on the wall clock, against a hang). The buffer and
// the table are made by a run of its own before.
TEST_P(DrawFunctionsTest, AQuadTableIntoALargeTemporaryBufferEndsWithTheRunsTime) {
  using namespace std::chrono_literals;
  constexpr auto kBudget = 300ms;
  constexpr auto kMargin = 1500ms;
  EXPECT_EQ(printed("obj.setoption('drawtarget', 'tempbuffer', 4000, 4000) "
                    "local q = {-2000,-2000,0, 2000,-2000,0, 2000,2000,0, -2000,2000,0, "
                    "1,0,0,1, 1,0,0,1, 1,0,0,1, 1,0,0,1} "
                    "quads = {} for i = 1, 2000 do quads[i] = q end mes(#quads)"),
            "2000");
  std::string failure;
  std::chrono::steady_clock::duration wall{};
  std::chrono::nanoseconds worked{};
  {
    const TestSupport::RunBudgetOf budget(kBudget);
    const auto start = std::chrono::steady_clock::now();
    const auto processor = TestSupport::threadProcessorTime();
    failure = TestSupport::whatOf(
        [&] { run("obj.setoption('drawtarget', 'tempbuffer') obj.drawpoly(quads)"); });
    worked = TestSupport::threadProcessorTime() - processor;
    Media::Direct3DService::Get().finish();
    wall = std::chrono::steady_clock::now() - start;
  }
  EXPECT_THAT(failure, HasSubstr(Plugin::ScriptRunBudget::kExceeded));
  EXPECT_LT(worked, kBudget + kMargin);
  EXPECT_LT(wall, kBudget + TestSupport::kStoppedRunWallLimit);
}

INSTANTIATE_TEST_SUITE_P(Engines, DrawFunctionsTest, ::testing::Values("lua", "luajit"),
                         TestSupport::engineName);

}  // namespace
