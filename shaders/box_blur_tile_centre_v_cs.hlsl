// Vertical box pass of the blur over tiles: the window centred on the pixel, transparent outside.
#define BOX_AXIS int2(0, 1)
#define BOX_FIRST -1
#define BOX_LAST 1
#define BOX_CLAMP 0
#include "box_blur_tile.hlsli"
