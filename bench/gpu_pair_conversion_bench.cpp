// The processor's conversions between YUY2 pairs and half-float frames (gpu/pair_conversion.h)
// over a 1080p frame in memory, on one thread and on four: what a movie frame costs to come
// in and an exported frame to go out, apart from reading it from or into the GPU.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gpu/pair_conversion.h"
#include "gpu/pixel_format.h"
#include "gpu/yuv_matrix.h"

namespace {

constexpr uint32_t kFrameWidth = 1920;
constexpr uint32_t kFrameHeight = 1080;

void BM_PairsToHalf(benchmark::State& state) {
  std::vector<uint8_t> pairs(std::size_t{kFrameWidth} * 2 * kFrameHeight);
  for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint16_t> halves(std::size_t{kFrameWidth} * 4 * kFrameHeight);
  const Media::PairRegion region{pairs.data(), kFrameWidth * 2, 0, 0, kFrameWidth, kFrameHeight};
  const auto& conversion =
      *Media::inputConversion(Media::DxgiFormat::G8R8_G8B8_UNORM, Media::YuvMatrix::Bt709);
  for (auto _ : state) {
    Media::convertPairsToHalf(region, conversion, halves.data(), kFrameWidth * 8,
                              static_cast<unsigned>(state.range(0)));
    benchmark::DoNotOptimize(halves.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrameWidth * kFrameHeight);
}
BENCHMARK(BM_PairsToHalf)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HalfToPairs(benchmark::State& state) {
  // Halves between 0 and 1, as a drawn frame holds them.
  std::vector<uint16_t> halves(std::size_t{kFrameWidth} * 4 * kFrameHeight);
  for (std::size_t i = 0; i < halves.size(); ++i)
    halves[i] = static_cast<uint16_t>((i * 2654435761u >> 8) % 0x3c01);
  std::vector<uint8_t> pairs(std::size_t{kFrameWidth} * 2 * kFrameHeight);
  const auto& conversion =
      *Media::outputConversion(Media::DxgiFormat::YUY2, Media::YuvMatrix::Bt709);
  for (auto _ : state) {
    Media::convertHalfToPairs(halves.data(), kFrameWidth * 8, kFrameWidth, kFrameHeight, conversion,
                              pairs.data(), kFrameWidth * 2, static_cast<unsigned>(state.range(0)));
    benchmark::DoNotOptimize(pairs.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrameWidth * kFrameHeight);
}
BENCHMARK(BM_HalfToPairs)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
