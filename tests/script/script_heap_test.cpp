// The heap of a script state: blocks in a range of its own, counted by the pages they take.

#include "script/script_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Plugin::ScriptHeap;

constexpr std::size_t kNoBound = SIZE_MAX;

std::unique_ptr<ScriptHeap> heapOf(std::size_t span) {
  auto heap = ScriptHeap::reserve(span);
  EXPECT_NE(heap, nullptr);
  return heap;
}

// Blocks of every size that meets a change of class or of kind keep what is written in them, are
// aligned, and take at least what they were asked for.
TEST(ScriptHeap, BlocksOfEverySizeHoldTheirBytes) {
  auto heap = heapOf(std::size_t{256} << 20);
  const std::size_t sizes[] = {0,     1,     15,    16,    17,    255,   256,    257,
                               288,   289,   1024,  1025,  4095,  8191,  8192,   8193,
                               16368, 16369, 65519, 65520, 65521, 200000, std::size_t{5} << 20};
  std::vector<std::pair<unsigned char*, std::size_t>> blocks;
  for (std::size_t size : sizes) {
    auto* block = static_cast<unsigned char*>(heap->allocate(size, kNoBound));
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
    EXPECT_GE(heap->capacity(block), std::max<std::size_t>(size, 1)) << size;
    std::memset(block, static_cast<int>(size & 0xff), size);
    blocks.emplace_back(block, size);
  }
  for (const auto& [block, size] : blocks)
    for (std::size_t k = 0; k < size; k += 997) EXPECT_EQ(block[k], size & 0xff) << size;
  for (const auto& [block, size] : blocks) heap->release(block);
  heap->trim(0);
  EXPECT_LE(heap->held(), std::size_t{20} * 3 * ScriptHeap::kPage)
      << "the empty slabs kept, one to a class";
}

// Many blocks made, grown, shrunk and let go in a random order keep their contents; what the heap
// holds never passes the bound it was given, and all it let go goes back when trimmed.
TEST(ScriptHeap, RandomWorkKeepsContentsAndStaysWithinItsBound) {
  constexpr std::size_t kBound = std::size_t{24} << 20;
  for (const unsigned seed : {7u, 8u, 9u, 10u}) {
    SCOPED_TRACE(seed);
    auto heap = heapOf(std::size_t{256} << 20);
    std::mt19937 random(seed);
    struct Block {
      unsigned char* data;
      std::size_t size;
      unsigned char fill;
    };
    std::vector<Block> blocks;
    const auto sizeOf = [&] {
      switch (random() % 4) {
        case 0:
          return std::size_t{random() % 64};
        case 1:
          return std::size_t{random() % 1024};
        case 2:
          return std::size_t{random() % 16384};
        default:
          return std::size_t{random() % 400000};
      }
    };
    const auto check = [](const Block& block) {
      for (std::size_t k = 0; k < block.size; k += 61)
        if (block.data[k] != block.fill) return false;
      return block.size == 0 || block.data[block.size - 1] == block.fill;
    };
    int refused = 0;
    for (int step = 0; step < 60000; ++step) {
      const unsigned choice = random() % 10;
      if (choice < 5 || blocks.empty()) {
        const std::size_t size = sizeOf();
        auto* data = static_cast<unsigned char*>(heap->allocate(size, kBound));
        if (!data) {
          ++refused;
        } else {
          const auto fill = static_cast<unsigned char>(step);
          std::memset(data, fill, size);
          blocks.push_back({data, size, fill});
        }
      } else if (choice < 8) {
        const std::size_t at = random() % blocks.size();
        ASSERT_TRUE(check(blocks[at])) << "step " << step;
        heap->release(blocks[at].data);
        blocks[at] = blocks.back();
        blocks.pop_back();
      } else {
        Block& block = blocks[random() % blocks.size()];
        const std::size_t size = sizeOf();
        auto* data = static_cast<unsigned char*>(heap->resize(block.data, size, kBound));
        if (!data) {
          ++refused;
          ASSERT_TRUE(check(block)) << "a refused resize keeps the block, step " << step;
          continue;
        }
        block.data = data;
        block.size = std::min(block.size, size);
        ASSERT_TRUE(check(block)) << "step " << step;
        std::memset(data, block.fill, size);
        block.size = size;
      }
      ASSERT_LE(heap->held(), kBound) << "step " << step;
    }
    EXPECT_GT(refused, 0) << "the work reached the bound";
    for (const Block& block : blocks) {
      EXPECT_TRUE(check(block));
      heap->release(block.data);
    }
    heap->trim(0);
    EXPECT_LE(heap->held(), std::size_t{100} << 16);
  }
}

