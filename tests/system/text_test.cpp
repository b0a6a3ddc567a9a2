#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "system/comma_locale.h"
#include "system/page_block.h"
#include "system/text.h"

namespace {

TEST(Text, FormatNumberDropsTrailingZeros) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.5, "0.5"},     {10, "10"},          {100, "100"},
      {-3.25, "-3.25"}, {1e-7, "0"},         {-1e-7, "-0"},
      {0, "0"},         {0.1234567, "0.123457"},
      {1e20, "100000000000000000000"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(System::formatNumber(c.value), c.text) << c.value;
  // The largest value has all its 309 digits and no point.
  const std::string largest = System::formatNumber(-std::numeric_limits<double>::max());
  EXPECT_EQ(largest.size(), 310u);
  EXPECT_EQ(largest.rfind("-17976931348623157", 0), 0u);
}

TEST(Text, NumbersAreWrittenWithAPointWhateverTheProcessLocale) {
  const TestSupport::CommaLocale comma;
  ASSERT_TRUE(comma.active());
  EXPECT_EQ(System::formatNumber(1.5), "1.5");
  EXPECT_EQ(System::formatNumber(-1234567.25), "-1234567.25");
  EXPECT_EQ(System::formatFixed(0.5), "0.500000");
  EXPECT_EQ(System::formatFixed(-0.0000004), "-0.000000");
}

