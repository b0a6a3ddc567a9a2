// The object's texture as the textured 3-D shaders read it: one sample where the pixel covers
// about one texel, else a grid of up to 16 x 16 samples over the pixel's footprint.
//
// With OBJECT_TEXTURE_UP_TO_TWO_BY_TWO the grid stops at 2 x 2 and the shader holds no loop:
// a software rasteriser pays for the general loop in every pixel, even in pixels that never
// run it. The processor takes that variant only for draws where no pixel spans three texels
// or more along either axis, where both take the same samples.
#ifndef OBJECT_TEXTURE_HLSLI
#define OBJECT_TEXTURE_HLSLI

SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);

// Texels covered by the pixel per axis. Taken before anything is discarded, where the
// derivatives of the neighbouring pixels are still there.
float2 textureFootprint(float2 uv) {
  float2 size;
  texture0.GetDimensions(size.x, size.y);
  return (abs(ddx_coarse(uv)) + abs(ddy_coarse(uv))) * size;
}

// The mean of the first count.x x count.y samples of the grid from `start`, at most 2 x 2,
// taken without a loop and summed in the loop's order: the samples outside the grid add
// nothing.
float4 sampleGridUpToTwo(float2 start, float2 spacing, int2 count) {
  const bool twoColumns = count.x == 2;
  const bool twoRows = count.y == 2;
  const float4 none = float4(0.0, 0.0, 0.0, 0.0);
  const float4 s00 = texture0.SampleLevel(sampler0, start, 0.0);
  const float4 s10 = texture0.SampleLevel(sampler0, start + float2(spacing.x, 0.0), 0.0);
  const float4 s01 = texture0.SampleLevel(sampler0, start + float2(0.0, spacing.y), 0.0);
  const float4 s11 = texture0.SampleLevel(sampler0, start + spacing, 0.0);
  float4 corner = s00 + (twoColumns ? s10 : none);
  corner += twoRows ? s01 : none;
  corner += twoColumns && twoRows ? s11 : none;
  return corner / float(count.x * count.y);
}

// The samples per axis: one where the pixel covers about one texel along it (as both axes
// take when neither spans more), so that a picture shrunk along one axis only keeps its
// texels along the other whatever the rounding of its derivatives; else a grid stepping up
// at footprints of 3, 5 ... texels, at most `most`.
int2 sampleCount(float2 footprint, int most) {
  int2 count = clamp(int2(trunc(footprint * 0.5 + 1.5)), 1, most);
  if (footprint.x < 1.05) count.x = 1;
  if (footprint.y < 1.05) count.y = 1;
  return count;
}

float4 sampleObjectTexture(float2 uv, float2 footprint) {
  if (footprint.x < 1.05 && footprint.y < 1.05) return texture0.SampleLevel(sampler0, uv, 0.0);
  float2 size;
  texture0.GetDimensions(size.x, size.y);
#ifdef OBJECT_TEXTURE_UP_TO_TWO_BY_TWO
  // A pixel the processor did not foresee still gets a mean over its footprint, of 2 x 2
  // samples spread over it.
  const int2 count = sampleCount(footprint, 2);
#else
  const int2 count = sampleCount(footprint, 16);
#endif
  const float2 extent = footprint / size;
  const float2 spacing = extent / float2(count);
  const float2 start = uv - extent * 0.5 + spacing * 0.5;
  // The images have one level and every sampler state reads level 0 only, with the same
  // filter for enlarging and shrinking: each sample is the level-0 sample whatever its
  // gradients, and explicit gradients would only make a software rasteriser work out a level
  // for every pixel on its own.
#ifdef OBJECT_TEXTURE_UP_TO_TWO_BY_TWO
  return sampleGridUpToTwo(start, spacing, count);
#else
  // A footprint under three texels: the grid is at most 2 x 2, taken without a loop, which
  // a software rasteriser runs many times faster.
  if (count.x <= 2 && count.y <= 2) return sampleGridUpToTwo(start, spacing, count);
  float4 sum = float4(0.0, 0.0, 0.0, 0.0);
  for (int y = 0; y < count.y; ++y)
    for (int x = 0; x < count.x; ++x)
      sum += texture0.SampleLevel(sampler0, start + spacing * float2(x, y), 0.0);
  return sum / float(count.x * count.y);
#endif
}

#endif
