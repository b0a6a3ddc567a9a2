// The small vector of number tracks' values: the same entries as a std::vector after any
// sequence of its operations, inside itself up to two entries and in a block beyond.
#include "system/inline_vector.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

using Values = System::InlineVector<int, 2>;

std::vector<int> entries(const Values& values) { return {values.begin(), values.end()}; }

TEST(InlineVector, TakesNoMoreRoomThanAPointerAndTwoCounts) {
  EXPECT_EQ(sizeof(Values), 16u);
  EXPECT_EQ(Values().capacity(), 2u);
  Values two{4, 5};
  EXPECT_EQ(two.capacity(), 2u) << "two entries stay inside";
  two.push_back(6);
  EXPECT_GT(two.capacity(), 2u);
  EXPECT_EQ(entries(two), (std::vector<int>{4, 5, 6}));
}

// Every operation, applied at random to this vector and to a std::vector alike, leaves the
// two with the same entries, across the step from inside to a block and back to fewer.
TEST(InlineVector, AnySequenceOfOperationsMatchesStdVector) {
  std::mt19937 random(12345);
  for (int round = 0; round < 200; ++round) {
    Values values;
    std::vector<int> expected;
    for (int step = 0; step < 60; ++step) {
      const int value = static_cast<int>(random() % 1000) - 500;
      const std::size_t size = expected.size();
      const std::size_t at = size == 0 ? 0 : random() % (size + 1);
      switch (random() % 10) {
        case 0:
          values.push_back(value);
          expected.push_back(value);
          break;
        case 1:
          values.insert(values.begin() + static_cast<std::ptrdiff_t>(at), value);
          expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), value);
          break;
        case 2:
          if (at < size) {
            values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
          }
          break;
        case 3: {
          const std::size_t count = random() % 6;
          values.resize(count, value);
          expected.resize(count, value);
          break;
        }
        case 4: {
          const std::size_t count = random() % 5;
          values.assign(count, value);
          expected.assign(count, value);
          break;
        }
        case 5: {
          std::vector<int> source(random() % 5, value);
          values = source;
          expected = source;
          break;
        }
        case 6: {
          Values copy = values;  // copied, then moved back
          values = Values();
          values = std::move(copy);
          break;
        }
        case 7:
          if (size > 0) {
            // An entry of the vector itself, inserted while the vector grows.
            values.insert(values.begin(), values.back());
            expected.insert(expected.begin(), expected.back());
          }
          break;
        case 8:
          if (size > 0) {
            values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at));
            expected.erase(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(at));
          }
          break;
        default:
          if (size > 0) {
            values[at % size] = value;
            expected[at % size] = value;
          }
          break;
      }
      ASSERT_EQ(entries(values), expected) << "round " << round << ", step " << step;
      ASSERT_TRUE(values == expected);
      ASSERT_EQ(values.empty(), expected.empty());
    }
  }
}

TEST(InlineVector, CopiesAndMovesKeepTheirOwnEntries) {
  for (const std::vector<int>& start : {std::vector<int>{}, {1}, {1, 2}, {1, 2, 3, 4, 5}}) {
    SCOPED_TRACE(testing::Message() << start.size() << " entries");
    Values original = start;
    Values copy = original;
    if (!copy.empty()) copy[0] = 99;
    EXPECT_EQ(entries(original), start) << "a copy's change leaves the original";
    Values moved = std::move(original);
    EXPECT_EQ(entries(moved), start);
    EXPECT_TRUE(original.empty());  // NOLINT(bugprone-use-after-move): moved-from is empty
    original.push_back(7);          // and usable again
    EXPECT_EQ(entries(original), std::vector<int>{7});
    EXPECT_FALSE(moved == copy && !start.empty());
  }
}

TEST(InlineVector, AnIndexOutsideTheEntriesThrowsAtAt) {
  Values values{3};
  EXPECT_EQ(values.at(0), 3);
  EXPECT_THROW(values.at(1), std::out_of_range);
  EXPECT_THROW(Values().at(0), std::out_of_range);
}

}  // namespace
