// The string and table functions that a script's input can make run long are our own: they
// give the library's results and error messages, and they end with the run's time-out
// instead of holding the engine for minutes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "../system/exception_text.h"
#include "../system/log_capture.h"
#include "lua_test_support.h"
#include "script/lua_bounded_library.h"
#include "script/lua_module.h"
#include "script/script_confinement.h"

namespace {

using TestSupport::LogCapture;
using TestSupport::ScriptFixture;
using TestSupport::whatOf;
using ::testing::HasSubstr;

using TestSupport::TestState;
using TestSupport::RunBudgetOf;
using TestSupport::kStoppedRunWallLimit;
using TestSupport::threadProcessorTime;

class BoundedLibraryTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    engine = TestSupport::makeEngine(GetParam());
    run("");  // loads the engine's library
  }
  std::string run(const std::string& script) { return fixture.run(*engine, script); }

  std::unique_ptr<Plugin::LuaBase> engine;
  ScriptFixture fixture;
};

INSTANTIATE_TEST_SUITE_P(Engines, BoundedLibraryTest, ::testing::Values("lua", "luaJIT"));

// Expressions whose results (or errors) ours must give exactly as the library does.
const char* const kSameResults[] = {
    // find: plain, with specials, init (inside, zero, negative, beyond either end).
    "string.find('hello world', 'o w')",
    "string.find('hello world', 'o', 6)",
    "string.find('hello world', 'l', -3)",
    "string.find('hello', 'l', -100)",
    "string.find('hello', '', 10)",
    "string.find('hello', '', 6)",
    "string.find('hello', 'h', 0)",
    "string.find('', '')",
    "string.find('', 'a')",
    "string.find('a.b', '.', 1, true)",
    "string.find('a+b', '+', 1, 1)",
    "string.find('a+b', 'a+', 1)",
    "string.find('abc', 'abcd', 1, true)",
    "string.find('x\\0y', '\\0', 1, true)",
    "string.find('x\\0y', '%z')",
    "string.match('x\\0y', '\\0y')",
    "string.find('abc', 'b', 2.9)",
    "('hello'):find('l+')",
    // match and classes, each with its complement.
    "string.match('  key = value ', '(%w+)%s*=%s*(%w+)')",
    "string.match('Ab1 ,\\t\\n_~\\127', '%a+%d%p%s+')",
    "string.match('abcDEF123', '%l+%u+%d+')",
    "string.match('x\\1\\31y', '%c+')",
    "string.match('0x1fG', '0x(%x+)')",
    "string.match('abc123', '%A+')",
    "string.match('abc def', '%S+%s%S+')",
    "string.match('abc', '%W*%w+%D')",
    "string.match('\\200\\255aB', '[\\128-\\255]+')",
    "string.match('AZaz', '%U%L')",
    "string.match('p%q', '%%')",
    "string.match('a.b', '%.')",
    "string.match('a-b', '[a-]+')",
    "string.match('a-b', '[-b]+')",
    "string.match('a]b', '[%]a]+')",
    "string.match('a]b', '[]a]+')",
    "string.match('abc^', '[^abc]')",
    "string.match('abc', '[^%a]')",
    "string.match('a^b', '[a^]+')",
    "string.match('x123y', '[%d]+')",
    "string.match('x-y', '[x-]')",
    // Repetitions, anchors and '$' in the middle.
    "string.match('aaab', 'a-b')",
    "string.match('aaab', 'a*')",
    "string.match('aaab', 'a+b')",
    "string.match('aaab', 'a?a?b')",
    "string.match('<a><b>', '<(.-)>')",
    "string.match('<a><b>', '<(.*)>')",
    "string.match('abc', '^b')",
    "string.match('abc', 'c$')",
    "string.match('a$c', 'a$c')",
    "string.match('abc', '^abc$')",
    "string.match('x^y', 'x^y')",
    "string.match('abc', '')",
    "string.match('abc', '()')",
    "string.match('abc', 'b()c()')",
    "string.match('hello', '()ll()')",
    "string.match('abc', 'x*', 4)",
    "string.match('abc', '.', -1)",
    "string.match('abc', '.', 10)",
    // Captures: nested, back-references, %b and %f.
    "string.match('abcd', '((a)(b)((c)d))')",
    "string.match('xyyx', '(.)(.)%2%1')",
    "string.match('say \"hi\" now', '([\"\\'])(.-)%1')",
    "string.match('f(a(b)c) d', '%b()')",
    "string.match('f(a(b)c', '%b()')",
    "string.match('[[x]]', '%b[]')",
    "string.match('THE (quick) fox', '%f[%a]%a+')",
    "string.match('THE (quick) fox', '%f[%l]%a+')",
    "string.match('hello', '%f[%z]')",
    "string.find('THE (quick) fox', '%f[%a]%a+', 5)",
    "string.match('aaa', '(a*(.)%w(%s*))')",
    "string.match('aa', '()a%1')",
    // Malformed patterns: the same messages.
    "string.find('a', '%')",
    "string.find('a', '[a')",
    "string.find('a', '[a%')",
    "string.find('a', '[^')",
    "string.find('a', '(')",
    "string.find('a', 'a)')",
    "string.find('a', '%b')",
    "string.find('a', '%ba')",
    "string.find('a', '%f')",
    "string.find('a', '%fa')",
    "string.find('a', '%1')",
    "string.find('a', '(a%1)')",
    "string.find('a', '%0')",
    "string.match('a', string.rep('()', 33))",
    "string.match('a', string.rep('()', 32))",
    "string.find(nil, 'a')",
    "string.find('a')",
    "string.find('a', 'a', 'x')",
    "string.match({}, 'a')",
    // gmatch: empty matches, captures, a '^' taken as a character.
    "iterate(string.gmatch, 'one two  three', '%a+')",
    "iterate(string.gmatch, 'abc', '')",
    "iterate(string.gmatch, 'abc', 'x*')",
    "iterate(string.gmatch, 'a=1, b=2', '(%w+)=(%w+)')",
    "iterate(string.gmatch, 'abc', '()')",
    "iterate(string.gmatch, '^a^a', '^a')",
    "iterate(string.gmatch, 'aXbX', '.-X')",
    "iterate(string.gmatch, 'a', '[a')",
    "iterate(string.gmatch, 'a', nil)",
    "iterate(('hello world'):gmatch('o'))",
    // gsub: string, table and function replacements, escapes, the count, anchors.
    "string.gsub('hello world', 'o', '0')",
    "string.gsub('hello world', '(o)', '[%1]')",
    "string.gsub('hello world', 'l+', '<%0>')",
    "string.gsub('abc', '%w', '%%%0')",
    "string.gsub('abc', 'b', '%x')",
    "string.gsub('abc', 'b', 'x%')",
    "string.gsub('abc', '(b)', '%2')",
    "string.gsub('abc', 'b', '%1')",
    "string.gsub('abc', '()b', '%1')",
    "string.gsub('abc', '', '-')",
    "string.gsub('abc', 'x*', '-')",
    "string.gsub('', '', '-')",
    "string.gsub('abc', '^', '>')",
    "string.gsub('abc', '$', '<')",
    "string.gsub('aaa', '^a', 'b')",
    "string.gsub('hello world', 'o', '0', 1)",
    "string.gsub('hello world', 'o', '0', 0)",
    "string.gsub('hello world', 'o', '0', -1)",
    "string.gsub('hello world', '', '.', 3)",
    "string.gsub('abc', '%w', 5)",
    "string.gsub('$name is $age', '%$(%w+)', {name = 'Ann', age = 7})",
    "string.gsub('$name $x', '%$(%w+)', {name = false})",
    "string.gsub('abc', '%w', {a = {}})",
    "string.gsub('abc', '%w', {a = true})",
    "string.gsub('abc', '()', {})",
    "string.gsub('a b', '(%w)', function(c) return c:upper() .. c end)",
    "string.gsub('a b', '%w', function() end)",
    "string.gsub('a b', '%w', function() return false end)",
    "string.gsub('a b', '%w', function() return 12 end)",
    "string.gsub('a b', '%w', function() return {} end)",
    "string.gsub('a b', '(%w)( ?)', function(a, b) return b .. a end)",
    "string.gsub('abc', '%w', true)",
    "string.gsub('abc', '%w')",
    "string.gsub('abc', '[', 'x')",
    "string.gsub('a,b,,c', ',', ';', 2.5)",
    "('x = 1'):gsub('%s', '')",
    // rep.
    "string.rep('ab', 3)",
    "string.rep('ab', 0)",
    "string.rep('ab', -2)",
    "string.rep('', 100000)",
    "string.rep('ab', 2.7)",
    "#string.rep('xyz', 100000)",
    "string.rep('ab')",
    "string.rep('ab', 3, ',')",
    "string.rep('ab', 1, ',')",
    "string.rep(5, 2)",
    "string.rep('x', 'y')",
    // concat.
    "table.concat({1, 2, 'c'}, ', ')",
    "table.concat({})",
    "table.concat({'a', 'b', 'c'}, '-', 2)",
    "table.concat({'a', 'b', 'c'}, '-', 2, 3)",
    "table.concat({'a', 'b', 'c'}, '-', 3, 2)",
    "table.concat({'a', 'b', 'c'}, '', -1, 1)",
    "table.concat({'a', {}, 'c'})",
    "table.concat({'a', 'b'}, '-', 1, 3)",
    "table.concat({'a', 'b'}, {})",
    "table.concat('ab')",
    "table.concat({1.5, 2})",
    // sort.
    "sorted({5, 2, 8, 1, 9, 3, 3, 7, 0, 6, 4})",
    "sorted({'pear', 'apple', 'fig', 'Apple'})",
    "sorted({5, 2, 8, 1, 9, 3}, function(a, b) return a > b end)",
    "sorted({3, 1, 2, 5, 4, 9, 8, 7, 6}, function() return true end)",
    "sorted({3, 1, 2, 5, 4, 9, 8, 7, 6, 10, 12, 11}, function() return false end)",
    "sorted({1, 'x', 2})",
    "sorted({{}, {}})",
    "sorted({2, 1}, 'x')",
    "sorted({})",
    "sorted({1})",
    "sorted({5, 1, 4, 2, 3, 5, 1, 4, 2, 3, 9, 0, 8, 7, 6, 5, 4, 3, 2, 1}, "
    "function(a, b) return a % 3 < b % 3 end)",
    "pcall(table.sort)",
};

