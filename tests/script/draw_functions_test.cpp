// obj.draw and obj.drawpoly: into the frame through the object's output (changing a copy of
// its view, the object then not drawn again), or into the temporary buffer with a view of
// their own; the quads a script gives are checked before anything is drawn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "gpu/resource_buffer.h"
#include "script_render_support.h"

namespace {

using ::testing::HasSubstr;
using Bytes = std::array<int, 4>;
using TestSupport::bytesAt;
using TestSupport::ScriptRenderTest;

constexpr Bytes kWhite{255, 255, 255, 255};
constexpr Bytes kClear{0, 0, 0, 0};

class DrawFunctionsTest : public ScriptRenderTest {};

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

INSTANTIATE_TEST_SUITE_P(Engines, DrawFunctionsTest, ::testing::Values("lua", "luajit"),
                         TestSupport::engineName);

}  // namespace
