// "グロー" on a small picture against the light composed here: the bright pass (tinted by
// the light colour), each shape's streaks or the two blurs of the halo added into the grown
// image, the softening box blur, and the picture added with its alpha behind the light.
// The blurs themselves are the registered blur's, checked by their own tests.
#include "builtin/filter/glow_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "builtin/filter/bokashi_filter.h"
#include "effect/effect_service.h"
#include "gpu/shader_run_support.h"
#include "render/render_test_support.h"
#include "streak_reference.h"

namespace {

using Effect::GlowFilter;
using TestSupport::CpuImage;
using TestSupport::download;
using TestSupport::imagesNear;
using TestSupport::Rgba;
using TestSupport::upload;

// One set of settings feeds both run() and expected(), so the filter and the reference work from
// the same values. A case names what it changes and the rest stays as here: strength 40, spread 4,
// threshold 50. An empty colour leaves the light in the picture's own colours.
struct GlowFilterSettings {
  int shape = GlowFilter::kCross4;
  double strength = 40, spread = 4, angle = 25, threshold = 50, ratio = 100, blur = 0;
  std::optional<uint32_t> colour = std::nullopt;
  bool lightOnly = false, fixed = false;
};

// The light of each pixel: its luma above the threshold times the gain, its colour limited.
CpuImage brightPass(const CpuImage& pictureGlowFilter, float threshold, float gain) {
  CpuImage light(pictureGlowFilter.width, pictureGlowFilter.height);
  for (std::size_t i = 0; i < pictureGlowFilter.pixels.size(); ++i) {
    const Rgba& p = pictureGlowFilter.pixels[i];
    // With threshold 0.5 and gain 12.8, the test picture's bright block has luma 0.9071 and gives
    // (0.9071 - 0.5) * 12.8 = 5.21. The ground, luma 0.1114, is held at 0 instead of turning into
    // negative light.
    const float a = std::max(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2] - threshold, 0.0f) * gain;
    // Colour is limited to the gain, so it can exceed 1, while alpha below is limited to 1.
    // Clamping the colour to 1 here would dim the blurred light.
    for (int c = 0; c < 3; ++c) light.pixels[i][c] = std::min(a * p[c], gain);
    light.pixels[i][3] = std::min(a, 1.0f);
  }
  return light;
}

// `source` moved into the middle of `target`: colours added, the source's alpha over the
// target's, or behind it.
void addCentred(CpuImage& target, const CpuImage& source, bool behind) {
  // A source smaller than the target gives negative offsets: 9 wide in 17 gives -4, so target x =
  // 4 reads source x = 0. A larger source gives positive offsets and loses its rim. Positions
  // outside the source have to read as transparent.
  const int dx = (source.width - target.width) / 2;
  const int dy = (source.height - target.height) / 2;
  for (int y = 0; y < target.height; ++y)
    for (int x = 0; x < target.width; ++x) {
      const Rgba s = source.get(x + dx, y + dy);
      Rgba& d = target.at(x, y);
      for (int c = 0; c < 3; ++c) d[c] += s[c];
      // Both forms come to s + d - s * d, so 0.5 with 0.5 gives 0.75 either way; the flag tells
      // which layer lies on top without changing the sum.
      d[3] = behind ? s[3] * (1.0f - d[3]) + d[3] : s[3] + d[3] * (1.0f - s[3]);
    }
}

// One entry covers two opposite rays, forward and backward, so six rays take three entries.
struct Streak {
  float length, ratio, angle;
};

