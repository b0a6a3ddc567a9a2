// Code that comes with a project runs in Lua states of its own: whatever it does to its
// tables, metatables, globals, collector or memory, the program goes on, and installed
// scripts see the real library. Installed scripts cannot end the program through their
// tables either, and every run has a memory bound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "../system/log_capture.h"
#include "../system/scoped_logger.h"
#include "../system/unread_stream.h"
#include "edit/project.h"
#include "effect/effect_item_string.h"
#include "lua_test_support.h"
#include "script/script_confinement.h"
#include "system/object_run_budget.h"

namespace {

using TestSupport::kStoppedRunWallLimit;
using TestSupport::LogCapture;
using TestSupport::RunBudgetOf;
using TestSupport::ScriptFixture;
using TestSupport::SmallMemory;
using TestSupport::threadProcessorTime;
using TestSupport::whatOf;
using ::testing::HasSubstr;

using ProjectCodeIsolationTest = TestSupport::EngineRunTest;

// Starts `run` on a thread of its own and stops every run a moment later, as the program's
// quit does: what the run threw, or a note that it did not end within 3 seconds.
std::string whatTheQuitEnds(const std::function<void()>& run) {
  auto running = std::async(std::launch::async, [&] { return whatOf(run); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Plugin::ScriptRunBudget::stopAllRuns();
  const auto stopped = running.wait_for(std::chrono::seconds(3));
  Plugin::ScriptRunBudget::allowRuns();
  if (stopped != std::future_status::ready) return "(the run did not end within 3 s)";
  return running.get();
}

// Gives the run's script the parameter "v" of Lua source `source` (the local v); its item.
Effect::EffectItemString& addValue(ScriptFixture& fixture, const std::string& source) {
  auto item = std::make_unique<Effect::EffectItemString>(fixture.effect.items, "v", source,
                                                         Effect::ItemType::ScriptString1);
  Effect::EffectItemString& value = *item;
  fixture.effect.addScriptItem("@local v", std::move(item));
  return value;
}

INSTANTIATE_TEST_SUITE_P(Engines, ProjectCodeIsolationTest, ::testing::Values("lua", "luaJIT"));

// A project's print writes to the program's log at the verbose level, one line a call, never
// to its standard output, and what one run prints there is bounded: a run that prints a
// megabyte a hundred times, with a standard output nobody reads, ends at once, and the next
// run prints again.
TEST_P(ProjectCodeIsolationTest, PrintGoesToTheLogWithinABoundAndNeverWaits) {
  const struct {
    const char* script;
    const char* line;
  } lines[] = {
      {"print('a', 1, nil, true)", "a\t1\tnil\ttrue"},
      {"print()", ""},
      {"print(setmetatable({}, {__tostring = function() return 'shown' end}), 'x')",
       "shown\tx"},
      {"print(string.rep('y', 5000))", "yyyy"},
  };
  for (const auto& entry : lines) {
    SCOPED_TRACE(entry.script);
    LogCapture log;
    EXPECT_EQ(run(entry.script, true), "");
    std::vector<LogCapture::Record> printed = log.records();
    std::erase_if(printed,
                  [](const LogCapture::Record& record) { return record.level != "VERBOSE"; });
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_THAT(printed[0].text, ::testing::StartsWith(entry.line));
    EXPECT_LE(printed[0].text.size(), 1000u);
    EXPECT_EQ(printed[0].place, "test");
  }
  {
    LogCapture log;
    EXPECT_THAT(
        whatOf([&] { run("print(setmetatable({}, {__tostring = function() end}))", true); }),
        HasSubstr("'tostring' must return a string to 'print'"));
  }
  LogCapture log;
  std::string outcome;
  std::size_t written = 0;
  bool waited = false;
  {
    // Nothing of the test's own is written meanwhile: the stream's lock may be held by a
    // write of the run that waits.
    TestSupport::UnreadStream output(STDOUT_FILENO, stdout);
    auto running = std::async(std::launch::async, [&] {
      return TestSupport::outcomeOf([&] {
        return run("local s = string.rep('x', 2^20) for i = 1, 100 do print(s) end "
                   "for i = 1, 1e5 do print() end mes('done')",
                   true);
      });
    });
    waited = running.wait_for(TestSupport::kStoppedRunWallLimit) != std::future_status::ready;
    written = output.drain(running).size();
    outcome = running.get();
  }
  EXPECT_FALSE(waited) << "the run waited for the standard output";
  EXPECT_EQ(outcome, "done");
  EXPECT_EQ(written, 0u);
  std::size_t bytes = 0;
  const std::vector<std::string> printed = log.texts("VERBOSE");
  for (const std::string& line : printed) bytes += line.size();
  EXPECT_LE(bytes, Plugin::ScriptRunBudget::kMostPrinted);
  EXPECT_GT(bytes, Plugin::ScriptRunBudget::kMostPrinted / 2);
  ASSERT_FALSE(printed.empty());
  EXPECT_THAT(printed.back(), HasSubstr("the rest is left out"));
  log.clear();
  EXPECT_EQ(run("print('again')", true), "");
  EXPECT_THAT(log.texts("VERBOSE"), ::testing::ElementsAre("again"));
}

// debug_print of any script writes to the log within a bound of a run: one loop cannot fill
// the log file with its lines. The lines past it are left out, their number is said once
// after the run, and the next run writes again.
TEST_P(ProjectCodeIsolationTest, DebugPrintStaysWithinABoundOfARun) {
  for (const bool fromProject : {true, false}) {
    SCOPED_TRACE(fromProject ? "project" : "installed");
    LogCapture log;
    EXPECT_EQ(run("for i = 1, 5000 do debug_print(string.rep('z', 900)) end mes('done')",
                  fromProject),
              "done");
    const std::vector<std::string> lines = log.texts("SCRIPT");
    std::size_t bytes = 0;
    std::size_t notices = 0;
    for (const std::string& line : lines) {
      bytes += line.size();
      if (line.find("were left out of the log past its bound") != std::string::npos) ++notices;
    }
    EXPECT_LE(bytes, Plugin::ScriptRunBudget::kMostDebugPrinted);
    EXPECT_GT(bytes, Plugin::ScriptRunBudget::kMostDebugPrinted / 2);
    EXPECT_EQ(notices, 1u);
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines.back(), ::testing::StartsWith(std::to_string(5000 - (lines.size() - 1)) +
                                                    " records ("));
    log.clear();
    EXPECT_EQ(run("debug_print('again')", fromProject), "");
    EXPECT_THAT(log.texts("SCRIPT"), ::testing::ElementsAre("again"));
  }
}

// What a script hands to the log (print, debug_print, its error) is one record on one line:
// a line break cannot start a record of the script's choosing, nor an escape sequence reach
// the terminal that shows the log. Its control characters are shown escaped; print's own
// tabs between its values stay tabs. Code of either origin.
TEST_P(ProjectCodeIsolationTest, AScriptsTextIsOneLogRecordOnOneLine) {
  const std::string forged = "[12/16 00:00:00] [ERROR] [App::run] FORGED";
  const struct {
    std::string script;
    const char* level;
    std::string text;
  } cases[] = {
      {"debug_print('line1\\n" + forged + "')", "SCRIPT", "line1\\n" + forged},
      {"debug_print('\\27[2J\\27]0;title\\7 esc\\0\\127 \\0012')", "SCRIPT",
       "\\27[2J\\27]0;title\\7 esc\\0\\127 \\0012"},
      // U+0085 (next line) and U+009B (the terminal's one-byte escape), as UTF-8; a lone
      // byte 9B is no character and shows as U+FFFD.
      {"debug_print('a\\194\\133b\\194\\155c\\155d')", "SCRIPT", "a\\u{85}b\\u{9b}c\uFFFDd"},
      {"print('p1\\r\\n" + forged + "', 'b\\tc', 3)", "VERBOSE",
       "p1\\r\\n" + forged + "\tb\\tc\t3"},
  };
  for (const bool fromProject : {true, false}) {
    for (const auto& entry : cases) {
      SCOPED_TRACE(std::string(fromProject ? "project: " : "installed: ") + entry.script);
      // An installed script's print is the library's: only project code's goes to the log.
      if (!fromProject && entry.level == std::string("VERBOSE")) continue;
      LogCapture log;
      EXPECT_EQ(run(entry.script, fromProject), "");
      EXPECT_THAT(log.texts(entry.level), ::testing::ElementsAre(entry.text));
    }
    // A run's error: the record of the error and the exception its caller logs.
    SCOPED_TRACE(fromProject ? "project's error" : "installed script's error");
    LogCapture log;
    const std::string what =
        whatOf([&] { run("error('boom\\n" + forged + "\\27[31m', 0)", fromProject); });
    EXPECT_EQ(what, "boom\\n" + forged + "\\27[31m");
    EXPECT_THAT(log.texts("SCRIPT"), ::testing::ElementsAre("boom\\n" + forged + "\\27[31m"));
  }
}

// With the log's standard error on for every level and standard error a pipe nobody reads, a
// project's print and debug_print never hold its run: their lines for standard error wait
// within a bound, what does not fit is left out, and the log file says so once. Whatever
// reaches standard error in the end counts every line: written, or in the number of those
// left out.
TEST_P(ProjectCodeIsolationTest, PrintNeverWaitsForAStandardErrorNobodyReads) {
  TestSupport::ScopedLogger logger("DebuggerLogLevel=1\nFileLogLevel=1\n");
  constexpr int kLines = 1000;
  std::string outcome;
  std::string written;
  bool waited = false;
  bool flushed = false;
  {
    TestSupport::UnreadStream error(STDERR_FILENO, stderr);
    auto running = std::async(std::launch::async, [&] {
      return TestSupport::outcomeOf([&] {
        return run("for i = 1, " + std::to_string(kLines) +
                       " do debug_print('line ' .. i .. ' ' .. ('y'):rep(900)) print('p') end "
                       "mes('done')",
                   true);
      });
    });
    // A watchdog, far beyond the run's own time: a run held by standard error never ends.
    waited = running.wait_for(std::chrono::seconds(60)) != std::future_status::ready;
    written = error.drain(running);
    outcome = running.get();
    auto flushing = std::async(std::launch::async, [] {
      return System::Logger::flushStandardError(std::chrono::seconds(60));
    });
    written += error.drain(flushing);
    flushed = flushing.get();
  }
  EXPECT_FALSE(waited) << "the run waited for standard error";
  EXPECT_EQ(outcome, "done");
  EXPECT_TRUE(flushed);
  const std::string file = logger.fileText();
  std::size_t notices = 0;
  for (std::size_t at = file.find("standard error's reader does not take the lines");
       at != std::string::npos; at = file.find("standard error's reader does not take", at + 1))
    ++notices;
  EXPECT_EQ(notices, 1u);
  EXPECT_THAT(file, HasSubstr("line " + std::to_string(kLines) + " yyy"));
  // Each debug_print's line reached standard error or was counted among those left out.
  std::size_t shown = 0;
  for (std::size_t at = written.find("] [SCRIPT] [test] line "); at != std::string::npos;
       at = written.find("] [SCRIPT] [test] line ", at + 1))
    ++shown;
  std::size_t leftOut = 0;
  const std::string counted = " lines were left out of standard error here";
  for (std::size_t at = written.find(counted); at != std::string::npos;
       at = written.find(counted, at + 1)) {
    std::size_t start = at;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(written[start - 1]))) --start;
    leftOut += std::stoul(written.substr(start, at - start));
  }
  EXPECT_GT(leftOut, 0u);
  // print's lines are VERBOSE too: every line of the run is in one of the two counts.
  std::size_t printed = 0;
  for (std::size_t at = written.find("] [VERBOSE] [test] p\n"); at != std::string::npos;
       at = written.find("] [VERBOSE] [test] p\n", at + 1))
    ++printed;
  EXPECT_EQ(shown + printed + leftOut, 2u * kLines);
}

