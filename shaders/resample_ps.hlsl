// The input resized: each pixel samples the input where it falls (q = p x inverseRatio +
// offset). Enlarging or shrinking a little takes one sample; shrinking more averages a grid of
// samples over the pixel's footprint `box`, up to 16 per axis (a box of 0: one sample, the
// nearest texel through a point sampler).
SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);

cbuffer constant0 : register(b0) {
  float2 inverseRatio;  // input pixels per new pixel
  float2 offset;        // input pixels added where a pixel falls: a part of a larger picture
  float2 box;           // the footprint averaged, in input pixels
};

#include "area_sample.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
  return areaSample(position.xy * inverseRatio + offset, box);
}