TEST_P(BoundedLibraryTest, OurFunctionsGiveTheLibrarysResults) {
  TestState ours(engine->functions(), true);
  TestState library(engine->functions(), false);
  for (const char* expression : kSameResults) {
    SCOPED_TRACE(expression);
    EXPECT_EQ(ours.evaluate(expression), library.evaluate(expression));
  }
}

// Where LuaJIT's own functions give other results than Lua 5.1's, ours give Lua 5.1's on
// both engines: the expression and Lua 5.1's printed result.
const char* const kLua51Results[][2] = {
    {"string.match('abc', '%g')", "true,nil,"},  // %g is no class in Lua 5.1
    {"string.match('a b', '%g+')", "true,nil,"},
};

TEST_P(BoundedLibraryTest, WhereTheEnginesDifferOursFollowLua51) {
  TestState ours(engine->functions(), true);
  TestState library(engine->functions(), false);
  for (const auto& [expression, lua51] : kLua51Results) {
    SCOPED_TRACE(expression);
    EXPECT_EQ(ours.evaluate(expression), lua51);
    if (std::string(GetParam()) == "lua") EXPECT_EQ(library.evaluate(expression), lua51);
  }
}

TEST_P(BoundedLibraryTest, StringMethodsReachOurFunctions) {
  TestState ours(engine->functions(), true);
  EXPECT_EQ(ours.evaluate("getmetatable('').__index == string"), "true,true,");
  EXPECT_EQ(ours.evaluate("('').find == string.find and string.find ~= nil"), "true,true,");
  // A run's code, confined or not, has them.
  EXPECT_EQ(run("mes(tostring(select(2, ('ab'):gsub('', '')) == 3))"), "true");
}