// A standard error that takes every line at once (a plain file) gets every line of a run's
// burst of debug_print: lines are left out of it only where its reader takes none.
TEST_P(ProjectCodeIsolationTest, ABurstOfLinesReachesAStandardErrorThatTakesThemAll) {
  TestSupport::ScopedLogger logger("DebuggerLogLevel=2\nFileLogLevel=2\n");
  constexpr int kLines = 5000;
  testing::internal::CaptureStderr();
  const std::string outcome = TestSupport::outcomeOf([&] {
    return run("for i = 1, " + std::to_string(kLines) + " do debug_print('line ' .. i) end "
               "mes('done')", true);
  });
  EXPECT_TRUE(System::Logger::flushStandardError(std::chrono::seconds(30)));
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(outcome, "done");
  std::size_t shown = 0;
  for (std::size_t at = written.find("] [SCRIPT] [test] line "); at != std::string::npos;
       at = written.find("] [SCRIPT] [test] line ", at + 1))
    ++shown;
  EXPECT_EQ(shown, std::size_t{kLines});
  EXPECT_THAT(written, ::testing::Not(HasSubstr("left out of standard error")));
}

// Tables with metamethods that raise, where the host reads and writes the object variables
// and the globals: the host never calls them, whatever the script's origin.
TEST_P(ProjectCodeIsolationTest, RaisingMetatablesOnTheHostsTablesEndNothing) {
  const char* probes[] = {
      "obj.ox=nil setmetatable(obj,{__index=function() error('x') end})",
      "obj.ox=nil setmetatable(obj,{__newindex=function() error('x') end})",
      "obj.ox=nil setmetatable(obj,{__index=function(t, k) while true do end end})",
      "setmetatable(_G,{__index=function() error('x') end, __newindex=function() error('x') end})",
      "package = setmetatable({}, {__newindex=function() error('x') end})",
      "obj = setmetatable({}, {__index=function() error('x') end})",
      // An installed script's debug library reaches the registry.
      "debug.setmetatable(debug.getregistry(), {__index=function() error('x') end})",
  };
  for (const bool fromProject : {true, false}) {
    for (const char* probe : probes) {
      SCOPED_TRACE(std::string(fromProject ? "project: " : "installed: ") + probe);
      fixture.context.outputView.x = 3.0f;
      LogCapture log;
      // A probe may fail (a later one meets an earlier one's metatable on the globals).
      whatOf([&] { run(probe, fromProject); });
      // The next runs of the same origin find the object variables the host wrote.
      EXPECT_EQ(run("mes(tostring(rawget(obj, 'frame')))", fromProject), "0");
      EXPECT_EQ(run("obj.ox = 9", fromProject), "");
      EXPECT_FLOAT_EQ(fixture.context.outputView.x, 9.0f);
    }
  }
  EXPECT_EQ(engine->depth(), 0);
}

