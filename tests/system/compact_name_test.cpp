// The names of effect parameters: a string constant of the program is kept without a copy,
// any other text gets a copy of its own that outlives where it came from.
#include "system/compact_name.h"

#include <gnu/libc-version.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace {

using System::CompactName;
using namespace std::string_view_literals;

// A constant of the program whose first four bytes have no NUL after them.
constexpr char kUnterminated[5] = {'a', 'b', 'c', 'd', 'e'};

TEST(CompactName, IsOnePointerAndKeepsOnlyTheProgramsOwnConstantsWithoutACopy) {
  EXPECT_EQ(sizeof(CompactName), sizeof(void*));
  const std::string heapText(40, 'x');
  struct Case {
    const char* what;
    std::string_view text;
    bool borrowed;
  };
  const Case cases[] = {
      {"a constant", "拡大率", true},
      {"text on the heap", heapText, false},
      {"the front of a constant (no NUL after it)", "中心X"sv.substr(0, 6), false},
      {"the back of a constant", "X軸回転"sv.substr(1), true},
      {"a constant without a NUL", std::string_view(kUnterminated, 4), false},
      // A shared library's constants go when it is unloaded (a plug-in).
      {"a constant of a shared library", gnu_get_libc_version(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CompactName name(c.text);
    EXPECT_EQ(name.view(), c.text);
    EXPECT_EQ(name.size(), c.text.size());
    EXPECT_EQ(std::string_view(name.c_str()), c.text);  // NUL-terminated
    EXPECT_EQ(name.borrowed(), c.borrowed);
    EXPECT_EQ(name.borrowed(), name.c_str() == c.text.data());
  }
}

TEST(CompactName, ACopiedTextOutlivesItsSourceAndKeepsEveryByte) {
  auto source = std::make_unique<std::string>("名前");
  source->append("\0after", 6);
  const std::string expected = *source;
  const CompactName name(*source);
  source.reset();
  EXPECT_EQ(name.view(), expected);
  EXPECT_EQ(name.size(), expected.size());
  EXPECT_EQ(name.str(), expected);
}

TEST(CompactName, CopiesMovesAndAssignmentsKeepTheirTexts) {
  const std::string owned = std::string("script ") + "param";
  CompactName a(owned);
  CompactName b("X");
  CompactName copy = a;
  EXPECT_EQ(copy, "script param");
  EXPECT_NE(copy.c_str(), a.c_str());  // a copy of its own
  copy = b;
  EXPECT_EQ(copy, "X");
  EXPECT_TRUE(copy.borrowed());
  copy = a;
  copy = static_cast<const CompactName&>(copy);  // itself
  EXPECT_EQ(copy, "script param");
  CompactName moved = std::move(copy);
  EXPECT_EQ(moved, "script param");
  b = std::move(moved);
  EXPECT_EQ(b, "script param");
  EXPECT_EQ(a, b);
  EXPECT_TRUE(a < "t"sv);

  const CompactName empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_STREQ(empty.c_str(), "");
  EXPECT_EQ(CompactName(""sv), empty);
  std::ostringstream out;
  out << a << '|' << empty;
  EXPECT_EQ(out.str(), "script param|");
}

}  // namespace
