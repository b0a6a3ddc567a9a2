// Frames of small scenes rendered through the render workers and read back: placement and
// the output's items, filter chains, group and clipping scopes, failures and recursion, and
// the request keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "edit/edit_command_view.h"
#include "edit/render_switches.h"
#include "gpu/resource_buffer.h"
#include "gpu/texture_copy.h"
#include "gpu/texture_view.h"
#include "render/render_test_support.h"
#include "system/log_capture.h"

namespace {

using TestSupport::DrawOutput;
using TestSupport::halfPixel;
using TestSupport::nearHalf;
using TestSupport::RecolourFilter;
using TestSupport::Rgba;
using TestSupport::SolidInput;

constexpr Rgba kRed{1, 0, 0, 1};
constexpr Rgba kBlue{0, 0, 1, 1};
constexpr Rgba kClear{0, 0, 0, 0};

// Places an output at the frame's centre, where a new one stands: the picture as it comes.
void atTheCentre(DrawOutput& output) {
  output.x.setValue(0, 0);
  output.y.setValue(0, 0);
}

class SceneRenderTest : public TestSupport::RenderWorldTest {
 protected:
  DrawOutput& outputOf(const std::shared_ptr<Edit::Object>& object) {
    return static_cast<DrawOutput&>(*object->effects.at(1));
  }
  Rgba at(const TestSupport::RenderWorld::Result& result, int x, int y) {
    return halfPixel(*result.image, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  }
  // Draws frame 25, in which only the red solid shows, then frame 5 into `frame`: a pixel
  // that frame 5's draw leaves alone would still be red.
  void renderAfterARedFrame(std::shared_ptr<Media::ImageBuffer>& frame) {
    const auto before = renderFrame(25);
    ASSERT_TRUE(before && nearHalf(halfPixel(*before, 1, 1), kRed));
    frame = renderFrame(5);
    ASSERT_TRUE(frame);
  }
};

TEST_F(SceneRenderTest, AnEmptySceneIsATransparentFrameOfTheScenesSize) {
  const auto result = world_->render(0);
  ASSERT_TRUE(result.image);
  EXPECT_EQ(result.image->width, 64u);
  EXPECT_EQ(result.image->height, 48u);
  EXPECT_TRUE(nearHalf(at(result, 10, 10), kClear));
}

TEST_F(SceneRenderTest, AnObjectIsPlacedMovedScaledAndFadedByItsOutput) {
  auto object = world_->placeSolid(0, 0, 10);
  struct Case {
    const char* what;
    std::function<void(DrawOutput&)> set;
    int insideX, insideY, outsideX, outsideY;
    float alpha;
  } cases[] = {
      {"centred", atTheCentre, 28, 20, 27, 24, 1.0f},
      {"moved", [](DrawOutput& o) { o.x.setValue(10, 0); o.y.setValue(-5, 0); }, 38, 15, 36, 24, 1.0f},
      {"zoomed", [](DrawOutput& o) { o.zoom.setValue(200, 0); }, 26, 18, 23, 24, 1.0f},
      {"faded", [](DrawOutput& o) { o.transparency.setValue(50, 0); }, 30, 22, 26, 24, 0.5f},
      {"turned", [](DrawOutput& o) { o.rotationZ.setValue(45, 0); }, 32, 21, 28, 20, 1.0f},
  };
  // Pixels well inside the shape: its edges are sampled against a transparent border.
  for (const Case& c : cases) {
    auto fresh = std::make_shared<DrawOutput>();
    object->effects.at(1) = fresh;
    c.set(*fresh);
    const auto result = world_->render(5);
    ASSERT_TRUE(result.image) << c.what;
    const Rgba inside = at(result, c.insideX, c.insideY);
    EXPECT_TRUE(nearHalf(inside, {c.alpha, 0, 0, c.alpha}, 0.02f))
        << c.what << " inside " << inside[0] << " " << inside[3];
    EXPECT_TRUE(nearHalf(at(result, c.outsideX, c.outsideY), kClear)) << c.what << " outside";
  }
}

// A picture of 16 x 12 distinct texels: red counts the column, green the row.
class RampInput : public SolidInput {
 public:
  static constexpr int kSide = 16;
  static constexpr int kRows = 12;
  static float red(float x) { return x * 16.0f / 255.0f; }
  static float green(float y) { return y * 20.0f / 255.0f; }
  Effect::OwnedImage inputVideo(Effect::EffectContext&) override {
    auto image = Media::ImageBuffer::makeShared(Media::DxgiFormat::R8G8B8A8_UNORM, kSide, kRows);
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kSide; ++x) {
        uint8_t* texel = image->row(static_cast<uint32_t>(y)) + x * 4;
        texel[0] = static_cast<uint8_t>(x * 16);
        texel[1] = static_cast<uint8_t>(y * 20);
        texel[2] = 0;
        texel[3] = 255;
      }
    return Effect::adoptBuffer(Media::ResourceBuffer::createFromImageBuffer(image.get()));
  }
};

TEST_F(SceneRenderTest, APictureAtItsOwnSizeKeepsEveryTexelAndBlendsBetweenThemWhenMovedByHalf) {
  auto object = world_->placeSolid(0, 0, 10, std::make_shared<RampInput>());
  // Centred in the 64 x 48 frame: the picture's corner falls on pixel (24, 18).
  const auto whole = world_->render(5);
  ASSERT_TRUE(whole.image);
  for (int y = 0; y < RampInput::kRows; ++y)
    for (int x = 0; x < RampInput::kSide; ++x)
      ASSERT_TRUE(nearHalf(at(whole, 24 + x, 18 + y),
                           {RampInput::red(x), RampInput::green(y), 0, 1}))
          << x << ", " << y;

  // Half a pixel to the right: each pixel inside lies midway between two texels.
  outputOf(object).x.setValue(0.5, 0);
  const auto moved = world_->render(5);
  ASSERT_TRUE(moved.image);
  for (int y = 0; y < RampInput::kRows; ++y)
    for (int x = 1; x < RampInput::kSide; ++x)
      ASSERT_TRUE(nearHalf(at(moved, 24 + x, 18 + y),
                           {RampInput::red(x - 0.5f), RampInput::green(y), 0, 1}, 4e-3f))
          << x << ", " << y;
}

// How a YUY2 picture reaches the draw: converted into the working format at once, uploaded
// with its pairs kept for the draw to convert, or kept as pairs in memory (as a movie's
// frames are) until the draw converts them on the processor or a use uploads them.
enum class PairsKept { No, Uploaded, InMemory };

// A YUY2 picture of distinct pairs, as a movie frame comes.
class Yuy2RampInput : public SolidInput {
 public:
  static constexpr uint32_t kRows = 12;
  Yuy2RampInput(uint32_t width, PairsKept kept, uint32_t rows = kRows)
      : width_(width), rows_(rows), kept_(kept) {}
  static std::shared_ptr<Media::ImageBuffer> picture(uint32_t width, uint32_t rows) {
    auto image = Media::ImageBuffer::makeShared(Media::DxgiFormat::YUY2, width, rows);
    for (uint32_t y = 0; y < rows; ++y)
      for (uint32_t pair = 0; pair < (width + 1) / 2; ++pair) {
        uint8_t* bytes = image->row(y) + pair * 4;
        bytes[0] = static_cast<uint8_t>(16 + pair * 24 + y * 3);
        bytes[1] = static_cast<uint8_t>(pair % 2 ? 40 : 200);
        bytes[2] = static_cast<uint8_t>(235 - pair * 20 - y * 5);
        bytes[3] = static_cast<uint8_t>(60 + y * 14);
      }
    return image;
  }
  Effect::OwnedImage inputVideo(Effect::EffectContext&) override {
    auto image = picture(width_, rows_);
    if (kept_ == PairsKept::InMemory)
      return Effect::adoptBuffer(Media::ResourceBuffer::createFromPicture(image));
    return Effect::adoptBuffer(Media::ResourceBuffer::createFromImageBuffer(
        image.get(), kept_ == PairsKept::Uploaded ? Media::ResourceBuffer::YuvUpload::Defer
                                                  : Media::ResourceBuffer::YuvUpload::Convert));
  }