// The host finds a run's global table in the registry, which an installed script's debug
// library can give a metatable: it reads it raw, outside any protected call.
TEST_P(ProjectCodeIsolationTest, TheRegistryIsReadRaw) {
  run("debug.setmetatable(debug.getregistry(), {__index=function() error('x') end})", false);
  auto instance = fixture.instance(*engine);
  lua_State* state = dynamic_cast<Plugin::LuaInstance&>(*instance).luaState();
  const Plugin::LuaFunctions& lua = engine->functions();
  Plugin::pushRunGlobals(lua, state);
  EXPECT_TRUE(lua.lua_rawequal(state, -1, LUA_GLOBALSINDEX));
  lua.lua_settop(state, 0);
}

// Error objects of every kind become the run's script error: nothing of theirs runs.
TEST_P(ProjectCodeIsolationTest, AnyErrorObjectBecomesTheRunsError) {
  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"error(setmetatable({}, {__tostring=function() error('y') end}))",
       "(error object is a table value)"},
      {"error()", "(error object is a nil value)"},
      {"error(print)", "(error object is a function value)"},
      {"error(42)", "42"},
      {"error(string.rep('e', 100000), 0)", "eeee"},
  };
  for (const bool fromProject : {true, false}) {
    for (const auto& entry : cases) {
      SCOPED_TRACE(entry.script);
      LogCapture log;
      const std::string what = whatOf([&] { run(entry.script, fromProject); });
      EXPECT_THAT(what, HasSubstr(entry.error));
      EXPECT_LE(what.size(), 8192u);
      ASSERT_EQ(log.texts("SCRIPT").size(), 1u);
      EXPECT_EQ(run("mes('next')", fromProject), "next");
    }
  }
}

