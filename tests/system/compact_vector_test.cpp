// The nearly-always-empty vector of number tracks' parameters and easing curves: one pointer
// of room, the entries of a std::vector when there are any, copies of their own.
#include "system/compact_vector.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Numbers = System::CompactVector<double>;

TEST(CompactVector, AnEmptyOneIsAPointerAndReadsAsAnEmptyVector) {
  EXPECT_EQ(sizeof(Numbers), sizeof(void*));
  const Numbers none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.get(), std::vector<double>{});
  EXPECT_EQ(none.begin(), none.end());
}

TEST(CompactVector, AssignedEntriesReadBackAndCompareLikeAVector) {
  struct Case {
    std::vector<double> first, second;
  };
  const Case cases[] = {{{}, {1.5}}, {{1.5}, {}}, {{1, 2, 3}, {4}}, {{4}, {4}}};
  for (const Case& c : cases) {
    Numbers numbers = c.first;
    EXPECT_EQ(numbers, c.first);
    EXPECT_EQ(numbers.size(), c.first.size());
    numbers = c.second;
    EXPECT_EQ(numbers, c.second);
    EXPECT_EQ(numbers == Numbers(c.first), c.first == c.second);
    numbers = std::vector<double>(c.first);  // moved in
    EXPECT_EQ(numbers.get(), c.first);
  }
}

TEST(CompactVector, CopiesAreTheirOwnAndEditingMakesTheEntries) {
  Numbers original{1, 2};
  Numbers copy = original;
  copy.edit()[0] = 9;
  EXPECT_EQ(original, (std::vector<double>{1, 2}));
  EXPECT_EQ(copy, (std::vector<double>{9, 2}));
  Numbers moved = std::move(copy);
  EXPECT_EQ(moved, (std::vector<double>{9, 2}));

  Numbers fresh;
  fresh.edit().push_back(0.25);
  EXPECT_EQ(fresh, std::vector<double>{0.25});
  fresh.clear();
  EXPECT_TRUE(fresh.empty());
  original = original;  // a self-assignment keeps the entries
  EXPECT_EQ(original, (std::vector<double>{1, 2}));
}

}  // namespace