// The streaks of each shape, as (length, backward ratio, angle).
std::vector<Streak> streaksOf(const GlowFilterSettings& s) {
  // The spread is rounded to whole pixels, as expected() rounds it for the growth, so the streak
  // length and the margin agree.
  const auto f = static_cast<float>(std::lround(s.spread));
  const float r = static_cast<float>(s.ratio) / 100.0f;
  const float i = f * r;
  const auto a = static_cast<float>(s.angle);
  switch (s.shape) {
    case GlowFilter::kCross4: return {{f, 1, a}, {i, 1, a + 90}};
    // With an odd number of streaks the ratio shortens the backward rays. The shapes with an even
    // number pass 1 there and shorten every second streak through i instead.
    case GlowFilter::kCross6: return {{f, r, a}, {f, r, a + 120}, {f, r, a - 120}};
    case GlowFilter::kCross8: return {{f, 1, a}, {i, 1, a + 45}, {f, 1, a + 90}, {i, 1, a - 45}};
    case GlowFilter::kCross10:
      return {{f, r, a}, {f, r, a + 72}, {f, r, a + 144}, {f, r, a + 216}, {f, r, a + 288}};
    case GlowFilter::kCross12:
      return {{f, 1, a}, {i, 1, a + 30}, {f, 1, a + 60}, {i, 1, a + 90}, {f, 1, a + 120}, {i, 1, a + 150}};
    case GlowFilter::kLine: return {{i, 1, a + 90}};
    // kNormal ends here: its light is the halo that expected() draws with the blurs, so it has no
    // streaks.
    default: return {};
  }
}

class GlowFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.emplace();
    // blur_ only borrows the registered effect, so it must not be used after TearDown has dropped
    // the world.
    blur_ = Effect::EffectService::instance()->registerEffect<Effect::BokashiFilter>().get();
  }
  void TearDown() override { world_.reset(); }

  CpuImage run(const CpuImage& pictureGlowFilter, const GlowFilterSettings& s) {
    GlowFilter glow;
    glow.shape.value = s.shape;
    glow.strength.setValue(s.strength, 0);
    glow.spread.setValue(s.spread, 0);
    glow.angle.setValue(s.angle, 0);
    glow.threshold.setValue(s.threshold, 0);
    glow.ratio.setValue(s.ratio, 0);
    glow.blur.setValue(s.blur, 0);
    if (s.colour) glow.lightColor.setRgb(*s.colour);
    glow.lightColor.none = !s.colour;
    glow.lightOnly.value = s.lightOnly;
    glow.fixedSize.value = s.fixed;
    Effect::EffectContext context;
    Effect::OwnedImage output = glow.filterVideo(context, upload(pictureGlowFilter));
    // A missing output becomes an empty image, so the empty pointer is not dereferenced.
    return output ? download(*output) : CpuImage();
  }

  // The glow composed here; the blurs are drawn by the registered blur.
  CpuImage expected(const CpuImage& pictureGlowFilter, const GlowFilterSettings& s) {
    // Strength 40 gives a gain of 12.8. The halo takes four times as much, so strength 10 reaches
    // the same 12.8 there.
    float gain = static_cast<float>(s.strength) / 100.0f * 32.0f;
    if (s.shape == GlowFilter::kNormal) gain *= 4.0f;
    CpuImage light = brightPass(pictureGlowFilter, static_cast<float>(s.threshold) / 100.0f, gain);
    // The tint replaces the light's colour and keeps its alpha, premultiplied: 0x3366FF at alpha
    // 0.5 becomes (0.1, 0.2, 0.5). As alpha is at most 1, tinted light loses the values above 1
    // that the bright pass allows.
    if (s.colour)
      for (Rgba& p : light.pixels)
        p = {static_cast<float>(*s.colour >> 16 & 0xFF) / 255.0f * p[3],
             static_cast<float>(*s.colour >> 8 & 0xFF) / 255.0f * p[3],
             static_cast<float>(*s.colour & 0xFF) / 255.0f * p[3], p[3]};
    const int d = static_cast<int>(std::lround(s.spread));
    // The image grows by the spread on both sides, whatever the shape: 9 x 7 with spread 4 becomes
    // 17 x 15. With a fixed size the light is cropped to the picture's own area.
    const int grow = s.fixed ? 0 : d;
    CpuImage output(pictureGlowFilter.width + 2 * grow, pictureGlowFilter.height + 2 * grow);
    if (s.shape == GlowFilter::kNormal) {
      // The spread is split over two blurs, 5 into 2 and then 3, the second working on the result
      // of the first. The first halo has to be added before the next blur takes the image over by
      // move.
      Effect::OwnedImage halo = blur_->blur(upload(light), d / 2, 0.0f, Effect::BokashiFilter::kGrow);
      addCentred(output, download(*halo), false);
      halo = blur_->boxBlur(std::move(halo), d - d / 2);
      addCentred(output, download(*halo), false);
    }
    for (const Streak& streak : streaksOf(s)) {
      // A length of 0 comes from a spread that rounds to 0 or, for the streaks sized by i, from a
      // ratio of 0. Such a streak adds nothing, not even the unblurred light.
      if (!(streak.length > 0.0f)) continue;
      // The geometry comes from the filter's own function, so this comparison does not test it;
      // GlowStreakTest checks it against fixed numbers.
      const auto constants = GlowFilter::streakConstants(light.width, light.height, output.width,
                                                         output.height, streak.length,
                                                         streak.ratio, streak.angle);
      addCentred(output,
                 TestSupport::cpuStreak(light, constants, output.width, output.height,
                                        TestSupport::kGlowWeight),
                 false);
    }
    // The radius is rounded, 1.5 to 2. Softening comes before the picture is added, so it spreads
    // the light and leaves the picture sharp.
    const int soften = static_cast<int>(std::lround(s.blur));
    if (soften > 0) output = download(*blur_->boxBlur(upload(output), soften));
    if (!s.lightOnly) addCentred(output, pictureGlowFilter, true);
    return output;
  }

  std::optional<TestSupport::RenderWorld> world_;
  Effect::BokashiFilter* blur_ = nullptr;
};