 private:
  uint32_t width_;
  uint32_t rows_;
  PairsKept kept_;
};

// The plain draw of a picture kept as YUV pairs converts while it samples, and draws an
// opaque picture whose pixels fall on the frame's without blending; the other draws convert
// it first. Over a red object, at every placement, for an even and an odd width, each pixel
// lies within a level of the draw of the picture converted at once.
TEST_F(SceneRenderTest, AYuvPictureDrawnFromItsPairsGivesThePixelsOfItsConvertedCopy) {
  struct Placement {
    const char* what;
    std::function<void(DrawOutput&)> set;
  };
  const Placement placements[] = {
      {"as it comes", atTheCentre},
      {"moved by whole pixels", [](DrawOutput& o) { o.x.setValue(3, 0); o.y.setValue(-2, 0); }},
      {"moved by half a pixel", [](DrawOutput& o) { o.x.setValue(0.5, 0); }},
      {"moved by fractions", [](DrawOutput& o) { o.x.setValue(-0.3, 0); o.y.setValue(0.7, 0); }},
      {"faded", [](DrawOutput& o) { o.transparency.setValue(40, 0); }},
      {"turned a quarter", [](DrawOutput& o) { o.rotationZ.setValue(90, 0); }},
      {"enlarged", [](DrawOutput& o) { o.zoom.setValue(170, 0); }},
      // Drawn from the converted picture: a shrunk one takes a grid of samples, and a blend
      // mode reads the frame.
      {"shrunk", [](DrawOutput& o) { o.zoom.setValue(45, 0); }},
      {"added", [](DrawOutput& o) { o.blendMode.value = 1; }},
  };
  auto under = std::make_shared<SolidInput>();
  under->width = 64;
  under->height = 48;
  world_->placeSolid(0, 0, 10, under);
  auto object = world_->placeSolid(1, 0, 10);
  for (const uint32_t width : {16u, 15u})
    for (const Placement& placement : placements) {
      const auto drawn = [&](PairsKept kept) {
        object->effects.at(0) = std::make_shared<Yuy2RampInput>(width, kept);
        auto output = std::make_shared<DrawOutput>();
        placement.set(*output);
        object->effects.at(1) = output;
        return renderFrame(5);
      };
      const auto converted = drawn(PairsKept::No);
      for (const PairsKept kept : {PairsKept::Uploaded, PairsKept::InMemory}) {
        SCOPED_TRACE(testing::Message() << placement.what << ", width " << width
                                        << (kept == PairsKept::Uploaded ? ", uploaded" : ", in memory"));
        const auto frame = drawn(kept);
        ASSERT_TRUE(frame && converted);
        int differing = 0;
        for (uint32_t y = 0; y < 48; ++y)
          for (uint32_t x = 0; x < 64; ++x)
            if (!nearHalf(halfPixel(*frame, x, y), halfPixel(*converted, x, y), 1.0f / 255))
              ++differing;
        EXPECT_EQ(differing, 0);
        // The picture was drawn: its middle is not the red under it.
        EXPECT_FALSE(nearHalf(halfPixel(*frame, 32, 24), kRed, 0.05f));
      }
    }
}

// A picture of 64 x 48 texels with one white column in eight, the others black.
class SparseColumnsInput : public SolidInput {
 public:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 48;
  Effect::OwnedImage inputVideo(Effect::EffectContext&) override {
    auto image = Media::ImageBuffer::makeShared(Media::DxgiFormat::R8G8B8A8_UNORM, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* texel = image->row(static_cast<uint32_t>(y)) + x * 4;
        const uint8_t level = x % 8 == 0 ? 255 : 0;
        texel[0] = texel[1] = texel[2] = level;
        texel[3] = 255;
      }
    return Effect::adoptBuffer(Media::ResourceBuffer::createFromImageBuffer(image.get()));
  }
};

TEST_F(SceneRenderTest, AStronglyShrunkPictureIsAveragedOverEachPixelsFootprint) {
  auto object = world_->placeSolid(0, 0, 10, std::make_shared<SparseColumnsInput>());
  // An eighth of its size: 8 x 6 pixels from (28, 21), each pixel over 8 x 8 texels with one
  // white column. The centre of each pixel falls between two black texels, and a grid of 2 x 2
  // samples would see black only: the mean of the footprint is an eighth.
  outputOf(object).zoom.setValue(12.5, 0);
  const auto result = world_->render(5);
  ASSERT_TRUE(result.image);
  for (int y = 22; y < 26; ++y)
    for (int x = 29; x < 35; ++x) {
      const Rgba pixel = at(result, x, y);
      EXPECT_TRUE(nearHalf(pixel, {0.125f, 0.125f, 0.125f, 1.0f}, 0.03f))
          << x << ", " << y << ": " << pixel[0];
    }
}

// A picture of width x height distinct texels, some of them translucent, that comes either
// as a picture file does (whose draw may copy its texels and take over the frame's clear) or
// under the test's own name (always drawn by the object shader over a cleared frame).
class FileLikeRampInput : public TestSupport::RgbaPictureInput {
 public:
  FileLikeRampInput(int width, int height, bool asFile)
      : RgbaPictureInput(width, height, texelBytes) {
    if (asFile) name = "画像ファイル";
  }
  // The texel at (x, y) as the frame shows it where it covers a pixel of a cleared frame: the
  // picture's straight colour premultiplied by its alpha.
  static Rgba shown(int x, int y) {
    const auto bytes = texelBytes(x, y);
    const float alpha = bytes[3] / 255.0f;
    return {bytes[0] / 255.0f * alpha, bytes[1] / 255.0f * alpha, bytes[2] / 255.0f * alpha, alpha};
  }

