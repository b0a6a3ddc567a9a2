// The pool of images: a dropped image's memory serves the next image it holds, up to the
// pool's byte limit, and images outlive the pool.
#include "gpu/image/image_buffer_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <set>
#include <thread>

#include "gpu/image/image_buffer.h"
#include "gpu/pixel_format.h"

namespace {

using Media::DxgiFormat::R16G16B16A16_FLOAT;
using Media::DxgiFormat::YUY2;
using Media::ImageBuffer;
using Media::ImageBufferPool;

constexpr uint64_t kMegabyte = uint64_t{1} << 20;

// Waits (at most half a minute, for a loaded machine) until the pool keeps `bytes`.
bool keepsSoon(const ImageBufferPool& pool, uint64_t bytes) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (pool.keptBytes() != bytes) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(ImageBufferPoolTest, AnImageTakesTheFormatSizeAndPitchAskedFor) {
  ImageBufferPool pool(kMegabyte);
  const auto image = pool.take(YUY2, 7, 3);
  EXPECT_EQ(image->format, YUY2);
  EXPECT_EQ(image->width, 7u);
  EXPECT_EQ(image->height, 3u);
  EXPECT_EQ(image->pitch, ImageBuffer::getDefaultPitchSize(YUY2, 7));
  EXPECT_EQ(image->usedSize(), 3u * image->pitch);
  EXPECT_EQ(pool.take(R16G16B16A16_FLOAT, 4, 2, 64)->pitch, 64u);
}

TEST(ImageBufferPoolTest, ADroppedImagesBlockServesTheNextImageItHolds) {
  ImageBufferPool pool(kMegabyte);
  auto first = pool.take(YUY2, 64, 32);
  const uint8_t* block = first->data();
  first.reset();
  EXPECT_EQ(pool.keptBytes(), 64u * 2 * 32);

  // The same size, then a smaller one of another format, reuse the block.
  auto again = pool.take(YUY2, 64, 32);
  EXPECT_EQ(again->data(), block);
  EXPECT_EQ(pool.keptBytes(), 0u);
  again.reset();
  auto smaller = pool.take(R16G16B16A16_FLOAT, 8, 8);
  EXPECT_EQ(smaller->data(), block);
  EXPECT_EQ(smaller->format, R16G16B16A16_FLOAT);
  EXPECT_EQ(smaller->usedSize(), 8u * 64);
  smaller.reset();

  // A larger image cannot use it and leaves it kept.
  const auto larger = pool.take(YUY2, 64, 64);
  EXPECT_NE(larger->data(), block);
  EXPECT_EQ(pool.keptBytes(), 64u * 2 * 32);
}

TEST(ImageBufferPoolTest, TheSmallestBlockThatHoldsTheImageIsTaken) {
  ImageBufferPool pool(kMegabyte);
  auto big = pool.take(YUY2, 256, 16);
  auto small = pool.take(YUY2, 64, 16);
  const uint8_t* smallBlock = small->data();
  big.reset();
  small.reset();
  EXPECT_EQ(pool.take(YUY2, 32, 16)->data(), smallBlock);
}

TEST(ImageBufferPoolTest, BlocksBeyondTheLimitAreFreed) {
  // Room for one 64 x 32 YUY2 block (4 kB), not two.
  ImageBufferPool pool(6 * 1024);
  auto a = pool.take(YUY2, 64, 32);
  auto b = pool.take(YUY2, 64, 32);
  a.reset();
  b.reset();
  EXPECT_EQ(pool.keptBytes(), 4096u);
  ImageBufferPool none(0);
  none.take(YUY2, 2, 2).reset();
  EXPECT_EQ(none.keptBytes(), 0u);
}

TEST(ImageBufferPoolTest, AfterASizeChangeTheNewSizesBlocksPushOutTheOldOnes) {
  // Room for two 64 x 32 YUY2 blocks (4 kB each), or four of the 64 x 16 frames before them.
  ImageBufferPool pool(8 * 1024);
  {
    auto a = pool.take(YUY2, 64, 16);
    auto b = pool.take(YUY2, 64, 16);
  }
  EXPECT_EQ(pool.keptBytes(), 4096u);

  auto first = pool.take(YUY2, 64, 32);
  auto second = pool.take(YUY2, 64, 32);
  const uint8_t* blocks[] = {first->data(), second->data()};
  first.reset();
  second.reset();
  EXPECT_EQ(pool.keptBytes(), 8192u);

  // Both frames of the new size find their blocks again; the small ones went.
  const auto again = pool.take(YUY2, 64, 32);
  const auto againToo = pool.take(YUY2, 64, 32);
  const std::set<const uint8_t*> taken = {again->data(), againToo->data()};
  EXPECT_EQ(taken, (std::set<const uint8_t*>(std::begin(blocks), std::end(blocks))));
  EXPECT_EQ(pool.keptBytes(), 0u);
}

TEST(ImageBufferPoolTest, ManySizesKeepTheNewestBlocksWithinTheLimit) {
  constexpr uint64_t kLimit = 10 * 1024;
  ImageBufferPool pool(kLimit);
  for (uint32_t rows = 1; rows <= 40; ++rows) {
    auto image = pool.take(YUY2, 64, rows);
    const uint8_t* block = image->data();
    image.reset();
    const uint64_t withIt = pool.keptBytes();
    ASSERT_LE(withIt, kLimit) << rows << " rows";
    // The block just returned is kept whatever came before, and serves its size again.
    auto again = pool.take(YUY2, 64, rows);
    EXPECT_LT(pool.keptBytes(), withIt) << rows << " rows";
    EXPECT_EQ(again->data(), block) << rows << " rows";
  }
  // A block larger than the whole limit is not kept, and leaves the kept ones.
  pool.take(YUY2, 64, 40).reset();
  const uint64_t kept = pool.keptBytes();
  pool.take(YUY2, 64, 100).reset();
  EXPECT_EQ(pool.keptBytes(), kept);
}

TEST(ImageBufferPoolTest, ImagesMayBeDroppedOnAnotherThreadAndAfterThePool) {
  auto pool = std::make_unique<ImageBufferPool>(kMegabyte);
  auto image = pool->take(YUY2, 16, 16);
  std::thread([moved = pool->take(YUY2, 16, 16)]() mutable { moved.reset(); }).join();
  EXPECT_EQ(pool->keptBytes(), 16u * 2 * 16);
  pool.reset();
  image->data()[0] = 1;  // still the caller's
  image.reset();         // goes to the pool's shelf, which the image kept alive
}

TEST(ImageBufferPoolTest, AFrameThatNeededNewMemoryHasTheNextOneMadeAhead) {
  ImageBufferPool pool(32 * kMegabyte);
  // A reader that keeps its frames: each take that finds nothing kept leaves one made ahead.
  const auto first = pool.take(YUY2, 1920, 1080);
  const uint64_t frameBytes = first->usedSize();
  ASSERT_TRUE(keepsSoon(pool, frameBytes));
  // The next frame takes it, and makes none, having needed no new memory.
  const auto second = pool.take(YUY2, 1920, 1080);
  EXPECT_EQ(pool.keptBytes(), 0u);
  EXPECT_NE(second->data(), first->data());
  second->row(1079)[3839] = 1;  // the whole frame is there to write
  auto third = pool.take(YUY2, 1920, 1080);
  ASSERT_TRUE(keepsSoon(pool, frameBytes));

  // A user that gives its frames back has no need of one made ahead: the frame that comes
  // back takes its place, and the pool holds what it would have held without it.
  const uint8_t* returned = third->data();
  third.reset();
  EXPECT_EQ(pool.keptBytes(), frameBytes);
  EXPECT_EQ(pool.take(YUY2, 1920, 1080)->data(), returned);
}

TEST(ImageBufferPoolTest, NoImageIsMadeAheadThatWouldNotBeKept) {
  // A small image: cheap to make when asked for.
  ImageBufferPool small(32 * kMegabyte);
  const auto tiny = small.take(YUY2, 64, 64);
  // A frame larger than the whole limit.
  ImageBufferPool little(kMegabyte);
  const auto large = little.take(YUY2, 1920, 1080);
  // A frame that would not fit beside the blocks kept: two of a smaller size (the second
  // the one made ahead for the first), given back, then a 1080p frame that finds neither
  // large enough.
  ImageBufferPool narrow(6 * kMegabyte);
  const uint64_t smallerBytes = uint64_t{1280} * 2 * 1024;
  auto smaller = narrow.take(YUY2, 1280, 1024);
  ASSERT_TRUE(keepsSoon(narrow, smallerBytes));
  auto madeAhead = narrow.take(YUY2, 1280, 1024);
  smaller.reset();
  madeAhead.reset();
  ASSERT_EQ(narrow.keptBytes(), 2 * smallerBytes);
  const auto frame = narrow.take(YUY2, 1920, 1080);

  // A frame made ahead after all of them has been kept by now, and anything made ahead
  // for the pools above would most likely have been kept as well.
  ImageBufferPool witness(32 * kMegabyte);
  const auto seen = witness.take(YUY2, 1920, 1080);
  ASSERT_TRUE(keepsSoon(witness, seen->usedSize()));
  EXPECT_EQ(small.keptBytes(), 0u);
  EXPECT_EQ(little.keptBytes(), 0u);
  EXPECT_EQ(narrow.keptBytes(), 2 * smallerBytes);
}

TEST(ImageBufferPoolTest, APoolMayGoWhileAFrameIsMadeAheadForIt) {
  for (int round = 0; round < 8; ++round) {
    auto pool = std::make_unique<ImageBufferPool>(32 * kMegabyte);
    auto frame = pool->take(YUY2, 1920, 1080);
    pool.reset();  // the frame being made lands on the shelf the frame keeps alive
    frame->data()[0] = 1;
  }
}

TEST(ImageBufferPoolTest, ASizeThatCannotBeHadThrowsAndLeavesTheKeptBlocks) {
  ImageBufferPool pool(kMegabyte);
  pool.take(YUY2, 16, 16).reset();
  EXPECT_ANY_THROW(pool.take(YUY2, 0xffffffffu, 0xffffffffu));
  EXPECT_ANY_THROW(pool.take(0, 4, 4));
  EXPECT_EQ(pool.keptBytes(), 16u * 2 * 16);
}

}  // namespace
