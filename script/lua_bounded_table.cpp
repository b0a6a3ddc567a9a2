// table.concat and table.sort with the run's time budget: a concatenation of many fields
// and a sort of a large table without a comparator never call the instruction-count hook.
// Called by the Lua library, whose errors are long jumps: no C++ object with a destructor
// is alive in these frames.
#include <algorithm>

#include "script/lua_bounded_helpers.h"
#include "script/lua_bounded_steps.h"

namespace Plugin::Bounded {

namespace {

void addField(const LuaFunctions& lua, lua_State* state, luaL_Buffer* buffer, int index) {
  lua.lua_rawgeti(state, 1, index);
  if (!lua.lua_isstring(state, -1))
    lua.luaL_error(state, "invalid value (%s) at index %d in table for 'concat'",
                   lua.lua_typename(state, lua.lua_type(state, -1)), index);
  lua.luaL_addvalue(buffer);
}

}  // namespace

int concat(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  size_t separatorLength = 0;
  const char* separator = lua.luaL_optlstring(state, 2, "", &separatorLength);
  lua.luaL_checktype(state, 1, LUA_TTABLE);
  int index = static_cast<int>(asEngineReadsIt(lua, state, 3, lua.luaL_optinteger(state, 3, 1)));
  const int last =
      lua.lua_type(state, 4) <= LUA_TNIL
          ? static_cast<int>(lua.lua_objlen(state, 1))
          : static_cast<int>(asEngineReadsIt(lua, state, 4, lua.luaL_checkinteger(state, 4)));
  luaL_Buffer buffer;
  lua.luaL_buffinit(state, &buffer);
  Steps steps{state, &lua};
  const long stepsPerField = 1 + static_cast<long>(separatorLength >> 8);
  for (; index < last; ++index) {
    addField(lua, state, &buffer, index);
    lua.luaL_addlstring(&buffer, separator, separatorLength);
    spend(steps, stepsPerField);
  }
  if (index == last) addField(lua, state, &buffer, index);
  lua.luaL_pushresult(&buffer);
  return 1;
}

namespace {

// Lua 5.1's quicksort, step for step, so that even an inconsistent comparator leaves the
// same order; every comparison counts against the budget.
struct SortState {
  lua_State* state;
  const LuaFunctions* lua;
  Steps steps;
};

void setTwo(SortState& sort, int i, int j) {
  sort.lua->lua_rawseti(sort.state, 1, i);
  sort.lua->lua_rawseti(sort.state, 1, j);
}

bool sortLess(SortState& sort, int a, int b) {
  const LuaFunctions& lua = *sort.lua;
  lua_State* state = sort.state;
  // The comparator, or an __lt metamethod, is Lua code called from here.
  checkCallDepth(lua, state);
  if (lua.lua_type(state, 2) == LUA_TNIL) {
    // Two texts cost the bytes compared, up to the shorter one's length: a table of one
    // text of a hundred megabytes in every entry takes seconds a comparison.
    long cost = 1;
    if (lua.lua_type(state, a) == LUA_TSTRING && lua.lua_type(state, b) == LUA_TSTRING)
      cost += static_cast<long>(std::min(lua.lua_objlen(state, a), lua.lua_objlen(state, b)) >> 4);
    spend(sort.steps, cost);
    return lua.lua_lessthan(state, a, b);
  }
  spend(sort.steps, 1);
  lua.lua_pushvalue(state, 2);
  lua.lua_pushvalue(state, a - 1);  // one lower for the function pushed
  lua.lua_pushvalue(state, b - 2);  // two lower for the function and a
  lua.lua_call(state, 2, 1);
  const bool result = lua.lua_toboolean(state, -1);
  lua.lua_settop(state, -2);
  return result;
}

// With a[low] and a[high] on the stack, a[high] on top: puts them in order and pops both.
void orderPair(SortState& sort, int low, int high) {
  if (sortLess(sort, -1, -2))
    setTwo(sort, low, high);
  else
    sort.lua->lua_settop(sort.state, -3);
}

void sortRange(SortState& sort, int low, int up) {
  const LuaFunctions& lua = *sort.lua;
  lua_State* state = sort.state;
  while (low < up) {
    // Order a[low], a[(low + up) / 2] and a[up].
    lua.lua_rawgeti(state, 1, low);
    lua.lua_rawgeti(state, 1, up);
    orderPair(sort, low, up);
    if (up - low == 1) break;
    int i = (low + up) / 2;
    lua.lua_rawgeti(state, 1, i);
    lua.lua_rawgeti(state, 1, low);
    if (sortLess(sort, -2, -1)) {
      setTwo(sort, i, low);
    } else {
      lua.lua_settop(state, -2);
      lua.lua_rawgeti(state, 1, up);
      orderPair(sort, i, up);
    }
    if (up - low == 2) break;
    lua.lua_rawgeti(state, 1, i);  // the pivot
    lua.lua_pushvalue(state, -1);
    lua.lua_rawgeti(state, 1, up - 1);
    setTwo(sort, i, up - 1);
    i = low;
    int j = up - 1;
    for (;;) {
      while (lua.lua_rawgeti(state, 1, ++i), sortLess(sort, -1, -2)) {
        if (i > up) lua.luaL_error(state, "invalid order function for sorting");
        lua.lua_settop(state, -2);
      }
      while (lua.lua_rawgeti(state, 1, --j), sortLess(sort, -3, -1)) {
        if (j < low) lua.luaL_error(state, "invalid order function for sorting");
        lua.lua_settop(state, -2);
      }
      if (j < i) {
        lua.lua_settop(state, -4);
        break;
      }
      setTwo(sort, i, j);
    }
    lua.lua_rawgeti(state, 1, up - 1);
    lua.lua_rawgeti(state, 1, i);
    setTwo(sort, up - 1, i);
    // The smaller part recursively, the larger one in this loop.
    if (i - low < up - i) {
      j = low;
      i = i - 1;
      low = i + 2;
    } else {
      j = i + 1;
      i = up;
      up = j - 2;
    }
    sortRange(sort, j, i);
  }
}

}  // namespace

int sort(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  lua.luaL_checktype(state, 1, LUA_TTABLE);
  const int count = static_cast<int>(lua.lua_objlen(state, 1));
  lua.luaL_checkstack(state, 40, "");
  if (lua.lua_type(state, 2) > LUA_TNIL) lua.luaL_checktype(state, 2, LUA_TFUNCTION);
  lua.lua_settop(state, 2);
  SortState sort{state, &lua, Steps{state, &lua}};
  sortRange(sort, 1, count);
  return 0;
}

}  // namespace Plugin::Bounded