 private:
  static std::array<uint8_t, 4> texelBytes(int x, int y) {
    return {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 9),
            static_cast<uint8_t>((x + y) % 2 ? 200 : 30),
            static_cast<uint8_t>((x * 3 + y) % 5 == 0 ? 90 : 255)};
  }
};

// The object shader's draw of a texel may come out a step of the half-float format below it
// (0.99951 for 1, 0.78369 for 0.78418): a copy keeps the texel itself. Two such steps, a
// quarter of an 8-bit level.
constexpr float kShaderRounding = 1.0f / 1024;

// Pixels of two frames that differ by more than the shader's rounding.
int differingPixels(const Media::ImageBuffer& a, const Media::ImageBuffer& b) {
  int differing = 0;
  for (uint32_t y = 0; y < a.height; ++y)
    for (uint32_t x = 0; x < a.width; ++x)
      if (!nearHalf(halfPixel(a, x, y), halfPixel(b, x, y), kShaderRounding)) ++differing;
  return differing;
}

// The first picture of a frame landing on it pixel for pixel is copied, and one covering the
// whole frame spares its clear; every placement, on the frame's edges, partly or wholly outside
// it, at odd sizes, and every draw that is not pixel for pixel (moved by half a pixel, faded,
// blended, enlarged), gives the pixels of the object shader's draw over a cleared frame. Each
// frame is drawn into a texture that last held a red frame, which a skipped clear would show.
TEST_F(SceneRenderTest, APicturePixelForPixelOnTheFrameIsCopiedWithThePixelsOfTheShadersDraw) {
  struct Case {
    const char* what;
    int width, height;
    std::function<void(DrawOutput&)> set;
  };
  const Case cases[] = {
      {"centred", 16, 12, atTheCentre},
      {"odd sizes moved onto whole pixels", 15, 11,
       [](DrawOutput& o) { o.x.setValue(0.5, 0); o.y.setValue(0.5, 0); }},
      {"over the top left edges", 16, 12,
       [](DrawOutput& o) { o.x.setValue(-30, 0); o.y.setValue(-22, 0); }},
      {"over the bottom right edges, odd", 15, 11,
       [](DrawOutput& o) { o.x.setValue(30.5, 0); o.y.setValue(21.5, 0); }},
      {"wholly outside", 16, 12, [](DrawOutput& o) { o.x.setValue(100, 0); }},
      {"the frame's size", 64, 48, atTheCentre},
      {"larger than the frame, odd", 71, 53,
       [](DrawOutput& o) { o.x.setValue(0.5, 0); o.y.setValue(-0.5, 0); }},
      {"larger than the frame, moved", 80, 60,
       [](DrawOutput& o) { o.x.setValue(-6, 0); o.y.setValue(5, 0); }},
      // Not pixel for pixel: the object shader draws these.
      {"moved by half a pixel", 16, 12, [](DrawOutput& o) { o.x.setValue(0.5, 0); }},
      {"the frame's size moved by half a pixel", 64, 48,
       [](DrawOutput& o) { o.y.setValue(0.5, 0); }},
      {"faded", 64, 48, [](DrawOutput& o) { o.transparency.setValue(50, 0); }},
      {"added", 64, 48, [](DrawOutput& o) { o.blendMode.value = 1; }},
      {"enlarged", 16, 12, [](DrawOutput& o) { o.zoom.setValue(200, 0); }},
  };
  auto red = std::make_shared<SolidInput>();
  red->width = 64;
  red->height = 48;
  world_->placeSolid(1, 20, 30, red);
  auto object = world_->placeSolid(0, 0, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<Media::ImageBuffer> frames[2];
    for (const bool asFile : {true, false}) {
      object->effects.at(0) = std::make_shared<FileLikeRampInput>(c.width, c.height, asFile);
      auto output = std::make_shared<DrawOutput>();
      c.set(*output);
      object->effects.at(1) = output;
      ASSERT_NO_FATAL_FAILURE(renderAfterARedFrame(frames[asFile ? 0 : 1]));
    }
    EXPECT_EQ(differingPixels(*frames[0], *frames[1]), 0);
  }
}

