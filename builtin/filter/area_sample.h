#pragma once
// What a pixel of a pass that resamples the picture reads of it, for the count of a script's
// device work (gpu/device_work.h): a bilinear sample reads four texels, and the mean over a
// pixel's footprint (shaders/area_sample.hlsli) a grid of such samples.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Effect {

// The texels one bilinear sample reads.
inline constexpr uint64_t kBilinearTaps = 4;

// The texels areaSample reads over a box of `extentX` x `extentY` texels (either sign): one
// bilinear sample when the box is under 1.05 texels both ways, otherwise a grid of
// min(trunc(extent / 2 + 1.5), 16) samples per axis. A box that is not a number is taken as
// the largest grid.
inline uint64_t areaSampleReads(double extentX, double extentY) {
  const double x = std::fabs(extentX), y = std::fabs(extentY);
  if (x < 1.05 && y < 1.05) return kBilinearTaps;
  const auto count = [](double extent) {
    const double samples = std::trunc(extent * 0.5 + 1.5);
    return std::isnan(samples) ? uint64_t{16} : static_cast<uint64_t>(std::min(samples, 16.0));
  };
  return kBilinearTaps * count(x) * count(y);
}

}  // namespace Effect