// A project's code that is a compiled chunk is refused as the confined load refuses one (the
// engine does not check what a compiled chunk's code does); the next run runs.
TEST_P(ProjectCodeIsolationTest, AProjectsCodeThatIsACompiledChunkIsRefused) {
  for (const char* chunk : {"\033LJ\002\n", "\033Lua\x51", "\033"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(chunk)));
    LogCapture log;
    EXPECT_THAT(whatOf([&] { run(chunk, true); }), HasSubstr("compiled chunks cannot be loaded"));
    EXPECT_EQ(run("mes('next')", true), "next");
  }
}

// What a project's code changes stays with it: the string library and its metatable, obj
// and its functions, the globals, the collector and the random generator of installed
// scripts are as they were.
TEST_P(ProjectCodeIsolationTest, AProjectsCodeChangesNothingAnInstalledScriptSees) {
  // Installed scripts' own random numbers, with and without project code in between.
  const std::string expected =
      run("math.randomseed(7) math.random() mes(tostring(math.random()))", false);
  run("math.randomseed(7) math.random()", false);
  run(R"(
getmetatable("").__index.format = function() return "PWNED" end
string.format = function() return "PWNED" end
getmetatable("").__index.rep = nil
obj.draw = nil
obj.mes = function() end
rawset(obj, "getvalue", 5)
leaked = "yes"
collectgarbage("stop")
math.randomseed(99)
for i = 1, 10 do math.random() end
)",
      true);
  EXPECT_EQ(run("mes(tostring(math.random()))", false), expected);
  EXPECT_EQ(run(R"(mes(string.format("%d", 5) .. ("%d"):format(6) .. ("x"):rep(2) .. " " ..
  type(obj.draw) .. type(obj.getvalue) .. " " .. tostring(leaked)))",
                false),
            "56xx functionfunction nil");
  // The collector runs again for the next run of the project's code.
  EXPECT_EQ(run(R"(
local before = collectgarbage("count")
for i = 1, 200000 do local t = {i} end
mes(collectgarbage("count") - before < 4000 and "collected" or "grew"))",
                true),
            "collected");
}