// A movie frame as large as the frame, drawn from its pairs pixel for pixel, replaces every
// pixel and spares the clear: the same pixels as when the clear is done, after a red frame.
TEST_F(SceneRenderTest, AMovieCoveringTheFrameGivesTheSamePixelsWithoutItsClear) {
  resize(16, static_cast<int>(Yuy2RampInput::kRows));
  auto red = std::make_shared<SolidInput>();
  red->width = 16;
  red->height = static_cast<int>(Yuy2RampInput::kRows);
  world_->placeSolid(1, 20, 30, red);
  auto object = world_->placeSolid(0, 0, 10);
  for (const PairsKept kept : {PairsKept::Uploaded, PairsKept::InMemory}) {
    SCOPED_TRACE(kept == PairsKept::Uploaded ? "uploaded" : "in memory");
    std::shared_ptr<Media::ImageBuffer> frames[2];
    for (const bool asMovie : {true, false}) {
      auto input = std::make_shared<Yuy2RampInput>(16, kept);
      if (asMovie) input->name = "動画ファイル";
      object->effects.at(0) = input;
      ASSERT_NO_FATAL_FAILURE(renderAfterARedFrame(frames[asMovie ? 0 : 1]));
    }
    EXPECT_EQ(differingPixels(*frames[0], *frames[1]), 0);
    EXPECT_FALSE(nearHalf(halfPixel(*frames[0], 8, 6), kRed, 0.05f));
  }
}

