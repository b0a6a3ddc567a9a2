// The border around the picture's shape, read texel by texel: the alpha of the neighbours
// within the range, weighted down linearly with distance, smoothed into the border colour.
//
// Only the neighbours that lie on the picture and within the range are read: the others
// would add an alpha or a weight of 0, so the sum of the rest, taken in the same order, is
// the same number. The rows stop once the sum makes the border full: the rest could only
// add to it.
#include "border_weight.hlsli"

Texture2D texture0 : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  uint width, height;
  texture0.GetDimensions(width, height);
  // The texel the offset position falls in (floor, so that positions left of or above the
  // picture do not fold onto its first column or row).
  const int2 centre = int2(floor(position.xy + offset));
  const int2 last = int2(width, height) - 1 - centre;
  float sum = 0.0;
  const int top = max(-range, -centre.y);
  const int bottom = min(range, last.y);
  for (int y = top; y <= bottom; ++y) {
    const int reach = rowReach(y);
    const int left = max(max(-range, -reach), -centre.x);
    const int right = min(min(range - 1, reach), last.x);
    for (int x = left; x <= right; ++x)
      sum += texture0.Load(int3(centre + int2(x, y), 0)).a * neighbourWeight(x, y);
    if (sumIsFull(sum)) break;
  }
  return borderColor(sum);
}
