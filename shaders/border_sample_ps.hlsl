// The border read from a picture of another size: as the texel version, with bilinear
// samples from the pixel's place in that picture, a step apart.
//
// Only the samples that can touch the picture and lie within the range are taken: a sample
// farther out reads the transparent border alone, and a neighbour at the range or beyond
// weighs 0, so the sum of the rest, taken in the same order, is the same number. The rows
// stop once the sum makes the border full: the rest could only add to it.
#include "border_weight.hlsli"

SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);

// The first and last neighbour along one axis whose sample, at `centre` plus the neighbour
// times `step`, may fall within [low, high]; the whole window when that cannot be told.
int2 axisSpan(float centre, float step, float low, float high) {
  const float a = (low - centre) / step;
  const float b = (high - centre) / step;
  const float first = floor(min(a, b));
  const float last = ceil(max(a, b));
  if (!(first <= last) || !(step != 0.0)) return int2(-range, range);
  const float bound = float(range + 1);
  return int2(clamp(first, -bound, bound), clamp(last, -bound, bound));
}

float4 main(float4 position : SV_Position) : SV_Target {
  uint width, height;
  texture0.GetDimensions(width, height);
  const float2 centre = position.xy * ratio + offset;
  // A sample more than half a texel outside the picture reads only the border; a texel and
  // a half leaves room for the sampler's rounding.
  const float2 margin = 1.5 / float2(width, height);
  const int2 columns = axisSpan(centre.x, step.x, -margin.x, 1.0 + margin.x);
  const int2 rows = axisSpan(centre.y, step.y, -margin.y, 1.0 + margin.y);
  float sum = 0.0;
  const int top = max(-range, rows.x);
  const int bottom = min(range, rows.y);
  for (int y = top; y <= bottom; ++y) {
    const int reach = rowReach(y);
    const int left = max(max(-range, -reach), columns.x);
    const int right = min(min(range - 1, reach), columns.y);
    for (int x = left; x <= right; ++x)
      sum += texture0.SampleLevel(sampler0, centre + float2(x, y) * step, 0).a *
             neighbourWeight(x, y);
    if (sumIsFull(sum)) break;
  }
  return borderColor(sum);
}
