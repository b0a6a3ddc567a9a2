// "波紋" on small pictures against the rings computed here: rings travelled by the object's
// time at the scene's rate, limited to a count, thinned by an interval, growing in or fading
// out, around a centre moved off the middle; the pixel at the centre itself is copied.
#include "builtin/filter/ripple_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "colour_reference.h"
#include "edit/scene.h"
#include "filter_run_support.h"

namespace {

using TestSupport::CpuImage;
using TestSupport::Rgba;

// Test settings in the units the filter's items take; the defaults give rings of 3 wide and 4 high
// that travel 20 pixels a second. A case names only what it changes.
struct RippleFilterSettings {
  double centerX = 0, centerY = 0, width = 3, height = 4, speed = 20;
  int count = 0, interval = 0, amplification = 0;
};

// Works backwards from each result pixel: its distance from the centre picks the ring it lies in,
// and that ring's displacement picks where the source is sampled. Pixels no moving ring covers
// keep the copy made first.
CpuImage ripplesOnCpu(const CpuImage& source, const RippleFilterSettings& s, double seconds) {
  const float cx = static_cast<float>(source.width / 2.0 + s.centerX);
  const float cy = static_cast<float>(source.height / 2.0 + s.centerY);
  // A ring spans twice the width along the radius, so width 3 gives one ring every 6 pixels.
  const float rings = static_cast<float>(0.5 / s.width);
  const float lift = static_cast<float>(s.height / 2.0);
  const float travelled = static_cast<float>(seconds * s.speed);
  const int interval = s.interval + 1;
  // Ring numbers count the still rings too, so both limits are stretched by the interval: count 3
  // with interval 1 gives 6, and rings 0, 2 and 4 move.
  const int count = interval * s.count;
  const int amplifier = interval * s.amplification;
  CpuImage result(source.width, source.height);
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x) {
      Rgba& out = result.at(x, y);
      out = source.get(x, y);
      const float dx = TestSupport::centre(x) - cx, dy = TestSupport::centre(y) - cy;
      const float r = std::hypot(dx, dy);
      // The displacement is divided by r below, so the exact centre must leave here with its copy.
      if (r == 0.0f) continue;
      const float q = (travelled - r) * rings;
      // Ring 0 is the outermost, just behind the front; points the front has not reached get
      // negative numbers, which only a count shuts out.
      const int k = static_cast<int>(std::floor(q));
      if (count > 0 && (k < 0 || k >= count)) continue;
      if (interval > 0 && k % interval != 0) continue;
      // The cosine less one runs from 0 to -2, so a positive height samples up to that many pixels
      // nearer the centre, and not at all at a ring's edges.
      float a = (std::cos(2.0f * std::numbers::pi_v<float> * (q - static_cast<float>(k))) - 1.0f) *
                lift / r;
      // With amplification 2 and no interval, ring 0 is still, ring 1 moves by half and later
      // rings fully.
      if (amplifier > 0 && k < amplifier)
        a = a * static_cast<float>(k) / static_cast<float>(amplifier);
      // With -3, rings 0, 1 and 2 keep 1, 2/3 and 1/3 of the shift and later ones none; the
      // direction is reversed as well.
      if (amplifier < 0)
        a = k < -amplifier ? -a * (1.0f - static_cast<float>(k) / static_cast<float>(-amplifier))
                           : 0.0f;
      out = TestSupport::sample(
          source, (TestSupport::centre(x) + dx * a) / static_cast<float>(source.width),
          (TestSupport::centre(y) + dy * a) / static_cast<float>(source.height),
          TestSupport::kLinearBorder);
    }
  return result;
}

class RippleFilterTest : public TestSupport::FilterWorldTest {
 protected:
  void SetUp() override {
    FilterWorldTest::SetUp();
    // One frame is 1/30 second, which the comparison relies on when it divides frames by 30.
    scene_.rate = 30;
    scene_.scale = 1;
  }

  CpuImage run(const CpuImage& source, const RippleFilterSettings& s, int framesIn) {
    Effect::RippleFilter ripple;
    ripple.centerX.setValue(s.centerX, 0);
    ripple.centerY.setValue(s.centerY, 0);
    ripple.width.setValue(s.width, 0);
    ripple.height.setValue(s.height, 0);
    ripple.speed.setValue(s.speed, 0);
    ripple.count.value = s.count;
    ripple.interval.value = s.interval;
    ripple.amplification.value = s.amplification;
    Effect::EffectContext context;
    context.scene = &scene_;
    context.objectFrames = {40, 400, {}};
    // The object starts at frame 40, so a filter counting from the scene's start would show rings
    // too far on.
    context.frame = 40 + framesIn;
    context.time = context.frame;
    return TestSupport::filtered(ripple, source, context);
  }

  Edit::Scene scene_{0, 0};
};

TEST_F(RippleFilterTest, RingsMovePixelsAsTheyTravel) {
  const CpuImage source = TestSupport::randomPicture(17, 13, 127);
  const struct {
    const char* what;
    RippleFilterSettings settings;
    int frames;
  } cases[] = {
      {"unlimited rings", {}, 15},
      {"three rings", {.count = 3}, 30},
      {"three rings, every second one moving", {.count = 3, .interval = 1}, 30},
      {"growing over two rings", {.amplification = 2}, 30},
      {"fading over three rings", {.height = -5, .amplification = -3}, 30},
      {"off-centre, wide, travelling inwards",
       {.centerX = -3.5, .centerY = 2, .width = 5, .speed = -15},
       12},
      {"at the first frame", {.count = 2}, 0},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(TestSupport::imagesNear(run(source, c.settings, c.frames),
                                        ripplesOnCpu(source, c.settings, c.frames / 30.0)))
        << c.what;
}

TEST_F(RippleFilterTest, TheCentrePixelIsCopied) {
  // An odd size puts the centre on the middle pixel's centre.
  const CpuImage source = TestSupport::randomPicture(9, 9, 131);
  // 4.5, half of 9, is the centre of pixel 4, so r is exactly zero there.
  const CpuImage rippled = run(source, {.height = 40}, 10);
  EXPECT_TRUE(TestSupport::nearHalf(rippled.get(4, 4), source.get(4, 4)));
  EXPECT_FALSE(TestSupport::imagesNear(rippled, source)) << "the rest moves";
}

}  // namespace
