// The border shaders read only the neighbours that can add to the sum: those on the picture
// and within the range. Their outlines must be bit for bit those of the whole window read
// neighbour by neighbour, which the shaders below do (compiled here), for outlines far larger
// than the picture, odd sizes, windows off the picture's middle and every way the filter
// sets the shaders up.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "builtin/filter/border_filter.h"
#include "gpu/shader/pixel_shader.h"
#include "gpu/shader/sampler_state_list.h"
#include "gpu/shader_run_support.h"

namespace {

using Effect::BorderConstants;
using Effect::BorderFilter;
using TestSupport::CpuImage;
using TestSupport::Rgba;

// The constants and helpers of both whole-window shaders.
constexpr const char* kWholeWindowCommon = R"(
cbuffer constant0 : register(b0) {
  float4 color;
  float2 offset;
  float2 step;
  float2 ratio;
  int range;
  float inverseRange;
  float limit;
};

float neighbourWeight(int x, int y) {
  return 1.0 - min(length(float2(x, y)) * inverseRange, 1.0);
}

float4 borderColor(float sum) {
  const float t = limit > 0.0 ? saturate(sum / limit) : (sum > 0.0 ? 1.0 : 0.0);
  return color * (t * t * (3.0 - 2.0 * t));
}
)";

constexpr const char* kWholeWindowTexels = R"(
Texture2D texture0 : register(t0);

float alphaAt(int2 at) {
  uint width, height;
  texture0.GetDimensions(width, height);
  if (at.x < 0 || at.y < 0 || at.x >= int(width) || at.y >= int(height)) return 0.0;
  return texture0.Load(int3(at, 0)).a;
}

float4 main(float4 position : SV_Position) : SV_Target {
  const int2 centre = int2(floor(position.xy + offset));
  float sum = 0.0;
  for (int y = -range; y <= range; ++y)
    for (int x = -range; x < range; ++x)
      sum += alphaAt(centre + int2(x, y)) * neighbourWeight(x, y);
  return borderColor(sum);
}
)";

constexpr const char* kWholeWindowSamples = R"(
SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  const float2 centre = position.xy * ratio + offset;
  float sum = 0.0;
  for (int y = -range; y <= range; ++y)
    for (int x = -range; x < range; ++x)
      sum += texture0.SampleLevel(sampler0, centre + float2(x, y) * step, 0).a *
             neighbourWeight(x, y);
  return borderColor(sum);
}
)";

class BorderWindowTest : public TestSupport::FilterRunTest {
 protected:
  void SetUp() override {
    FilterRunTest::SetUp();
    filter_.emplace();
    filter_->createResource();
    texels_.emplace();
    samples_.emplace();
    samplers_.emplace();
    texels_->compile("border_whole_texels.hlsl",
                    (std::string(kWholeWindowCommon) + kWholeWindowTexels).c_str(), "main");
    samples_->compile("border_whole_samples.hlsl",
                     (std::string(kWholeWindowCommon) + kWholeWindowSamples).c_str(), "main");
  }
  // The filter and the shaders go before the device.
  void TearDown() override {
    samplers_.reset();
    samples_.reset();
    texels_.reset();
    filter_.reset();
    FilterRunTest::TearDown();
  }

  // Both shaders' outputs into a width x height target: identical to the last bit.
  ::testing::AssertionResult sameOutline(BorderFilter::Shader shader, Media::PixelShader& whole,
                                         Media::ResourceBuffer& input, int width, int height,
                                         const BorderConstants& constants) {
    Media::SamplerState* sampler = shader == BorderFilter::kSampledShader
                                       ? samplers_->get(TestSupport::kLinearBorder.entry)
                                       : nullptr;
    const CpuImage cut = TestSupport::runPixelShader(filter_->resource().pixelShader(shader), width,
                                                     height, {&input}, constants, sampler);
    const CpuImage full =
        TestSupport::runPixelShader(whole, width, height, {&input}, constants, sampler);
    int covered = 0;
    for (std::size_t i = 0; i < full.pixels.size(); ++i) {
      if (std::memcmp(&cut.pixels[i], &full.pixels[i], sizeof(Rgba)) != 0)
        return ::testing::AssertionFailure()
               << "pixel (" << i % std::size_t(width) << ", " << i / std::size_t(width)
               << "): alpha " << cut.pixels[i][3] << " against " << full.pixels[i][3];
      if (full.pixels[i][3] > 0.0f) ++covered;
    }
    // An outline that drew nothing would prove nothing.
    if (covered == 0) return ::testing::AssertionFailure() << "no pixel of the outline is set";
    return ::testing::AssertionSuccess();
  }

