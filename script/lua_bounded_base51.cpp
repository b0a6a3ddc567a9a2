// The base functions of Lua 5.1 whose one call can work long (tonumber, print and
// collectgarbage), replaced by ports of the library's C code that count their steps.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "script/lua_bounded_helpers.h"

namespace Plugin::Bounded {

// tonumber(v [, base]): converting a text costs a step for each 64 characters.
int tonumber51(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  const int base = optInt51(lua, state, 2, 10);
  if (base == 10) {
    lua.luaL_checkany(state, 1);
    spendSteps(lua, state, static_cast<long>(stringLength(lua, state, 1) >> 6));
    if (lua.lua_isnumber(state, 1)) {
      lua.lua_pushnumber(state, lua.lua_tonumber(state, 1));
      return 1;
    }
  } else {
    size_t length = 0;
    const char* text = lua.luaL_checklstring(state, 1, &length);
    if (!(2 <= base && base <= 36)) lua.luaL_argerror(state, 2, "base out of range");
    spendSteps(lua, state, static_cast<long>(length >> 6));
    char* end = nullptr;
    const unsigned long number = std::strtoul(text, &end, base);
    if (text != end) {
      while (std::isspace(uchar(*end))) ++end;
      if (*end == '\0') {
        lua.lua_pushnumber(state, static_cast<lua_Number>(number));
        return 1;
      }
    }
  }
  lua.lua_pushnil(state);
  return 1;
}

// print(...): each argument goes through the global tostring, which with a __tostring
// metamethod is Lua code; what is written costs a step for each kilobyte.
int print51(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  const int count = lua.lua_gettop(state);
  lua.lua_getfield(state, LUA_GLOBALSINDEX, "tostring");
  checkCallDepth(lua, state);
  Steps steps{state, &lua};
  for (int i = 1; i <= count; ++i) {
    lua.lua_pushvalue(state, -1);
    lua.lua_pushvalue(state, i);
    lua.lua_call(state, 1, 1);
    size_t length = 0;
    const char* text = lua.lua_tolstring(state, -1, &length);
    if (!text) return lua.luaL_error(state, "'tostring' must return a string to 'print'");
    spend(steps, 1 + static_cast<long>(length >> 10));
    if (i > 1) std::fputs("\t", stdout);
    std::fputs(text, stdout);
    lua.lua_settop(state, -2);
  }
  std::fputs("\n", stdout);
  return 0;
}

// collectgarbage([option [, arg]]): a collection costs by the size of the heap.
int collectgarbage51(lua_State* state) {
  static const char* const kOptions[] = {"stop",  "restart",  "collect",    "count",
                                         "step",  "setpause", "setstepmul", nullptr};
  static const int kWhat[] = {LUA_GCSTOP, LUA_GCRESTART,  LUA_GCCOLLECT,   LUA_GCCOUNT,
                              LUA_GCSTEP, LUA_GCSETPAUSE, LUA_GCSETSTEPMUL};
  const LuaFunctions& lua = entryPoints();
  const int what = kWhat[lua.luaL_checkoption(state, 1, "collect", kOptions)];
  const int argument = optInt51(lua, state, 2, 0);
  if (what == LUA_GCCOLLECT || what == LUA_GCSTEP)
    spendCollection(lua, state, what == LUA_GCCOLLECT, argument);
  const int result = lua.lua_gc(state, what, argument);
  switch (what) {
    case LUA_GCCOUNT:
      lua.lua_pushnumber(state, result + lua.lua_gc(state, LUA_GCCOUNTB, 0) / 1024.0);
      break;
    case LUA_GCSTEP:
      lua.lua_pushboolean(state, result);
      break;
    default:
      lua.lua_pushnumber(state, result);
      break;
  }
  return 1;
}

}  // namespace Plugin::Bounded
