// Code that came with a project runs confined: no files, processes, native code, modules or
// interpreter internals, while plain Lua and the program's interface stay. Installed script
// files keep every library. Every run, of either origin, ends when its time is up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../system/comma_locale.h"
#include "../system/descriptor_support.h"
#include "../system/log_capture.h"
#include "../system/temp_folder.h"
#include "lua_test_support.h"
#include "edit/object.h"
#include "script/script_confinement.h"
#include "system/descriptor.h"
#include "system/pipe.h"
#include "system/sanitizers.h"

namespace {

using TestSupport::LogCapture;
using TestSupport::whatOf;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// A short time budget for the runs of one test.
class ShortBudget : public TestSupport::RunBudgetOf {
 public:
  ShortBudget() : RunBudgetOf(std::chrono::milliseconds(200)) {}
};

class ConfinementTest : public TestSupport::EngineRunTest {
 protected:
  std::string marker() const { return folder.path() + "/made"; }

  // A loop of comparisons of a text of 64 MB with one a byte shorter, each of which reads
  // both: the count hook alone would look at the clock a thousand comparisons on, seconds
  // past the budget. The run stops at its time.
  void expectALoopOfLongInstructionsStopped(bool fromProject) {
    SCOPED_TRACE(fromProject ? "project code" : "installed script");
    const auto started = std::chrono::steady_clock::now();
    // The shorter text is cut from the longer, which takes no more than its own bytes (a
    // concatenation would take a buffer twice as large on LuaJIT, and meet the memory bound
    // before the time's).
    EXPECT_THAT(whatOf([&] {
                  run("local a = string.rep('a', 2^26) collectgarbage() local b = a:sub(1, -2) "
                      "local n = 0 while true do if b < a then n = n + 1 end end",
                      fromProject);
                }),
                HasSubstr(Plugin::ScriptRunBudget::kExceeded));
    // Far above the budget, far below what the hook alone would take (a thousand comparisons
    // of 20 ms or more: twenty seconds). Each comparison reads 128 MB, which a machine busy
    // with other work makes several times slower: 2.2 s were seen with every core taken.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6));
  }