// A hole between live blocks stays in the count: short blocks that fill the bound, every other one
// let go, leave no room for longer ones, where a heap counting its blocks' sizes would have taken
// half the bound again.
TEST(ScriptHeap, HolesBetweenLiveBlocksStayCounted) {
  constexpr std::size_t kBound = std::size_t{16} << 20;
  auto heap = heapOf(std::size_t{256} << 20);
  std::vector<void*> shortBlocks;
  while (void* block = heap->allocate(48, kBound)) shortBlocks.push_back(block);
  EXPECT_GT(shortBlocks.size() * 48, kBound * 9 / 10);
  for (std::size_t k = 0; k < shortBlocks.size(); k += 2) heap->release(shortBlocks[k]);
  const std::size_t held = heap->held();
  EXPECT_EQ(heap->allocate(200, kBound), nullptr);
  EXPECT_EQ(heap->allocate(100000, kBound), nullptr);
  EXPECT_EQ(heap->held(), held);
  // The holes take blocks of their own size.
  for (std::size_t k = 0; k < shortBlocks.size(); k += 2)
    ASSERT_NE(heap->allocate(40, kBound), nullptr) << k;
  EXPECT_EQ(heap->held(), held);
}

// Large blocks that come and go are given back whole once trimmed, or when a block would not
// otherwise fit its bound; a grown block takes the free chunks after it in place.
TEST(ScriptHeap, LargeBlocksGoBackAndGrowInPlace) {
  constexpr std::size_t kMb = std::size_t{1} << 20;
  auto heap = heapOf(std::size_t{256} << 20);
  void* first = heap->allocate(10 * kMb, 12 * kMb);
  ASSERT_NE(first, nullptr);
  std::memset(first, 1, 10 * kMb);
  heap->release(first);
  EXPECT_GE(heap->held(), 10 * kMb) << "let go, its pages are held until trimmed";
  // A block that fits only without them takes their place.
  void* second = heap->allocate(11 * kMb, 12 * kMb);
  ASSERT_NE(second, nullptr);
  EXPECT_LE(heap->held(), 12 * kMb);
  void* grown = heap->resize(second, 30 * kMb, kNoBound);
  EXPECT_EQ(grown, second) << "the chunks after it were free";
  void* shrunk = heap->resize(grown, 100, kNoBound);
  ASSERT_NE(shrunk, nullptr);
  heap->release(shrunk);
  heap->trim(0);
  EXPECT_LE(heap->held(), 64u << 10);
  // Past the range, or the bound: refused, nothing taken.
  EXPECT_EQ(heap->allocate(std::size_t{1} << 40, kNoBound), nullptr);
  EXPECT_EQ(heap->allocate(SIZE_MAX, kNoBound), nullptr);
  EXPECT_EQ(heap->allocate(2 * kMb, kMb), nullptr);
  EXPECT_LE(heap->held(), 64u << 10);
}

