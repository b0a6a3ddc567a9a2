// Filling a block of new memory the size of a decoded 1080p movie frame in YUY2 (the picture
// cache keeps hundreds of them, each new), through the program's own block and through an
// ordinary heap block. Every iteration takes a new block, keeps it until the next
// iteration's is filled (so that the freed one cannot be handed straight back) and writes
// all of it once. Timed by the clock: a fault's cost on a virtual machine lies partly outside
// the thread's processor time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "system/text.h"

namespace {

constexpr uint64_t kFrameBytes = uint64_t{3840} * 1080;

void BM_NewFrameFirstWriteAlignedBuffer(benchmark::State& state) {
  System::AlignedBuffer previous;
  uint8_t fill = 0;
  for (auto _ : state) {
    System::AlignedBuffer block;
    block.allocMemory(kFrameBytes);
    std::memset(block.data(), ++fill, kFrameBytes);
    benchmark::DoNotOptimize(block.data());
    previous = std::move(block);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_NewFrameFirstWriteAlignedBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NewFrameFirstWriteHeap(benchmark::State& state) {
  struct Free {
    void operator()(uint8_t* block) const { std::free(block); }
  };
  std::unique_ptr<uint8_t[], Free> previous;
  uint8_t fill = 0;
  for (auto _ : state) {
    std::unique_ptr<uint8_t[], Free> block(static_cast<uint8_t*>(std::aligned_alloc(32, kFrameBytes)));
    std::memset(block.get(), ++fill, kFrameBytes);
    benchmark::DoNotOptimize(block.get());
    previous = std::move(block);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_NewFrameFirstWriteHeap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
