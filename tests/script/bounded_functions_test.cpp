// The library functions whose one call can work long, whose loops of calls the hook that
// bounds a run cannot see, or that call back into Lua from C are replaced on both engines:
// they give the library's own results and errors, end with the run's time-out, and where Lua
// code recurses through them they fail with an error the script can catch instead of running
// the thread out of stack.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "../system/exception_text.h"
#include "../system/log_capture.h"
#include "lua_test_support.h"
#include "script/script_confinement.h"

namespace {

using TestSupport::LogCapture;
using TestSupport::RunBudgetOf;
using TestSupport::kStoppedRunWallLimit;
using TestSupport::threadProcessorTime;
using TestSupport::TestState;
using TestSupport::whatOf;
using ::testing::HasSubstr;

class BoundedFunctionsTest : public TestSupport::EngineRunTest {
 protected:
  void SetUp() override {
    EngineRunTest::SetUp();
    run("", false);  // loads the engine's library
  }
};

INSTANTIATE_TEST_SUITE_P(Engines, BoundedFunctionsTest, ::testing::Values("lua", "luaJIT"));

// Expressions whose results (or errors, with their positions) ours must give exactly as the
// engine's own library does. Where the engines differ, each is compared with its own.
const char* const kSameAsTheLibrary[] = {
    // table.insert: at the end, inside, beyond the end, before the start, positions that are
    // no integers; the moves are raw.
    "entries((function() local t = {1, 2, 3} table.insert(t, 'x') return t end)())",
    "entries((function() local t = {1, 2, 3} table.insert(t, 1, 'x') return t end)())",
    "entries((function() local t = {1, 2, 3} table.insert(t, 3, 'x') return t end)())",
    "entries((function() local t = {1, 2, 3} table.insert(t, 4, 'x') return t end)())",
    "entries((function() local t = {1, 2, 3} table.insert(t, 9, 'x') return t end)())",
    "entries((function() local t = {1, 2} table.insert(t, 0, 'x') return t end)())",
    "entries((function() local t = {1, 2} table.insert(t, -3, 'x') return t end)())",
    "entries((function() local t = {1, 2} table.insert(t, 1.9, 'x') return t end)())",
    "entries((function() local t = {1, 2} table.insert(t, '2', 'x') return t end)())",
    "entries((function() local t = {1, nil, 3} table.insert(t, 1, 'x') return t end)())",
    "entries((function() local t = setmetatable({1, 2}, {__index = error, __newindex = error}) "
    "table.insert(t, 1, 0) table.insert(t, 5) return t end)())",
    "table.insert()",
    "table.insert(nil, 1)",
    "table.insert({})",
    "table.insert({}, 1, 2, 3)",
    "table.insert({}, 'x', 1)",
    "table.insert({}, nil, 1)",
    // table.remove.
    "(function() local t = {1, 2, 3} return table.remove(t), entries(t) end)()",
    "(function() local t = {1, 2, 3} return table.remove(t, 1), entries(t) end)()",
    "(function() local t = {1, 2, 3} return table.remove(t, 2.5), entries(t) end)()",
    "(function() local t = {1, 2, 3} return table.remove(t, 4), entries(t) end)()",
    "(function() local t = {1, 2, 3} return table.remove(t, 0), entries(t) end)()",
    "(function() local t = {1, 2, 3} return table.remove(t, -1), entries(t) end)()",
    "table.remove({})",
    "table.remove()",
    "table.remove({}, 'x')",
    // unpack.
    "unpack({1, 2, 3}), unpack({1, 2, 3}, 2), unpack({1, 2, 3}, 2, 5)",
    "unpack({1, 2, 3}, -1, 1), unpack({}, 1, 0), unpack({}, 5, 1), unpack({1, 2}, 1.9, '2')",
    "select('#', unpack({}, 1, 7000)), select('#', unpack({}, 2^31, 2^31))",
    "unpack({}, 1, 1e4)",
    "unpack()",
    "unpack(nil)",
    "unpack({}, 'x')",
    "unpack({}, 1, {})",
    // table.maxn.
    "table.maxn({})",
    "table.maxn({1, 2, 3, nil, 5})",
    "table.maxn({[10] = 1, [2.5] = 1, [-5] = 1, x = 1})",
    "table.maxn({[-5] = 1, [0] = 1})",
    "table.maxn({[1e300] = 1, [1] = 1})",
    "table.maxn()",
    "table.maxn('x')",
    // table.foreach and foreachi.
    "(function() local s = '' table.foreachi({'a', 'b', 'c'}, function(i, v) s = s .. i .. v end)"
    " return s end)()",
    "table.foreachi({1, 2, 3}, function(i, v) if v == 2 then return 'stop' .. i end end)",
    "table.foreachi({}, error)",
    "(function() local s = 0 table.foreach({5, 6, x = 7}, function(k, v) s = s + v end) return s "
    "end)()",
    "table.foreach({x = 1}, function(k, v) return k, v end)",
    "table.foreach({}, 1)",
    "table.foreachi(nil, print)",
    "table.foreachi({1}, nil)",
    "table.foreachi({1}, function() error('inside') end)",
    // string.format: every conversion, flags, widths and precisions, the numbers each
    // library converts in its own way, and the errors.
    "string.format('%d %5d %-5d| %05d %+d % d %i', 1, 2, 3, 4, 5, 6, 7)",
    "string.format('%o %x %X %u %#x %#o %c%c', 8, 255, 255, 7, 255, 8, 76, 117)",
    "string.format('%e %E %f %g %G %.3f %10.2f %-10.2e|', 1.5, 1.5, 1.5, 1e20, 1e-20, 1/3, 2/3, "
    "12345)",
    "string.format('%.0f %.20f %5.1f%% % 05.1f %99.99f', 0.5, 0.1, 99.44, 2.25, 1/3)",
    "string.format('%5.2s|%.1s|%s|%10s|%-5s|', 'abc', 'xyz', 'plain', 'right', 'ab')",
    "string.format('%s', string.rep('x', 150))",
    "string.format('%.3s', string.rep('y', 150))",
    "string.format('%s|%s', 'a\\0b', 'c\\0' .. string.rep('d', 120))",
    "string.format('%q', 'a\\nb\\r\\0c\"d\\\\e')",
    "string.format('%q', 1/3)",
    "string.format('%%'), string.format('100%%'), string.format(''), string.format(12)",
    "string.format('%d %s %s', '12', 12, 2.5)",
    "string.format('%d %d %x %o', 3.9, -3.9, -1, -1)",
    "string.format('%d %x %u', 2^63, 2^64, -2^63)",
    "string.format('%d %x %d %x', 1/0, -1/0, 0/0, 0/0)",
    "string.format('%c|%5c|', 65, 66)",
    "string.format('%s', setmetatable({}, {__tostring = function() return 'T' end}))",
    "string.format('%s %s', 1, setmetatable({}, {__tostring = function() error('in tostring') "
    "end}))",
    "string.format('%d')",
    "string.format('%d', 'x')",
    "string.format('%d %s', 1)",
    "string.format('%y', 1)",
    "string.format('%', 1)",
    "string.format('%------5d', 1)",
    "string.format('%123d', 1)",
    "string.format('%1.123f', 1)",
    "string.format()",
    "string.format({})",
    "('%d'):format('x')",
    // string.sub, upper, lower, reverse.
    "('hello'):sub(2), ('hello'):sub(2, 3), ('hello'):sub(-3), ('hello'):sub(-3, -2)",
    "('hello'):sub(0), ('hello'):sub(10), ('hello'):sub(2, 100), ('hello'):sub(-100, 2)",
    "('hello'):sub(3, 2), ('hello'):sub(2.7, 3.2), ('hello'):sub('2', '3'), "
    "string.sub(12345, 2, 3)",
    "('hello'):sub(-2^31), ('hello'):sub(1, 2^53), ('hello'):sub(2^31 + 2)",
    "#string.sub(string.rep('ab', 3000), 5, -5), string.sub(string.rep('ab', 3000), -3)",
    "string.sub()",
    "string.sub('x')",
    "string.sub('x', 'a')",
    "string.sub('x', 1, {})",
    "string.sub({}, 1)",
    "('Hello World 123'):upper(), ('Hello World 123'):lower(), ('Hello'):reverse()",
    "('a\\0B\\200z'):upper(), ('a\\0B\\200Z'):lower(), ('a\\0b'):reverse(), (''):reverse()",
    "string.upper(12), string.lower(1.5), string.reverse(123)",
    "(function() local s = string.rep('aB', 5000) .. 'xyz' return #s:upper(), s:upper():sub(-6),"
    " s:lower():sub(-6), s:reverse():sub(1, 6) end)()",
    "string.upper()",
    "string.lower({})",
    "('x'):reverse(nil), string.reverse(nil)",
    // gfind, Lua 5.1's old name of gmatch.
    "iterate(string.gfind or string.gmatch, 'one two  three', '%a+')",
    // tonumber.
    "tonumber('10'), tonumber('  0x1F  '), tonumber('1e3'), tonumber('1e'), tonumber('')",
    "tonumber(' '), tonumber(nil), tonumber(true), tonumber('1 2'), tonumber('0x')",
    "tonumber('inf'), tonumber('nan'), tonumber(string.rep('9', 400)), tonumber('5', 10.5)",
    "tonumber('10', 2), tonumber('ff', 16), tonumber('FF', 16), tonumber('zz', 36)",
    "tonumber('8', 8), tonumber(' 11 ', 2), tonumber('-11', 2), tonumber('11x', 2)",
    "tonumber(10, 16), tonumber('10', '16'), tonumber('', 16), tonumber(' ', 16)",
    "tonumber()",
    "tonumber('1', 1)",
    "tonumber('1', 37)",
    "tonumber({}, 16)",
    // print (what it writes goes to the standard output; these only fail).
    "print(setmetatable({}, {__tostring = function() return {} end}))",
    "print(setmetatable({}, {__tostring = function() error('in tostring') end}), 1)",
    // collectgarbage.
    "collectgarbage(), collectgarbage('collect'), type(collectgarbage('step')), "
    "collectgarbage('count') > 0",
    "type(collectgarbage('step', 100)), collectgarbage('setpause', 200), "
    "collectgarbage('setstepmul', 200), collectgarbage('stop'), collectgarbage('restart')",
    "collectgarbage('x')",
    "collectgarbage(1)",
    "collectgarbage('step', 'x')",
    "collectgarbage('isrunning')",
    // loadstring and load: short texts whole, long ones in pieces, reader functions.
    "loadstring('return 1 + 1')()",
    "loadstring('return ...', '=name')(1, 2)",
    "loadstring('x =')",
    "loadstring('x =', 'name')",
    "loadstring('x =', '=name')",
    "loadstring('x =', '@file.lua')",
    "loadstring(12)",
    "loadstring('\\27Lua')",
    "loadstring()",
    "loadstring({})",
    "loadstring('return 1', {})",
    "loadstring('return ' .. string.rep(' ', 100000) .. '42')()",
    "loadstring(string.rep('a = 1\\n', 20000) .. 'return a')()",
    "loadstring(string.rep(' ', 100000) .. 'x =')",
    "loadstring(string.rep(' ', 70000) .. 'x =', '=big')",
    "loadstring(string.rep(' ', 70000) .. 'return 7', '=big')()",
    "(function() local parts = {'return ', '4', '2'} local i = 0 "
    "return load(function() i = i + 1 return parts[i] end)() end)()",
    "(function() local n = 0 local f, e = load(function() n = n + 1 if n == 1 then return 42 "
    "end end) return type(f), e end)()",
    "(function() local f, e = load(function() return nil end, 'name') return type(f), e end)()",
    "load(function() return {} end)",
    "load(function() error('in reader') end)",
    "load()",
    "load(nil)",
    "load(function() end, {})",
    "(function() local f, e = load('return 5') return f and f(), e end)()",
    "(function() local f, e = loadstring('return 1', 'n', 'b') return type(f), e end)()",
    "(function() local f, e = loadstring('return x', 'n', 't', {x = 5}) return f and f(), e end)()",
    "(function() local f, e = loadstring(string.rep(' ', 70000) .. 'return 1', 'n', 'b') "
    "return type(f), e end)()",
    "(function() local f, e = loadstring(string.rep(' ', 70000) .. 'return x', nil, nil, {x = 6})"
    " return f and f(), e end)()",
    // os.date in UTC at fixed times, and os.time.
    "os.date('!%Y-%m-%d %H:%M:%S', 86400 * 365), os.date('!%c', 0), os.date('!%x %X %p', 1e9)",
    "os.date('!%A %a %B %b %j %U %w %y %Z %%', 1e9), os.date('!', 0), os.date('', 0)",
    "os.date('%', 0), os.date('!%', 0), os.date('!x%', 0), os.date('!%Q', 0)",
    "os.date('!%Ec|%Oy|%E', 0), os.date('!%5Y|%-d|%_m|%^a|%#b|%10H|', 0)",
    "os.date('!%300Y', 0), os.date(5, 0), os.date('!%Y', '86400')",
    "os.date('!*t', 0).year, os.date('!*t', 1e9).hour, os.date('!*t', 1e9).isdst, "
    "os.date('*t', 1e9).day",
    "os.date('!%Y', 2^60), os.date('!%Y', 1/0), os.date('!%Y', 0/0)",
    "os.date('!%Y', {})",
    "os.date({})",
    "os.time({year = 2000, month = 1, day = 1, hour = 0}) - os.time({year = 2000, month = 1, "
    "day = 2, hour = 0})",
    "os.time({year = 2000, month = 1})",
    "os.time(1)",
    "os.time(setmetatable({}, {__index = function(t, k) return ({year = 2001, month = 2, day = 3, "
    "hour = 4})[k] end})) == os.time({year = 2001, month = 2, day = 3, hour = 4})",
    // coroutine.resume and wrap, their errors and their positions.
    "coroutine.resume(coroutine.create(function(a, b) return a + b end), 1, 2)",
    "coroutine.resume(coroutine.create(function() error('x') end))",
    "coroutine.resume(coroutine.create(function() error({}) end))",
    "(function() local co = coroutine.create(function() end) coroutine.resume(co) "
    "return coroutine.resume(co) end)()",
    "(function() local co co = coroutine.create(function() return coroutine.resume(co) end) "
    "return coroutine.resume(co) end)()",
    "coroutine.resume(1)",
    "coroutine.resume()",
    "(function() local f = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) "
    "return b * 2 end) return f(1), f(5) end)()",
    "(function() local s = 0 for v in coroutine.wrap(function() for i = 1, 4 do "
    "coroutine.yield(i) end end) do s = s + v end return s end)()",
    "(function() local f = coroutine.wrap(function() error('inner') end) return f() end)()",
    "(function() local f = coroutine.wrap(function() error('inner', 0) end) return f() end)()",
    "(function() local f = coroutine.wrap(function() error({}) end) return f() end)()",
    "(function() local f = coroutine.wrap(function() error(42) end) return f() end)()",
    "(function() local f = coroutine.wrap(function() end) f() return f() end)()",
    "(function() local f f = coroutine.wrap(function() return f() end) return f() end)()",
    "(function() local co = coroutine.wrap(function() pcall(coroutine.yield, 1) return 2 end) "
    "return co(), co() end)()",
    "coroutine.wrap(1)",
    "coroutine.wrap()",
    "type(coroutine.wrap(print))",
    // xpcall: results, the handler's part in an error, the arguments LuaJIT passes on, a
    // handler that fails or is no function, and nesting.
    "xpcall(function() return 1, 2, 3 end, print)",
    "xpcall(function() error('x') end, function(m) return 'handled ' .. m end)",
    "xpcall(function() error({}) end, function(m) return type(m) end)",
    "xpcall(function() error('x', 0) end, function(m) return m, 'dropped' end)",
    "xpcall(function() error('x') end, function() error('in handler') end)",
    "xpcall(function() local x = nil + 1 end, function(m) return 'h:' .. m end)",
    "xpcall(function(...) return select('#', ...), ... end, print, 7, nil, 8)",
    "xpcall(error, function(m) return 'h:' .. tostring(m) end, 'passed')",
    "xpcall(function() return xpcall(error, function(m) return 'inner' end) end, print)",
    "xpcall(function() error('x') end, 1)",
    "xpcall(function() error('x') end, nil)",
    "xpcall()",
    "xpcall(print)",
    "(function() local co = coroutine.wrap(function() return xpcall(function() "
    "coroutine.yield(1) error('after') end, function(m) return 'h:' .. m end) end) "
    "return pcall(co) end)()",
};

TEST_P(BoundedFunctionsTest, OurFunctionsGiveTheLibrarysResults) {
  TestState ours(engine->functions(), true);
  TestState library(engine->functions(), false);
  for (const char* expression : kSameAsTheLibrary) {
    SCOPED_TRACE(expression);
    EXPECT_EQ(ours.evaluate(expression), library.evaluate(expression));
  }
}

// Calls whose work, in one call or in a loop of calls, would go far past the budget without
// their own looks at the clock. What a probe needs that takes long to make is made first, by
// a run of its own with the whole budget, in the global `prepared`.
struct LongWork {
  const char* probe;
  const char* prepare = nullptr;
};

const LongWork kLongWork[] = {
    // table.insert and remove at the start of a table whose length (2^29) is far beyond its
    // 30 elements, and at a far position of an empty one: every slot between moves. (LuaJIT's
    // remove, foreach and foreachi are Lua code, which the count hook bounds itself.)
    {"local t = {} for k = 2, 29 do t[2^k] = true end t[2] = true t[1] = true "
     "table.insert(t, 1, 0)"},
    {"local t = {} for k = 2, 29 do t[2^k] = true end t[2] = true t[1] = true table.remove(t, 1)"},
    {"for i = 1, 3 do table.insert({}, -2147483000, 1) end"},
    // table.foreachi over such a length, and foreach over a large table, with a C function
    // as the callback, so that no instruction runs (coroutine.running gives nil: the calls
    // go on).
    {"local t = {} for k = 2, 29 do t[2^k] = true end t[2] = true t[1] = true "
     "table.foreachi(t, coroutine.running)"},
    {"local t = {} for i = 1, 2^20 do t[i] = i end "
     "while true do table.foreach(t, coroutine.running) end"},
    // table.maxn as the iterator of a generic for: two instructions a call, each call a walk
    // over two million keys.
    {"for x in table.maxn, prepared do end",
     "prepared = {} for i = 1, 2^21 do prepared[i + 0.5] = true end"},
    // A long date format, and loops of copies of a long text.
    {"os.date(string.rep('%c', 1e7))"},
    {"local s, sub = prepared, string.sub for i = 1, 1e9 do sub(s, 2) end",
     "prepared = string.rep('x', 2^26)"},
    {"local s = string.rep('x', 2^24) while true do local r = s:upper() end"},
    {"local s = string.rep('x', 2^24) while true do local r = s:lower() end"},
    {"local s = string.rep('x', 2^24) while true do local r = s:reverse() end"},
    {"local s = string.rep('x', 2^23) while true do local r = string.format('%q', s) end"},
    {"local s = string.rep('1', 2^24) while true do local n = tonumber(s) end"},
    // Full collections of a large heap, and steps that ask for a whole cycle.
    {"local t = {} for i = 1, 2^18 do t[i] = {} end while true do collectgarbage() end"},
    {"local t = {} for i = 1, 2^18 do t[i] = {} end "
     "while true do collectgarbage('step', 2^20) end"},
    // Parsing a long text, and a reader function that hands out a long piece again and again
    // (a comment that never ends).
    {"local s = string.rep('a = 1 ', 2^20) while true do loadstring(s) end"},
    {"local s = '--' .. string.rep('x', 2^22) load(function() return s end)"},
    // Number constants that all fall in one chain of Lua 5.1's hash table: each one a piece
    // holds costs the count of those parsed before it (pieces of 64 KB took seconds each).
    {"while true do loadstring(prepared) end",
     "local p = {} for a = 1, 200000 do p[a] = string.format('%.17g', "
     "1 + (a * 4294967296 + 1048576 - a) / 4503599627370496) end "
     "prepared = 'return {' .. table.concat(p, ',') .. '}'"},
    // Lua 5.1's old name of gmatch.
    {"for w in (string.gfind or string.gmatch)(string.rep('a', 3000), '.-.-.-.-b') do end"},
    // A set of fifty million characters is one class: each match step with it walks all of
    // them, in find, match, gmatch, gsub and a frontier. The patterns are made first: a copy
    // of fifty megabytes alone may take a short budget.
    {"string.find(string.rep('a', 5000), prepared)",
     "prepared = '[' .. string.rep('b', 5e7) .. ']'"},
    {"string.match(string.rep('a', 5000), prepared)",
     "prepared = '[' .. string.rep('b', 5e7) .. 'a]*c'"},
    {"for w in string.gmatch(string.rep('a', 5000), prepared) do end",
     "prepared = '[^' .. string.rep('b', 5e7) .. ']b'"},
    {"string.gsub(string.rep('a', 5000), prepared, '')",
     "prepared = '[' .. string.rep('b', 5e7) .. ']'"},
    {"string.find(string.rep('a', 5000), prepared)",
     "prepared = '%f[' .. string.rep('b', 5e7) .. ']'"},
    // A sort without a comparator of a table whose entries are one text of a hundred
    // megabytes: each comparison reads it whole.
    {"local t = {} for i = 1, 5000 do t[i] = prepared end table.sort(t)",
     "prepared = string.rep('a', 1e8)"},
};

TEST_P(BoundedFunctionsTest, LongCallsEndWithTheBudget) {
  const std::chrono::milliseconds budget(200);
  const std::chrono::milliseconds margin(1500);
  for (const bool fromProject : {true, false}) {
    for (const LongWork& work : kLongWork) {
      SCOPED_TRACE(work.probe);
      SCOPED_TRACE(fromProject ? "project code" : "installed script");
      if (work.prepare) run(work.prepare, fromProject);
      {
        LogCapture log;
        RunBudgetOf shortBudget(budget);
        const auto start = std::chrono::steady_clock::now();
        const auto worked = threadProcessorTime();
        EXPECT_THAT(whatOf([&] { run(work.probe, fromProject); }),
                    HasSubstr(Plugin::ScriptRunBudget::kExceeded));
        EXPECT_LT(threadProcessorTime() - worked, budget + margin);
        EXPECT_LT(std::chrono::steady_clock::now() - start, budget + kStoppedRunWallLimit);
      }
      // With the program's budget: collecting what the probe left takes long in a sanitized
      // build.
      EXPECT_EQ(run("prepared = nil collectgarbage() mes('next')", fromProject), "next");
    }
  }
  EXPECT_EQ(engine->depth(), 0);
}

// Ranges of unpack whose count does not fit in an int (more than 2^31 positions): Lua 5.1's
// own unpack let them through its check and wrote past the end of the stack.
TEST_P(BoundedFunctionsTest, AnUnpackRangeBeyondAnIntFailsWithItsError) {
  const char* const ranges[] = {
      "unpack({}, -2147483000, 2147483000)",
      "unpack({}, 0, 2147483647)",
      "unpack({}, -2147483648, 2147483647)",
  };
  for (const bool fromProject : {true, false}) {
    for (const char* range : ranges) {
      SCOPED_TRACE(range);
      SCOPED_TRACE(fromProject ? "project code" : "installed script");
      LogCapture log;
      EXPECT_THAT(whatOf([&] { run(range, fromProject); }),
                  HasSubstr("too many results to unpack"));
      EXPECT_EQ(run("mes(select('#', unpack({1, 2, 3}, 2)))", fromProject), "2");
    }
  }
}

// Lua code that recurses through C functions: a coroutine resumed from inside another, a
// replacement function, a comparator, metamethods the library calls, a reader function.
struct Recursion {
  const char* script;
  const char* lua51 = nullptr;  // what Lua 5.1's run ends with, where it is not a nesting error
};

const Recursion kRecursions[] = {
    {"local function f() coroutine.wrap(f)() end f()"},
    {"local function f() local ok, e = coroutine.resume(coroutine.create(f)) "
     "if not ok then error(e, 0) end end f()"},
    {"local function f() string.gsub('a', 'a', f) end f()"},
    {"local t = setmetatable({}, {__index = function(t) return (string.gsub('a', 'a', t)) end}) "
     "string.gsub('a', 'a', t)"},
    {"local function f() table.sort({3, 2, 1}, function(a, b) f() return a < b end) end f()"},
    {"local mt = {} mt.__lt = function() table.sort({setmetatable({}, mt), setmetatable({}, mt)}) "
     "return true end table.sort({setmetatable({}, mt), setmetatable({}, mt)})"},
    {"local mt = {} mt.__tostring = function() local s = tostring(setmetatable({}, mt)) return s "
     "end tostring(setmetatable({}, mt))"},
    {"local mt = {} mt.__tostring = function() print(setmetatable({}, mt)) return '' end "
     "print(setmetatable({}, mt))"},
    {"local mt = {} mt.__index = function() return os.time(setmetatable({}, mt)) end "
     "os.time(setmetatable({}, mt))"},
    {"local mt = {} mt.__tostring = function() local s = string.format('%s', setmetatable({}, mt)) "
     "return s end string.format('%s', setmetatable({}, mt))",
     "string expected, got table"},  // Lua 5.1's %s takes no table
    {"local function r() local f, e = load(r) if not f then error(e, 0) end end "
     "local f, e = load(r) if not f then error(e, 0) end"},
    {"local function f() table.foreachi({1}, f) end f()"},
};

TEST_P(BoundedFunctionsTest, RecursionThroughCFailsWithAnErrorTheScriptCatches) {
  const bool lua51 = std::string(GetParam()) == "lua";
  for (const bool fromProject : {true, false}) {
    for (const Recursion& recursion : kRecursions) {
      SCOPED_TRACE(recursion.script);
      SCOPED_TRACE(fromProject ? "project code" : "installed script");
      const std::string outcome = TestSupport::outcomeOf([&] {
        return run(std::string("local ok, e = pcall(function() ") + recursion.script +
                       " end) mes(tostring(ok) .. ' ' .. tostring(e):sub(-200))",
                   fromProject);
      });
      EXPECT_THAT(outcome, HasSubstr("false "));
      // "C stack overflow" from the depth check (or Lua 5.1's own limit), or LuaJIT's own
      // "stack overflow" of the Lua stack where that comes first.
      EXPECT_THAT(outcome,
                  HasSubstr(lua51 && recursion.lua51 ? recursion.lua51 : "stack overflow"));
      EXPECT_EQ(run("mes('next')", fromProject), "next");
    }
  }
  EXPECT_EQ(engine->depth(), 0);
}

// A coroutine that resumes another, and so on, stops within Lua 5.1's 200 nested C calls on
// both engines, as Lua 5.1 stops it: coroutine.resume gives false and "C stack overflow",
// a coroutine.wrap function raises it. The error then comes back through every level, each
// wrap function adding its position to the text, in no time. (LuaJIT's C stack alone would
// take tens of thousands of levels, and the text's copies at every level minutes.)
TEST_P(BoundedFunctionsTest, CoroutinesNestAsDeeplyAsOnLua51) {
  // Each prints how many coroutines nested (the first call of f is in none) and the error.
  const char* const nestings[] = {
      "local depth, refusal = -1 "
      "local function f() depth = depth + 1 "
      "local ok, e = coroutine.resume(coroutine.create(f)) refusal = refusal or e end "
      "f() mes(depth .. ' ' .. tostring(refusal))",
      "local depth = -1 "
      "local function f() depth = depth + 1 coroutine.wrap(f)() end "
      "local ok, e = pcall(f) mes(depth .. ' ' .. tostring(e):sub(-16))",
  };
  for (const char* nesting : nestings) {
    SCOPED_TRACE(nesting);
    const std::string printed = run(nesting, true);
    EXPECT_THAT(printed, ::testing::EndsWith(" C stack overflow"));
    const int depth = std::stoi(printed);
    EXPECT_GT(depth, 150);
    EXPECT_LE(depth, 200);
  }
}

}  // namespace