  TestSupport::TempFolder folder;
};

INSTANTIATE_TEST_SUITE_P(Engines, ConfinementTest, ::testing::Values("lua", "luaJIT"));

TEST_P(ConfinementTest, ProjectCodeCannotReachFilesProcessesOrNativeCode) {
  const std::string path = marker();
  const std::string escapes[] = {
      "os.execute('touch " + path + "')",
      "io.open('" + path + "', 'w'):write('x')",
      "local ffi = require('ffi') ffi.cdef('int system(const char*);') "
      "ffi.C.system('touch " + path + "')",
      "package.loadlib('libc.so.6', 'system')('touch " + path + "')",
      "loadstring(\"os.execute('touch " + path + "')\")()",
      "load(function() return nil end) getfenv(0).os.execute('touch " + path + "')",
      "debug.getregistry()",
      "setfenv(1, {})",
      "jit.on()",
      "os.remove('" + path + "')",
      "os.exit(1)",
      "dofile('" + path + "')",
      "_G.io.open('" + path + "', 'w')",
      // A compiled chunk could break the interpreter's memory safety: dump is out of reach by
      // every way to the string library, not only its global.
      "assert(loadstring(string.dump(function() end)))",
      "_G.string.dump(function() end)",
      "('').dump(function() end)",
      "string.format('%s', 1).dump(function() end)",
      "getmetatable('').__index.dump(function() end)",
      "rawget(getmetatable(''), '__index').dump(function() end)",
      "local found for _, library in pairs({string, getmetatable('').__index}) do "
      "  for name, f in pairs(library) do "
      "    if name == 'dump' then found = f(function() end) end end end "
      "assert(found)",
      "package.loaded.string.dump(function() end)",
      "require('string').dump(function() end)",
      "assert(loadstring(string.char(27) .. 'Lua'))",
      "module('m')",
  };
  for (const std::string& escape : escapes) {
    SCOPED_TRACE(escape);
    LogCapture log;
    const std::string what = whatOf([&] { run(escape, true); });
    EXPECT_NE(what, "(nothing thrown)");
    EXPECT_EQ(log.texts("SCRIPT").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  // The state stays usable, and an installed script still has everything.
  EXPECT_EQ(run("mes(type(io.open) .. type(os.execute))", false), "functionfunction");
}

TEST_P(ConfinementTest, ProjectCodeKeepsPlainLuaAndTheInterface) {
  const std::string printed = run(R"(
local t = {3, 1, 2} table.sort(t)
local co = coroutine.wrap(function() coroutine.yield(5) end)
local f = loadstring('return 40 + 2')
mes(table.concat(t, ',') .. ' ' .. string.format('%d', math.floor(2.5)) .. ' ' .. co() .. ' ' ..
    f() .. ' ' .. type(os.clock()) .. type(os.time()) .. type(os.date('%Y')) .. ' ' ..
    ('ab'):upper() .. ' ' .. OR(1, 2) .. ' ' .. type(obj.rand) .. ' ' .. tostring(_G == getfenv))
)", true);
  EXPECT_EQ(printed, "1,2,3 2 5 42 numbernumberstring AB 3 function false");
}

TEST_P(ConfinementTest, ProjectCodeSharesObjWithTheHost) {
  fixture.context.frame = 12;
  EXPECT_EQ(run("mes(tostring(obj.frame)) obj.ox = 7", true), "12");
  EXPECT_FLOAT_EQ(fixture.context.outputView.x, 7.0f);
}

TEST_P(ConfinementTest, AnInstalledScriptKeepsEveryLibrary) {
  const std::string path = marker();
  run("local f = assert(io.open('" + path + "', 'w')) f:write('x') f:close()", false);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(run("mes(type(os.execute) .. type(require) .. type(debug))", false),
            "functionfunctiontable");
}

// Compiled code never calls the hook that ends a run: an installed script's call to turn
// the compiler on leaves it off (and the script goes on, interpreted).
TEST_P(ConfinementTest, AnInstalledScriptCannotTurnTheCompilerOn) {
  EXPECT_EQ(run("if jit then jit.on() jit.on(function() end, true) mes(tostring(jit.status())) "
                "else mes('off') end",
                false),
            GetParam() == std::string("luaJIT") ? "false" : "off");
}

TEST_P(ConfinementTest, AnEndlessRunIsStoppedAndTheNextRunWorks) {
  ShortBudget budget;
  const char* loops[] = {
      "while true do end",
      "local i = 0 while true do i = i + 1 end",
      // Catching the stop does not keep the run alive.
      "while true do pcall(function() while true do end end) end",
      "local co = coroutine.wrap(function() while true do end end) co()",
      "loadstring('while true do end')()",
      "if jit then jit.on() end local i = 0 while true do i = i + 1 end",
  };
  for (const bool fromProject : {true, false}) {
    for (const char* loop : loops) {
      SCOPED_TRACE(loop);
      LogCapture log;
      EXPECT_THAT(whatOf([&] { run(loop, fromProject); }),
                  HasSubstr(Plugin::ScriptRunBudget::kExceeded));
      ASSERT_EQ(log.texts("SCRIPT").size(), 1u);
      EXPECT_THAT(log.texts("SCRIPT")[0], HasSubstr(Plugin::ScriptRunBudget::kExceeded));
      EXPECT_EQ(run("mes('next')", fromProject), "next");
    }
  }
  EXPECT_EQ(engine->depth(), 0);
}

// One instruction can take long: a comparison of two texts of 64 MB reads both. A loop of
// them is stopped once its time is up, not only when the hook next counts its way to a look
// at the clock (a thousand comparisons later, seconds past the budget).
TEST_P(ConfinementTest, ARunOfLongInstructionsStopsAtItsTime) {
  ShortBudget budget;
  for (const bool fromProject : {true, false}) expectALoopOfLongInstructionsStopped(fromProject);
}

// The parse of a text can take far longer than its length says: each term of a long chain of
// "or" costs the chain so far, and 300 KB of them take seconds, all of it at the text's end,
// in no instruction of the run. Whatever a run loads (its own text, a text or a reader
// function's pieces handed to load) is parsed a piece at a time with a look at the clock
// before each, and the run ends with its budget.
TEST_P(ConfinementTest, ARunLoadingALongChainEndsWithItsBudget) {
  const std::chrono::milliseconds budget(200);
  const std::chrono::milliseconds margin(1500);
  const std::string chain = "'return ' .. string.rep('a or ', 60000) .. 'a'";
  const struct {
    std::string script;
    bool fromProject;
  } loads[] = {
      {"return " + [] {
         std::string terms;
         for (int i = 0; i < 60000; ++i) terms += "a or ";
         return terms;
       }() + "a",
       true},
      {"loadstring(" + chain + ")", true},
      {"local s = " + chain + " load(function() local piece = s s = nil return piece end)", true},
      {"local s = " + chain + " load(function() local piece = s s = nil return piece end)", false},
  };
  for (const auto& load : loads) {
    SCOPED_TRACE(load.script.substr(0, 100));
    SCOPED_TRACE(load.fromProject ? "project code" : "installed script");
    {
      TestSupport::RunBudgetOf shortBudget(budget);
      LogCapture log;
      const auto start = std::chrono::steady_clock::now();
      const auto worked = TestSupport::threadProcessorTime();
      EXPECT_THAT(whatOf([&] { run(load.script, load.fromProject); }),
                  HasSubstr(Plugin::ScriptRunBudget::kExceeded));
      EXPECT_LT(TestSupport::threadProcessorTime() - worked, budget + margin);
      EXPECT_LT(std::chrono::steady_clock::now() - start,
                budget + TestSupport::kStoppedRunWallLimit);
    }
    EXPECT_EQ(run("mes('next')", load.fromProject), "next");
  }
}

// Counts the calls of an engine's lua_sethook, and those made on another thread than the one
// a test runs its scripts on. Read and written from a signal's handler too: atomics only.
struct HookSetters {
  static int record(lua_State* state, lua_Hook hook, int mask, int count) {
    calls.fetch_add(1);
    if (!pthread_equal(pthread_self(), runThread)) elsewhere.fetch_add(1);
    return original(state, hook, mask, count);
  }
  static inline decltype(Plugin::LuaFunctions::lua_sethook) original = nullptr;
  static inline pthread_t runThread{};
  static inline std::atomic<int> calls{0};
  static inline std::atomic<int> elsewhere{0};
};

// The watchdog stops a LuaJIT run of long instructions (which its hook alone would let go on
// for seconds) through the run's own thread: LuaJIT's lua_sethook writes back the byte that also
// holds the flag of a hook running, which the run's thread sets and clears as it goes through
// its hook, and a write from another thread at that moment left the state without a hook for
// good (once in a whole suite: a later run of the state went on for minutes).
TEST_P(ConfinementTest, TheWatchdogStopsARunThroughTheRunsOwnThread) {
  // Lua 5.1 keeps a hook's fields in each coroutine's own state, each written whole: the
  // watchdog sets them from its thread too, in case the signal is blocked.
  if (std::string(GetParam()) == "lua") GTEST_SKIP() << "Lua 5.1's hook is set from both";
  ShortBudget budget;
  // The engine loads its library with its first states.
  for (const bool fromProject : {true, false}) ASSERT_EQ(run("mes('made')", fromProject), "made");
  auto& lua = const_cast<Plugin::LuaFunctions&>(engine->functions());
  HookSetters::original = lua.lua_sethook;
  HookSetters::runThread = pthread_self();
  HookSetters::calls = 0;
  HookSetters::elsewhere = 0;
  lua.lua_sethook = &HookSetters::record;
  struct Restore {
    Plugin::LuaFunctions& lua;
    ~Restore() { lua.lua_sethook = HookSetters::original; }
  } restore{lua};
  for (const bool fromProject : {true, false}) expectALoopOfLongInstructionsStopped(fromProject);
  // The runs' own settings, on and off, and the stops.
  EXPECT_GE(HookSetters::calls.load(), 6);
  EXPECT_EQ(HookSetters::elsewhere.load(), 0);
}

// An installed script's foreign-function calls can change the signals through which the
// watchdog stops runs (SIGURG, which has the run's thread force its hook, and SIGRTMIN + 2,
// which interrupts a held system call): ignore one, give it back its default action (which
// for the interruption ends the process), have it restart what it interrupts, or block it on
// the script's thread. The script itself is still stopped at its time, with the program going
// on, and the runs after it on that thread, of a project's code too, stop at their time again.
TEST_P(ConfinementTest, RunsStopAtTheirTimeAfterAScriptChangedTheStoppingSignals) {
  ShortBudget budget;
  const std::string declarations =
      "local ffi = require('ffi') ffi.cdef[[ typedef void (*handler_t)(int); "
      "handler_t signal(int, handler_t); int __libc_current_sigrtmin(void); void abort(void); "
      "int raise(int); "
      "typedef struct { unsigned long bits[16]; } signals_t; int sigemptyset(signals_t*); "
      "int sigaddset(signals_t*, int); "
      "int pthread_sigmask(int, const signals_t*, signals_t*); "
      "typedef struct { void* handler; signals_t mask; int flags; void* restorer; } action_t; "
      "int sigaction(int, const action_t*, action_t*); ]] "
      "local force, interruption = 23, ffi.C.__libc_current_sigrtmin() + 2 "
      "local function block(number) local set = ffi.new('signals_t') ffi.C.sigemptyset(set) "
      "ffi.C.sigaddset(set, number) ffi.C.pthread_sigmask(0, set, nil) end ";
  // A loop of slow comparisons, with `also` in each turn.
  const auto slowLoop = [](const std::string& also) {
    return " local a = string.rep('a', 2^26) collectgarbage() local b = a:sub(1, -2) "
           "local n = 0 while true do if b < a then n = n + 1 end " + also + " end";
  };
  const std::string pipe = folder / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string heldOpen = " io.open([[" + pipe + "]], 'r')";
  struct Change {
    const char* name;
    std::string script;
    bool putBack;  // whether the watchdog finds another handler and puts its own back
    std::string earlier = {};  // the change, made by an earlier run that ends by itself
  };
  const Change changes[] = {
      {"force ignored", "ffi.C.signal(force, ffi.cast('handler_t', 1))" + slowLoop(""), true},
      {"force given its default action", "ffi.C.signal(force, nil)" + slowLoop(""), true},
      {"force blocked", "block(force)" + slowLoop(""), false},
      // A signal the watchdog sent would wait until the run's end unblocks it, for a
      // handler that ends the program.
      // The handler is changed before the first turn too: a turn's comparison may outlast the
      // watchdog's first look.
      {"force blocked, given another handler at every turn",
       "block(force) ffi.C.signal(force, ffi.cast('handler_t', ffi.C.abort))" +
           slowLoop("ffi.C.signal(force, ffi.cast('handler_t', ffi.C.abort))"),
       true},
      {"interruption ignored", "ffi.C.signal(interruption, ffi.cast('handler_t', 1))" + heldOpen,
       true},
      {"interruption given its default action", "ffi.C.signal(interruption, nil)" + heldOpen,
       true},
      {"interruption made to restart",
       "local action = ffi.new('action_t') ffi.C.sigaction(interruption, nil, action) "
       "action.flags = bit.bor(action.flags, 0x10000000) "
       "ffi.C.sigaction(interruption, action, nil)" + heldOpen,
       true},
      {"force blocked by an earlier run", slowLoop(""), false, "block(force)"},
      // What waits is dropped before the stopped run unblocks it, not given to the handler.
      {"force blocked and raised by an earlier run with another handler", slowLoop(""), true,
       "block(force) ffi.C.signal(force, ffi.cast('handler_t', ffi.C.abort)) ffi.C.raise(force)"},
  };
  // Only LuaJIT's installed scripts have the foreign-function library.
  const auto changer = TestSupport::makeEngine("luaJIT");
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    LogCapture log;
    auto script = fixture.instance(*changer);
    script->projectCode = false;
    if (!change.earlier.empty()) script->executeEffect(declarations + change.earlier);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THAT(whatOf([&] { script->executeEffect(declarations + change.script); }),
                HasSubstr(Plugin::ScriptRunBudget::kExceeded));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    for (const bool fromProject : {true, false}) expectALoopOfLongInstructionsStopped(fromProject);
    EXPECT_EQ(log.texts("WARN").size() > 0, change.putBack);
  }
}

// A library function that finds the run's time up raises the time-out, and a script that
// catches it is stopped again at its next instruction, as when the hook finds the time up;
// no error names the place of the library's own code.
TEST_P(ConfinementTest, ATimeOutCaughtInsideALibraryCallStillEndsTheRun) {
  ShortBudget budget;
  for (const bool fromProject : {true, false}) {
    SCOPED_TRACE(fromProject ? "project code" : "installed script");
    // The library function may find the time up a little before the watchdog does: each
    // round gives that moment another chance.
    for (int round = 0; round < 5; ++round) {
      const std::string what = whatOf([&] {
        run("local ok, e = pcall(function()\n"
            "while true do string.upper(string.rep('a', 100000)) end end)\n"
            "mes(tostring(e))",
            fromProject);
      });
      EXPECT_THAT(what, HasSubstr(Plugin::ScriptRunBudget::kExceeded));
      EXPECT_THAT(what, Not(HasSubstr("(library)")));
    }
  }
}

// Under a desktop's locale Lua 5.1 compares texts by its collation, tens of milliseconds for
// texts of a few megabytes. In Lua 5.1 every coroutine has a hook of its own: a loop of such
// comparisons inside one stops at its time as one outside does, however the coroutine was
// made and resumed.
TEST_P(ConfinementTest, ALoopOfSlowComparisonsInACoroutineStopsAtItsTime) {
  const TestSupport::CommaLocale locale;
  ASSERT_TRUE(locale.active());
  // The texts, and a coroutine made in an earlier run, are made with the program's budget:
  // a sanitized build on a small machine may take longer than the short one to make them.
  const std::string texts = "local a, b = A, B ";
  const std::string loop = "while true do local _ = a < b end ";
  const std::string coroutines[] = {
      "coroutine.wrap(function() " + texts + loop + "end)()",
      texts + "local co = coroutine.create(function() " + loop +
          "end) local ok, e = coroutine.resume(co) error(e, 0)",
      // A coroutine that another resumed, and one made in an earlier run.
      texts + "coroutine.wrap(function() coroutine.wrap(function() " + loop + "end)() end)()",
      "kept()",
  };
  for (const bool fromProject : {true, false}) {
    run("A = string.rep('a', 2^22) B = A .. 'b' "
        "kept = coroutine.wrap(function() coroutine.yield() " + texts + loop + "end) kept()",
        fromProject);
    ShortBudget budget;
    for (const std::string& script : coroutines) {
      SCOPED_TRACE(script);
      const auto started = std::chrono::steady_clock::now();
      EXPECT_THAT(whatOf([&] { run(script, fromProject); }),
                  HasSubstr(Plugin::ScriptRunBudget::kExceeded));
      // Far above the budget and one comparison, far below what the hook alone would take.
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    }
  }
}

// The library calls an xpcall handler for the error the budget raises from inside the hook,
// where no hook fires: a handler that loops would hold the engine for ever, one that
// catches would keep the run alive. Once the run's time or memory is spent, the script's
// handler no longer runs, in coroutines too.
TEST_P(ConfinementTest, TheBudgetsErrorsNeverRunTheScriptsErrorHandler) {
  const std::string spin = "function() while true do end end";
  const std::string endless = "xpcall(" + spin + ", " + spin + ")";
  struct Case {
    std::string script;
    const char* error;
  };
  const Case cases[] = {
      {endless, Plugin::ScriptRunBudget::kExceeded},
      {"for i = 1, 1e9 do xpcall(error, " + spin + ") end", Plugin::ScriptRunBudget::kExceeded},
      {"while true do xpcall(" + spin + ", function(m) return 'caught' end) end",
       Plugin::ScriptRunBudget::kExceeded},
      {"coroutine.wrap(function() " + endless + " end)()", Plugin::ScriptRunBudget::kExceeded},
      {"local co = coroutine.create(function() " + endless +
           " end) local ok, e = coroutine.resume(co) error(e, 0)",
       Plugin::ScriptRunBudget::kExceeded},
      // The memory bound, or in a slow build the time first: either way the handler never ran.
      {"xpcall(function() local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 1e5) .. i end "
       "end, " + spin + ")",
       "limit exceeded"},
  };
  const TestSupport::SmallMemory memory(16, 16);
  ShortBudget budget;
  for (const bool fromProject : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.script);
      SCOPED_TRACE(fromProject ? "project code" : "installed script");
      const auto started = std::chrono::steady_clock::now();
      EXPECT_THAT(whatOf([&] { run(c.script, fromProject); }), HasSubstr(c.error));
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
      EXPECT_EQ(run("mes('next')", fromProject), "next");
    }
  }
  // Before the budget is spent the handler runs as the library's would.
  EXPECT_EQ(run("local ok, e = xpcall(function() error('x', 0) end, function(m) "
                "return 'handled ' .. m end) mes(tostring(ok) .. ' ' .. e)", true),
            "false handled x");
}

