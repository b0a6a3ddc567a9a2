// "縁取り" on small pictures against the outline computed here: drawn texel by texel up to a
// size of 40 and from a shrunk copy beyond, the blur that softens it, the picture placed over
// its middle, and a size of 0 that returns the picture itself.
#include "builtin/filter/border_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "filter_run_support.h"

namespace {

using TestSupport::CpuImage;
using TestSupport::Rgba;

// A case names just the settings it changes, and the rest keep these values, so `{.size = 90,
// .blur = 50}` is still white. The size and blur are rounded to whole numbers by the reference
// before use.
struct BorderFilterSettings {
  double size = 5, blur = 5;
  uint32_t rgb = 0xFFFFFF;
};

// A cone: 1 at the middle tap, falling linearly to 0 at the radius and staying 0 in the corners of
// the square beyond it. At radius 1 the direct neighbours already weigh 0, so the middle tap alone
// counts.
float weight(int i, int j, float inverseRange) {
  return 1.0f - std::min(std::sqrt(float(i * i + j * j)) * inverseRange, 1.0f);
}

// Smoothstep of the share of `limit` that the sum reaches. The alpha is scaled along with the
// colour, so the result is premultiplied. The callers' limits are at least 1, so the division is
// defined.
Rgba eased(float sum, float limit, const Rgba& color) {
  const float t = std::clamp(sum / limit, 0.0f, 1.0f);
  const float k = t * t * (3.0f - 2.0f * t);
  return {color[0] * k, color[1] * k, color[2] * k, color[3] * k};
}

// The mean of `m` texels along each axis, the edge repeated (rows first, then columns).
CpuImage shrunkOnCpu(const CpuImage& input, int m) {
  // Rounded up, so a partial last block still gets a pixel: 11 texels by 2 give 6, the last one
  // averaging column 10 with itself.
  const int w = (input.width + m - 1) / m, h = (input.height + m - 1) / m;
  CpuImage rows(input.width, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < input.width; ++x)
      for (int i = 0; i < m; ++i)
        for (int c = 0; c < 4; ++c)
          rows.at(x, y)[c] += input.get(x, std::min(y * m + i, input.height - 1))[c] / float(m);
  CpuImage out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int i = 0; i < m; ++i)
        for (int c = 0; c < 4; ++c)
          out.at(x, y)[c] += rows.get(std::min(x * m + i, input.width - 1), y)[c] / float(m);
  return out;
}

// The outline on the CPU with the picture over its middle.
CpuImage borderOnCpu(const CpuImage& input, const BorderFilterSettings& s) {
  // Must come out as at least 1, because both paths divide by a radius derived from it; size 0 has
  // its own test.
  const int r = static_cast<int>(std::lround(s.size));
  const int b = static_cast<int>(std::lround(s.blur));
  const Rgba color{float(s.rgb >> 16 & 0xFF) / 255.0f, float(s.rgb >> 8 & 0xFF) / 255.0f,
                   float(s.rgb & 0xFF) / 255.0f, 1.0f};
  CpuImage out(input.width + 2 * r, input.height + 2 * r);
  if (r <= 40) {
    // Blur raises the weighted alpha needed for a solid outline. The defaults give 5 * 5 / 100 + 1
    // = 1.25, squared to a limit of 1.5625; blur 0 leaves the limit at 1.
    const float reach = float(r * b) / 100.0f + 1.0f;
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        float sum = 0;
        for (int j = -r; j <= r; ++j)
          for (int i = -r; i <= r; ++i)
            sum += input.get(x - r + i, y - r + j)[3] * weight(i, j, 1.0f / float(r));
        out.at(x, y) = eased(sum, reach * reach, color);
      }
  } else {
    const int m = r / 40 + 1;
    // Taps on each side of the middle. Size 41 gives m = 2 and o = 43 / 2 = 21; size 90 gives m =
    // 3 and o = 93 / 3 = 31.
    const int o = (r + r / 40 + 1) / m;
    const CpuImage shrunk = shrunkOnCpu(input, m);
    const float u = 1.0f / float(input.width), v = 1.0f / float(input.height);
    // In original pixels, spread over `o` steps: for size 41 it is 43, so taps lie about 2.05
    // pixels apart.
    const float reach = float(2 * (m - 1) + r);
    const float stepU = reach * u / float(o), stepV = reach * v / float(o);
    // Uses `o` instead of `r`, since the sum now runs over the fewer taps: size 41 with blur 10
    // gives 3.1, squared to 9.61.
    const float limit = float(o * b) / 100.0f + 1.0f;
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        // Texture coordinates of the original picture: output column r lands on the centre of its
        // first column, and those before it are negative, where the border sampler applies.
        const float cu = (float(x) + 0.5f - float(r)) * u, cv = (float(y) + 0.5f - float(r)) * v;
        float sum = 0;
        for (int j = -o; j <= o; ++j)
          for (int i = -o; i <= o; ++i) {
            const float w = weight(i, j, 1.0f / float(o));
            if (w > 0)
              sum += TestSupport::sample(shrunk, cu + float(i) * stepU, cv + float(j) * stepV,
                                         TestSupport::kLinearBorder)[3] * w;
          }
        out.at(x, y) = eased(sum, limit * limit, color);
      }
  }
  for (int y = 0; y < input.height; ++y)
    for (int x = 0; x < input.width; ++x) {
      const Rgba p = input.get(x, y);
      Rgba& q = out.at(x + r, y + r);
      // Premultiplied "over": an opaque pixel hides the outline, a clear one leaves it whole.
      for (int c = 0; c < 4; ++c) q[c] = p[c] + q[c] * (1.0f - p[3]);
    }
  return out;
}

