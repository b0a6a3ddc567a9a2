#pragma once
// Large blocks of memory mapped on their own, ready to be written.
//
// The first write to each page of new memory takes a page fault, and on a virtual machine a
// fault can cost more than the work that writes the page (a 1080p picture of 4 MB took 40 to
// 130 ms to fill when new, 0.3 ms when written again). A block mapped here starts on a 2 MB
// boundary and asks for 2 MB pages, so that it takes one fault per 2 MB instead of one per
// 4 KB, and (up to 128 MB) has its pages filled in by one call rather than fault by fault.
// Both are advice: a system that gives neither leaves an ordinary block whose pages fault
// on first write.
#include <cstdint>

#include "system/sanitizers.h"

namespace System {

// Blocks from this size up are worth mapping on their own.
inline constexpr uint64_t kPageBlockMinimum = uint64_t{2} << 20;

// Under AddressSanitizer large blocks stay on the heap, where the checker sees a read or write
// past their end; a mapping of their own would hide it.
inline constexpr bool kPageBlocksInUse = !kAddressSanitizer;

// Under ThreadSanitizer the checker's own allocator serves the heap too, and ignores how the
// heap is set up (setUpHeap); pictures still get blocks of their own.
inline constexpr bool kHeapSetUpInUse = kPageBlocksInUse && !kThreadSanitizer;

// The bytes a block of `size` bytes takes (whole pages of 4 KB).
uint64_t pageBlockBytes(uint64_t size);
// A new block of pageBlockBytes(size) bytes aligned to 2 MB, or null when the system has no
// address space or memory for it.
uint8_t* mapPageBlock(uint64_t size);
// Returns a block of mapPageBlock(size) to the system.
void unmapPageBlock(uint8_t* block, uint64_t size) noexcept;

// Sets the heap up for a program whose pictures and objects take a lot of new memory, once,
// first thing in main, before any thread starts:
// - every thread allocates from the one main heap, so that what one thread frees another
//   takes again instead of each thread's heap growing into new memory of its own (small
//   blocks still come from each thread's own cache, without the heap's lock);
// - the heap's first growth reserves kHeapReserve of addresses (nothing is resident until
//   written), all of it asking for 2 MB pages, and the heap does not shrink by itself: a
//   large project's tracks and effects, and an export's first frames, take a page fault per
//   2 MB instead of one per 4 KB. Beyond the reservation the heap grows by `step` bytes
//   beyond each request; trimHeap gives memory back;
// - blocks up to 32 MB (pictures) come from the heap and are taken again once freed, as the
//   heap would do by itself after the first of them went back.
// Does nothing under AddressSanitizer or ThreadSanitizer, whose own allocators serve the heap.
void setUpHeap(uint64_t step);
inline constexpr uint64_t kHeapReserve = uint64_t{512} << 20;

// What a trim does with the free memory at the heap's top.
enum class HeapTop {
  // Kept as it is, for the work that follows to take again without a page fault (the first
  // frame of a project just loaded).
  Keep,
  // Given back too (after an export, whose buffers nothing takes again soon).
  GiveBack,
};
// Gives the pages of the heap's freed blocks back to the system, and those of its free top
// as `top` says. A heap set up by setUpHeap then reserves its addresses again, advised for
// 2 MB pages as at the start.
void trimHeap(HeapTop top);

// The step of the editor and of the benchmark programs that measure it: a project of 10 000
// objects fits in the first stretch.
inline constexpr uint64_t kProgramHeapStep = uint64_t{64} << 20;

}  // namespace System
