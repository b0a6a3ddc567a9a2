#include "script/script_confinement.h"

#include <atomic>

#include "script/lua_module.h"
#include "system/exception.h"

namespace Plugin {

namespace {

constexpr const char* kConfinerKey = "velumo.confine";
constexpr const char* kEvaluatorKey = "velumo.evaluate";
constexpr const char* kRunGlobalsKey = "velumo.globals";

// Run with the state's full globals as `_G` and the names of the interface's global
// functions as its one argument; returns the confiner and the evaluator.
constexpr const char* kBootstrap = R"lua(
local interface = ...
local G = _G
local pairs, type, error, setfenv, loadstring = pairs, type, error, setfenv, loadstring
local byte, concat = string.byte, table.concat
-- Compiled code never calls the count hook that bounds a run, so the engine interprets.
local jitoff = jit and jit.off
if jitoff then jitoff() end

local function copy(source, except)
  local result = {}
  for key, value in pairs(source) do
    if not (except and except[key]) then result[key] = value end
  end
  return result
end

local E = {}
for _, name in G.ipairs({"assert", "error", "ipairs", "next", "pairs", "pcall", "print",
    "select", "tonumber", "tostring", "type", "unpack", "xpcall", "rawequal", "rawget",
    "rawset", "setmetatable", "getmetatable", "collectgarbage", "_VERSION"}) do
  E[name] = G[name]
end
for name in interface:gmatch("%S+") do E[name] = G[name] end
E.string = copy(string, {dump = true})
E.table = copy(table)
E.math = copy(math)
E.coroutine = copy(coroutine)
if G.bit then E.bit = copy(G.bit) end
E.os = {clock = os.clock, time = os.time, date = os.date, difftime = os.difftime}
E._G = E

local function confine(chunk)
  setfenv(chunk, E)
  if jitoff then jitoff(chunk, true) end
  -- The host reads obj from the state's globals: both tables see the same one.
  E.obj = G.obj
  return chunk
end

-- Loaded code stays confined, and only text loads: a compiled chunk can break the
-- interpreter's memory safety.
local function loadText(text, name)
  if type(text) ~= "string" then return nil, "only text can be loaded" end
  if byte(text, 1) == 27 then return nil, "compiled chunks cannot be loaded" end
  local chunk, message = loadstring(text, name)
  if not chunk then return nil, message end
  return confine(chunk)
end
E.loadstring = loadText
E.load = function(source, name)
  if type(source) == "function" then
    local parts = {}
    while true do
      local part = source()
      if part == nil or part == "" then break end
      if type(part) ~= "string" then return nil, "reader function must return a string" end
      parts[#parts + 1] = part
    end
    source = concat(parts)
  end
  return loadText(source, name)
end

local function evaluate(source)
  local chunk, message = loadstring("return " .. source, "=value")
  if not chunk then error(message, 0) end
  return (confine(chunk)())
end

return confine, evaluate
)lua";

std::atomic<long long> limitMilliseconds{5000};
std::atomic<bool> runsStopped{false};

// The budget of the run this thread is in: its deadline and its engine's entry points.
struct RunDeadline {
  std::chrono::steady_clock::time_point at = std::chrono::steady_clock::time_point::max();
  const LuaFunctions* lua = nullptr;
};
thread_local RunDeadline currentDeadline;

constexpr int kCheckEvery = 4096;  // instructions between two looks at the clock

// Called by the library every kCheckEvery instructions. No C++ object lives in this frame:
// the error leaves it by a long jump. Once the time is up it fires at every instruction,
// so a script that catches the error in pcall is stopped again at its next instruction
// outside the protected call, until the error reaches the run.
void budgetHook(lua_State* state, lua_Debug*) {
  if (!currentDeadline.lua || !ScriptRunBudget::expired()) return;
  currentDeadline.lua->lua_sethook(state, budgetHook, LUA_MASKCOUNT, 1);
  currentDeadline.lua->luaL_error(state, "%s", ScriptRunBudget::kExceeded);
}

}  // namespace

void installConfinement(const LuaFunctions& lua, lua_State* state, const luaL_Reg* globals) {
  std::string names;
  for (const luaL_Reg* entry = globals; entry->name; ++entry) {
    names += entry->name;
    names += ' ';
  }
  if (lua.luaL_loadstring(state, kBootstrap) != 0 ||
      (lua.lua_pushstring(state, names.c_str()), lua.lua_pcall(state, 1, 2, 0) != 0)) {
    const char* message = lua.lua_tolstring(state, -1, nullptr);
    const std::string note = message ? message : "";
    lua.lua_settop(state, 0);
    throw System::makeException("Plugin::installConfinement", "script confinement failed.", note);
  }
  lua.lua_setfield(state, LUA_REGISTRYINDEX, kEvaluatorKey);
  lua.lua_setfield(state, LUA_REGISTRYINDEX, kConfinerKey);
}

void pushRunGlobals(const LuaFunctions& lua, lua_State* state) {
  lua.lua_getfield(state, LUA_REGISTRYINDEX, kRunGlobalsKey);
  if (lua.lua_type(state, -1) == LUA_TTABLE) return;
  lua.lua_settop(state, -2);
  lua.lua_pushvalue(state, LUA_GLOBALSINDEX);
}

void pushConfiner(const LuaFunctions& lua, lua_State* state) {
  lua.lua_getfield(state, LUA_REGISTRYINDEX, kConfinerKey);
}

bool pushEvaluated(const LuaFunctions& lua, lua_State* state, const std::string& source) {
  lua.lua_getfield(state, LUA_REGISTRYINDEX, kEvaluatorKey);
  lua.lua_pushstring(state, source.c_str());
  return lua.lua_pcall(state, 1, 1, 0) == 0;
}

ScriptRunBudget::ScriptRunBudget(const LuaFunctions& lua, lua_State* state)
    : lua_(lua), state_(state), savedDeadline_(currentDeadline.at) {
  savedFunctions_ = currentDeadline.lua;
  currentDeadline.at = std::chrono::steady_clock::now() + limit();
  currentDeadline.lua = &lua;
  lua.lua_sethook(state, budgetHook, LUA_MASKCOUNT, kCheckEvery);
}

ScriptRunBudget::~ScriptRunBudget() {
  lua_.lua_sethook(state_, nullptr, 0, 0);
  currentDeadline.at = savedDeadline_;
  currentDeadline.lua = savedFunctions_;
}

bool ScriptRunBudget::expired() {
  if (!currentDeadline.lua) return false;
  return runsStopped.load(std::memory_order_relaxed) ||
         std::chrono::steady_clock::now() >= currentDeadline.at;
}

void ScriptRunBudget::stopAllRuns() { runsStopped.store(true); }

void ScriptRunBudget::allowRuns() { runsStopped.store(false); }

std::chrono::milliseconds ScriptRunBudget::limit() {
  return std::chrono::milliseconds(limitMilliseconds.load());
}

void ScriptRunBudget::setLimit(std::chrono::milliseconds limit) {
  limitMilliseconds.store(limit.count());
}

}  // namespace Plugin
