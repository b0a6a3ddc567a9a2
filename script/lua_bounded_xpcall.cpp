// xpcall with the run's budget out of the script's reach. The library calls the handler of
// an error that the budget's hook raised from inside the hook, where no hook fires: a
// handler that loops could never be stopped, and one that made something else of the error
// would let the run go on. The replacement hands the library a handler of its own, which
// gives the error back as it is once the run's time or memory is spent, and otherwise calls
// the script's handler. Called by the Lua library, whose errors are long jumps: no C++
// object with a destructor is alive in these frames.
#include <string>

#include "script/lua_bounded_steps.h"
#include "script/script_confinement.h"

namespace Plugin::Bounded {

namespace {

bool budgetSpent() { return ScriptRunBudget::spent() || ScriptRunBudget::expired(); }

// Lua 5.1's handler. Its upvalue: the script's handler; its one argument: the error.
int budgetedHandler(lua_State* state) {
  if (budgetSpent()) return 1;
  const LuaFunctions& lua = entryPoints();
  checkCallDepth(lua, state);
  lua.lua_pushvalue(state, lua_upvalueindex(1));
  lua.lua_insert(state, 1);
  lua.lua_call(state, lua.lua_gettop(state) - 1, 1);
  return 1;
}

// Lua 5.1's xpcall, with the script's handler guarded.
int xpcall51(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  lua.luaL_checkany(state, 2);
  lua.lua_settop(state, 2);
  checkCallDepth(lua, state);
  lua.lua_pushcclosure(state, budgetedHandler, 1);
  lua.lua_insert(state, 1);  // the guarded handler, then the function
  const int status = lua.lua_pcall(state, 0, LUA_MULTRET, 1);
  lua.lua_pushboolean(state, status == 0);
  lua.lua_replace(state, 1);
  return lua.lua_gettop(state);
}

// Whether the run's budget is spent, for the LuaJIT replacement below.
int spent(lua_State* state) {
  entryPoints().lua_pushboolean(state, budgetSpent());
  return 1;
}

// LuaJIT's xpcall lets a coroutine yield inside the protected function, which a C function
// calling lua_pcall could not: there the replacement is Lua code around the library's own
// xpcall, which checks the arguments as the library does (LuaJIT's xpcall takes a function
// as the handler, and passes the arguments after it on) and calls it as a tail call.
constexpr const char* kJitXpcall = R"lua(
local xpcall, spent, select, type, error = ...
local function guard(handler)
  return function(message)
    if spent() then return message end
    return handler(message)
  end
end
return function(...)
  local count = select('#', ...)
  local f, handler = ...
  if count < 1 then error("bad argument #1 to 'xpcall' (value expected)", 2) end
  if type(handler) ~= 'function' then
    error("bad argument #2 to 'xpcall' (function expected, got " ..
          (count < 2 and 'no value' or type(handler)) .. ")", 2)
  end
  return xpcall(f, guard(handler), select(3, ...))
end
)lua";

}  // namespace

void installXpcall(const LuaFunctions& lua, lua_State* state, bool luaJit) {
  const int top = lua.lua_gettop(state);
  if (!luaJit) {
    lua.lua_pushcclosure(state, xpcall51, 0);
    lua.lua_setfield(state, LUA_GLOBALSINDEX, "xpcall");
    return;
  }
  if (lua.luaL_loadbuffer(state, kJitXpcall, std::char_traits<char>::length(kJitXpcall),
                          "=xpcall") == 0) {
    const char* const arguments[] = {"xpcall", nullptr, "select", "type", "error"};
    for (const char* name : arguments) {
      if (name)
        lua.lua_getfield(state, LUA_GLOBALSINDEX, name);
      else
        lua.lua_pushcclosure(state, spent, 0);
    }
    if (lua.lua_pcall(state, 5, 1, 0) == 0) {
      lua.lua_setfield(state, LUA_GLOBALSINDEX, "xpcall");
      return;
    }
  }
  // Only a state out of memory at its making gets here; it is not used.
  lua.lua_settop(state, top);
  lua.luaL_error(state, "xpcall could not be installed");
}

}  // namespace Plugin::Bounded
