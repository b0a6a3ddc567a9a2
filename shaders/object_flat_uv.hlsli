// The flat textured object shader: no depth is tested or kept. Included by the general shader
// and by its variant for small footprints, which defines OBJECT_TEXTURE_UP_TO_TWO_BY_TWO first.
#ifndef OBJECT_FLAT_UV_HLSLI
#define OBJECT_FLAT_UV_HLSLI

#include "object_pixel.hlsli"
#include "object_texture.hlsli"

float4 main(float4 position : SV_Position, [[vk::location(0)]] float3 texcoord : TEXCOORD) : SV_Target {
  const float4 colour = sampleObjectTexture(texcoord.xy, textureFootprint(texcoord.xy));
  return blendWithFrame(colour, position) * texcoord.z;
}

#endif