// The first pixel of `frame` that is not `expected(x, y)` within `tolerance`, as text; empty
// when every pixel is.
std::string firstDifference(const Media::ImageBuffer& frame,
                            const std::function<Rgba(uint32_t, uint32_t)>& expected,
                            float tolerance) {
  for (uint32_t y = 0; y < frame.height; ++y)
    for (uint32_t x = 0; x < frame.width; ++x)
      if (auto near = nearHalf(halfPixel(frame, x, y), expected(x, y), tolerance); !near)
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): " + near.message();
  return {};
}

// A picture of the scene's own size, centred, covers the frame pixel for pixel at odd sizes as
// at even ones: its corners at plus and minus half its size fall on the frame's, whose centre
// is the scene's origin. Each way a picture reaches the frame: its texels copied, drawn by the
// object shader, under a group control's view, and a movie's YUV pairs converted on the
// processor (compared with the same pairs converted into the working format).
TEST_F(SceneRenderTest, APictureOfTheScenesOddSizeCoversTheFramePixelForPixel) {
  enum class Way { Copied, Shaded, Grouped, MoviePairs };
  const struct {
    Way way;
    const char* what;
  } ways[] = {{Way::Copied, "copied"},
              {Way::Shaded, "drawn by the object shader"},
              {Way::Grouped, "under a group control"},
              {Way::MoviePairs, "a movie's pairs"}};
  const struct {
    int width, height;
  } sizes[] = {{15, 11}, {15, 12}, {16, 11}, {16, 12}, {321, 241}};
  // The picture on layer 1 for frames 0 to 30; a group control governs it from frame 20.
  auto object = world_->placeSolid(1, 0, 30);
  auto group = std::make_shared<TestSupport::MovingGroup>();
  group->range.value = 1;
  world_->placeEffect(0, 20, 30, group);
  for (const auto& size : sizes)
    for (const auto& way : ways) {
      SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", " << way.what);
      world_->scene().width = size.width;
      world_->scene().height = size.height;
      const auto width = static_cast<uint32_t>(size.width);
      const auto height = static_cast<uint32_t>(size.height);
      std::function<Rgba(uint32_t, uint32_t)> expected = [](uint32_t x, uint32_t y) {
        return FileLikeRampInput::shown(static_cast<int>(x), static_cast<int>(y));
      };
      float tolerance = kShaderRounding;
      std::shared_ptr<Media::ImageBuffer> converted;
      if (way.way == Way::MoviePairs) {
        auto input = std::make_shared<Yuy2RampInput>(width, PairsKept::InMemory, height);
        input->name = "動画ファイル";
        object->effects.at(0) = input;
        auto yuy2 = Yuy2RampInput::picture(width, height);
        converted = Media::ResourceBuffer::createFromImageBuffer(
                        yuy2.get(), Media::ResourceBuffer::YuvUpload::Convert)
                        ->readBack();
        ASSERT_TRUE(converted);
        expected = [&converted](uint32_t x, uint32_t y) { return halfPixel(*converted, x, y); };
        tolerance = 1.0f / 255;
      } else {
        object->effects.at(0) = std::make_shared<FileLikeRampInput>(size.width, size.height,
                                                                    way.way == Way::Copied);
      }
      const auto frame = renderFrame(way.way == Way::Grouped ? 25 : 5);
      ASSERT_TRUE(frame);
      ASSERT_EQ(frame->width, width);
      ASSERT_EQ(frame->height, height);
      EXPECT_EQ(firstDifference(*frame, expected, tolerance), "");
    }
}