// A bright block with a dimmer rim on a half-transparent ground.
CpuImage pictureGlowFilter() {
  // The lumas lie around the default threshold of 0.5: the block at 0.9071 and the rim at 0.5185
  // give light, the ground at 0.1114 gives none.
  return TestSupport::pictureOf(9, 7, [](int x, int y) -> Rgba {
    if (x >= 3 && x < 6 && y >= 2 && y < 5) return {1.0f, 0.9f, 0.7f, 1.0f};
    if (x >= 2 && x < 7 && y >= 1 && y < 6) return {0.6f, 0.5f, 0.4f, 1.0f};
    return {0.1f, 0.1f, 0.2f, 0.5f};
  });
}

TEST_F(GlowFilterTest, EachShapeAddsItsLightUnderThePicture) {
  const struct {
    const char* what;
    GlowFilterSettings settings;
  } cases[] = {
      {"4 rays, the cross arm half as long", {.shape = GlowFilter::kCross4, .ratio = 50}},
      {"6 rays, backward arms half as long", {.shape = GlowFilter::kCross6, .spread = 3, .angle = 10, .ratio = 50}},
      {"8 rays, fixed size", {.shape = GlowFilter::kCross8, .angle = 0, .fixed = true}},
      {"10 rays, coloured light only",
       {.shape = GlowFilter::kCross10, .spread = 3, .angle = 45, .colour = 0x3366FF, .lightOnly = true}},
      {"12 rays, short odd ones", {.shape = GlowFilter::kCross12, .spread = 5, .angle = -30, .ratio = 40}},
      {"a line across the angle", {.shape = GlowFilter::kLine, .angle = 0, .ratio = 75}},
      {"a halo", {.shape = GlowFilter::kNormal, .strength = 10}},
      {"a halo softened, coloured, fixed size",
       {.shape = GlowFilter::kNormal, .strength = 5, .spread = 5, .blur = 2, .colour = 0xFF8000, .fixed = true}},
      {"streaks softened", {.shape = GlowFilter::kCross4, .strength = 100, .spread = 3, .blur = 1.5}},
  };
  const CpuImage source = pictureGlowFilter();
  for (const auto& c : cases)
    EXPECT_TRUE(imagesNear(run(source, c.settings), expected(source, c.settings), 1e-2f)) << c.what;
}