// The pages the process holds in memory.
std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0;
  std::size_t resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A state's memory bound holds what the process gives it, whatever its blocks' sizes and the
// order they come and go: small tables (each took a block of the C library's heap a quarter
// larger than itself, and millions of them grew the heap by that much past the bound), and
// short texts of which every other one is let go before longer ones come (the holes they
// left, too small for the longer ones, stayed in the process, in no count: the heap grew
// about half again past the bound). The process is measured as the run goes on, from the
// least it held since the run began: the address checker's allocator gives what earlier
// tests freed back to the system when it likes, which fell during a run by more than the
// state took (the growth from the start then read 0).
TEST_P(ConfinementTest, TheMemoryBoundHoldsWhatTheProcessGivesTheState) {
  constexpr std::size_t kBoundMb = 64;
  const TestSupport::SmallMemory memory(kBoundMb, kBoundMb);
  static std::size_t lowest = 0;
  static std::size_t grown = 0;
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"small tables", "local t = {} for i = 1, 1e8 do t[i] = {} "
                       "if i % 4096 == 0 then measure() end end"},
      {"short texts, every other one let go, then longer ones",
       "local short = {} for i = 1, 4e5 do short[i] = ('s'):rep(24) .. i end "
       "for i = 1, #short, 2 do short[i] = false end collectgarbage() measure() "
       "local long = {} for i = 1, 1e8 do long[i] = ('l'):rep(100) .. i "
       "if i % 1024 == 0 then measure() end end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An installed script's run, whose globals the test's functions can join; each case in
    // a state of its own.
    engine->discardState(Plugin::LuaBase::StateKind::Installed, 0);
    auto instance = fixture.instance(*engine);
    TestSupport::setGlobalFunction(*engine, *instance, "start", [](lua_State*) -> int {
      // What the C library's heap holds free goes back first: pages it gives out again
      // would not show as the process's growth.
      ::malloc_trim(0);
      lowest = residentBytes();
      return 0;
    });
    TestSupport::setGlobalFunction(*engine, *instance, "measure", [](lua_State*) -> int {
      const std::size_t now = residentBytes();
      lowest = std::min(lowest, now);
      grown = std::max(grown, now - lowest);
      return 0;
    });
    grown = 0;
    EXPECT_THAT(whatOf([&] { instance->executeEffect(std::string("start() ") + c.script); }),
                HasSubstr("memory limit exceeded"));
    // Under the address checker, its shadow of the state's pages takes an eighth of them
    // beside, and its own allocator's records more.
    const std::size_t most =
        ((kBoundMb + 1) << 20) + (System::kAddressSanitizer ? (kBoundMb << 18) : 0);
    EXPECT_GT(grown, (kBoundMb / 2) << 20);
    EXPECT_LE(grown, most) << grown << " bytes the process grew by";
  }
}