// Many blocks of one size take little more than their bytes: a size just past a class's
// takes the next class (a sixteenth more to 8 KB, and what a slab leaves over), or whole pages;
// blocks just over 8 KB had taken three pages each, half again their size.
TEST(ScriptHeap, ManyBlocksOfOneSizeTakeLittleMoreThanTheirBytes) {
  const struct {
    std::size_t size;
    double most;  // what the heap holds over what the blocks asked for
  } cases[] = {{100, 1.15}, {257, 1.08}, {1025, 1.08}, {8193, 1.15}, {16369, 1.26},
               {100000, 1.05}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    auto heap = heapOf(std::size_t{256} << 20);
    const std::size_t count = (std::size_t{16} << 20) / c.size;
    for (std::size_t k = 0; k < count; ++k)
      ASSERT_NE(heap->allocate(c.size, kNoBound), nullptr);
    EXPECT_LE(static_cast<double>(heap->held()), c.most * static_cast<double>(count * c.size));
  }
}

// A large block made smaller in place holds only the pages it still covers (a table cut from
// 8192 entries to 2048 had held all of its former pages).
TEST(ScriptHeap, ALargeBlockMadeSmallerHoldsOnlyWhatItCovers) {
  auto heap = heapOf(std::size_t{256} << 20);
  void* block = heap->allocate(60000, kNoBound);
  ASSERT_NE(block, nullptr);
  std::memset(block, 7, 60000);
  EXPECT_EQ(heap->held(), 15 * ScriptHeap::kPage);
  void* shrunk = heap->resize(block, 17000, kNoBound);
  EXPECT_EQ(shrunk, block);
  EXPECT_EQ(heap->held(), 5 * ScriptHeap::kPage);
  EXPECT_EQ(static_cast<unsigned char*>(shrunk)[16999], 7);
}

// Past the bound, blocks let go of larger sizes take smaller blocks: the holes that one in eight kept blocks of other sizes leave are not lost to a
// script that then makes blocks of a size of its own.
TEST(ScriptHeap, HolesOfLargerSizesServeSmallerBlocksPastTheBound) {
  constexpr std::size_t kBound = std::size_t{8} << 20;
  auto heap = heapOf(std::size_t{256} << 20);
  const std::size_t sizes[] = {144, 176, 208, 3000};
  std::vector<void*> blocks;
  for (std::size_t k = 0;; ++k) {
    void* block = heap->allocate(sizes[k % 4], kBound);
    if (!block) break;
    blocks.push_back(block);
  }
  for (std::size_t k = 0; k < blocks.size(); ++k)
    if (k % 8 != 0) heap->release(blocks[k]);
  std::size_t made = 0;
  while (heap->allocate(100, kBound)) made += 100;
  EXPECT_GT(made, kBound / 4) << "bytes of 100-byte blocks made in the holes";
  EXPECT_LE(heap->held(), kBound);
}

// A block of several chunks goes to the first run of free chunks that holds it, also where
// the run crosses from one word of the heap's map of chunks into the next, past single free
// chunks that do not hold it.
TEST(ScriptHeap, ALargeBlockTakesTheFirstRunOfFreeChunksThatHoldsIt) {
  auto heap = heapOf(std::size_t{256} << 20);
  constexpr std::size_t kOneChunk = 40000;
  std::vector<void*> blocks;
  for (int k = 0; k < 130; ++k) blocks.push_back(heap->allocate(kOneChunk, kNoBound));
  for (std::size_t k = 0; k < blocks.size(); k += 2) heap->release(blocks[k]);
  // Chunks 62 to 66 free: a run across the words' edge at 64.
  heap->release(blocks[63]);
  heap->release(blocks[65]);
  void* fiveChunks = heap->allocate(4 * ScriptHeap::kChunk + 1000, kNoBound);
  EXPECT_EQ(fiveChunks, blocks[62]);
  void* oneChunk = heap->allocate(kOneChunk, kNoBound);
  EXPECT_EQ(oneChunk, blocks[0]);
  void* sixChunks = heap->allocate(5 * ScriptHeap::kChunk + 1000, kNoBound);
  EXPECT_GT(sixChunks, blocks[129]) << "no run of six lies among the blocks";
}

}  // namespace
