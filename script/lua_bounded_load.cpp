// load and loadstring on both engines.
#include <algorithm>

#include "script/lua_bounded_helpers.h"
#include "script/script_confinement.h"

namespace Plugin::Bounded {

// The library's own load does the work, so its results and its handling of the chunk name,
// binary chunks and LuaJIT's mode and environment stay as they were. A text longer than a
// piece reaches it through a reader that hands it over a piece at a time, each counted
// before it is parsed; a reader function of the script's is called through one that checks
// the depth first and counts what the function returns.

namespace {

// A piece is parsed without a look at the clock: small enough that its worst case stays a
// fraction of a second (in Lua 5.1 number constants that fall in one chain of its hash
// table cost their count each; 64 KB of them took up to a second).
constexpr size_t kLoadPiece = size_t{1} << 12;
// Parsing costs some tens of nanoseconds a character: a step for every 16.
constexpr int kParseShift = 4;

// Calls the function at `function` (an upvalue index) with every value on the stack as its
// arguments; returns the count of its results, which take their place.
int callWithArguments(const LuaFunctions& lua, lua_State* state, int function) {
  lua.lua_pushvalue(state, function);
  lua.lua_insert(state, 1);
  lua.lua_call(state, lua.lua_gettop(state) - 1, LUA_MULTRET);
  return lua.lua_gettop(state);
}

// The reader of a text: upvalue 1 the text, 2 the offset of the next piece.
int textPiece(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  size_t length = 0;
  const char* text = lua.lua_tolstring(state, lua_upvalueindex(1), &length);
  auto* offset = static_cast<size_t*>(lua.lua_touserdata(state, lua_upvalueindex(2)));
  if (*offset >= length) return 0;
  const size_t piece = std::min(length - *offset, kLoadPiece);
  spendSteps(lua, state, static_cast<long>(piece >> kParseShift));
  lua.lua_pushlstring(state, text + *offset, piece);
  *offset += piece;
  return 1;
}

void pushTextReader(const LuaFunctions& lua, lua_State* state, int text) {
  lua.lua_pushvalue(state, text);
  *static_cast<size_t*>(lua.lua_newuserdata(state, sizeof(size_t))) = 0;
  lua.lua_pushcclosure(state, textPiece, 2);
}

// The reader around the script's reader function (upvalue 1).
int functionPiece(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  checkCallDepth(lua, state);
  lua.lua_pushvalue(state, lua_upvalueindex(1));
  lua.lua_call(state, 0, 1);
  const int type = lua.lua_type(state, -1);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    size_t length = 0;
    lua.lua_tolstring(state, -1, &length);
    spendSteps(lua, state, static_cast<long>(length >> kParseShift));
  } else if (type != LUA_TNIL) {
    // The library's reader raises this with the position of load's caller, which from here
    // is three levels up: past this reader, the library's load and ours.
    lua.luaL_where(state, 3);
    lua.lua_pushstring(state, "reader function must return a string");
    lua.lua_concat(state, 2);
    return lua.lua_error(state);
  }
  return 1;
}

// The results of the library's load, from `first` to the top. A load that a reader of ours
// ended for the budget returned the time-out as its message: it goes on as the run's error.
int finishLoad(const LuaFunctions& lua, lua_State* state, int first) {
  if (lua.lua_type(state, first) == LUA_TNIL && ScriptRunBudget::expired()) {
    Steps steps{state, &lua};
    checkBudget(steps);
  }
  return lua.lua_gettop(state) - first + 1;
}

}  // namespace

// loadstring(text [, name]) of Lua 5.1: upvalue 1 the library's loadstring, 2 its load.
int loadstring51(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  size_t length = 0;
  const char* text = lua.luaL_checklstring(state, 1, &length);
  lua.luaL_optlstring(state, 2, text, nullptr);
  if (length <= kLoadPiece) {
    spendSteps(lua, state, static_cast<long>(length >> kParseShift));
    return callWithArguments(lua, state, lua_upvalueindex(1));
  }
  lua.lua_settop(state, 2);
  lua.lua_pushvalue(state, lua_upvalueindex(2));
  pushTextReader(lua, state, 1);
  lua.lua_pushvalue(state, isNoneOrNil(lua, state, 2) ? 1 : 2);  // the text names itself
  lua.lua_call(state, 2, LUA_MULTRET);
  return finishLoad(lua, state, 3);
}

// load(reader [, name]) of Lua 5.1: upvalue 1 the library's load.
int load51(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  lua.luaL_optlstring(state, 2, "=(load)", nullptr);
  lua.luaL_checktype(state, 1, LUA_TFUNCTION);
  lua.lua_settop(state, 2);
  lua.lua_pushvalue(state, lua_upvalueindex(1));
  lua.lua_pushvalue(state, 1);
  lua.lua_pushcclosure(state, functionPiece, 1);
  lua.lua_pushvalue(state, 2);
  lua.lua_call(state, 2, LUA_MULTRET);
  return finishLoad(lua, state, 3);
}

// load and loadstring of LuaJIT, which are one function: (text or reader [, name [, mode
// [, environment]]]). Upvalue 1 the library's load.
int loadJit(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  lua.luaL_optlstring(state, 2, nullptr, nullptr);
  lua.luaL_optlstring(state, 3, nullptr, nullptr);
  const int type = lua.lua_type(state, 1);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    size_t length = 0;
    lua.lua_tolstring(state, 1, &length);
    if (length <= kLoadPiece) {
      spendSteps(lua, state, static_cast<long>(length >> kParseShift));
      return callWithArguments(lua, state, lua_upvalueindex(1));
    }
    lua.lua_settop(state, 4);
    lua.lua_pushvalue(state, lua_upvalueindex(1));
    pushTextReader(lua, state, 1);
    lua.lua_pushvalue(state, isNoneOrNil(lua, state, 2) ? 1 : 2);  // the text names itself
  } else if (type == LUA_TUSERDATA) {
    // A string buffer, whose text the C interface cannot read: the library loads it whole.
    return callWithArguments(lua, state, lua_upvalueindex(1));
  } else {
    lua.luaL_checktype(state, 1, LUA_TFUNCTION);
    lua.lua_settop(state, 4);
    lua.lua_pushvalue(state, lua_upvalueindex(1));
    lua.lua_pushvalue(state, 1);
    lua.lua_pushcclosure(state, functionPiece, 1);
    lua.lua_pushvalue(state, 2);
  }
  lua.lua_pushvalue(state, 3);
  lua.lua_pushvalue(state, 4);
  lua.lua_call(state, 4, LUA_MULTRET);
  return finishLoad(lua, state, 5);
}

}  // namespace Plugin::Bounded