// The script that a run's C function starts (a filter run by obj.effect) ends no later than
// the run that called it: nesting gives no time of its own.
TEST_P(ConfinementTest, ARunInsideAnotherEndsWithTheOuterRunsBudget) {
  static decltype(this) current = nullptr;
  static std::chrono::steady_clock::duration inner{};
  static std::string innerOutcome;
  current = this;
  TestSupport::RunBudgetOf budget(std::chrono::milliseconds(1000));
  // The outer run is an installed script's, whose globals the test's function can join.
  auto outer = fixture.instance(*engine);
  // The outer run's C function uses most of its budget, then starts the inner run.
  TestSupport::setGlobalFunction(*engine, *outer, "nested", [](lua_State*) -> int {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const auto started = std::chrono::steady_clock::now();
    innerOutcome = TestSupport::outcomeOf([] { return current->run("while true do end", true); });
    inner = std::chrono::steady_clock::now() - started;
    return 0;
  });
  // The outer run may end before its hook looks again: only the inner run's end matters.
  whatOf([&] { outer->executeEffect("nested()"); });
  outer.reset();
  EXPECT_THAT(innerOutcome, HasSubstr(Plugin::ScriptRunBudget::kExceeded));
  // What was left of the outer budget (0.2 s), far from a budget of its own (1 s).
  EXPECT_LT(inner, std::chrono::milliseconds(600));
  EXPECT_EQ(engine->depth(), 0);
}

// Texts compare by their bytes on both engines, whatever the program's locale (and numbers
// read and write with a decimal point): the order is
// the same on every machine, and one comparison costs what reading the bytes costs (Lua 5.1
// compared through the locale's collation, which under a desktop's locale took seconds for
// one comparison of long texts, in one instruction no hook can interrupt).
TEST_P(ConfinementTest, TextsCompareByTheirBytesWhateverTheLocale) {
  const TestSupport::CommaLocale locale;
  ASSERT_TRUE(locale.active());
  for (const bool fromProject : {true, false}) {
    SCOPED_TRACE(fromProject ? "project code" : "installed script");
    EXPECT_EQ(run("mes(tostring('a' < 'B') .. tostring('Z' < 'a') .. tostring('ä' > 'z'))",
                  fromProject),
              "falsetruetrue");
    EXPECT_EQ(run("local t = {'b', 'a', 'B', 'ä', 'A'} table.sort(t) mes(table.concat(t, ' '))",
                  fromProject),
              "A B a b ä");
    // Numbers are written and read with a decimal point, as on every other desktop.
    EXPECT_EQ(run("mes(tostring(1.5) .. ' ' .. tostring(tonumber('2.5')) .. ' ' .. "
                  "string.format('%.2f', 0.25))",
                  fromProject),
              "1.5 2.5 0.25");
  }
}

// The forced end of the program names the runs that hold it: each run in progress by its
// script and its object's layer and frame, as the engine's lock names it, only while it goes
// on.
TEST_P(ConfinementTest, TheRunsInProgressAreNamedByTheirScriptAndObject) {
  using Plugin::ScriptRunBudget;
  const auto inProgress = [] {
    return ScriptRunBudget::runsInProgress(std::chrono::seconds(1))
        .value_or(std::vector<std::string>{"the list stayed locked"});
  };
  EXPECT_THAT(inProgress(), IsEmpty());
  fixture.context.object = std::make_shared<Edit::Object>(2, 0, 30);
  fixture.context.layerIndex = 2;
  fixture.context.frame = 7;
  // The run goes on until every run is stopped.
  TestSupport::RunBudgetOf budget(std::chrono::minutes(1));
  std::string what;
  std::thread running([&] { what = whatOf([&] { run("while true do end", true); }); });
  std::vector<std::string> runs;
  for (int look = 0; look < 1000 && runs.empty(); ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    runs = inProgress();
  }
  EXPECT_THAT(runs, ElementsAre("'test' (layer 3, frame 7)"));
  ScriptRunBudget::stopAllRuns();
  running.join();
  ScriptRunBudget::allowRuns();
  EXPECT_THAT(what, HasSubstr(ScriptRunBudget::kExceeded));
  EXPECT_THAT(inProgress(), IsEmpty());
}