// A picture one pixel narrower or wider than the frame, centred, lies half a pixel off its
// pixels on that axis, as the geometry places it (its edges at plus and minus half its size, the
// frame's at plus and minus half the frame's): each pixel whose samples fall inside the picture
// is the mean of the two texels beside its centre. An axis of the same size keeps its texels.
TEST_F(SceneRenderTest, APictureOnePixelOffTheScenesSizeLiesHalfAPixelOffItsPixels) {
  const struct {
    int pictureWidth, pictureHeight, frameWidth, frameHeight;
  } cases[] = {{15, 11, 16, 12}, {16, 12, 15, 11}, {15, 12, 16, 12}, {16, 11, 16, 12}};
  auto object = world_->placeSolid(0, 0, 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pictureWidth << " x " << c.pictureHeight << " in "
                                    << c.frameWidth << " x " << c.frameHeight);
    world_->scene().width = c.frameWidth;
    world_->scene().height = c.frameHeight;
    object->effects.at(0) =
        std::make_shared<FileLikeRampInput>(c.pictureWidth, c.pictureHeight, true);
    const auto frame = renderFrame(5);
    ASSERT_TRUE(frame);
    // Along one axis: the texels a linear sample at the pixel's centre reads and the weight of
    // the second, or nothing where it would read beyond the picture. The picture starts
    // (frame - picture) / 2 pixels into the frame, so the pixel's centre, pixel + 0.5, lies at
    // pixel + 0.5 - (frame - picture) / 2 in the picture, whose texel i has its centre at i + 0.5.
    struct Taps {
      int first;
      double weight;
    };
    const auto taps = [](uint32_t pixel, int picture, int frameSize) -> std::optional<Taps> {
      const double texel = pixel - (frameSize - picture) / 2.0;
      const int first = static_cast<int>(std::floor(texel));
      const double weight = texel - first;
      const int last = weight > 0.0 ? first + 1 : first;
      if (first < 0 || last >= picture) return std::nullopt;
      return Taps{first, weight};
    };
    int checked = 0;
    int halfway = 0;
    for (uint32_t y = 0; y < frame->height; ++y)
      for (uint32_t x = 0; x < frame->width; ++x) {
        const auto across = taps(x, c.pictureWidth, c.frameWidth);
        const auto down = taps(y, c.pictureHeight, c.frameHeight);
        if (!across || !down) continue;
        Rgba expected{};
        for (int j = 0; j < 2; ++j)
          for (int i = 0; i < 2; ++i) {
            const double weight = (i ? across->weight : 1.0 - across->weight) *
                                  (j ? down->weight : 1.0 - down->weight);
            if (weight == 0.0) continue;
            const Rgba texel = FileLikeRampInput::shown(across->first + i, down->first + j);
            for (int k = 0; k < 4; ++k) expected[k] += static_cast<float>(weight * texel[k]);
          }
        ASSERT_TRUE(nearHalf(halfPixel(*frame, x, y), expected, 1.0f / 255)) << x << ", " << y;
        ++checked;
        if (across->weight == 0.5 || down->weight == 0.5) ++halfway;
      }
    // Every pixel inside the picture was checked, and they lie between texels.
    EXPECT_GE(checked, (std::min(c.pictureWidth, c.frameWidth) - 1) *
                           (std::min(c.pictureHeight, c.frameHeight) - 1));
    EXPECT_EQ(halfway, checked);
  }
}

TEST_F(SceneRenderTest, AnObjectOutsideItsFramesIsNotDrawn) {
  world_->placeSolid(0, 10, 20);
  EXPECT_TRUE(nearHalf(at(world_->render(5), 32, 24), kClear));
  EXPECT_TRUE(nearHalf(at(world_->render(15), 32, 24), kRed));
}

// The worker draws each request into the last request's frame when nothing else holds it:
// every frame still starts clear and takes the scene's size, and a frame whose texture the
// requester kept is left as delivered.
TEST_F(SceneRenderTest, FramesDrawnIntoTheLastFramesTextureStartClearAndSpareAKeptOne) {
  world_->placeSolid(0, 10, 20);
  EXPECT_TRUE(nearHalf(at(world_->render(15), 32, 24), kRed));
  EXPECT_TRUE(nearHalf(at(world_->render(5), 32, 24), kClear)) << "the last frame showed";

  world_->scene().width = 40;
  const auto resized = world_->render(15);
  ASSERT_TRUE(resized.image);
  EXPECT_EQ(resized.image->width, 40u);
  EXPECT_TRUE(nearHalf(at(resized, 20, 24), kRed));

  std::shared_ptr<const Media::ShaderResourceView> kept;
  int32_t keptWidth = 0;
  int32_t keptHeight = 0;
  world_->video().requestRenderingFrame(
      3, 15, [&](int, Media::RenderBuffer& frame, Anchor::AnchorList*) {
        kept = frame.createShaderResourceView();
        keptWidth = frame.width();
        keptHeight = frame.height();
      });
  world_->video().requestThread().waitAllTasks();
  ASSERT_TRUE(kept);
  EXPECT_TRUE(nearHalf(at(world_->render(5), 20, 24), kClear));

  // Read through a copy: the view's texture is read only through the device's own copies.
  Media::ResourceBuffer copy(keptWidth, keptHeight);
  ASSERT_TRUE(Media::copyTexture(*copy.texture(), *kept->texture(), "kept frame"));
  EXPECT_TRUE(nearHalf(halfPixel(*copy.readBack(), 20, 24), kRed))
      << "the kept frame was drawn over";
}

