// One box pass of the blur as a compute shader over tiles: a group of threads reads the
// texels of a run of pixels along one axis, with the window's reach either side, once into
// shared memory, and each thread then sums its pixel's window from there. The sum is taken
// texel by texel in the window's order, as the pixel shader of box_blur_pass.hlsli takes it,
// so both give the same colours; only the reads are shared. Dispatched as
// ceil(width / BOX_TILE) x height groups for horizontal passes and width x
// ceil(height / BOX_TILE) for vertical ones, for radii up to BOX_TILE_RADIUS.
//
// The window macros are those of box_blur_pass.hlsli.
#include "texel_fetch.hlsli"

#define BOX_TILE 64
#define BOX_TILE_RADIUS 64

Texture2D src : register(t0);
RWTexture2D<float4> dst : register(u0);

cbuffer constant0 : register(b0) {
  int width;     // of the output
  int height;
  int range;     // the box radius r
  float divide;  // 1 / (2r + 1)
};

groupshared float4 texels[BOX_TILE + 2 * BOX_TILE_RADIUS];

[numthreads(BOX_TILE, 1, 1)]
void main(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID) {
  const int along = int(thread.x);
  // The tile's first pixel and the texel its window starts at.
  const int2 start = BOX_AXIS.x != 0 ? int2(int(group.x) * BOX_TILE, int(group.y))
                                     : int2(int(group.x), int(group.y) * BOX_TILE);
  const int2 first = start + BOX_AXIS * (BOX_FIRST * range);
  const int count = BOX_TILE + (BOX_LAST - BOX_FIRST) * range;
  for (int k = along; k < count; k += BOX_TILE) {
    int2 at = first + BOX_AXIS * k;
#if BOX_CLAMP
    at = clamp(at, int2(0, 0), int2(width, height) - 1);
#endif
    texels[k] = loadOrClear(src, at);
  }
  GroupMemoryBarrierWithGroupSync();
  const int2 pixel = start + BOX_AXIS * along;
  if (pixel.x >= width || pixel.y >= height) return;
  float4 sum = float4(0, 0, 0, 0);
  for (int i = 0; i <= (BOX_LAST - BOX_FIRST) * range; ++i) sum += texels[along + i];
  dst[pixel] = sum * divide;
}
