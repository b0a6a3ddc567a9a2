// One box pass of the blur as a pixel shader: the output pixel is the mean of the input
// texels in a window along one axis, one fetch per texel.
//
// The including file defines BOX_AXIS (int2(1, 0) horizontal, int2(0, 1) vertical), the
// window's ends BOX_FIRST and BOX_LAST in radii (-2 and 0: the window that ends at the
// pixel, for the passes that grow the image; -1 and 1: the window centred on it), and
// BOX_CLAMP (1: texels past the edge repeat the edge texel; 0: they are transparent).
#include "texel_fetch.hlsli"

Texture2D texture0 : register(t0);

cbuffer constant0 : register(b0) {
  int width;     // of the output
  int height;
  int range;     // the box radius r
  float divive;  // 1 / (2r + 1)
};

float4 main(float4 position : SV_Position) : SV_Target {
  const int2 pixel = int2(position.xy);
  float4 sum = float4(0, 0, 0, 0);
#if BOX_CLAMP
  const int2 last = int2(width, height) - 1;
  for (int i = BOX_FIRST * range; i <= BOX_LAST * range; ++i)
    sum += loadOrClear(texture0, clamp(pixel + BOX_AXIS * i, int2(0, 0), last));
#else
  // Only the texels on the picture are read: those off it are transparent black and add
  // nothing, so the sum of the rest, taken in the same order, is the same.
  uint inputWidth, inputHeight;
  texture0.GetDimensions(inputWidth, inputHeight);
  const int along = BOX_AXIS.x != 0 ? pixel.x : pixel.y;
  const int across = BOX_AXIS.x != 0 ? pixel.y : pixel.x;
  const int length = int(BOX_AXIS.x != 0 ? inputWidth : inputHeight);
  const int breadth = int(BOX_AXIS.x != 0 ? inputHeight : inputWidth);
  if (across < breadth) {
    const int first = max(BOX_FIRST * range, -along);
    const int last = min(BOX_LAST * range, length - 1 - along);
    for (int i = first; i <= last; ++i) sum += texture0.Load(int3(pixel + BOX_AXIS * i, 0));
  }
#endif
  return sum * divive;
}