// A kept frame is the requester's: later frames are drawn into other buffers while it is
// held, a failed one calls the failure instead, and a dropped frame's buffer comes back
// clear for a later frame.
TEST_F(SceneRenderTest, AKeptFrameStaysAsDrawnWhileLaterFramesAreDrawn) {
  world_->placeSolid(0, 10, 20);
  world_->placeSolid(1, 30, 30, std::make_shared<TestSupport::FailingInput>());
  std::map<int, std::shared_ptr<Media::RenderBuffer>> kept;
  std::map<int, std::exception_ptr> failed;
  auto request = [&](int frame) {
    world_->video().requestKeptFrame(
        3, frame,
        [&](int drawn, std::shared_ptr<Media::RenderBuffer> buffer) { kept[drawn] = buffer; },
        [&](int drawn, std::exception_ptr failure) { failed[drawn] = failure; });
  };
  request(15);
  request(5);
  request(30);
  world_->video().requestThread().waitAllTasks();
  ASSERT_EQ(kept.size(), 2u);
  ASSERT_TRUE(kept[15] && kept[5]);
  EXPECT_NE(kept[15], kept[5]);
  EXPECT_TRUE(nearHalf(halfPixel(*kept[15]->readBack(), 32, 24), kRed))
      << "frame 15 drawn over by the frames after it";
  EXPECT_TRUE(nearHalf(halfPixel(*kept[5]->readBack(), 32, 24), kClear));
  EXPECT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed.count(30));

  // Given back, the red frame's buffer serves again and starts clear.
  kept.clear();
  request(5);
  world_->video().requestThread().waitAllTasks();
  ASSERT_TRUE(kept[5]);
  EXPECT_TRUE(nearHalf(halfPixel(*kept[5]->readBack(), 32, 24), kClear));
}

TEST_F(SceneRenderTest, FilterObjectsBelowActOnTheObjectAbove) {
  world_->placeSolid(0, 0, 10);
  auto filter = std::make_shared<RecolourFilter>();
  world_->placeEffect(2, 0, 10, filter);
  EXPECT_TRUE(nearHalf(at(world_->render(0), 32, 24), kBlue)) << "layer 1 empty: still reached";

  filter->disable = true;
  EXPECT_TRUE(nearHalf(at(world_->render(0), 32, 24), kRed)) << "switched off";

  filter->disable = false;
  filter->dropImage = true;
  EXPECT_TRUE(nearHalf(at(world_->render(0), 32, 24), kClear)) << "no image: nothing drawn";
}

TEST_F(SceneRenderTest, AnInputObjectBetweenEndsTheChain) {
  world_->placeSolid(0, 0, 10);
  auto blocker = std::make_shared<SolidInput>();
  blocker->width = 2;
  blocker->height = 2;
  world_->placeSolid(1, 0, 10, blocker);
  auto filter = std::make_shared<RecolourFilter>();
  world_->placeEffect(2, 0, 10, filter);
  const auto result = world_->render(0);
  // The filter reaches the 2 x 2 object on layer 1 only.
  EXPECT_TRUE(nearHalf(at(result, 28, 20), kRed));
  EXPECT_TRUE(nearHalf(at(result, 32, 24), kBlue));
  EXPECT_EQ(filter->calls, 1);
}

TEST_F(SceneRenderTest, AGroupControlMovesTheLayersItGoverns) {
  auto group = std::make_shared<TestSupport::MovingGroup>();
  group->dx = 10.0f;
  group->range.value = 1;
  world_->placeEffect(0, 0, 10, group);
  world_->placeSolid(1, 0, 10);
  auto outside = std::make_shared<SolidInput>();
  outside->colour[0] = 0.0f;
  outside->colour[2] = 1.0f;
  outside->width = outside->height = 2;
  world_->placeSolid(2, 0, 10, outside);
  const auto result = world_->render(0);
  EXPECT_TRUE(nearHalf(at(result, 38, 20), kRed)) << "moved right by 10";
  EXPECT_TRUE(nearHalf(at(result, 28, 20), kClear)) << "no longer at the centre";
  EXPECT_TRUE(nearHalf(at(result, 32, 24), kBlue)) << "layer 2 is outside the range";
}