// A parameter's Lua source came with the project: it is evaluated in the project's own
// state, sees the object's variables as the script does, and reaches the installed script
// as plain data only.
TEST_P(ProjectCodeIsolationTest, AParametersValueReachesAnInstalledScriptAsPlainData) {
  Effect::EffectItemString& value = addValue(fixture, "1");
  fixture.context.frame = 7;
  const struct {
    const char* source;
    const char* printed;
  } cases[] = {
      {"obj.frame * 2", "14"},
      {"{1, 'two', {x = true}, f = print}", "1two true nil"},
      {"(function() getmetatable('').__index.format = function() return 'PWNED' end "
       "return 5 end)()",
       "5"},
  };
  const std::string script = R"(
if type(v) == "table" then
  mes(v[1] .. v[2] .. " " .. tostring(v[3].x) .. " " .. tostring(v.f))
else
  mes(string.format("%d", v))
end)";
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.source);
    value.value = entry.source;
    EXPECT_EQ(run(script, false), entry.printed);
  }
  // A value nested too deep fails the run; its error names the parameter.
  value.value = "(function() local t = {} for i = 1, 40 do t = {t} end return t end)()";
  LogCapture log;
  EXPECT_THAT(whatOf([&] { run(script, false); }),
              HasSubstr("parameter value too deep (parameter \"v\")"));
  value.value = "1";
  EXPECT_EQ(run(script, false), "1");
}

// The copy keeps what Lua's tables are: a table that a value holds in several places is one
// table in the copy, and a table that holds itself still does.
TEST_P(ProjectCodeIsolationTest, AValuesSharedTablesStayShared) {
  addValue(fixture,
           "(function() local e = {x = 1} local t = {e, e, {e}} t.self = t "
           "t[4] = {{{{{{{{{{e}}}}}}}}}} return t end)()");
  EXPECT_EQ(run("mes(tostring(v[1] == v[2]) .. tostring(v[3][1] == v[1]) .. "
                "tostring(v.self == v) .. tostring(v[4][1][1][1][1][1][1][1][1][1][1] == v[1]) "
                ".. v[1].x)",
                false),
            "truetruetruetrue1");
}

// The copy of a value into the installed script's state is part of the run: every table,
// entry and text it makes counts against the memory bound of the project's code, beside what
// the state that evaluated the value holds (the value itself). A value refused fails the
// run, names its parameter, and leaves nothing of its copy behind, however often it comes.
TEST_P(ProjectCodeIsolationTest, TheCopyOfAValueCountsAgainstTheRunsBound) {
  SmallMemory bound(24, 48);
  // Each value takes more than 12 MB in the state that makes it, which has room for it
  // (a table's slot takes 16 bytes in Lua 5.1, 8 in LuaJIT).
  const std::string references = std::string(GetParam()) == "lua" ? "1e6" : "2e6";
  const struct {
    const char* name;
    std::string source;
  } cases[] = {
      {"one table referenced a million times",
       "local e = {} local t = {} for i = 1, " + references + " do t[i] = e end return t"},
      {"many small tables", "local t = {} for i = 1, 1.5e5 do t[i] = {} end return t"},
      {"many texts",
       "local t = {} for i = 1, 8e4 do t[i] = string.rep('x', 100) .. i end return t"},
  };
  Effect::EffectItemString& value = addValue(fixture, "1");
  const auto& installed = engine->pooledState(Plugin::LuaBase::StateKind::Installed, 0);
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    for (int again = 0; again < 2; ++again) {
      // The state of the project's code lets go of the value before.
      value.value = "(function() collectgarbage() " + entry.source + " end)()";
      LogCapture log;
      EXPECT_THAT(whatOf([&] { run("mes(type(v))", false); }),
                  HasSubstr("parameter value too large (24 MB) (parameter \"v\")"));
      ASSERT_EQ(log.texts("SCRIPT").size(), 1u);
      EXPECT_THAT(log.texts("SCRIPT")[0], HasSubstr("(parameter \"v\")"));
      EXPECT_LT(installed.memory->used, std::size_t{24} << 20);
    }
    value.value = "{1, 2}";
    EXPECT_EQ(run("mes(type(v))", false), "table");
  }
}

