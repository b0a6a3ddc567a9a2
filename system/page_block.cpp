#include "system/page_block.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>

#include "system/band_helpers.h"

namespace System {
namespace {

constexpr uint64_t kPage = 4096;
constexpr uint64_t kHugePage = uint64_t{2} << 20;
// Larger blocks are not filled in ahead: their pages come as they are written, so that a
// block asked for but never wholly used (a corrupt file's size) takes no more memory than
// before.
constexpr uint64_t kPopulateMaximum = uint64_t{128} << 20;
// Threads that fill in one block's pages side by side, each whole 2 MB pages of its own.
constexpr unsigned kPopulateThreads = 4;
// The 2 MB boundary at or above / at or below an address.
uintptr_t hugePageAbove(uintptr_t address) {
  return (address + kHugePage - 1) & ~static_cast<uintptr_t>(kHugePage - 1);
}
uintptr_t hugePageBelow(uintptr_t address) {
  return address & ~static_cast<uintptr_t>(kHugePage - 1);
}

// The largest threshold the heap would raise itself to for blocks mapped on their own (32 MB
// on a 64-bit system).
constexpr int kMappedThreshold = 32 << 20;

// The heap's first 2 MB boundary once setUpHeap has reserved its addresses (0 before), and
// the step it grows by beyond the reservation.
std::atomic<uintptr_t> heapStart{0};
std::atomic<uint64_t> heapStep{0};

// Grows the heap by kHeapReserve beyond what it holds (addresses only: nothing is resident
// until written) and advises all of it, from `start` on, for 2 MB pages; beyond that the
// heap grows by `step`. Blocks are taken until the heap has to grow, which it then does by
// the reservation at once; they go back at once. False when the heap could not grow.
bool reserveHeap(uintptr_t start, uint64_t step) {
  ::mallopt(M_TOP_PAD, static_cast<int>(kHeapReserve));
  void* const before = ::sbrk(0);
  std::array<void*, 64> probes{};
  void* after = before;
  for (void*& probe : probes) {
    probe = ::malloc(64 * 1024);
    after = ::sbrk(0);
    if (!probe || after != before) break;
  }
  for (void* probe : probes) ::free(probe);
  ::mallopt(M_TOP_PAD, static_cast<int>(step));
  if (before == reinterpret_cast<void*>(-1) || after <= before) return false;
  const uintptr_t end = hugePageBelow(reinterpret_cast<uintptr_t>(after));
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  return true;
}

// Fills in the block's pages. The kernel clears each new page, which on a virtual machine
// costs about a millisecond per 2 MB (a 1080p movie frame, 4 MB, took 2 to 4 ms on the
// thread that reads the movie); the 2 MB pages are shared out among helper threads
// (system/band_helpers.h), so that the caller waits for about one of them.
void populate(uint8_t* pages, uint64_t bytes) {
  const uint64_t hugePages = (bytes + kHugePage - 1) / kHugePage;
  const auto bands = static_cast<uint32_t>(std::min<uint64_t>(hugePages, kPopulateThreads));
  runBands(bands, bands, [&](uint32_t band) {
    const uint64_t first = hugePages * band / bands * kHugePage;
    const uint64_t end = std::min(bytes, hugePages * (band + 1) / bands * kHugePage);
    ::madvise(pages + first, end - first, MADV_POPULATE_WRITE);
  });
}

}  // namespace

uint64_t pageBlockBytes(uint64_t size) { return (size + kPage - 1) / kPage * kPage; }

uint8_t* mapPageBlock(uint64_t size) {
  if (size == 0 || size > std::numeric_limits<uint64_t>::max() - 2 * kHugePage) return nullptr;
  const uint64_t bytes = pageBlockBytes(size);
  // Mapped a huge page longer than needed to find a 2 MB boundary inside; the ends before
  // the boundary and after the block go back at once.
  const uint64_t span = bytes + kHugePage;
  void* const mapped =
      ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t block = hugePageAbove(start);
  if (block > start) ::munmap(mapped, block - start);
  const uintptr_t end = block + bytes;
  if (start + span > end) ::munmap(reinterpret_cast<void*>(end), start + span - end);
  void* const pages = reinterpret_cast<void*>(block);
  // Advice only: without 2 MB pages the block has small ones; without the fill its pages
  // fault on first write, as any new memory does.
  ::madvise(pages, bytes, MADV_HUGEPAGE);
  if (bytes <= kPopulateMaximum) populate(static_cast<uint8_t*>(pages), bytes);
  return static_cast<uint8_t*>(pages);
}

void unmapPageBlock(uint8_t* block, uint64_t size) noexcept {
  if (block) ::munmap(block, pageBlockBytes(size));
}

void setUpHeap(uint64_t step) {
  if constexpr (!kHeapSetUpInUse) return;
  if (step < kHugePage || step > (uint64_t{1} << 30)) return;
  ::mallopt(M_ARENA_MAX, 1);
  // Setting the pad (reserveHeap) stops the heap from raising its threshold for blocks
  // mapped on their own as it would after the first such block went back: left at 128 KB,
  // every picture would be new memory, faulted in page by page and returned when freed (a
  // frame of the playback scene took 35 ms instead of 25). It is set where that rise ends.
  ::mallopt(M_MMAP_THRESHOLD, kMappedThreshold);
  // The heap gives nothing back by itself: its top, shrunk and grown again, would come back
  // without the advice for 2 MB pages, faulted in 4 KB at a time (an export took 60 000 page
  // faults in its first second, 14 000 without the shrinking). trimHeap gives memory back.
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kHeapReserve));
  void* const before = ::sbrk(0);
  if (before == reinterpret_cast<void*>(-1)) {
    ::mallopt(M_TOP_PAD, static_cast<int>(step));
    return;
  }
  const uintptr_t start = hugePageAbove(reinterpret_cast<uintptr_t>(before));
  heapStep.store(step);
  if (reserveHeap(start, step)) heapStart.store(start);
}

void trimHeap(HeapTop top) {
  ::malloc_trim(top == HeapTop::Keep ? kHeapReserve : 0);
  if constexpr (!kHeapSetUpInUse) return;
  const uintptr_t start = heapStart.load();
  if (start != 0) reserveHeap(start, heapStep.load());
}

}  // namespace System