TEST(Text, FormatTimeAndSeconds) {
  struct Case {
    double seconds;
    const char* time;
    const char* whole;
  };
  const Case cases[] = {
      {-75.5, "-00:01:15.50", "-00:01:15"},
      {3725.9, "01:02:05.90", "01:02:05"},
      {0, "00:00:00.00", "00:00:00"},
      // Hundredths are those of the value rounded to two decimals; whole seconds are cut.
      {1.15, "00:00:01.15", "00:00:01"},
      {0.29, "00:00:00.29", "00:00:00"},
      {4.35, "00:00:04.35", "00:00:04"},
      {-1.15, "-00:00:01.15", "-00:00:01"},
      {0.999, "00:00:01.00", "00:00:00"},
      {0.994, "00:00:00.99", "00:00:00"},
      {59.999, "00:01:00.00", "00:00:59"},
      {86399.996, "24:00:00.00", "23:59:59"},
      {-0.001, "-00:00:00.00", "-00:00:00"},
      {360000.25, "100:00:00.25", "100:00:00"},  // hours are not limited
      {std::numeric_limits<double>::quiet_NaN(), "00:00:00.00", "00:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(System::formatTime(c.seconds), c.time) << c.seconds;
    EXPECT_EQ(System::formatTimeSeconds(c.seconds), c.whole) << c.seconds;
  }
  // Even absurd values stay within 31 characters.
  EXPECT_LE(System::formatTime(1e300).size(), 31u);
  EXPECT_LE(System::formatTime(-std::numeric_limits<double>::infinity()).size(), 31u);
}

TEST(Text, ReplaceAllGoesOnAfterTheReplacement) {
  struct Case {
    const char* text;
    const char* search;
    const char* replacement;
    const char* result;
  };
  const Case cases[] = {
      {"aaa", "a", "aa", "aaaaaa"},
      {"%Log%/%Log%", "%Log%", "/d/Log", "/d/Log//d/Log"},
      {"abcabc", "bc", "", "aa"},
      {"abc", "x", "y", "abc"},
      {"", "a", "b", ""},
      {"abc", "", "y", "abc"},  // an empty search finds nothing
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    System::replaceAll(text, c.search, c.replacement);
    EXPECT_EQ(text, c.result) << c.text << " / " << c.search;
  }
}

TEST(Text, ExpandPlaceholders) {
  int calls = 0;
  const auto lookup = [&](const std::string& name) {
    ++calls;
    return name == "a" ? std::string("X") : "<" + name + ">";
  };
  EXPECT_EQ(System::expandPlaceholders("{a}-{a}", lookup), "X-X");
  EXPECT_EQ(calls, 2);
  struct Case {
    const char* text;
    const char* result;
  };
  const Case cases[] = {
      {"{a}{long name}", "X<long name>"},
      {"no placeholder", "no placeholder"},
      {"{a", "{a"},             // no closing brace
      {"{}", "{}"},             // empty braces are no placeholder
      {"{a\nb}", "{a\nb}"},     // a line break ends the search for a name
      {"x{b}y{a}z", "x<b>yXz"},
  };
  for (const auto& c : cases) EXPECT_EQ(System::expandPlaceholders(c.text, lookup), c.result);
}

TEST(Text, TrimSpacesRemovesOnlySpaces) {
  struct Case {
    const char* text;
    const char* result;
  };
  const Case cases[] = {
      {"   ", ""}, {"", ""}, {"\tx ", "\tx"}, {"  a b  ", "a b"}, {"a", "a"}, {" \n ", "\n"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    System::trimSpaces(text);
    EXPECT_EQ(text, c.result) << '"' << c.text << '"';
  }
}

TEST(Text, SplitKeepsEmptyPieces) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(System::splitByComma("a,,b"), (Pieces{"a", "", "b"}));
  EXPECT_EQ(System::splitByComma("a,"), (Pieces{"a", ""}));
  EXPECT_EQ(System::splitByComma(""), (Pieces{""}));
  EXPECT_EQ(System::splitByComma(","), (Pieces{"", ""}));
  EXPECT_EQ(System::splitByChar("1;2,3;", ';'), (Pieces{"1", "2,3", ""}));
}

TEST(Text, JoinPutsTheSeparatorBeforeEveryItem) {
  EXPECT_EQ(System::join({"a", "b"}, "x", ';'), "x;a;b");
  EXPECT_EQ(System::join({"a", "b"}, "", ';'), ";a;b");
  EXPECT_EQ(System::join({}, "x", ';'), "x");
  EXPECT_EQ(System::join({""}, "x", ','), "x,");
}

TEST(Text, CompareStringNaturalOrder) {
  struct Case {
    const char* left;
    const char* right;
    int result;
  };
  const Case cases[] = {
      {"File10", "file9", 1},
      {"item2", "item10", -1},
      {"abc", "ABC", 0},
      {"a-b c", "abc", 0},          // symbols and spaces are ignored
      {"Ａｂｃ", "abc", 0},         // width is ignored
      {"ｆｉｌｅ１０", "file9", 1},  // full-width digits count as one number
      {"カナ", "かな", 0},           // kana type is ignored
      {"Äpfel", "äpfel", 0},
      {"Жук", "жук", 0},
      {"a", "ab", -1},
      {"", "", 0},
      {"", "a", -1},
      {"a01", "a1", 0},
      {"a2b", "a10a", -1},
      {"b", "a", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(System::compareString(c.left, c.right), c.result) << c.left << " / " << c.right;
    EXPECT_EQ(System::compareString(c.right, c.left), -c.result) << c.right << " / " << c.left;
  }
}

TEST(Text, PredicateSearches) {
  int a = 1, b = 2, c = 3;
  const std::vector<int*> pointers = {&a, &b, &c};
  EXPECT_EQ(System::findIf(pointers, [](int* v) { return *v > 1; }), &b);
  EXPECT_EQ(System::findIf(pointers, [](int* v) { return *v > 5; }), nullptr);

  std::vector<std::shared_ptr<int>> shared = {std::make_shared<int>(1), std::make_shared<int>(2),
                                              std::make_shared<int>(3), std::make_shared<int>(4)};
  EXPECT_EQ(System::findIndex(shared, [](const auto& v) { return *v == 3; }), 2);
  EXPECT_EQ(System::findIndex(shared, [](const auto& v) { return *v == 9; }), -1);
  const std::weak_ptr<int> removed = shared[1];
  System::eraseIf(shared, [](const auto& v) { return *v % 2 == 0; });
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(*shared[0], 1);
  EXPECT_EQ(*shared[1], 3);
  EXPECT_TRUE(removed.expired());
}

TEST(AlignedBuffer, GrowsAlignedAndNeverShrinks) {
  System::AlignedBuffer buffer;
  EXPECT_EQ(buffer.data(), nullptr);
  buffer.allocMemory(100);
  ASSERT_NE(buffer.data(), nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % 32, 0u);
  EXPECT_EQ(buffer.capacity(), 100u);
  EXPECT_EQ(buffer.size(), 100u);
  std::fill(buffer.data(), buffer.data() + buffer.size(), uint8_t{7});  // all of it is usable

  const uint8_t* block = buffer.data();
  buffer.allocMemory(50);
  EXPECT_EQ(buffer.data(), block);
  EXPECT_EQ(buffer.capacity(), 100u);
  EXPECT_EQ(buffer.size(), 50u);

  buffer.allocMemory(1000);
  EXPECT_EQ(buffer.capacity(), 1000u);
  EXPECT_EQ(buffer.size(), 1000u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % 32, 0u);
  std::fill(buffer.data(), buffer.data() + buffer.size(), uint8_t{9});

  buffer.freeMemory();
  EXPECT_EQ(buffer.data(), nullptr);
  EXPECT_EQ(buffer.capacity(), 0u);
  EXPECT_EQ(buffer.size(), 0u);
}

// A mapped block (used directly here: the sanitized build keeps pictures on the heap) starts
// on a 2 MB boundary, spans whole pages, and every byte of it can be written and read back.
TEST(PageBlock, AMappedBlockIsAlignedWholeAndWritable) {
  const uint64_t sizes[] = {1, 4096, System::kPageBlockMinimum + 1, (uint64_t{5} << 20) + 3};
  for (const uint64_t size : sizes) {
    SCOPED_TRACE(size);
    EXPECT_EQ(System::pageBlockBytes(size) % 4096, 0u);
    EXPECT_GE(System::pageBlockBytes(size), size);
    uint8_t* block = System::mapPageBlock(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (uint64_t{2} << 20), 0u);
    std::fill(block, block + System::pageBlockBytes(size), uint8_t{0xa5});
    EXPECT_EQ(block[size - 1], 0xa5);
    System::unmapPageBlock(block, size);
  }
  EXPECT_EQ(System::mapPageBlock(0), nullptr);
  EXPECT_EQ(System::mapPageBlock(std::numeric_limits<uint64_t>::max()), nullptr);
}

// A mapped block comes with every page in memory, from its first to its last, however its
// 2 MB pages are shared out among the threads that fill them in.
TEST(PageBlock, AMappedBlockHasEveryPageInMemory) {
  constexpr uint64_t kPage = 4096;
  {
    // A kernel without the fill leaves pages to fault in on first write: nothing to check.
    void* probe = ::mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                         -1, 0);
    ASSERT_NE(probe, MAP_FAILED);
    const int filled = ::madvise(probe, kPage, MADV_POPULATE_WRITE);
    ::munmap(probe, kPage);
    if (filled != 0) GTEST_SKIP() << "no MADV_POPULATE_WRITE";
  }
  const uint64_t sizes[] = {System::kPageBlockMinimum, (uint64_t{5} << 20) + 3,
                            uint64_t{1920} * 1080 * 2, (uint64_t{17} << 20) + kPage + 1};
  for (const uint64_t size : sizes) {
    SCOPED_TRACE(size);
    uint8_t* block = System::mapPageBlock(size);
    ASSERT_NE(block, nullptr);
    const uint64_t bytes = System::pageBlockBytes(size);
    std::vector<unsigned char> resident(bytes / kPage);
    ASSERT_EQ(::mincore(block, bytes, resident.data()), 0);
    EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char page) {
                return (page & 1) == 0;
              }),
              0);
    System::unmapPageBlock(block, size);
  }
}