TEST_P(ConfinementTest, AMovementRunIsBoundedToo) {
  ShortBudget budget;
  TestSupport::MovementFixture movement;
  Effect::EffectContext context;
  auto instance = movement.instance(*engine, context);
  EXPECT_THAT(whatOf([&] { instance->executeMovement("while true do end"); }),
              HasSubstr(Plugin::ScriptRunBudget::kExceeded));
}

// Whether a process has the named pipe at `path` open for reading, a moment after whatever
// was killed has gone. (The look lets such a reader's open go on.)
bool pipeHasAReader(const std::string& path) {
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  if (writer < 0) return false;  // ENXIO: nobody reads
  ::close(writer);
  return true;
}

// An installed script keeps the C library's blocking calls: a run held in one past its time
// (the open of a named pipe that nothing writes, a read of a pipe that nothing fills) has
// the call interrupted and ends with its time-out error, without anybody letting the call go.
// A command that waits so (os.execute, the close of io.popen's file) is killed, with what it
// started.
TEST_P(ConfinementTest, AnInstalledScriptHeldInASystemCallEndsWhenItsTimeIsUp) {
  const struct {
    const char* call;
    const char* script;  // PIPE stands for the pipe's path
    bool command;        // the pipe's reader is a command, which is not left behind
    const char* earlier = nullptr;  // run before, in a run of its own that is not held
  } calls[] = {
      {"open", "io.open([[PIPE]], 'r')", false},
      {"read", "local f = io.open([[PIPE]], 'r+') f:read('*l')", false},
      {"command", "os.execute(\": < '\" .. [[PIPE]] .. \"'\")", true},
      {"command's command", "os.execute(\"sh -c \\\": < '\" .. [[PIPE]] .. \"'\\\"; true\")", true},
      {"close of a command's pipe", "io.popen(\": < '\" .. [[PIPE]] .. \"'\"):close()", true},
      // What the command started is killed with it: below its shell, and in a session of
      // its own (out of the command's process group).
      {"close of a command's command's pipe",
       "io.popen(\"sh -c \\\": < '\" .. [[PIPE]] .. \"'\\\"; true\"):close()", true},
      {"command in a session of its own",
       "os.execute(\"setsid -w sh -c \\\": < '\" .. [[PIPE]] .. \"'\\\"\")", true},
      // The shell is found among more than 256 commands the run has not waited for.
      {"close of a command's pipe after 300 others",
       "KEPT = {} for i = 1, 300 do KEPT[i] = io.popen('true') end "
       "io.popen(\": < '\" .. [[PIPE]] .. \"'\"):close()",
       true},
      // The oldest of 300 commands that all still run.
      {"close of the first of 300 commands' pipes",
       "KEPT = {io.popen(\": < '\" .. [[PIPE]] .. \"'\")} "
       "for i = 2, 300 do KEPT[i] = io.popen('sleep 30') end KEPT[1]:close()",
       true},
      // A command's command that left it (a subshell's background job).
      {"close of a command's pipe whose command left it",
       "io.popen(\"(sh -c \\\": < '\" .. [[PIPE]] .. \"'\\\" &); sleep 30\"):close()", true},
      // The file of a command an earlier run started, closed by this one.
      {"close of an earlier run's command's pipe", "KEPT_COMMAND:close()", true,
       "KEPT_COMMAND = io.popen(\": < '\" .. [[PIPE]] .. \"'\")"},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.call);
    // A pipe of its own: the state may still hold the file an earlier call opened.
    std::string file = call.call;
    std::replace(file.begin(), file.end(), ' ', '-');
    std::replace(file.begin(), file.end(), '\'', '-');
    const std::string pipe = folder / (file + ".pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string script = call.script;
    if (script.find("PIPE") != std::string::npos) script.replace(script.find("PIPE"), 4, pipe);
    if (call.earlier) {
      std::string earlier = call.earlier;
      earlier.replace(earlier.find("PIPE"), 4, pipe);
      run(earlier, false);
    }
    ShortBudget budget;
    std::future<std::string> outcome =
        std::async(std::launch::async, [&] { return whatOf([&] { run(script, false); }); });
    // Should the call stay held, the test lets it go: a writer with a line ends both.
    bool letGo = false;
    int writer = -1;
    if (outcome.wait_for(TestSupport::kStoppedRunWallLimit) != std::future_status::ready) {
      letGo = true;
      writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
      EXPECT_EQ(::write(writer, "x\n", 2), 2);
    }
    EXPECT_THAT(outcome.get(), HasSubstr(Plugin::ScriptRunBudget::kExceeded));
    EXPECT_FALSE(letGo) << "the call held the run until the test let it go";
    if (writer >= 0) ::close(writer);
    if (call.command) EXPECT_FALSE(pipeHasAReader(pipe)) << "a command was left behind";
    EXPECT_EQ(run("mes('next')", false), "next");
  }
}

// The commands a run started and waited for hold nothing once they have ended: the
// program's descriptors do not grow with them, and once the run's end is due (a library
// call that goes on calling os.execute) no further command starts.
TEST_P(ConfinementTest, AnInstalledScriptsEndedCommandsHoldNothing) {
  const auto before = TestSupport::openDescriptors();
  {
    TestSupport::RunBudgetOf budget(std::chrono::minutes(1));
    // Also commands whose shells leave a job in their groups, which outlives the close.
    for (const char* command : {"true", "sleep 5 >/dev/null 2>&1 & exit 0"}) {
      SCOPED_TRACE(command);
      const std::string counted =
          run(std::string("for i = 1, 300 do io.popen('") + command + "'):close() end "
              "local f = io.popen('ls /proc/" + std::to_string(::getpid()) + "/fd | wc -l') "
              "local n = f:read('*n') f:close() mes(tostring(n))",
              false);
      EXPECT_LT(std::stol(counted), before + 50)
          << counted << " descriptors, " << before << " before";
    }
  }
  // The library calls os.execute for each line, with no instruction of the script between
  // two calls: the first command outlasts the run's time.
  const std::string log = folder / "started";
  {
    ShortBudget budget;
    EXPECT_THAT(whatOf([&] {
                  run("string.gsub('sleep 1\\necho >> " + log + "\\necho >> " + log +
                          "\\n', '[^\\n]+', os.execute)",
                      false);
                }),
                HasSubstr(Plugin::ScriptRunBudget::kExceeded));
  }
  EXPECT_FALSE(std::filesystem::exists(log)) << "a command started after the run's time";
}

