// The shaders that draw shapes from the pixel's position: the coverage of "斜めクリッピング",
// "扇クリッピング" and "マスク", and the gradient of "グラデーション", each checked at every
// pixel of a small target against the same maths done here, edges of width 0 included.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "builtin/filter/angle_clip_filter.h"
#include "builtin/filter/gradation_filter.h"
#include "builtin/filter/line_clip_filter.h"
#include "builtin/filter/mask_filter.h"
#include "colour_reference.h"
#include "gpu/shader/sampler_state_list.h"
#include "gpu/shader_run_support.h"

namespace {

using namespace Effect;
using TestSupport::centre;
using TestSupport::edgeRatio;
using TestSupport::matchesEverywhere;
using TestSupport::Rgba;
using TestSupport::shadersOf;
using TestSupport::runPixelShader;
using TestSupport::softStep;

// At 12 x 8 an offset of (-6, -4) puts the origin in the target's middle, on the corner between
// four pixels.
constexpr int kShapeShaderWidth = 12, kShapeShaderHeight = 8;

// The clip and mask shaders give their result in alpha alone; comparing the whole pixel also holds
// their colour at 0.
Rgba coverage(float alpha) { return {0.0f, 0.0f, 0.0f, alpha}; }

using ShapeShaderTest = TestSupport::GpuTest;

TEST_F(ShapeShaderTest, TheLineClipCoversAHalfPlaneOrABand) {
  struct Case {
    const char* what;
    LineClipFilter::Shader shader;
    LineClipFilter::Constants constants;
  };
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  // The last two constants are the edge's softness (length) and the band's half width (range),
  // whose sign chooses between keeping the band and cutting it away.
  const Case cases[] = {
      {"soft half-plane", LineClipFilter::kEdgeShader, {{-6.0f, -4.0f}, {c, s}, 5.0f, 0.0f}},
      {"band kept", LineClipFilter::kBandShader, {{-6.0f, -4.0f}, {s, -c}, 2.0f, 2.5f}},
      {"band cut away", LineClipFilter::kBandShader, {{-6.0f, -4.0f}, {c, s}, 3.0f, -2.0f}},
      {"no width: nothing", LineClipFilter::kBandShader, {{-6.0f, -4.0f}, {c, s}, 2.0f, 0.0f}},
  };
  const auto shaders = shadersOf<LineClipFilter>();
  for (const Case& k : cases) {
    const LineClipFilter::Constants& q = k.constants;
    const auto result = runPixelShader(shaders->pixelShader(k.shader), kShapeShaderWidth, kShapeShaderHeight, {}, q);
    EXPECT_TRUE(matchesEverywhere(result, [&](int x, int y) {
      const float d = (centre(x) + q.offset[0]) * q.direction[0] +
                      (centre(y) + q.offset[1]) * q.direction[1];
      // Half the length is added so that the soft edge is centred on the line: with length 5 it
      // rises from d = -2.5 to d = 2.5.
      if (k.shader == LineClipFilter::kEdgeShader)
        return coverage(softStep(edgeRatio(d + q.length / 2, q.length)));
      // A positive range keeps what is near the line: 2.5 with length 2 is full up to |d| = 0.5
      // and gone at 2.5. A negative one keeps what is far: -2 with length 3 starts at |d| = 2 and
      // is full at 5. At 0 the distance drops out and nothing is covered.
      const float sign = q.range > 0 ? 1.0f : q.range < 0 ? -1.0f : 0.0f;
      return coverage(softStep(edgeRatio(q.range - sign * std::fabs(d), q.length)));
    })) << k.what;
  }
}

// Without blur the edges are steps: the column whose centre lies on neither side by a
// quarter pixel decides.
TEST_F(ShapeShaderTest, ALineClipWithoutBlurHasHardEdges) {
  const auto shaders = shadersOf<LineClipFilter>();
  // Column 5 has its centre at 5.5, so d = 0.25 and the half-plane starts there. The band reaches
  // 1.5 either side: columns 4 to 6 lie at -0.75, 0.25 and 1.25, while 3 and 7 lie at -1.75 and
  // 2.25. No centre falls on an edge, so exact comparison is possible.
  const LineClipFilter::Constants edge{{-5.25f, 0.0f}, {1.0f, 0.0f}, 0.0f, 1.5f};
  const auto half =
      runPixelShader(shaders->pixelShader(LineClipFilter::kEdgeShader), 8, 1, {}, edge);
  const auto band =
      runPixelShader(shaders->pixelShader(LineClipFilter::kBandShader), 8, 1, {}, edge);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(half.get(x, 0)[3], x >= 5 ? 1.0f : 0.0f) << x;
    EXPECT_EQ(band.get(x, 0)[3], x >= 4 && x <= 6 ? 1.0f : 0.0f) << x;
  }
}