// A pattern that nests deeper than the matcher allows fails with an error instead of running
// the thread out of stack.
TEST_P(BoundedLibraryTest, ADeeplyNestedPatternFailsCleanly) {
  TestState ours(engine->functions(), true);
  EXPECT_THAT(ours.evaluate("string.find(string.rep('a', 5000), string.rep('a?', 5000))"),
              HasSubstr("pattern too complex"));
  EXPECT_EQ(ours.evaluate("string.find(string.rep('a', 500), string.rep('a?', 500))"),
            "true,1,500,");
}

// Calls that run far longer than the budget without these functions' own looks at the clock:
// backtracking patterns, and loops whose every call makes a large result (the count hook
// would only stop them after thousands of such calls).
const char* const kLongRuns[] = {
    "string.find(string.rep('a', 3000), '.-.-.-.-b')",
    "string.match(string.rep('a', 3000), '.-.-.-.-b')",
    "for w in string.gmatch(string.rep('a', 3000), '.-.-.-.-b') do end",
    "string.gsub(string.rep('a', 3000), '(.-)(.-)(.-)(.-)b', '%1')",
    "string.gsub(string.rep('a', 3000), '.-.-.-.-b', function() end)",
    "(('a'):rep(3000)):find('a*a*a*a*b')",
    "string.find(string.rep('(', 100000), '%b()')",
    "local s = string.rep('a', 100000) while true do s:find(s .. 'b', 1, true) end",
    "local s = string.rep('x', 10000) while true do local r = string.rep(s, 2000) end",
    "local t = {} for i = 1, 1000 do t[i] = 'x' end local sep = string.rep('y', 10000) "
    "while true do local r = table.concat(t, sep) end",
    "local t = {} for i = 1, 200000 do t[i] = (i * 7919) % 200000 end "
    "while true do table.sort(t) end",
};