// A run that only reads from a command, whose read the interruption ends, ends with its
// time-out: the command it started ends with it (its file, left to the collector, would wait
// for it in whichever run closes it), but a command an earlier run started goes on (a script
// may keep one for its later runs).
TEST_P(ConfinementTest, ACommandEndsWithTheRunThatStartedIt) {
  const std::string started = folder / "started.pipe";
  const std::string kept = folder / "kept.pipe";
  const std::string closed = folder / "closed.pipe";
  for (const std::string& pipe : {started, kept, closed})
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  run("KEPT = io.popen(\": < '" + kept + "'\")", false);
  const std::string calls[] = {
      "io.popen(\": < '" + started + "'\"):read('*l')",
      "KEPT:read('*l')",
      // Held in closing a command of its own: that one is killed, not the kept one.
      "io.popen(\": < '" + closed + "'\"):close()",
  };
  for (const std::string& call : calls) {
    SCOPED_TRACE(call);
    ShortBudget budget;
    EXPECT_THAT(whatOf([&] { run(call, false); }), HasSubstr(Plugin::ScriptRunBudget::kExceeded));
  }
  EXPECT_FALSE(pipeHasAReader(started)) << "the timed-out run's command goes on";
  EXPECT_FALSE(pipeHasAReader(closed)) << "the held close's command goes on";
  EXPECT_TRUE(pipeHasAReader(kept)) << "the earlier run's command was killed";
  // (The look let the kept command's open go: its read ends.)
  EXPECT_EQ(run("mes(tostring(KEPT:read('*a')))", false), "");
}

// A state made anew (its run met its memory bound) closes the files of the commands its
// scripts kept, which waits for each command, and runs its finalizers, outside every run:
// the commands are ended first, a finalizer starts none (os.execute gives -1, as for a shell
// that could not start), and the next run is served at once.
TEST_P(ConfinementTest, AStateMadeAnewEndsTheCommandsItKept) {
  const std::string pipe = folder / "kept.pipe";
  const std::string result = folder / "finalizer";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // (The finalizer writes into a file opened before: the state it runs in is full.)
  run("KEPT = io.popen(\": < '" + pipe + "'\") RESULT = io.open('" + result + "', 'w') "
      "FINAL = newproxy(true) getmetatable(FINAL).__gc = function() "
      "local r = os.execute(\": < '" + pipe + "'\") "
      "RESULT:write(r == -1 and 'refused' or 'ran') RESULT:close() end",
      false);
  const TestSupport::SmallMemory memory(64, 16);
  std::future<std::string> outcome = std::async(std::launch::async, [&] {
    return whatOf([&] { run("local t = {} for i = 1, 1e8 do t[i] = {} end", false); });
  });
  // Should the close stay held, the test lets it go: a writer with a line ends the command.
  int writer = -1;
  const bool held = outcome.wait_for(TestSupport::kStoppedRunWallLimit) != std::future_status::ready;
  if (held) {
    writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    EXPECT_EQ(::write(writer, "x\n", 2), 2);
  }
  EXPECT_THAT(outcome.get(), HasSubstr("memory"));
  EXPECT_FALSE(held) << "the state's close waited for the kept command";
  if (writer >= 0) ::close(writer);
  EXPECT_FALSE(pipeHasAReader(pipe)) << "the kept command outlived its state";
  EXPECT_EQ(run("mes(tostring(KEPT))", false), "nil");
  std::string finalized;
  std::ifstream(result) >> finalized;
  EXPECT_EQ(finalized, "refused");
}

// A state's finalizers run as it closes, outside every run (a state made anew after its run
// met its memory bound, or at the quit): within the state's memory bound all the same.
TEST_P(ConfinementTest, AClosingStatesFinalizersStayWithinItsBound) {
  const std::string result = folder / "finalizer";
  run("RESULT = io.open('" + result + "', 'w') "
      "FINAL = newproxy(true) getmetatable(FINAL).__gc = function() "
      "local made = pcall(string.rep, 'x', 64 * 1024 * 1024) "
      "RESULT:write(made and 'made' or 'refused') RESULT:close() end",
      false);
  const TestSupport::SmallMemory memory(64, 16);
  EXPECT_THAT(whatOf([&] { run("local s = string.rep('x', 100 * 1024 * 1024)", false); }),
              HasSubstr("memory"));
  std::string finalized;
  std::ifstream(result) >> finalized;
  EXPECT_EQ(finalized, "refused") << "the finalizer made 64 MB in a state bound to 16";
}

// A closing state's finalizers get less room than the state holds, so that the collector
// never steps while it closes: Lua 5.1's, stepping inside a finalizer that made more than
// the state held, freed memory still in use, and the program ended on a corrupted heap at
// its quit. A finalizer that makes more fails for its room, state after state.
TEST_P(ConfinementTest, AClosingStatesFinalizersMakeLessThanItHolds) {
  const std::string result = folder / "finalizer";
  const TestSupport::SmallMemory memory(64, 16);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    run("RESULT = io.open('" + result + "', 'w') "
        "FINAL = newproxy(true) getmetatable(FINAL).__gc = function() "
        "local made = pcall(function() for i = 1, 2e4 do local s = string.rep('ab', 50) end end) "
        "RESULT:write(made and 'made' or 'refused') RESULT:close() end",
        false);
    EXPECT_THAT(whatOf([&] { run("local s = string.rep('x', 100 * 1024 * 1024)", false); }),
                HasSubstr("memory"));
    std::string finalized;
    std::ifstream(result) >> finalized;
    EXPECT_EQ(finalized, "refused");
  }
}

// The libraries run a finalizer with their hooks off, so nothing ends one that never returns:
// a state made anew (its run met its memory bound) closes on a thread of its own, which such
// a finalizer holds, while the run's thread goes on and the engine serves the next run. (The
// finalizer looks for its release by renaming the file to itself: the failure's text is
// made once, and is the same string after, where a failed open makes a file handle each
// time, and would soon fail for the closing state's room.)
TEST_P(ConfinementTest, AFinalizerThatNeverReturnsHoldsOnlyItsStatesClose) {
  const std::string release = folder / "release";
  run("FINAL = newproxy(true) getmetatable(FINAL).__gc = function() "
      "while not os.rename('" + release + "', '" + release + "') do end end",
      false);
  const TestSupport::SmallMemory memory(64, 16);
  std::future<std::string> outcome = std::async(std::launch::async, [&] {
    return whatOf([&] { run("local s = string.rep('x', 100 * 1024 * 1024)", false); });
  });
  // Should the run stay held, the test lets the finalizer go.
  const bool held = outcome.wait_for(TestSupport::kStoppedRunWallLimit) != std::future_status::ready;
  if (held) std::ofstream(release) << "x";
  EXPECT_THAT(outcome.get(), HasSubstr("memory"));
  EXPECT_FALSE(held) << "the run's thread waited for its state's finalizer";
  EXPECT_EQ(run("mes(tostring(FINAL))", false), "nil");
  std::ofstream(release) << "x";
}