// No strength gives no light, yet the image still grows by the spread; a star without
// spread draws no streak at all, where the halo adds the unblurred light twice.
TEST_F(GlowFilterTest, NoStrengthOrNoSpreadAddNoLightOrTheBarePass) {
  const CpuImage source = pictureGlowFilter();
  // Spread 3 adds 3 pixels on each side, hence 6 more in both directions and the picture moved by
  // (3, 3).
  CpuImage centred(source.width + 6, source.height + 6);
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x) centred.at(x + 3, y + 3) = source.get(x, y);
  EXPECT_TRUE(imagesNear(run(source, {.shape = GlowFilter::kNormal, .strength = 0, .spread = 3}), centred));
  EXPECT_TRUE(imagesNear(run(source, {.shape = GlowFilter::kCross6, .spread = 0}), source));

  // With spread 0 both halo blurs have radius 0 and leave the bright pass as it is, so it is added
  // twice at its original size.
  const GlowFilterSettings bare{.shape = GlowFilter::kNormal, .strength = 2, .spread = 0, .lightOnly = true};
  // Strength 2 gives 0.02 * 32 * 4 = 2.56, the halo's gain.
  CpuImage twice = brightPass(source, 0.5f, 2.56f);
  // Colours add up, but alpha is laid over itself: 0.5 twice gives 0.75, not 1.
  for (Rgba& p : twice.pixels) p = {2 * p[0], 2 * p[1], 2 * p[2], p[3] + p[3] * (1 - p[3])};
  EXPECT_TRUE(imagesNear(run(source, bare), twice));
}

TEST(GlowStreakTest, StreaksStepAlongTheAngleWithOneTapPerPixel) {
  struct Case {
    int width, height, outputWidth, outputHeight;
    float length, ratio, angle;
    int taps;
    float stepX, stepY, offsetX, offsetY;
  };
  // The direction is (-sin, cos) of the angle, and length over taps gives the step: length 3 over
  // the minimum of 5 taps steps 0.6, length 12 over the 3 x 4 diagonal of 5 steps 2.4. The offset
  // is half the size difference, (10 - 20) / 2 = -5.
  const Case cases[] = {
      {10, 8, 20, 18, 5, 1, 0, 5, 0, 1, -5, -5},        // 0 degrees points down the image
      {10, 8, 10, 8, 3, 0.5f, 90, 5, -0.6f, 0, 0, 0},   // at least 5 taps
      {3, 4, 13, 14, 12, 1, 180, 5, 0, -2.4f, -5, -5},  // no more taps than the diagonal
      {40, 30, 40, 30, 20.5f, 1, 0, 21, 0, 20.5f / 21, 0, 0},
  };
  for (const Case& c : cases) {
    const auto k = GlowFilter::streakConstants(c.width, c.height, c.outputWidth, c.outputHeight,
                                               c.length, c.ratio, c.angle);
    EXPECT_EQ(k.sampleNum, c.taps) << c.length << " at " << c.angle;
    EXPECT_NEAR(k.step[0], c.stepX, 1e-5f) << c.length << " at " << c.angle;
    EXPECT_NEAR(k.step[1], c.stepY, 1e-5f) << c.length << " at " << c.angle;
    EXPECT_FLOAT_EQ(k.stepRatio, c.ratio);
    EXPECT_FLOAT_EQ(k.offset[0], c.offsetX);
    EXPECT_FLOAT_EQ(k.offset[1], c.offsetY);
  }
}

TEST(GlowWithoutBlurTest, TheHaloNeedsTheRegisteredBlur) {
  TestSupport::RenderWorld world;
  GlowFilter glow;
  // The halo is chosen because it draws through the registered blur, which this test leaves
  // unregistered.
  glow.shape.value = GlowFilter::kNormal;
  Effect::EffectContext context;
  try {
    glow.filterVideo(context, upload(pictureGlowFilter()));
    FAIL() << "no exception";
  } catch (const std::exception& failure) {
    EXPECT_NE(std::string(failure.what()).find("default effect not found"), std::string::npos)
        << failure.what();
  }
}

}  // namespace
