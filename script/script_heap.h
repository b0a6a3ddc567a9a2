#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Plugin {

// The memory of one script state: its blocks lie in a range of addresses reserved for that state
// alone, and what it holds is counted by the pages it covers there. Counted by its blocks in the C
// library's heap, which every thread shares, a state could hold far more than its count: the holes
// its freed blocks left between its live ones (fill the bound with short texts, keep every other
// one, then do the same with longer ones) stayed in the process, in no count. Here a hole lies in a
// page the count holds until the page is free, and everything the state took goes back to the
// system at once when it closes.
//
// Small blocks (up to kSmallMax bytes) lie in slabs of one chunk, each of blocks of one size, whose
// pages count as its blocks first reach them; larger ones take whole chunks, of which only the
// pages they cover count. The chunks of blocks let go stay in the count (pages touched, ready for
// the next blocks) until trim() gives them back to the system, or until a block would not fit its
// bound without them. Not thread-safe: a state runs on one thread at a time.
class ScriptHeap {
 public:
  static constexpr std::size_t kChunk = std::size_t{64} << 10;
  static constexpr std::size_t kPage = 4096;
  static constexpr std::size_t kSmallMax = 16368;

  // A heap of `span` bytes of addresses (rounded up to chunks), none of them memory until a block
  // is laid there; null when the system gives no such range (a limit on the process's addresses),
  // and the state then takes its memory from the C library.
  static std::unique_ptr<ScriptHeap> reserve(std::size_t span);
  // The addresses a state of a memory bound of `limit` bytes reserves: enough for blocks of any
  // size to fill the bound (a block of just over kSmallMax bytes counts five pages of its chunk of
  // sixteen).
  static std::size_t spanFor(std::size_t limit);

  ~ScriptHeap();
  ScriptHeap(const ScriptHeap&) = delete;
  ScriptHeap& operator=(const ScriptHeap&) = delete;

  // A block of at least `size` bytes (1 when 0), aligned to 16; null when it would take what the
  // heap holds past `most` bytes, or the range has no room for it.
  void* allocate(std::size_t size, std::size_t most);
  // Lets `block` (null, or one of this heap's) go.
  void release(void* block);
  // realloc's: `block` (null for a new one) moved or grown to `size` bytes, its content kept up to
  // the smaller of the two sizes; null, with `block` as it was, when the bound or the range
  // refuses. Made smaller it never fails.
  void* resize(void* block, std::size_t size, std::size_t most);
  // The bytes `block` can hold.
  std::size_t capacity(const void* block) const;
  // The bytes of the pages the heap holds: those of its blocks and slabs, and those it let go and
  // has not given back yet.
  std::size_t held() const { return heldPages_ * kPage; }
  // Gives the pages of chunks no block uses back to the system, from the top, until no more than
  // `keep` bytes of them are held (the lowest, which the next blocks take first).
  void trim(std::size_t keep);

 private:
  struct Slab;
  static constexpr int kClasses = 100;

  ScriptHeap(std::byte* base, std::size_t chunks);

  std::byte* chunkAt(std::size_t index) const { return base_ + index * kChunk; }
  std::size_t indexOf(const void* address) const;
  bool isUsed(std::size_t index) const { return (used_[index / 64] >> (index % 64)) & 1; }
  // The first run of `count` free chunks, or chunks_ when there is none.
  std::size_t findChunks(std::size_t count) const;
  // The pages a block of `pages` pages laid from chunk `first` adds to what is held.
  std::size_t growthOf(std::size_t first, std::size_t count, std::size_t pages) const;
  // Whether `growth` more pages fit `most` bytes, giving back the pages of free chunks first when
  // they would not; `first` to `count` are then counted again.
  bool makeRoom(std::size_t& growth, std::size_t first, std::size_t count, std::size_t pages,
                std::size_t most);
  // Makes chunks `first` to `first + count` a block's and counts its `pages`.
  void take(std::size_t first, std::size_t count, std::size_t pages);
  // Gives back the pages of chunks `first` to `first + count` past the first `pages` of them.
  void giveBackPast(std::size_t first, std::size_t count, std::size_t pages);
  // Frees chunks `first` to `first + count`; their pages stay held until trimmed.
  void drop(std::size_t first, std::size_t count);

  // A block of `slab`'s (which has room), or null when the bound refuses the page it reaches.
  void* takeBlock(Slab& slab, std::size_t most);
  void* allocateSmall(std::size_t size, std::size_t most);
  void* allocateLarge(std::size_t size, std::size_t most);
  Slab* newSlab(int sizeClass, std::size_t most);
  void releaseSmall(Slab& slab, void* block);
  void releaseLarge(std::size_t first);
  void* resizeLarge(void* block, std::size_t size, std::size_t most);
  void list(Slab& slab);
  void unlist(Slab& slab);

  std::byte* base_;
  std::size_t chunks_;
  std::size_t top_ = 0;   // no chunk at or past it was ever used
  std::size_t hint_ = 0;  // every chunk below it is used
  std::vector<uint64_t> used_;
  std::vector<uint8_t> pages_;  // of each chunk, how many of its first pages are held
  std::size_t heldPages_ = 0;
  std::size_t idlePages_ = 0;   // of those, the pages of free chunks
  Slab* roomy_[kClasses] = {};  // by size class, the slabs with a free block
};

}  // namespace Plugin