// The heap set up as the program sets it up at its start, in a process of its own (a fresh
// heap, whatever the tests before left in this one): it reserves its addresses advised for
// 2 MB pages, and picture-sized blocks come from the heap, where a freed one is taken again,
// rather than from new memory mapped for each alone (every picture a page fault per 4 KB:
// the playback scene's frames took 35 ms instead of 25). A trim after freeing gives the freed
// top back (after an export) or keeps it for the next work (after a project's load), and
// either way the heap taken again still has the advice (given back and grown again, it came
// without it, and an export took 60 000 page faults in its first second instead of 14 000).
TEST(PageBlock, TheHeapSetUpGrowsInLargePagesAndKeepsPicturesOnIt) {
  if (!System::kHeapSetUpInUse) GTEST_SKIP() << "the sanitizer's allocator serves the heap";
  const bool largePages = std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good();
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Whether the address lies in the heap, and whether its mapping asks for large pages.
  const auto mappingOf = [](uintptr_t address, bool& onHeap, bool& advised) {
    onHeap = advised = false;
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
      unsigned long from = 0;
      unsigned long to = 0;
      char dash = 0;
      if (std::sscanf(line.c_str(), "%lx%c%lx ", &from, &dash, &to) == 3 && dash == '-') {
        inside = from <= address && address < to;
        if (inside) onHeap = line.find("[heap]") != std::string::npos;
      } else if (inside && line.rfind("VmFlags:", 0) == 0) {
        advised = line.find(" hg") != std::string::npos;
      }
    }
  };
  // The process's resident memory, from its status.
  const auto residentBytes = [] {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) return uint64_t{std::strtoull(line.c_str() + 6, nullptr, 10)} << 10;
    return uint64_t{0};
  };
  const auto child = [largePages, &mappingOf, &residentBytes](System::HeapTop top) {
    const auto start = reinterpret_cast<uintptr_t>(::sbrk(0));
    System::setUpHeap(uint64_t{64} << 20);
    const auto end = reinterpret_cast<uintptr_t>(::sbrk(0));
    // It grows by the reservation, less what it held free already.
    if (end < start + System::kHeapReserve - (uint64_t{4} << 20)) std::_Exit(2);
    // Blocks of 1 MB, above the heap's own first threshold of 128 KB: freed, the heap
    // trimmed, then taken again and more, the last ones from addresses the first never used.
    std::vector<void*> pictures(80);
    for (void*& picture : pictures) {
      picture = std::malloc(std::size_t{1} << 20);
      if (picture) std::memset(picture, 1, std::size_t{1} << 20);
    }
    const uint64_t held = residentBytes();
    for (void* picture : pictures) std::free(picture);
    System::trimHeap(top);
    // The freed blocks, at the heap's top, went back to the system or stayed, as asked.
    const uint64_t now = residentBytes();
    if (top == System::HeapTop::GiveBack && now + (uint64_t{60} << 20) > held) std::_Exit(5);
    if (top == System::HeapTop::Keep && now + (uint64_t{20} << 20) < held) std::_Exit(6);
    pictures.resize(160);
    for (void*& picture : pictures) picture = std::malloc(std::size_t{1} << 20);
    bool onHeap = false;
    bool advised = false;
    mappingOf(reinterpret_cast<uintptr_t>(pictures.back()), onHeap, advised);
    for (void* picture : pictures) std::free(picture);
    if (!onHeap) std::_Exit(4);
    std::_Exit(largePages && !advised ? 3 : 0);
  };
  // 2: the heap did not reserve its addresses; 3: no advice for large pages where the heap
  // grew after the trim; 4: the block was mapped on its own; 5: the trim kept the top it was
  // to give back; 6: it gave back the top it was to keep.
  for (const System::HeapTop top : {System::HeapTop::GiveBack, System::HeapTop::Keep}) {
    SCOPED_TRACE(top == System::HeapTop::Keep ? "keep" : "give back");
    EXPECT_EXIT(child(top), ::testing::ExitedWithCode(0), "");
  }
  GTEST_FLAG_SET(death_test_style, style);
}