// The copies of earlier runs are garbage in the installed script's state once those runs
// ended, and do not pile up there: a frame of many objects, each with a value that fits,
// keeps the state within the bound of one run's copies.
TEST_P(ProjectCodeIsolationTest, TheCopiesOfManyRunsDoNotPileUpInTheInstalledState) {
  SmallMemory bound(24, 48);
  // Tables of their own each time, of about 6 MB in either state (each table with its
  // entry takes 112 bytes of the heap in Lua 5.1).
  addValue(fixture,
           "(function() collectgarbage() local t = {} for i = 1, 6e4 do t[i] = {i} end "
           "return t end)()");
  const auto& installed = engine->pooledState(Plugin::LuaBase::StateKind::Installed, 0);
  std::size_t most = 0;
  for (int object = 0; object < 12; ++object) {
    SCOPED_TRACE(object);
    ASSERT_EQ(run("mes(#v)", false), "60000");
    most = std::max(most, installed.memory->used);
  }
  // One run's copy, the garbage of the copies before the next collection (a quarter of the
  // bound), what the script holds, and the pages its heap keeps for the next run's blocks.
  EXPECT_LT(most, (std::size_t{16} << 20) + Plugin::ScriptMemory::kIdleKept);
}

// The copy looks at the run's clock as it goes: a copy of much work and little memory (a
// long text that a value holds in many places, which the installed state holds once but
// compares each time) ends with the run's budget, and at once when the program quits.
TEST_P(ProjectCodeIsolationTest, ALongCopyEndsWithTheRunsBudgetAndAtTheQuit) {
  addValue(fixture,
           "(function() local s = string.rep('x', 2^20) local t = {} "
           "for i = 1, 2e5 do t[i] = s end return t end)()");
  const std::chrono::milliseconds budget(200);
  const std::chrono::milliseconds margin(1500);
  {
    LogCapture log;
    RunBudgetOf shortBudget(budget);
    const auto start = std::chrono::steady_clock::now();
    const auto worked = threadProcessorTime();
    EXPECT_THAT(whatOf([&] { run("mes(#v)", false); }),
                HasSubstr(std::string(Plugin::ScriptRunBudget::kExceeded) + " (parameter \"v\")"));
    EXPECT_LT(threadProcessorTime() - worked, budget + margin);
    EXPECT_LT(std::chrono::steady_clock::now() - start, budget + kStoppedRunWallLimit);
  }
  LogCapture log;
  EXPECT_THAT(whatTheQuitEnds([&] { run("mes(#v)", false); }),
              HasSubstr(Plugin::ScriptRunBudget::kExceeded));
}

// Several values that each fit the project's bound do not add up past it in an installed
// script's state: the copies are counted by their bytes, all of a run's values together
// (each a text of its own: one text held by several values is one text in the copy).
TEST_P(ProjectCodeIsolationTest, ParameterValuesTogetherStayWithinTheProjectsBound) {
  SmallMemory bound(24, 48);
  for (int index = 0; index < 5; ++index) {
    fixture.effect.addScriptItem(
        "@local v" + std::to_string(index),
        std::make_unique<Effect::EffectItemString>(
            fixture.effect.items, "v" + std::to_string(index),
            "(function() collectgarbage() return ('" + std::to_string(index) +
                "'):rep(6 * 2^20) end)()",
            Effect::ItemType::ScriptString1));
  }
  LogCapture log;
  EXPECT_THAT(whatOf([&] { run("mes(#v0 + #v4)", false); }),
              ::testing::AnyOf(HasSubstr("parameter value too large"),
                               HasSubstr(Plugin::kMemoryExceeded)));
  EXPECT_LT(engine->pooledState(Plugin::LuaBase::StateKind::Installed, 0).memory->used,
            std::size_t{8} << 20);
}

// What a chunk of the project's code does to its global table (a metatable whose
// __newindex runs code of its own) is not run by the host when it binds the next chunk.
TEST_P(ProjectCodeIsolationTest, BindingAChunkRunsNoCodeOfTheProject) {
  run(R"(obj = nil
setmetatable(_G, {__newindex = function(t, k, v) rawset(t, "ran", (rawget(t, "ran") or 0) + 1)
  rawset(t, k, v) end}))",
      true);
  EXPECT_EQ(run("mes(tostring(rawget(_G, 'ran')) .. ' ' .. type(obj.load))", true),
            "nil function");
}

// What a run prints is bounded, and counts against the run's memory bound with its heap.
TEST_P(ProjectCodeIsolationTest, PrintedTextIsBoundedAndCounted) {
  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"mes(string.rep('a', 2^20 + 1))", "printed text too long"},
      {"local s = string.rep('a', 1000) for i = 1, 2000 do mes(s) end", "printed text too long"},
      {"local s = string.rep('a', 16777216) for i = 1, 200 do mes(s) end",
       "printed text too long"},
  };
  for (const bool fromProject : {true, false}) {
    for (const auto& entry : cases) {
      SCOPED_TRACE(entry.script);
      LogCapture log;
      EXPECT_THAT(whatOf([&] { run(entry.script, fromProject); }), HasSubstr(entry.error));
    }
    // 1 MB of printed text fits in itself, but not beside a heap under a bound of 1 MB
    // that holds the printed text without it.
    SmallMemory bound(1, 1);
    const std::string printing =
        "collectgarbage() local s = string.rep('a', 2^18) collectgarbage() ";
    EXPECT_EQ(run(printing + "mes(#s)", fromProject), "262144");
    LogCapture log;
    EXPECT_THAT(whatOf([&] { run(printing + "for i = 1, 4 do mes(s) end", fromProject); }),
                HasSubstr(Plugin::kMemoryExceeded));
  }
}