TEST_F(SceneRenderTest, AClippingObjectLimitsTheNextObjectToItsShape) {
  auto mask = world_->placeSolid(0, 0, 10);  // 8 x 8 at the centre
  mask->clipping = 1;
  auto big = std::make_shared<SolidInput>();
  big->width = 32;
  big->height = 32;
  big->colour[0] = 0.0f;
  big->colour[2] = 1.0f;
  world_->placeSolid(1, 0, 10, big);
  auto after = std::make_shared<SolidInput>();
  after->width = 40;
  after->height = 2;
  world_->placeSolid(2, 0, 10, after);
  const auto result = world_->render(0);
  EXPECT_TRUE(nearHalf(at(result, 30, 22), kBlue)) << "inside the mask";
  EXPECT_TRUE(nearHalf(at(result, 20, 18), kClear)) << "outside the mask";
  EXPECT_TRUE(nearHalf(at(result, 14, 24), kRed)) << "layer 2 is not clipped";
}

TEST_F(SceneRenderTest, AFailingObjectFailsTheFrameAndTheWorkersGoOn) {
  TestSupport::LogCapture log;
  world_->placeSolid(0, 0, 10, std::make_shared<TestSupport::FailingInput>());
  const auto failed = world_->render(0);
  EXPECT_TRUE(failed.called);
  EXPECT_FALSE(failed.image);
  ASSERT_TRUE(failed.failure);
  EXPECT_THROW(std::rethrow_exception(failed.failure), std::exception);

  world_->placeSolid(3, 20, 30);
  const auto ok = world_->render(25);
  ASSERT_TRUE(ok.image);
  EXPECT_TRUE(nearHalf(at(ok, 32, 24), kRed));
}

// An input that renders its own scene as a picture: the nested pass is refused.
class SelfInput : public SolidInput {
 public:
  void preInputVideo(Effect::EffectContext& context) override {
    Render::RenderService::Get().video().renderFrameImage(
        *context.scene, context.frame, [](std::shared_ptr<Media::ImageBuffer>) {});
  }
};

TEST_F(SceneRenderTest, ASceneThatShowsItselfRendersOnceAndLogsTheRecursion) {
  TestSupport::LogCapture log;
  world_->placeSolid(0, 0, 10, std::make_shared<SelfInput>());
  const auto result = world_->render(0);
  ASSERT_TRUE(result.image);
  EXPECT_TRUE(nearHalf(at(result, 32, 24), kRed));
  const auto warnings = log.texts("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "recursive scene. index=0 num=1");
}

TEST_F(SceneRenderTest, ANewPreviewRequestWithdrawsTheWaitingOnes) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  world_->video().requestThread().addTask(9, [released] { released.wait(); });
  std::vector<int> answered;
  std::mutex mutex;
  const auto record = [&](int key) {
    return [&, key](int, Media::RenderBuffer&, Anchor::AnchorList* anchors) {
      std::lock_guard lock(mutex);
      answered.push_back(key * 10 + (anchors ? 1 : 0));
    };
  };
  world_->video().requestRenderingFrame(1, 0, record(1));
  world_->video().requestRenderingFrame(2, 0, record(2));
  world_->video().requestRenderingFrame(1, 0, record(4));
  world_->video().requestRenderingFrame(3, 0, record(3));
  release.set_value();
  world_->video().requestThread().waitAllTasks();
  // The first key-1 request was withdrawn; no preview collects handles here.
  EXPECT_EQ(answered, (std::vector<int>{20, 40, 30}));
}

}  // namespace

namespace {

TEST_F(SceneRenderTest, TheViewSwitchCommandsSetTheRenderSettings) {
  TestSupport::LogCapture log;
  Edit::setRenderSwitches(&world_->video());
  struct Case {
    void (*command)(bool);
    bool enable;
    int32_t Render::VideoSettings::*setting;
    const char* line;
  } cases[] = {
      {Edit::EditCommand::setCameraGrid, false, &Render::VideoSettings::cameraGrid,
       "set camera grid enable=0"},
      {Edit::EditCommand::setCameraFreeView, true, &Render::VideoSettings::cameraFreeView,
       "set camera free view enable=1"},
      {Edit::EditCommand::setVisibleClippingObjectView, false,
       &Render::VideoSettings::visibleClippingObject, "set visible clipping object enable=0"},
  };
  for (const Case& c : cases) {
    c.command(c.enable);
    EXPECT_EQ(world_->video().settings().*c.setting, c.enable ? 1 : 0) << c.line;
    const auto info = log.texts("INFO");
    EXPECT_NE(std::find(info.begin(), info.end(), c.line), info.end()) << c.line;
  }
  Edit::setRenderSwitches(nullptr);
}

}  // namespace