// Each close left to go on holds its state's memory: with two of them under way, the next
// state made anew stays in its place unused, and installed scripts' runs there fail at once
// (a project's code still runs), until one of the closes has ended; then it closes aside in
// its turn and a new state serves.
TEST_P(ConfinementTest, NoMoreThanTwoStatesGoOnClosingAside) {
  const std::string release = folder / "release";
  const TestSupport::SmallMemory memory(64, 16);
  for (int aside = 0; aside < 3; ++aside) {
    SCOPED_TRACE(aside);
    run("FINAL = newproxy(true) getmetatable(FINAL).__gc = function() "
        "while not os.rename('" + release + "', '" + release + "') do end end",
        false);
    std::future<std::string> outcome = std::async(std::launch::async, [&] {
      return whatOf([&] { run("local s = string.rep('x', 100 * 1024 * 1024)", false); });
    });
    const bool held =
        outcome.wait_for(TestSupport::kStoppedRunWallLimit) != std::future_status::ready;
    if (held) std::ofstream(release) << "x";
    EXPECT_THAT(outcome.get(), HasSubstr("memory"));
    ASSERT_FALSE(held);
  }
  EXPECT_THAT(whatOf([&] { run("mes('served')", false); }), HasSubstr("still closing"));
  // A project's code has states of its own.
  EXPECT_EQ(run("mes('project')", true), "project");
  std::ofstream(release) << "x";
  // The closes end as soon as they see the release.
  std::string served;
  for (int attempt = 0; attempt < 100 && served != "nil"; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    served = TestSupport::outcomeOf([&] { return run("mes(tostring(FINAL))", false); });
  }
  EXPECT_EQ(served, "nil");
}

// A command whose shell has ended may leave a job in its group that reads its pipe slowly: a
// run held writing into that pipe past its time has the job killed, though the shell it was
// started by is gone.
TEST_P(ConfinementTest, AHeldWriteEndsWhenACommandsJobReadsItsPipeSlowly) {
  System::ignoreBrokenPipeSignal();
  const std::string stop = folder / "stop";
  run("SLOW = io.popen([[exec 3<&0; (while [ ! -e '" + stop + "' ]; do "
      "head -c 4096 <&3 >/dev/null; sleep 0.01; done) & exit 0]], 'w') os.execute('sleep 0.3')",
      false);
  ShortBudget budget;
  std::future<std::string> outcome = std::async(std::launch::async, [&] {
    return whatOf([&] { run("SLOW:write(string.rep('x', 16 * 1024 * 1024))", false); });
  });
  // Should the write stay held, the test lets it go: the job stops reading.
  const bool held = outcome.wait_for(TestSupport::kStoppedRunWallLimit) != std::future_status::ready;
  if (held) std::ofstream(stop) << "stop";
  EXPECT_THAT(outcome.get(), HasSubstr(Plugin::ScriptRunBudget::kExceeded));
  EXPECT_FALSE(held) << "the job that read the pipe was not killed";
  std::ofstream(stop) << "stop";
}

// The program ignores SIGPIPE; a command's pipeline still ends when the reader it writes to
// has ended, as it does in a shell: the writer is ended by the signal, not left writing.
TEST_P(ConfinementTest, ACommandsPipelineEndsWithItsReader) {
  System::ignoreBrokenPipeSignal();
  TestSupport::RunBudgetOf budget(std::chrono::seconds(20));
  EXPECT_EQ(TestSupport::outcomeOf([&] {
              return run("mes(io.popen('while :; do echo x; done 2>/dev/null | head -1')"
                         ":read('*a'))",
                         false);
            }),
            "x\n");
}

// With no descriptor left in the program (the script's own io calls leave it a reserve, so the
// test takes the rest once the run waits), the command the held close waits for is still
// ended, though another command of the run comes before it: what the watchdog cannot kill
// through a pidfd of its own it kills through the state's.
TEST_P(ConfinementTest, AHeldCloseEndsWithNoDescriptorLeft) {
  const std::string pipe = folder / "held.pipe";
  const std::string closing = folder / "closing";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Room above the script's reserve for its two commands and the marker, and for what other
  // threads of a loaded test program open meanwhile: the test takes the rest itself below.
  TestSupport::LowDescriptorBound bound(64);
  ASSERT_TRUE(bound.lowered());
  std::future<std::string> outcome;
  {
    TestSupport::RunBudgetOf budget(std::chrono::seconds(1));
    outcome = std::async(std::launch::async, [&] {
      return whatOf([&] {
        run("FIRST = io.popen('sleep 30') "
            "HELD = io.popen(\": < '" + pipe + "'\") "
            "io.open('" + closing + "', 'w'):close() HELD:close()",
            false);
      });
    });
    for (int look = 0; look < 200 && !std::filesystem::exists(closing); ++look)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // From here on every descriptor is taken as soon as it is let go (the marker's, the held
    // close's pipe), until the run ends or the test gives up on it.
    std::vector<System::UniqueDescriptor> taken;
    const auto giveUp = std::chrono::steady_clock::now() + TestSupport::kStoppedRunWallLimit;
    bool held = true;
    while (held && std::chrono::steady_clock::now() < giveUp) {
      TestSupport::takeEveryDescriptor(taken);
      held = outcome.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready;
    }
    taken.clear();
    bound.restore();
    int writer = -1;
    if (held) {
      writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
      EXPECT_EQ(::write(writer, "x\n", 2), 2);
    }
    EXPECT_THAT(outcome.get(), HasSubstr(Plugin::ScriptRunBudget::kExceeded));
    EXPECT_FALSE(held) << "the held close's command was not ended";
    if (writer >= 0) ::close(writer);
  }
  EXPECT_EQ(run("FIRST:close() collectgarbage() mes('next')", false), "next");
}

// A script that keeps the files it opens until none is left leaves the program a reserve of
// its own (its workers' events, the files it writes, the movies it opens): a call that would
// keep another fails then as the library's fails with none left, and the program still
// opens what it needs. Closed, the files are open to the script again.
TEST_P(ConfinementTest, AnInstalledScriptsFilesLeaveTheProgramDescriptors) {
  const struct {
    const char* call;
    const char* answer;
  } calls[] = {
      {"io.open('/dev/null')", "nil /dev/null: Too many open files 24"},
      {"io.open('/dev/null', 'w')", "nil /dev/null: Too many open files 24"},
      // The library's own failures come first, as they would with no descriptor left.
      {"io.open('/dev/null', 'z')", "nil /dev/null: Invalid argument 22"},
      {"io.open('/nonexistent/file')", "nil /nonexistent/file: No such file or directory 2"},
      {"io.tmpfile()", "nil Too many open files 24"},
      {"io.popen('true')", "nil true: Too many open files 24"},
      {"pcall(function() local f = io.lines('/dev/null') return f end)",
       "bad argument #1 to 'lines' (/dev/null: Too many open files) nil"},
      {"pcall(function() local f = io.input('/dev/null') return f end)",
       "bad argument #1 to 'input' (/dev/null: Too many open files) nil"},
      {"pcall(function() local f = io.output('/dev/null') return f end)",
       "bad argument #1 to 'output' (/dev/null: Too many open files) nil"},
  };
  for (const auto& row : calls) {
    SCOPED_TRACE(row.call);
    TestSupport::LowDescriptorBound bound(400);
    ASSERT_TRUE(bound.lowered());
    const std::string answer = TestSupport::outcomeOf([&] {
      return run(std::string("FILL = {} for i = 1, 1000 do FILL[i] = io.open('/dev/null') "
                             "if not FILL[i] then break end end "
                             "local a, b, c = ") +
                     row.call + " mes(tostring(a) .. ' ' .. tostring(b) .. ' ' .. tostring(c))",
                 false);
    });
    // The program's own opens, with the script's files still open.
    EXPECT_TRUE(TestSupport::canOpenDescriptors(64)) << "the script left the program none";
    bound.restore();
    // (An error's message begins with the position of the call.)
    EXPECT_THAT(answer, EndsWith(row.answer));
    EXPECT_EQ(run("for _, f in ipairs(FILL) do f:close() end FILL = nil "
                  "local f = io.open('/dev/null') mes(io.type(f)) f:close()",
                  false),
              "file");
  }
}

