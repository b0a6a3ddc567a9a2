// coroutine.resume and coroutine.wrap on Lua 5.1.
#include <cstring>

#include "script/lua_bounded_helpers.h"
#include "script/script_confinement.h"

namespace Plugin::Bounded {

namespace {

// Why `thread` cannot be resumed from `state`, in the library's words; null when it can: it
// has yielded, or has not begun.
const char* notSuspended(const LuaFunctions& lua, lua_State* state, lua_State* thread) {
  if (state == thread) return "cannot resume running coroutine";
  switch (lua.lua_status(thread)) {
    case LUA_YIELD:
      return nullptr;
    case 0: {
      lua_Debug frame;
      if (lua.lua_getstack(thread, 0, &frame) > 0) return "cannot resume normal coroutine";
      return lua.lua_gettop(thread) == 0 ? "cannot resume dead coroutine" : nullptr;
    }
    default:
      return "cannot resume dead coroutine";
  }
}

// Resumes `thread` with the `count` values on top of `state`'s stack, as the library's
// resume does on Lua 5.1, and follows the run into the coroutine and back out
// (ScriptRunBudget::switchThread): every coroutine has a hook of its own there, and a
// coroutine whose single instructions take long (comparing long texts) must stop once the
// run's time is up, not only at its own next look at the clock, thousands of instructions on.
// Leaves the coroutine's values (true) or its error (false) on the stack; the count of
// values, or -1 for an error. Nothing here raises while the coroutine is the thread followed.
int resumeFollowed(const LuaFunctions& lua, lua_State* state, lua_State* thread, int count) {
  checkCallDepth(lua, state);
  if (!lua.lua_checkstack(thread, count)) lua.luaL_error(state, "too many arguments to resume");
  if (const char* refusal = notSuspended(lua, state, thread)) {
    lua.lua_pushstring(state, refusal);
    return -1;
  }
  lua.lua_xmove(state, thread, count);
  if (lua.lua_setlevel) lua.lua_setlevel(state, thread);
  lua_State* previous = ScriptRunBudget::switchThread(thread);
  const int status = lua.lua_resume(thread, count);
  if (previous) ScriptRunBudget::switchThread(previous);
  if (status != 0 && status != LUA_YIELD) {
    lua.lua_xmove(thread, state, 1);
    return -1;
  }
  const int results = lua.lua_gettop(thread);
  if (!lua.lua_checkstack(state, results + LUA_MINSTACK))
    lua.luaL_error(state, "too many results to resume");
  lua.lua_xmove(thread, state, results);
  return results;
}

}  // namespace

// coroutine.resume on Lua 5.1.
int resume51(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  lua_State* thread = lua.lua_tothread(state, 1);
  if (!thread) return lua.luaL_argerror(state, 1, "coroutine expected");
  const int results = resumeFollowed(lua, state, thread, lua.lua_gettop(state) - 1);
  if (results < 0) {
    lua.lua_pushboolean(state, 0);
    lua.lua_insert(state, -2);
    return 2;
  }
  lua.lua_pushboolean(state, 1);
  lua.lua_insert(state, -(results + 1));
  return results + 1;
}

namespace {

// A function coroutine.wrap gives on Lua 5.1: resumes its coroutine (upvalue 1) and ends as
// the library's does, with the coroutine's values, or with its error raised again, a text
// with the caller's position in front.
int wrapped51(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  lua_State* thread = lua.lua_tothread(state, lua_upvalueindex(1));
  const int results = resumeFollowed(lua, state, thread, lua.lua_gettop(state));
  if (results >= 0) return results;
  if (lua.lua_isstring(state, -1)) {
    lua.luaL_where(state, 1);
    lua.lua_insert(state, -2);
    lua.lua_concat(state, 2);
  }
  return lua.lua_error(state);
}

}  // namespace

// coroutine.wrap on Lua 5.1: the library's create (upvalue 1) makes the coroutine. A value
// that is not a Lua function is refused here, in the library's words and naming wrap.
int wrap51(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  lua.lua_settop(state, 1);
  bool luaFunction = lua.lua_type(state, 1) == LUA_TFUNCTION;
  if (luaFunction) {
    lua_Debug function;
    lua.lua_pushvalue(state, 1);
    lua.lua_getinfo(state, ">S", &function);
    luaFunction = std::strcmp(function.what, "C") != 0;
  }
  if (!luaFunction) return lua.luaL_argerror(state, 1, "Lua function expected");
  lua.lua_pushvalue(state, lua_upvalueindex(1));
  lua.lua_insert(state, 1);
  lua.lua_call(state, 1, 1);
  lua.lua_pushcclosure(state, wrapped51, 1);
  return 1;
}

}  // namespace Plugin::Bounded