TEST_P(BoundedLibraryTest, LongLibraryCallsEndWithTheBudget) {
  const std::chrono::milliseconds budget(200);
  const std::chrono::milliseconds margin(1500);
  for (const char* script : kLongRuns) {
    SCOPED_TRACE(script);
    {
      RunBudgetOf shortBudget(budget);
      LogCapture log;
      const auto start = std::chrono::steady_clock::now();
      const auto worked = threadProcessorTime();
      EXPECT_THAT(whatOf([&] { run(script); }), HasSubstr(Plugin::ScriptRunBudget::kExceeded));
      EXPECT_LT(threadProcessorTime() - worked, budget + margin);
      EXPECT_LT(std::chrono::steady_clock::now() - start, budget + kStoppedRunWallLimit);
    }
    // The next run, with the program's budget: collecting what the long run left can take
    // longer than the short one in a sanitized build.
    EXPECT_EQ(run("mes(('next'):gsub('x', 'x'))"), "next");
  }
  EXPECT_EQ(engine->depth(), 0);
}

// A run stopped for the program's shut-down ends inside a long library call too.
TEST_P(BoundedLibraryTest, StoppingAllRunsEndsALibraryCall) {
  Plugin::ScriptRunBudget::stopAllRuns();
  const std::string what =
      whatOf([&] { run("string.find(string.rep('a', 3000), '.-.-.-.-b')"); });
  Plugin::ScriptRunBudget::allowRuns();
  EXPECT_THAT(what, HasSubstr(Plugin::ScriptRunBudget::kExceeded));
  EXPECT_EQ(run("mes('next')"), "next");
}

}  // namespace