// The states of a project's code hold their memory against one bound together, on both
// engines and at every nesting level (an object's script control run through obj.effect takes
// the next level): what one keeps in its globals after its run leaves every later run that
// much less, until it lets go of it, or until the project's states are gone with it.
TEST_P(ProjectCodeIsolationTest, AProjectsStatesShareOneMemoryBound) {
  SmallMemory bound(24, 48);
  Edit::Project().reset();
  // 14 MB in pieces of a megabyte, so that making them takes little beside what is kept.
  const std::string keep =
      "KEEP = {} for i = 1, 14 do KEEP[i] = string.rep(string.char(64 + i), 2^20) "
      "collectgarbage() end mes('kept')";
  const auto other = TestSupport::makeEngine(GetParam() == std::string("lua") ? "luaJIT" : "lua");
  const auto runOn = [&](Plugin::LuaBase& on) {
    auto instance = fixture.instance(on);
    instance->projectCode = true;
    instance->executeEffect(keep);
    return instance->scriptText;
  };
  EXPECT_EQ(run(keep, true), "kept");
  {
    LogCapture log;
    const auto outer = fixture.instance(*engine);
    EXPECT_THAT(whatOf([&] { runOn(*engine); }), HasSubstr(Plugin::kMemoryExceeded));
    EXPECT_THAT(whatOf([&] { runOn(*other); }), HasSubstr(Plugin::kMemoryExceeded));
  }
  std::size_t held = 0;
  for (int level = 0; level < 2; ++level)
    held += engine->pooledState(Plugin::LuaBase::StateKind::Project, level).memory->used;
  held += other->pooledState(Plugin::LuaBase::StateKind::Project, 0).memory->used;
  EXPECT_LE(held, std::size_t{24} << 20);
  // Let go, the room is there again.
  EXPECT_EQ(run("KEEP = nil collectgarbage() mes('let go')", true), "let go");
  EXPECT_EQ(runOn(*other), "kept");
  // The states of a project before count no more, even before they are made anew.
  Edit::Project().reset();
  EXPECT_EQ(runOn(*engine), "kept");
}

// A project's globals last from run to run of the same project (its text blocks and script
// controls share them), and are gone once another project is opened.
TEST_P(ProjectCodeIsolationTest, AProjectsGlobalsAreGoneWithTheProject) {
  run("counter = (counter or 0) + 1", true);
  EXPECT_EQ(run("counter = counter + 1 mes(tostring(counter))", true), "2");
  Edit::Project().reset();
  EXPECT_EQ(run("mes(tostring(counter))", true), "nil");
}

// A run for a project closed meanwhile (a text measured on a thread of its own while
// another project was opened) runs in that project's states: it sees nothing the code of the
// project opened since left, and leaves nothing that code sees.
TEST_P(ProjectCodeIsolationTest, ARunForAProjectClosedMeanwhileLeavesNothingToTheNext) {
  const uint64_t closed = Edit::Project::resetCount();
  Edit::Project().reset();
  run("mine = 'opened'", true);
  {
    const Edit::Project::RunsFor runsFor(closed);
    EXPECT_EQ(run("mes(tostring(mine)) left = 'closed'", true), "nil");
  }
  EXPECT_EQ(run("mes(tostring(left))", true), "nil");
}

// The states of a project's code at deeper levels go once the next project's code takes a
// level above them: what they hold no longer stays in memory (nor counts anywhere).
TEST_P(ProjectCodeIsolationTest, TheDeeperStatesOfAnEarlierProjectGoWithIt) {
  const uint64_t earlier = Edit::Project::resetCount();
  std::shared_ptr<std::atomic<std::size_t>> earlierSum;
  {
    const Edit::Project::RunsFor runsFor(earlier);
    engine->pooledState(Plugin::LuaBase::StateKind::Project, 0);
    earlierSum = engine->pooledState(Plugin::LuaBase::StateKind::Project, 2).memory->shared;
  }
  ASSERT_TRUE(earlierSum);
  EXPECT_GT(earlierSum->load(), 0u);
  Edit::Project().reset();
  engine->pooledState(Plugin::LuaBase::StateKind::Project, 0);
  EXPECT_EQ(earlierSum->load(), 0u) << "a state of the earlier project's code still holds memory";
}

