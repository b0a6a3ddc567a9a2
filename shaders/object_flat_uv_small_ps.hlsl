// A textured object drawn flat where no pixel spans three texels or more: the grid of samples
// stops at 2 x 2 and the shader holds no loop.
#define OBJECT_TEXTURE_UP_TO_TWO_BY_TWO
#include "object_flat_uv.hlsli"
