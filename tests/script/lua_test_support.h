#pragma once
// A script effect on an object of a small scene, runs of its script on a real Lua engine,
// and the means to give a run's state a C function of the test.
#include <dlfcn.h>
#include <time.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "../system/exception_text.h"
#include "edit/scene.h"
#include "effect/effect_context.h"
#include "effect/effect_item_number.h"
#include "effect/script_effect.h"
#include "effect/script_movement.h"
#include "script/lua_base.h"
#include "script/lua_bounded_library.h"
#include "script/lua_instance.h"
#include "script/lua_module.h"
#include "script/script_confinement.h"

namespace TestSupport {

// Memory bounds of a few megabytes for the runs of one test.
class SmallMemory {
 public:
  SmallMemory(std::size_t projectMegabytes, std::size_t installedMegabytes) {
    Plugin::ScriptLimits::setMemory(projectMegabytes << 20, installedMegabytes << 20);
  }
  ~SmallMemory() { Plugin::ScriptLimits::setMemory(project_, installed_); }

 private:
  std::size_t project_ = Plugin::ScriptLimits::projectMemory();
  std::size_t installed_ = Plugin::ScriptLimits::installedMemory();
};

// Makes `function` the global `name` of the run's state (the engine's table has no entry
// for pushing C functions: the test takes it from the same library).
inline void setGlobalFunction(Plugin::LuaBase& engine, Plugin::ScriptPluginInstance& instance,
                              const char* name, lua_CFunction function) {
  void* library = ::dlopen(engine.libraryFile.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  auto push = reinterpret_cast<decltype(&::lua_pushcclosure)>(::dlsym(library, "lua_pushcclosure"));
  ::dlclose(library);
  ASSERT_NE(push, nullptr);
  lua_State* state = dynamic_cast<Plugin::LuaInstance&>(instance).luaState();
  push(state, function, 0);
  engine.functions().lua_setfield(state, LUA_GLOBALSINDEX, name);
}

// The forms of a table a script hands to an interface function, each a one-line Lua
// function `form` that returns its table dressed: plain; with a metatable whose __index and
// __newindex raise; with one whose lookups and stores go round in a loop (the table is its
// own __index and __newindex). A function that touches a script's table raw does the same
// with all three, and no metamethod of the script runs in the middle of the host's work.
inline constexpr const char* kTableForms[] = {
    "local function form(t) return t end",
    "local function form(t) local function no(_, k) error('metamethod ran: ' .. tostring(k)) end"
    " return setmetatable(t, {__index = no, __newindex = no}) end",
    "local function form(t) local m = {} m.__index = t m.__newindex = t"
    " return setmetatable(t, m) end",
};

// The script with the table form `form` in front of it. The first line is the same for
// every form, so that error texts (which name the chunk by its first line) and line
// numbers agree between the forms.
inline std::string withTableForm(const char* form, const std::string& script) {
  return std::string("--\n") + form + "\n" + script;
}

// What a run ends with: what it printed, or "failed: " and its error.
inline std::string outcomeOf(const std::function<std::string()>& run) {
  try {
    return run();
  } catch (const std::exception& failure) {
    return std::string("failed: ") + failure.what();
  }
}

// Runs `script` once in each table form through `run` (which returns what a run printed and
// throws when it fails): the plain form ends with `expected` in its outcome, the others end
// exactly as it did, and after each the engine still serves a plain run.
inline void expectTheSameInEveryTableForm(const std::function<std::string(const std::string&)>& run,
                                          const std::string& script, const std::string& expected) {
  std::string plain;
  for (const char* form : kTableForms) {
    SCOPED_TRACE(form);
    const std::string outcome = outcomeOf([&] { return run(withTableForm(form, script)); });
    if (form == kTableForms[0]) {
      EXPECT_NE(outcome.find(expected), std::string::npos) << outcome;
      plain = outcome;
    } else {
      EXPECT_EQ(outcome, plain);
    }
    EXPECT_EQ(outcomeOf([&] { return run("mes('next')"); }), "next");
  }
}

// The engine a parameterised test runs on: "lua" for the Lua 5.1 engine, else LuaJIT.
inline std::unique_ptr<Plugin::LuaBase> makeEngine(const std::string& name) {
  if (name == "lua") return std::make_unique<Plugin::LuaScript>();
  return std::make_unique<Plugin::LuaJitScript>();
}

struct ScriptFixture {
  ScriptFixture() : effect("test") {
    effect.createResource();
    effect.record()->name = "test";
    effect.record()->directory = "/scripts/dir";
    scene.rate = 30;
    scene.scale = 1;
    scene.width = 640;
    scene.height = 360;
    context.scene = &scene;
  }

  std::unique_ptr<Plugin::ScriptPluginInstance> instance(Plugin::LuaBase& engine) {
    return engine.createEffectInstance(effect, context);
  }
  // One whole run; the text `mes` wrote.
  std::string run(Plugin::LuaBase& engine, const std::string& script) {
    auto run = instance(engine);
    run->executeEffect(script);
    return run->scriptText;
  }

  Edit::Scene scene{1, 1};
  Effect::ScriptFilter effect;
  Effect::EffectContext context;
};

// A script movement with the number item it moves, for movement runs.
struct MovementFixture {
  MovementFixture() { movement.record.name = "move"; }
  std::unique_ptr<Plugin::ScriptPluginInstance> instance(Plugin::LuaBase& engine,
                                                         const Effect::EffectContext& context) {
    return engine.createMovementInstance(movement, track, section, context);
  }

  Effect::ScriptMovement movement{"move"};
  Effect::EffectItemList items;
  Effect::EffectItemNumber track{items, "X", 0, 0, 100, 1};
  Effect::SectionPosition section;
};

// The processor time this thread has used so far. How much work a run did past its deadline
// is measured with it: on a busy machine the wall clock also counts the time the thread
// waited for a processor, which no run can shorten.
inline std::chrono::nanoseconds threadProcessorTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// A run that is stopped by its budget waits for nothing: on the wall clock it ends well
// within this, however busy the machine.
inline constexpr std::chrono::seconds kStoppedRunWallLimit{10};

// The runs of one test get `limit` as their time budget; the program's comes back after.
class RunBudgetOf {
 public:
  explicit RunBudgetOf(std::chrono::milliseconds limit) { Plugin::ScriptRunBudget::setLimit(limit); }
  ~RunBudgetOf() { Plugin::ScriptRunBudget::setLimit(saved_); }
  RunBudgetOf(const RunBudgetOf&) = delete;
  RunBudgetOf& operator=(const RunBudgetOf&) = delete;

 private:
  std::chrono::milliseconds saved_ = Plugin::ScriptRunBudget::limit();
};

// The Lua functions with which TestState prints results: `keep` passes its arguments on,
// `show` prints every value it gets, `iterate` what an iterator gives, `sorted` a table after
// table.sort, `entries` a table's entries under number keys, in the order of their keys.
// They use only the base library, so that both states print alike.
inline constexpr const char* kLibraryHarness = R"lua(
local function text(v)
  if type(v) == 'string' then return '"' .. v .. '"' end
  return type(v) == 'table' and 'table' or tostring(v)
end
function keep(...) return ... end
function show(...)
  local out = ''
  for i = 1, select('#', ...) do out = out .. text((select(i, ...))) .. ',' end
  return out
end
function iterate(f, ...)
  local ok, it = pcall(f, ...)
  if not ok then return 'error ' .. it end
  local out = ''
  for i = 1, 50 do
    local r = {pcall(it)}
    if not r[1] then return out .. 'error ' .. r[2] end
    if r[2] == nil then return out end
    out = out .. show(unpack(r, 2)) .. ';'
  end
  return out .. '...'
end
function entries(t)
  local keys = {}
  for k in pairs(t) do
    if type(k) == 'number' then keys[#keys + 1] = k end
  end
  table.sort(keys)
  local out = ''
  for _, k in ipairs(keys) do out = out .. k .. '=' .. text(rawget(t, k)) .. ' ' end
  return out
end
function sorted(t, f)
  local ok, message = pcall(table.sort, t, f)
  local out = tostring(ok) .. ' ' .. tostring(message) .. ':'
  for i = 1, #t do out = out .. text(t[i]) .. ' ' end
  return out
end
)lua";

// A new state with the engine's standard libraries, with our functions
// (installBoundedLibrary) or with its own, for comparing their results.
class TestState {
 public:
  TestState(const Plugin::LuaFunctions& lua, bool bounded) : lua_(lua), state_(lua.luaL_newstate()) {
    lua.luaL_openlibs(state_);
    if (bounded) Plugin::installBoundedLibrary(lua, state_);
    EXPECT_EQ(evaluateChunk(kLibraryHarness), "");
  }
  ~TestState() { lua_.lua_close(state_); }
  TestState(const TestState&) = delete;
  TestState& operator=(const TestState&) = delete;

  // The printed results of the Lua expression `expression`, or its error. The expression's
  // calls are no tail calls (they are arguments of `keep`): LuaJIT would otherwise drop the
  // caller's frame, and with it the function's name and position in an error.
  std::string evaluate(const std::string& expression) {
    return evaluateChunk("return show(pcall(function() return keep(" + expression + ") end))");
  }

 private:
  std::string evaluateChunk(const std::string& chunk) {
    std::string result;
    if (lua_.luaL_loadstring(state_, chunk.c_str()) != 0 ||
        lua_.lua_pcall(state_, 0, 1, 0) != 0)
      result = "chunk failed: ";
    size_t length = 0;
    if (const char* text = lua_.lua_tolstring(state_, -1, &length)) result.append(text, length);
    lua_.lua_settop(state_, 0);
    return result;
  }

  const Plugin::LuaFunctions& lua_;
  lua_State* state_;
};

// A test run on each engine (its parameter: "lua" or "luaJIT") with a script filter on an
// object of a small scene.
class EngineRunTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { engine = makeEngine(GetParam()); }

  // One run of `script` as code from a project (confined) or from an installed file; the
  // text it printed.
  std::string run(const std::string& script, bool fromProject) {
    auto instance = fixture.instance(*engine);
    instance->projectCode = fromProject;
    instance->executeEffect(script);
    return instance->scriptText;
  }

  std::unique_ptr<Plugin::LuaBase> engine;
  ScriptFixture fixture;
};

}  // namespace TestSupport