// Blocks from kPageBlockMinimum up are mapped on their own (outside AddressSanitizer builds) and freed differently from the
// heap blocks below it: either side of the boundary, every byte is usable, the block is
// aligned, and a moved buffer still frees its block the way it was made (a mapped block
// handed to free(), or the reverse, would corrupt the heap).
TEST(AlignedBuffer, BlocksEitherSideOfThePageBlockSizeAreWholeAndFreedAsMade) {
  const uint64_t sizes[] = {System::kPageBlockMinimum - 1, System::kPageBlockMinimum,
                            System::kPageBlockMinimum + 1, (uint64_t{5} << 20) + 3};
  for (const uint64_t size : sizes) {
    SCOPED_TRACE(size);
    System::AlignedBuffer buffer;
    buffer.allocMemory(64);  // a heap block first: growing replaces it
    buffer.allocMemory(size);
    ASSERT_NE(buffer.data(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % System::AlignedBuffer::kAlignment, 0u);
    EXPECT_EQ(buffer.capacity(), size);
    std::fill(buffer.data(), buffer.data() + size, uint8_t{0x5a});
    EXPECT_EQ(buffer.data()[0], 0x5a);
    EXPECT_EQ(buffer.data()[size - 1], 0x5a);

    System::AlignedBuffer moved(std::move(buffer));
    EXPECT_EQ(moved.capacity(), size);
    EXPECT_EQ(moved.data()[size / 2], 0x5a);
    moved.allocMemory(size / 2);  // smaller: the same block
    EXPECT_EQ(moved.data()[size - 1], 0x5a);
    moved.freeMemory();
    EXPECT_EQ(moved.data(), nullptr);
  }
}

TEST(AlignedBuffer, ImpossibleSizeThrowsOutOfMemoryAndHoldsNothing) {
  System::AlignedBuffer buffer;
  buffer.allocMemory(64);
  try {
    buffer.allocMemory(std::numeric_limits<uint64_t>::max());
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(),
                 "Not enough memory resources are available to complete this operation.\n\n"
                 "[Place]\nSystem::AlignedBuffer::allocMemory()");
  }
  EXPECT_EQ(buffer.data(), nullptr);
  EXPECT_EQ(buffer.capacity(), 0u);
}