  std::optional<BorderFilter> filter_;
  std::optional<Media::PixelShader> texels_;  // the whole window, texel by texel
  std::optional<Media::PixelShader> samples_;  // the whole window, sampled
  std::optional<Shader::SamplerStateList> samplers_;
};

// Soft and opaque pixels, clear ones among them, from a fixed seed.
CpuImage pictureFor(int width, int height) {
  return TestSupport::randomPicture(width, height, static_cast<uint32_t>(width * 31 + height));
}

// The texel shader set up as the filter sets it (the window centred on the picture's pixel),
// and off that middle, where a window reaches past one side only.
TEST_F(BorderWindowTest, TexelOutlinesEqualTheWholeWindow) {
  const struct {
    int width, height, range, blur;
    float shiftX, shiftY;  // the window's centre moved from where the filter puts it
  } cases[] = {
      {16, 12, 5, 5, 0, 0},      // the filter's defaults
      {17, 9, 8, 4, 0, 0},       // odd sides
      {2, 1, 40, 0, 0, 0},       // two pixels, the largest texel outline, hard
      {5, 3, 40, 100, 0, 0},     // a picture far smaller than its outline, fully soft
      {3, 40, 23, 30, 0, 0},     // narrower than the outline one way only
      {23, 19, 1, 50, 0, 0},     // the smallest outline
      {20, 14, 6, 10, 7.5f, -3}, // off the middle, between texels
      {20, 14, 6, 10, -9, 11},
  };
  for (const auto& c : cases) {
    const auto input = TestSupport::upload(pictureFor(c.width, c.height));
    BorderConstants constants = BorderFilter::texelConstants(c.range, c.blur, {1, 0.5f, 0.25f, 1});
    constants.offset[0] += c.shiftX;
    constants.offset[1] += c.shiftY;
    EXPECT_TRUE(sameOutline(BorderFilter::kTexelShader, *texels_, *input, c.width + 2 * c.range,
                            c.height + 2 * c.range, constants))
        << c.width << " x " << c.height << ", size " << c.range << ", blur " << c.blur
        << ", moved " << c.shiftX << ", " << c.shiftY;
  }
}

// The sampled shader over the shrunk copy, set up as the filter sets it for outlines
// beyond the texel limit, around pictures large and small (the whole window is slow to
// read, hence the modest sizes).
TEST_F(BorderWindowTest, SampledOutlinesEqualTheWholeWindow) {
  const struct {
    int width, height, range, blur;
  } cases[] = {
      {16, 12, 41, 10},  // just past the texel limit: shrunk by 2
      {33, 7, 81, 50},   // odd sides, shrunk by 3
      {5, 3, 121, 0},    // a picture far smaller than its outline, hard, shrunk by 4
      {2, 9, 95, 100},   // fully soft
  };
  for (const auto& c : cases) {
    const auto input = TestSupport::upload(pictureFor(c.width, c.height));
    const int factor = BorderFilter::shrinkFactor(c.range);
    const auto shrunk = BorderFilter::shrink(*input, factor);
    const BorderConstants constants =
        BorderFilter::sampledConstants(c.width, c.height, c.range, c.blur, {0.5f, 1, 1, 1});
    EXPECT_TRUE(sameOutline(BorderFilter::kSampledShader, *samples_, *shrunk,
                            c.width + 2 * c.range, c.height + 2 * c.range, constants))
        << c.width << " x " << c.height << ", size " << c.range << ", blur " << c.blur;
  }
}

}  // namespace