class BorderFilterTest : public TestSupport::FilterRunTest {
 protected:
  static void set(Effect::BorderFilter& border, const BorderFilterSettings& s) {
    border.size.setValue(s.size, 0);
    border.blur.setValue(s.blur, 0);
    border.color.setRgb(s.rgb);
  }
  static CpuImage run(const CpuImage& source, const BorderFilterSettings& s) {
    Effect::BorderFilter border;
    set(border, s);
    return runOn(border, source);
  }
};

// A soft disc beside an opaque bar in a clear picture.
CpuImage shapeBorderFilter(int width, int height) {
  // Alpha is 1 within 1.5 pixels of the disc's centre and 0 from 4.5 on, so the disc ends before
  // the bar at column 10. The bar runs to the bottom edge, so its outline needs the grown margin.
  return TestSupport::pictureOf(width, height, [](int x, int y) -> Rgba {
    const float dx = float(x) - 4.5f, dy = float(y) - 4.5f;
    const float a = std::clamp(1.5f - std::sqrt(dx * dx + dy * dy) / 3.0f, 0.0f, 1.0f);
    if (x >= 10 && x < 13 && y >= 2) return {0.2f, 0.6f, 0.2f, 1};
    return {0.8f * a, 0.1f * a, 0.3f * a, a};
  });
}

TEST_F(BorderFilterTest, OutlinesMatchTheReference) {
  const struct {
    const char* what;
    BorderFilterSettings settings;
    float tolerance;
  } cases[] = {
      {"the defaults", {}, 4e-3f},
      {"hard, coloured", {.size = 3, .blur = 0, .rgb = 0x3366FF}, 4e-3f},
      {"thin and fully soft", {.size = 1.4, .blur = 100, .rgb = 0xFF0000}, 4e-3f},
      {"40 is still drawn texel by texel", {.size = 40, .blur = 20, .rgb = 0x00FF80}, 4e-3f},
      {"41 is drawn from a copy shrunk by 2", {.size = 41, .blur = 10, .rgb = 0x808080}, 0.01f},
      {"90 from a copy shrunk by 3", {.size = 90, .blur = 50}, 0.01f},
  };
  const CpuImage source = shapeBorderFilter(16, 12);
  for (const auto& c : cases)
    EXPECT_TRUE(TestSupport::imagesNear(run(source, c.settings), borderOnCpu(source, c.settings),
                                        c.tolerance))
        << c.what;
}

TEST_F(BorderFilterTest, AHardOutlineIsSolidAroundAnOpaqueSquare) {
  CpuImage square(20, 20);
  for (Rgba& p : square.pixels) p = {0, 0, 0.5f, 1};
  const CpuImage outlined = run(square, {.size = 5, .blur = 0, .rgb = 0xFF0000});
  ASSERT_EQ(outlined.width, 30);
  ASSERT_EQ(outlined.height, 30);
  EXPECT_TRUE(TestSupport::nearHalf(outlined.get(15, 15), {0, 0, 0.5f, 1})) << "the picture";
  // Three pixels out the weighted alpha still reaches 1; four out it does not.
  EXPECT_TRUE(TestSupport::nearHalf(outlined.get(2, 15), {1, 0, 0, 1})) << "beside it";
  EXPECT_TRUE(TestSupport::nearHalf(outlined.get(15, 27), {1, 0, 0, 1})) << "below it";
  // Four pixels out the weights sum to about 0.76, which the easing turns into an alpha of about
  // 0.86.
  EXPECT_GT(outlined.get(15, 28)[3], 0.5f);
  EXPECT_LT(outlined.get(15, 28)[3], 0.95f);
  // This corner is about 7.1 pixels from the square's nearest pixel, so every tap on the square
  // weighs 0.
  EXPECT_TRUE(TestSupport::nearHalf(outlined.get(0, 0), {0, 0, 0, 0})) << "beyond the size";
}

TEST_F(BorderFilterTest, SizeZeroReturnsThePictureItself) {
  // 0.49 also rounds to a radius of 0. The blur stays at 5, so it must not produce an outline by
  // itself.
  for (const double size : {0.0, 0.49}) {
    Effect::BorderFilter border;
    set(border, {.size = size});
    EXPECT_TRUE(returnsItsInput(border, shapeBorderFilter(16, 12))) << size;
  }
}

TEST_F(BorderFilterTest, ShrinkAveragesBlocksWithTheEdgeRepeated) {
  const CpuImage source = TestSupport::randomPicture(11, 7, 3);
  const Effect::OwnedImage input = TestSupport::upload(source);
  // None of these divides 11 or 7, so each factor exercises the repeated edge on both axes.
  for (const int factor : {2, 3, 4}) {
    Effect::OwnedImage shrunk = Effect::BorderFilter::shrink(*input, factor);
    EXPECT_TRUE(TestSupport::imagesNear(TestSupport::download(*shrunk),
                                        shrunkOnCpu(source, factor)))
        << factor;
  }
}

}  // namespace
