// "ノイズ除去" on small pictures against the pull computed here: several strengths, ranges and
// thresholds, transparent pixels left alone and the picture's surroundings counting as
// transparent; without threshold or strength the picture comes back untouched.
#include "builtin/filter/noise_reduction_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "filter_run_support.h"

namespace {

using TestSupport::CpuImage;
using TestSupport::Rgba;

// Checks the noise reduction filter against a plain loop over each pixel's square window. The
// settings go both to the filter, through apply, and to reducedOnCpu, and the two pictures must
// agree within the helper's tolerance. A second test covers the settings that make the pull
// vanish.
struct NoiseReductionFilterSettings {
  double strength = 100, range = 2, threshold = 20;
};

CpuImage reducedOnCpu(const CpuImage& source, const NoiseReductionFilterSettings& s) {
  const int r = static_cast<int>(std::lround(s.range));
  const float window = static_cast<float>(2 * r + 1);
  // Divides by the whole window, centre included: strength 100 and range 2 give 1 / 25 = 0.04. The
  // divisor stays the same at the border, so pixels there are pulled by fewer neighbours.
  const float level = static_cast<float>(s.strength) / 100.0f / (window * window);
  const float limit = static_cast<float>(s.threshold) / 512.0f;
  CpuImage result = source;
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x) {
      const Rgba c = source.get(x, y);
      // Such a pixel keeps the value copied from the source. Reads go to the source and writes to
      // the result, so the visiting order has no effect.
      if (c[3] < 0.001f) continue;
      for (int k = 0; k < 3; ++k) {
        float sum = 0.0f;
        for (int j = -r; j <= r; ++j)
          for (int i = -r; i <= r; ++i) {
            const Rgba n = source.get(x + i, y + j);
            const float d = n[k] - c[k], size = std::fabs(d);
            // The pull grows with the difference up to the limit, then falls to nothing at twice
            // the limit, which keeps sharp edges. Threshold 20 gives a limit of about 0.039, so a
            // difference of 0.05 pulls by about 0.028 and one of 0.08 not at all.
            float t = std::max(size - std::max(2.0f * (size - limit), 0.0f), 0.0f);
            // Neither pixel's alpha may be exceeded, so a transparent neighbour, or one outside
            // the picture, adds nothing.
            t = std::min({t, c[3], n[3]});
            sum += d > 0 ? t : d < 0 ? -t : 0.0f;
          }
        result.at(x, y)[k] = c[k] + sum * level;
      }
    }
  return result;
}

class NoiseReductionFilterTest : public TestSupport::FilterWorldTest {
 protected:
  static void apply(Effect::NoiseReductionFilter& filter, const NoiseReductionFilterSettings& s) {
    filter.strength.setValue(s.strength, 0);
    filter.range.setValue(s.range, 0);
    filter.threshold.setValue(s.threshold, 0);
  }
};

TEST_F(NoiseReductionFilterTest, SmallDifferencesPullEachPixelTowardsItsNeighbours) {
  // Gentle noise over a few sharp steps, so that both sides of the threshold show.
  const CpuImage source = TestSupport::pictureOf(11, 8, [](int x, int y) {
    // Alpha is 0 on a scattered pattern and 0.6 to 0.7 elsewhere; the colours below are multiplied
    // by it.
    const float a = (x + 2 * y) % 7 == 0 ? 0.0f : 0.6f + 0.05f * static_cast<float>(x % 3);
    const float base = x < 5 ? 0.2f : 0.8f;
    const float wobble = 0.03f * static_cast<float>((x * 5 + y * 3) % 4);
    return Rgba{(base + wobble) * a, (0.5f - wobble) * a, (1.0f - base) * a, a};
  });
  // Range 8 makes a window 17 pixels wide, more than the 11 x 8 picture, so it overhangs the
  // border at every pixel.
  const NoiseReductionFilterSettings cases[] = {{}, {50, 1, 60}, {100, 3, 200}, {75, 8, 5}};
  for (const NoiseReductionFilterSettings& s : cases) {
    Effect::NoiseReductionFilter filter;
    apply(filter, s);
    EXPECT_TRUE(TestSupport::imagesNear(TestSupport::filtered(filter, source),
                                        reducedOnCpu(source, s)))
        << "strength " << s.strength << ", range " << s.range << ", threshold " << s.threshold;
  }
}

TEST_F(NoiseReductionFilterTest, WithoutThresholdOrStrengthThePictureComesBack) {
  for (const NoiseReductionFilterSettings& s : {NoiseReductionFilterSettings{.threshold = 0}, NoiseReductionFilterSettings{.strength = 0}}) {
    Effect::NoiseReductionFilter filter;
    apply(filter, s);
    EXPECT_TRUE(TestSupport::handsBack(filter, TestSupport::randomPicture(5, 4, 83)))
        << "strength " << s.strength << ", threshold " << s.threshold;
  }
}

}  // namespace