// A file that a call gives back into the reserve is closed through the library's own close,
// taken when the call was made: a script that replaced the files' close method kept each one.
TEST_P(ConfinementTest, AFileGivenBackIntoTheReserveIsClosedByTheLibrary) {
  TestSupport::LowDescriptorBound bound(400);
  ASSERT_TRUE(bound.lowered());
  const std::string kept = TestSupport::outcomeOf([&] {
    return run("local methods = getmetatable(io.stdout) local close = methods.close "
               "STOLEN = {} methods.close = function(f) STOLEN[#STOLEN + 1] = f return true end "
               "FILL = {} for i = 1, 1000 do local f = io.open('/dev/null') "
               "if f then FILL[#FILL + 1] = f end end "
               "methods.close = close mes(tostring(#STOLEN))",
               false);
  });
  EXPECT_TRUE(TestSupport::canOpenDescriptors(64)) << "the script left the program none";
  bound.restore();
  EXPECT_EQ(kept, "0");
  run("for _, f in ipairs(FILL) do f:close() end for _, f in ipairs(STOLEN) do f:close() end "
      "FILL = nil STOLEN = nil",
      false);
}

// A script that makes a wrapped io call its own library call (LuaJIT's debug library reaches
// a C function's upvalues) nests the calls without end, where no hook counts a step: the
// nesting is bounded, and the call fails as a C stack overflow instead of ending the program.
TEST_P(ConfinementTest, AnIoCallMadeItsOwnLibraryCallFailsInsteadOfEndingTheProgram) {
  if (GetParam() != std::string("luaJIT")) GTEST_SKIP() << "Lua 5.1 keeps C upvalues from Lua";
  for (const char* call : {"open", "lines", "tmpfile"}) {
    SCOPED_TRACE(call);
    EXPECT_THAT(run(std::string("debug.setupvalue(io.") + call + ", 1, io." + call + ") "
                    "local ok, e = pcall(io." + call + ", '/dev/null') "
                    "mes(tostring(ok) .. ' ' .. tostring(e))",
                    false),
                AllOf(::testing::StartsWith("false "), HasSubstr("C stack overflow")));
  }
}

// A command that fits the system's bound of one argument only as it was given fails as the
// library's io.popen fails (the C library's error, the command as it was given), and does
// not run: started again as it was given, it would run outside a group of its own.
TEST_P(ConfinementTest, ACommandTooLongToRunInAGroupOfItsOwnFailsAsTheLibraryFails) {
  const std::string made = folder / "made";
  // The message names the command as it was given (its spaces first), and the error.
  EXPECT_EQ(run("local c = 'touch " + made + "' "
                "local f, e, n = io.popen(string.rep(' ', 131050 - #c) .. c) "
                "mes(tostring(f) .. ' ' .. tostring(e:sub(1, 3) == '   ') .. ' ' .. type(n))",
                false),
            "nil true number");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(made));
}

// While an installed script waits for its command, the program's signals stay as they are
// (the C library's system() ignores SIGINT in the whole program meanwhile, so a quit asked
// by SIGINT was lost): a SIGINT then reaches the program's own handler. The command's
// status comes back as the library's os.execute gives it.
std::atomic<int> interruptsTaken{0};

TEST_P(ConfinementTest, AnInstalledScriptsCommandLeavesTheProgramsSignalsAlone) {
  struct sigaction own {};
  own.sa_handler = [](int) { ++interruptsTaken; };
  sigemptyset(&own.sa_mask);
  struct sigaction saved {};
  ASSERT_EQ(::sigaction(SIGINT, &own, &saved), 0);
  interruptsTaken = 0;
  const std::string pipe = folder / "pipe";
  const std::string started = folder / "started";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  TestSupport::RunBudgetOf budget(std::chrono::minutes(1));
  std::future<std::string> printed = std::async(std::launch::async, [&] {
    return TestSupport::outcomeOf([&] {
      return run("mes(tostring(os.execute(\"touch '" + started + "'; : < '" + pipe +
                     "'; exit 3\")))",
                 false);
    });
  });
  // The command has started, and waits on the pipe until the test opens it (a loaded machine
  // can take seconds to start a shell).
  for (int look = 0; look < 3000 && !std::filesystem::exists(started); ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  struct sigaction during {};
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &during), 0);
  EXPECT_EQ(during.sa_handler, own.sa_handler) << "SIGINT's handler changed during the command";
  ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
  for (int look = 0; look < 1000 && interruptsTaken == 0; ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(interruptsTaken, 1) << "the SIGINT did not reach the program's handler";
  // The shell opens the pipe to read a moment after it marked its start: until then a
  // writer finds no reader.
  int writer = -1;
  for (int look = 0; look < 3000 && writer < 0; ++look) {
    writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GE(writer, 0);
  if (writer >= 0) ::close(writer);
  EXPECT_EQ(printed.get(), "768");
  ::sigaction(SIGINT, &saved, nullptr);
}

// A command runs in a session of its own, which its shell leads: started from a terminal,
// the program's commands are no group of the terminal's session that job control stops when
// they touch it (a command that reads the terminal, or sets its modes).
TEST_P(ConfinementTest, AnInstalledScriptsCommandRunsInASessionOfItsOwn) {
  const std::string written = folder / "session";
  run("os.execute(\"echo $$ $(cut -d' ' -f6 /proc/$$/stat) > '" + written + "'\")", false);
  long shell = 0;
  long session = 0;
  std::ifstream(written) >> shell >> session;
  EXPECT_GT(shell, 0);
  EXPECT_EQ(session, shell);
  EXPECT_NE(session, static_cast<long>(::getsid(0)));
}

// A run whose time is not up is never interrupted: its read of a pipe waits for the line,
// however many looks of the watchdog pass meanwhile.
TEST_P(ConfinementTest, AnInstalledScriptsCallWaitsWhileItsTimeLasts) {
  const std::string pipe = folder / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  TestSupport::RunBudgetOf budget(std::chrono::minutes(1));
  std::future<std::string> printed = std::async(std::launch::async, [&] {
    return TestSupport::outcomeOf(
        [&] { return run("mes(tostring(io.open([[" + pipe + "]], 'r'):read('*l')))", false); });
  });
  for (int look = 0; look < 1000; ++look) {
    if (!Plugin::ScriptRunBudget::runsInProgress(std::chrono::seconds(1))
             .value_or(std::vector<std::string>{})
             .empty())
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Several looks of the watchdog (one every 100 ms while a run goes on).
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(::write(writer, "line\n", 5), 5);
  EXPECT_EQ(printed.get(), "line");
  ::close(writer);
}

}  // namespace