TEST(Utf, ConversionsRoundTrip) {
  const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, é, €, U+1F600
  const std::u16string utf16 = u"a\u00E9\u20AC\U0001F600";
  EXPECT_EQ(System::utf8ToUtf16(utf8), utf16);
  EXPECT_EQ(System::utf16ToUtf8(utf16), utf8);
  EXPECT_EQ(System::utf8ToUtf16(""), u"");
  EXPECT_EQ(System::utf16ToUtf8(u""), "");
  EXPECT_TRUE(System::isValidUtf8(utf8));
  EXPECT_EQ(System::sanitizeUtf8(utf8), utf8);
}

TEST(Utf, InvalidSequencesBecomeReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\xE2\x82", u"a\uFFFD\uFFFD"},          // cut off at the end
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong "/"
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xE2(\xA1", u"\uFFFD(\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(System::utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_FALSE(System::isValidUtf8(c.utf8));
    EXPECT_EQ(System::sanitizeUtf8(c.utf8), System::utf16ToUtf8(c.utf16));
    EXPECT_TRUE(System::isValidUtf8(System::sanitizeUtf8(c.utf8)));
  }
  // A real U+FFFD is valid text.
  EXPECT_TRUE(System::isValidUtf8("\xEF\xBF\xBD"));
}

TEST(Utf, UnpairedSurrogatesBecomeReplacementCharacters) {
  const std::u16string lone = {0xD800, u'x', 0xDC00, 0xD83D};
  EXPECT_EQ(System::utf16ToUtf8(lone), "\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The byte each UTF-16 unit starts at, as a field's hit tests use it: both units of a pair
// at the pair's first byte, a lone surrogate at its replacement's, and one entry for the end.
TEST(Utf, EachUnitKeepsTheByteItStartsAt) {
  const std::u16string text = {u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0xDC00, u'z'};
  std::vector<int32_t> bytes(text.size() + 1, -1);
  const std::string utf8 = System::utf16ToUtf8(text, bytes.data());
  EXPECT_EQ(utf8, System::utf16ToUtf8(text));
  EXPECT_EQ(utf8, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBDz");
  EXPECT_EQ(bytes, (std::vector<int32_t>{0, 1, 3, 6, 6, 10, 13, 14}));
  int32_t end = -1;
  EXPECT_EQ(System::utf16ToUtf8(u"", &end), "");
  EXPECT_EQ(end, 0);
}

}  // namespace
