// A textured object drawn flat: no depth is tested or kept.
#include "object_flat_uv.hlsli"
