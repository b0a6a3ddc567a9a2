// The constants of both border shaders, the weight of a neighbour and the colour a sum of
// weighted alphas gives.
cbuffer constant0 : register(b0) {
  float4 color;        // the border colour, premultiplied
  float2 offset;       // texel shader: added to the position; sampled one: in texture units
  float2 step;         // sampled shader: the distance between neighbours, in texture units
  float2 ratio;        // sampled shader: texture units per pixel
  int range;           // neighbours either side
  float inverseRange;  // 1 / range
  float limit;         // the sum at which the border is full
};

float neighbourWeight(int x, int y) {
  return 1.0 - min(length(float2(x, y)) * inverseRange, 1.0);
}

// How far either way row y of the window can hold a neighbour of any weight: the weight is 0
// from a distance of the range on, so every column past this bound adds nothing. One column
// more than the circle needs, so that the square root's rounding never drops a neighbour.
int rowReach(int y) {
  return int(sqrt(float(range * range - y * y))) + 1;
}

// Whether a partial sum already makes the border full whatever the neighbours still to come
// add: they add no less than 0 (an alpha is not negative), and at twice the limit the
// division's rounding cannot bring the full sum's ratio below 1 either. With a limit of 0
// any coverage is full.
bool sumIsFull(float sum) {
  return limit > 0.0 ? sum >= 2.0 * limit : sum > 0.0;
}

// The sum against the limit, eased in and out; a limit of 0 makes any coverage full.
float4 borderColor(float sum) {
  const float t = limit > 0.0 ? saturate(sum / limit) : (sum > 0.0 ? 1.0 : 0.0);
  return color * (t * t * (3.0 - 2.0 * t));
}