TEST_F(ShapeShaderTest, TheAngleClipCutsOrKeepsAFan) {
  struct Case {
    const char* what;
    AngleClipFilter::Shader shader;
    AngleClipFilter::Constants constants;
  };
  const float r = std::sqrt(0.5f);
  // The fan opens to the lower right of (6.25, 4.25): between the normals (0, 1) and (1, 0),
  // its middle along (r, r).
  const AngleClipFilter::Constants soft{{-6.25f, -4.25f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {r, r},
                                        1.5f, 2.0f};
  // With both widths 0 every edge is a step. The origin's quarter-pixel shift keeps all three
  // distances away from 0 at every pixel centre, so rounding cannot flip a pixel.
  const AngleClipFilter::Constants hard{{-6.25f, -4.25f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {r, r},
                                        0.0f, 0.0f};
  // The same right-angled pair of normals turned off the axes, still of unit length (0.6 and 0.8),
  // so the distances stay in pixels.
  const AngleClipFilter::Constants wide{{-5.0f, -3.0f}, {-0.6f, 0.8f}, {0.8f, 0.6f}, {0.0f, 1.0f},
                                        3.0f, 1.0f};
  const Case cases[] = {
      {"cut away", AngleClipFilter::kOutsideShader, soft},
      {"kept", AngleClipFilter::kInsideShader, soft},
      {"cut away, no blur", AngleClipFilter::kOutsideShader, hard},
      {"kept, no blur", AngleClipFilter::kInsideShader, hard},
      {"wider blur", AngleClipFilter::kInsideShader, wide},
  };
  const auto shaders = shadersOf<AngleClipFilter>();
  for (const Case& k : cases) {
    const AngleClipFilter::Constants& q = k.constants;
    const auto result = runPixelShader(shaders->pixelShader(k.shader), kShapeShaderWidth, kShapeShaderHeight, {}, q);
    EXPECT_TRUE(matchesEverywhere(result, [&](int x, int y) {
      const float px = centre(x) + q.offset[0], py = centre(y) + q.offset[1];
      const float dS = px * q.directionS[0] + py * q.directionS[1];
      const float dE = px * q.directionE[0] + py * q.directionE[1];
      const float dL = px * q.directionL[0] + py * q.directionL[1];
      // The two shaders take the normals with opposite signs: this one clears the side where both
      // distances are negative, the other keeps the side where both are positive. On the same
      // constants they therefore act on opposite fans and are not each other's complement.
      if (k.shader == AngleClipFilter::kOutsideShader)
        return coverage(1.0f - softStep(edgeRatio(q.range - std::max(dS, dE), 2 * q.range)) *
                                   softStep(edgeRatio(q.limit - dL, q.limit)));
      // The smaller distance decides, as a point must be inside both sides. The second factor
      // fades out what the softened sides leave behind the tip, from full at dL = 0 to nothing at
      // dL = -limit.
      return coverage(softStep(edgeRatio(std::min(dS, dE) + q.range, 2 * q.range)) *
                      softStep(edgeRatio(dL + q.limit, q.limit)));
    })) << k.what;
  }
}

// A 4 x 4 mask of distinct lumas, straight greys and colours.
TestSupport::CpuImage maskPicture() {
  return TestSupport::pictureOf(4, 4, [](int x, int y) {
    const float v = static_cast<float>(x + 4 * y) / 15.0f;
    return Rgba{v, 1.0f - v, 0.5f * v, 1.0f};
  });
}

// Bilinear filtering of the mask with clamped addressing, at texel coordinates.
Rgba bilinearShapeShader(const TestSupport::CpuImage& image, float tx, float ty) {
  // Clamping the indices repeats the border texels, which the sampler's addressing does for the
  // many pixels that fall outside the mask.
  const auto texel = [&](int x, int y) {
    return image.get(std::clamp(x, 0, image.width - 1), std::clamp(y, 0, image.height - 1));
  };
  // Texel centres lie at half coordinates: tx = 2.25 gives x0 = 1 and fx = 0.75, a quarter of
  // texel 1 and three quarters of texel 2. The floor comes before the cast, which would round
  // negative positions towards 0.
  const float x0 = std::floor(tx - 0.5f), y0 = std::floor(ty - 0.5f);
  const float fx = tx - 0.5f - x0, fy = ty - 0.5f - y0;
  const int ix = static_cast<int>(x0), iy = static_cast<int>(y0);
  Rgba r;
  for (int i = 0; i < 4; ++i)
    r[i] = (texel(ix, iy)[i] * (1 - fx) + texel(ix + 1, iy)[i] * fx) * (1 - fy) +
           (texel(ix, iy + 1)[i] * (1 - fx) + texel(ix + 1, iy + 1)[i] * fx) * fy;
  return r;
}

// The mask turned about its centre and scaled: a quarter turn at its own size lands every
// sample on a texel centre; twice its size puts them a quarter of a texel off, where the
// filter's weights are exact.
TEST_F(ShapeShaderTest, TheMaskIsTheTurnedPicturesLuma) {
  struct Case {
    const char* what;
    MaskFilter::Constants constants;
  };
  // The last two constants are the sine and cosine of the turn. In the flattened case the mask is
  // 2 pixels tall, so every sample falls midway between two rows and weighs them equally.
  const Case cases[] = {
      {"quarter turn", {{-6.0f, -4.0f}, {0.25f, 0.25f}, 1.0f, 0.0f}},
      {"twice the size", {{-6.0f, -4.0f}, {0.125f, 0.125f}, 0.0f, 1.0f}},
      {"half turn, flattened", {{-5.0f, -3.0f}, {0.25f, 0.5f}, 0.0f, -1.0f}},
  };
  const auto mask = maskPicture();
  const auto shaders = shadersOf<MaskFilter>();
  Shader::SamplerStateList samplers;
  constexpr std::size_t kLinearClamp = 1;
  for (const Case& k : cases) {
    const MaskFilter::Constants& q = k.constants;
    // The sampler is bound around each draw and taken off again, so that no later draw uses it and
    // none stays bound when the list goes out of scope.
    Media::ShaderBindings::setSampler(0, samplers.get(kLinearClamp));
    const auto result =
        runPixelShader(shaders->pixelShader(MaskFilter::kMaskShader), kShapeShaderWidth, kShapeShaderHeight, {&mask}, q);
    Media::ShaderBindings::setSampler(0, nullptr);
    EXPECT_TRUE(matchesEverywhere(result, [&](int x, int y) {
      const float px = centre(x) + q.offset[0], py = centre(y) + q.offset[1];
      const float u = q.angleC * px + q.angleS * py, v = -q.angleS * px + q.angleC * py;
      // The position is measured from the mask's middle: adding 0.5 moves it to the 0 to 1 range
      // and 4 is the mask's side in texels.
      const Rgba m = bilinearShapeShader(mask, (u * q.inverseMaskSize[0] + 0.5f) * 4.0f,
                              (v * q.inverseMaskSize[1] + 0.5f) * 4.0f);
      return coverage(TestSupport::lumaChroma(m)[0]);
    })) << k.what;
  }
}

TEST_F(ShapeShaderTest, TheGradationFollowsItsShapeOnThePicturesCoverage) {
  // Coverage varying across the picture, transparent in one corner.
  const auto picture = TestSupport::pictureOf(kShapeShaderWidth, kShapeShaderHeight, [](int x, int y) {
    // Stepping by 7 and 3 modulo 11 makes neighbours differ strongly, so a result read from the
    // wrong pixel would show: (1, 0) has 0.7 and (2, 0) has 0.3.
    const float a = x + y == 0 ? 0.0f : static_cast<float>((x * 7 + y * 3) % 11) / 10.0f;
    return Rgba{0.3f * a, 0.6f * a, 0.9f * a, a};
  });
  const float c = std::cos(0.7f), s = std::sin(0.7f);
  const auto constants = [&](int type, float range) {
    return GradationFilter::Constants{{1.0f, 0.5f, 0.0f, 1.0f}, {0.0f, 0.2f, 0.8f, 0.8f},
                                      {-6.25f, -3.75f},         {c, s},
                                      range,                    type};
  };
  struct Case {
    const char* what;
    GradationFilter::Constants constants;
  };
  // A type outside 0 to 3 leaves the weight at 0, the first colour throughout. The circle without
  // width is the second colour throughout, since no pixel centre lies on its origin.
  const Case cases[] = {
      {"linear", constants(0, 6.0f)},   {"circle", constants(1, 5.0f)},
      {"diamond", constants(2, 4.0f)},  {"band", constants(3, 3.0f)},
      {"unknown type", constants(7, 3.0f)}, {"circle without width", constants(1, 0.0f)},
      {"linear without width", constants(0, 0.0f)},
  };
  const auto shaders = shadersOf<GradationFilter>();
  for (const Case& k : cases) {
    const GradationFilter::Constants& q = k.constants;
    const auto result = runPixelShader(shaders->pixelShader(GradationFilter::kGradationShader),
                                       kShapeShaderWidth, kShapeShaderHeight, {&picture}, q);
    EXPECT_TRUE(matchesEverywhere(result, [&](int x, int y) {
      const float px = centre(x) + q.offset[0], py = centre(y) + q.offset[1];
      const float d = px * q.direction[0] + py * q.direction[1];
      const float across = -px * q.direction[1] + py * q.direction[0];
      float w = 0.0f;
      switch (q.type) {
        // The weight falls along the direction: with range 6 the second colour is full at d = -3
        // and the first at d = 3. The other shapes start from the first colour at their middle and
        // reach the second at the range.
        case 0: w = 1 - softStep(edgeRatio(d + q.range / 2, q.range)); break;
        case 1: w = softStep(edgeRatio(std::hypot(px, py), q.range)); break;
        case 2:
          w = 1 - softStep(edgeRatio(q.range - (std::fabs(d) + std::fabs(across)), q.range));
          break;
        case 3: w = 1 - softStep(edgeRatio(q.range - std::fabs(d), q.range)); break;
      }
      const float a = picture.get(x, y)[3];
      Rgba r;
      // Only the picture's alpha counts; its own colours must not come through. At w = 0.25 green
      // is 0.5 - 0.25 x 0.3 = 0.425, and on a coverage of 0.7 it becomes 0.2975.
      for (int i = 0; i < 4; ++i) r[i] = (q.col0[i] + w * (q.col1[i] - q.col0[i])) * a;
      return r;
    })) << k.what;
  }
}

}  // namespace
