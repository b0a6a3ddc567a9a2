// The table functions whose one call can move or visit many elements (insert, remove, maxn,
// foreach, foreachi and unpack), replaced by ports of the library's C code that count their
// steps.
#include <cstdint>

#include "script/lua_bounded_helpers.h"

namespace Plugin::Bounded {

namespace {

// An integer argument as each engine's library reads it: Lua 5.1 truncates its lua_Integer
// to an int (luaL_checkint); LuaJIT converts the number to a 32-bit integer directly.
template <bool kLuaJit>
int checkInt(const LuaFunctions& lua, lua_State* state, int index) {
  if constexpr (kLuaJit)
    return truncateToInt32(lua.luaL_checknumber(state, index));
  else
    return static_cast<int>(lua.luaL_checkinteger(state, index));
}

}  // namespace

// table.insert(t, [pos,] value). The elements from pos on move up one at a time, raw, as in
// the library; a far position (a negative one moves everything from there to the length)
// counts a step for each.
template <bool kLuaJit>
int insert(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  lua.luaL_checktype(state, 1, LUA_TTABLE);
  // The first empty element, in the libraries' int.
  int end = static_cast<int>(static_cast<long long>(lua.lua_objlen(state, 1)) + 1);
  int position = end;
  switch (lua.lua_gettop(state)) {
    case 2:
      break;
    case 3: {
      position = checkInt<kLuaJit>(lua, state, 2);
      if (position > end) end = position;
      Steps steps{state, &lua};
      for (int i = end; i > position; --i) {
        lua.lua_rawgeti(state, 1, i - 1);
        lua.lua_rawseti(state, 1, i);
        spend(steps, 1);
      }
      break;
    }
    default:
      return lua.luaL_error(state, "wrong number of arguments to 'insert'");
  }
  lua.lua_rawseti(state, 1, position);
  return 0;
}

// table.remove(t [, pos]) of Lua 5.1 (LuaJIT's is Lua code, which the hook bounds).
int remove51(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  lua.luaL_checktype(state, 1, LUA_TTABLE);
  const int end = static_cast<int>(lua.lua_objlen(state, 1));
  int position = optInt51(lua, state, 2, end);
  if (!(1 <= position && position <= end)) return 0;
  lua.lua_rawgeti(state, 1, position);
  Steps steps{state, &lua};
  for (; position < end; ++position) {
    lua.lua_rawgeti(state, 1, position + 1);
    lua.lua_rawseti(state, 1, position);
    spend(steps, 1);
  }
  lua.lua_pushnil(state);
  lua.lua_rawseti(state, 1, end);
  return 1;
}

// table.maxn(t): the largest positive numeric key. One call visits the whole table, whose
// empty slots no count can see, so every call also looks at the clock: a loop of calls on a
// large sparse table ends at most one call after the budget.
int maxn(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  lua.luaL_checktype(state, 1, LUA_TTABLE);
  Steps steps{state, &lua};
  checkBudget(steps);
  lua_Number largest = 0;
  lua.lua_pushnil(state);
  while (lua.lua_next(state, 1)) {
    lua.lua_settop(state, -2);
    if (lua.lua_type(state, -1) == LUA_TNUMBER) {
      const lua_Number key = lua.lua_tonumber(state, -1);
      if (key > largest) largest = key;
    }
    spend(steps, 1);
  }
  lua.lua_pushnumber(state, largest);
  return 1;
}

// table.foreachi(t, f) of Lua 5.1: f is called for each of 1..#t, whose length a table can
// make far larger than its elements.
int foreachi51(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  lua.luaL_checktype(state, 1, LUA_TTABLE);
  const int count = static_cast<int>(lua.lua_objlen(state, 1));
  lua.luaL_checktype(state, 2, LUA_TFUNCTION);
  checkCallDepth(lua, state);
  Steps steps{state, &lua};
  for (int i = 1; i <= count; ++i) {
    spend(steps, 1);
    lua.lua_pushvalue(state, 2);
    lua.lua_pushinteger(state, i);
    lua.lua_rawgeti(state, 1, i);
    lua.lua_call(state, 2, 1);
    if (lua.lua_type(state, -1) != LUA_TNIL) return 1;
    lua.lua_settop(state, -2);
  }
  return 0;
}

// table.foreach(t, f) of Lua 5.1.
int foreach51(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  lua.luaL_checktype(state, 1, LUA_TTABLE);
  lua.luaL_checktype(state, 2, LUA_TFUNCTION);
  checkCallDepth(lua, state);
  Steps steps{state, &lua};
  lua.lua_pushnil(state);
  while (lua.lua_next(state, 1)) {
    spend(steps, 1);
    lua.lua_pushvalue(state, 2);
    lua.lua_pushvalue(state, -3);
    lua.lua_pushvalue(state, -3);
    lua.lua_call(state, 2, 1);
    if (lua.lua_type(state, -1) != LUA_TNIL) return 1;
    lua.lua_settop(state, -3);
  }
  return 0;
}

// unpack(t [, i [, j]]) of Lua 5.1, whose own count of the range, in an int, overflows for a
// range of more than 2^31 positions: the compiled check then lets it through, and the values
// are pushed far past the end of the stack. Counted here without overflow; the range is at
// most a stack's worth of values (the library refuses more), so no steps are counted.
int unpack51(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  lua.luaL_checktype(state, 1, LUA_TTABLE);
  const int first = optInt51(lua, state, 2, 1);
  const int last = isNoneOrNil(lua, state, 3)
                       ? static_cast<int>(lua.lua_objlen(state, 1))
                       : static_cast<int>(lua.luaL_checkinteger(state, 3));
  if (first > last) return 0;
  const long long count = static_cast<long long>(last) - first + 1;
  if (count >= INT32_MAX || !lua.lua_checkstack(state, static_cast<int>(count)))
    return lua.luaL_error(state, "too many results to unpack");
  for (long long index = first; index <= last; ++index)
    lua.lua_rawgeti(state, 1, static_cast<int>(index));
  return static_cast<int>(count);
}

template int insert<false>(lua_State* state);
template int insert<true>(lua_State* state);

}  // namespace Plugin::Bounded
