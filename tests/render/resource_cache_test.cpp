// The named images of a frame: a pixel budget, least recently used first out.
#include <gtest/gtest.h>

#include "render/resource_cache.h"

namespace {

std::shared_ptr<Media::ResourceBuffer> token(int n) {
  // The cache never looks inside its images: any distinct pointer stands for one.
  return std::shared_ptr<Media::ResourceBuffer>(reinterpret_cast<Media::ResourceBuffer*>(n),
                                                [](Media::ResourceBuffer*) {});
}

TEST(ResourceCacheTest, TheLeastRecentlyUsedImageLeavesFirst) {
  Render::ResourceCache cache(100);
  cache.add("a", token(1), 40);
  cache.add("b", token(2), 40);
  EXPECT_EQ(cache.find("a"), token(1));  // a is now the most recent
  cache.add("c", token(3), 40);
  EXPECT_EQ(cache.find("b"), nullptr);
  EXPECT_EQ(cache.find("a"), token(1));
  EXPECT_EQ(cache.find("c"), token(3));
  EXPECT_EQ(cache.used(), 80u);
}

TEST(ResourceCacheTest, ANameAddedAgainReplacesItsEntryAndSize) {
  Render::ResourceCache cache(100);
  cache.add("a", token(1), 60);
  cache.add("a", token(2), 30);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.used(), 30u);
  EXPECT_EQ(cache.find("a"), token(2));
}

// The bytes its owners give each entry are summed for what the entries kept now take: a
// replaced entry and one let go for the budget give theirs back.
TEST(ResourceCacheTest, TheBytesOfTheEntriesKeptAreSummed) {
  Render::ResourceCache cache(100);
  cache.add("a", token(1), 40, 4000);
  cache.add("b", token(2), 40, 400);
  EXPECT_EQ(cache.bytes(), 4400u);
  cache.add("a", token(3), 40, 1000);
  EXPECT_EQ(cache.bytes(), 1400u);
  cache.add("c", token(4), 40, 7);  // b, the least recently used, leaves
  EXPECT_EQ(cache.find("b"), nullptr);
  EXPECT_EQ(cache.bytes(), 1007u);
  cache.add("d", token(5), 200, 50);  // beyond the budget: nothing stays
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.bytes(), 0u);
}

TEST(ResourceCacheTest, CapacitiesOfZeroAndBelow) {
  Render::ResourceCache none(0);
  none.add("a", token(1), 1);
  EXPECT_EQ(none.find("a"), nullptr);
  EXPECT_EQ(none.used(), 0u);

  // A negative budget reads as a huge unsigned one: nothing is ever evicted.
  Render::ResourceCache unbounded(-1);
  for (int i = 1; i <= 50; ++i) unbounded.add(std::to_string(i), token(i), 1 << 30);
  EXPECT_EQ(unbounded.size(), 50u);
  EXPECT_EQ(unbounded.find("1"), token(1));
}

}  // namespace