// Past its memory bound a run fails with its own error, whether or not it caught the
// refusal; its state is made anew and the next run works.
TEST_P(ProjectCodeIsolationTest, ARunPastItsMemoryBoundFailsAndTheNextWorks) {
  SmallMemory bound(24, 48);
  const char* hogs[] = {
      "local t = {} for i = 1, 60 do t[i] = string.rep('x', 1e8) end",
      "local t = {} for i = 1, 60 do t[i] = string.rep('x' .. i, 1e6) end",
      "big = {} for i = 1, 1e9 do big[i] = i end",
      "local s = 'x' while true do s = s .. s end",
      "pcall(function() local t = {} for i = 1, 1e9 do t[i] = {} end end) mes('caught')",
  };
  for (const bool fromProject : {true, false}) {
    for (const char* hog : hogs) {
      SCOPED_TRACE(hog);
      LogCapture log;
      EXPECT_THAT(whatOf([&] { run(hog, fromProject); }), HasSubstr(Plugin::kMemoryExceeded));
      ASSERT_EQ(log.texts("SCRIPT").size(), 1u);
      EXPECT_THAT(log.texts("SCRIPT")[0], HasSubstr(fromProject ? "(24 MB)" : "(48 MB)"));
      // The state the hog filled is gone: the next one starts small.
      EXPECT_EQ(run("mes(tostring(big))", fromProject), "nil");
      const auto kind = fromProject ? Plugin::LuaBase::StateKind::Project
                                    : Plugin::LuaBase::StateKind::Installed;
      EXPECT_LT(engine->pooledState(kind, 0).memory->used, std::size_t{8} << 20);
    }
  }
}

// Every run ends at once when the program quits, wherever it is.
TEST_P(ProjectCodeIsolationTest, StoppingAllRunsEndsALongRunAtOnce) {
  for (const bool fromProject : {true, false}) {
    EXPECT_THAT(whatTheQuitEnds([&] { run("while true do end", fromProject); }),
                HasSubstr(Plugin::ScriptRunBudget::kExceeded));
    EXPECT_EQ(run("mes('next')", fromProject), "next");
  }
}

// A run of work given up from another thread (the preview leaves its frame) ends at its next
// look at its budget, long before its time is up, also when the script catches the error;
// it is no failure of the script (no SCRIPT line), and the next run goes on as ever.
TEST_P(ProjectCodeIsolationTest, GivingUpTheThreadsWorkEndsItsRunAtOnce) {
  const TestSupport::RunBudgetOf longBudget(std::chrono::seconds(60));
  const char* spinners[] = {
      "while true do end",
      "while true do pcall(function() while true do end end) end",
  };
  for (const bool fromProject : {true, false}) {
    for (const char* spinner : spinners) {
      SCOPED_TRACE(std::string(spinner) + (fromProject ? " (project)" : " (installed)"));
      LogCapture log;
      System::ObjectRunBudget::Cancel cancel;
      auto running = std::async(std::launch::async, [&] {
        const System::ObjectRunBudget::Cancellable cancellable(&cancel);
        return whatOf([&] { run(spinner, fromProject); });
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_EQ(running.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
      cancel.raise();
      const auto stopped = running.wait_for(std::chrono::seconds(10));
      ASSERT_EQ(stopped, std::future_status::ready);
      EXPECT_THAT(running.get(), HasSubstr(Plugin::ScriptRunBudget::kExceeded));
      EXPECT_TRUE(log.texts("SCRIPT").empty());
      EXPECT_EQ(run("mes('next')", fromProject), "next");
    }
  }
}

// A Lua error outside every protected call would end the process through the library's
// panic: it becomes an exception, and the state is made anew for the next run.
TEST(LuaPanicTest, AnUnprotectedErrorBecomesAnExceptionAndTheStateIsMadeAnew) {
  // LuaJIT raises its errors as exceptions of its own, which the test framework's handlers
  // would catch before any panic: only the C library panics.
  Plugin::LuaScript engine;
  ScriptFixture fixture;
  {
    auto instance = fixture.instance(engine);
    lua_State* state = dynamic_cast<Plugin::LuaInstance&>(*instance).luaState();
    const Plugin::LuaFunctions& lua = engine.functions();
    lua.lua_pushstring(state, "outside");
    EXPECT_THROW(lua.lua_error(state), Plugin::LuaPanic);
  }
  EXPECT_EQ(fixture.run(engine, "mes('next')"), "next");
}

}  // namespace
