// load and loadstring on both engines, and the host's own load of a run's chunk.
#include <algorithm>
#include <cstring>

#include "script/lua_bounded_helpers.h"
#include "script/lua_bounded_library.h"
#include "script/script_confinement.h"

namespace Plugin::Bounded {

// The library's own load does the work, so its results and its handling of the chunk name,
// binary chunks and LuaJIT's mode and environment stay as they were. A text longer than a
// piece reaches it through a reader that hands it over a piece at a time, with a look at the
// run's clock before each; a reader function of the script's is called through one that
// checks the depth first and hands what the function returns over in pieces the same way.

namespace {

// A piece is parsed without a look at the clock: small enough that its worst case stays a
// fraction of a second. What a piece costs is not in its length: in Lua 5.1 number
// constants that fall in one chain of its hash table cost their count each (64 KB of them
// took up to a second), and each term of a long chain of "or" costs the length of the chain
// so far (the last 4 KB of 60 000 terms take about a fifth of a second), so the clock is
// looked at before every piece, not only after a count of steps.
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

// Looks at the run's clock before a piece is parsed: raises the run's time-out once its
// budget is used up (and starts a new count of steps).
void lookBeforePiece(const LuaFunctions& lua, lua_State* state) {
  Steps steps{state, &lua};
  checkBudget(steps);
}

// Pushes the next piece of the text at `text` from `*offset` on, and moves the offset past
// it; false, with nothing pushed, at the text's end.
bool pushPiece(const LuaFunctions& lua, lua_State* state, int text, size_t* offset) {
  size_t length = 0;
  const char* characters = lua.lua_tolstring(state, text, &length);
  if (*offset >= length) return false;
  const size_t piece = std::min(length - *offset, kLoadPiece);
  lookBeforePiece(lua, state);
  lua.lua_pushlstring(state, characters + *offset, piece);
  *offset += piece;
  return true;
}

// The reader of a text: upvalue 1 the text, 2 the offset of the next piece.
int textPiece(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  auto* offset = static_cast<size_t*>(lua.lua_touserdata(state, lua_upvalueindex(2)));
  return pushPiece(lua, state, lua_upvalueindex(1), offset) ? 1 : 0;
}

void pushTextReader(const LuaFunctions& lua, lua_State* state, int text) {
  lua.lua_pushvalue(state, text);
  *static_cast<size_t*>(lua.lua_newuserdata(state, sizeof(size_t))) = 0;
  lua.lua_pushcclosure(state, textPiece, 2);
}

// The reader around the script's reader function (upvalue 1): what the function returns goes
// on a piece at a time (upvalue 2 the text it returned last, 3 the offset of its next piece).
int functionPiece(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  auto* offset = static_cast<size_t*>(lua.lua_touserdata(state, lua_upvalueindex(3)));
  if (pushPiece(lua, state, lua_upvalueindex(2), offset)) return 1;
  checkCallDepth(lua, state);
  lua.lua_pushvalue(state, lua_upvalueindex(1));
  lua.lua_call(state, 0, 1);
  const int type = lua.lua_type(state, -1);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    size_t length = 0;
    lua.lua_tolstring(state, -1, &length);
    if (length > kLoadPiece) {
      // Kept for the pieces of the calls to come; the first goes now.
      lua.lua_replace(state, lua_upvalueindex(2));
      *offset = 0;
      pushPiece(lua, state, lua_upvalueindex(2), offset);
      return 1;
    }
    lookBeforePiece(lua, state);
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

void pushFunctionReader(const LuaFunctions& lua, lua_State* state, int function) {
  lua.lua_pushvalue(state, function);
  lua.lua_pushnil(state);
  *static_cast<size_t*>(lua.lua_newuserdata(state, sizeof(size_t))) = 0;
  lua.lua_pushcclosure(state, functionPiece, 3);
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
  pushFunctionReader(lua, state, 1);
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
    pushFunctionReader(lua, state, 1);
    lua.lua_pushvalue(state, 2);
  }
  lua.lua_pushvalue(state, 3);
  lua.lua_pushvalue(state, 4);
  lua.lua_call(state, 4, LUA_MULTRET);
  return finishLoad(lua, state, 5);
}

}  // namespace Plugin::Bounded

namespace Plugin {

namespace {

struct ChunkReader {
  const char* text;
  size_t length;
  size_t offset = 0;
  bool cut = false;  // the run's budget ended the load
};

// lua_load's reader of a run's chunk: its next piece, or its end (also once the run's budget
// is used up, which the load then reports).
const char* chunkPiece(lua_State*, void* data, size_t* size) {
  auto* reader = static_cast<ChunkReader*>(data);
  *size = 0;
  if (reader->offset >= reader->length) return nullptr;
  if (ScriptRunBudget::expired()) {
    reader->cut = true;
    return nullptr;
  }
  const char* piece = reader->text + reader->offset;
  *size = std::min(reader->length - reader->offset, Bounded::kLoadPiece);
  reader->offset += *size;
  return piece;
}

}  // namespace

int loadChunk(const LuaFunctions& lua, lua_State* state, const char* chunk, bool textOnly) {
  // A compiled chunk starts with the escape character (LUA_SIGNATURE).
  if (textOnly && chunk[0] == '\033') {
    lua.lua_pushstring(state, "compiled chunks cannot be loaded");
    return LUA_ERRSYNTAX;
  }
  const size_t length = std::strlen(chunk);
  // One piece: loaded whole, as luaL_loadstring does.
  if (length <= Bounded::kLoadPiece) return lua.luaL_loadbuffer(state, chunk, length, chunk);
  ChunkReader reader{chunk, length};
  const int status = lua.lua_load(state, chunkPiece, &reader, chunk);
  if (!reader.cut) return status;
  // The text read so far may even have made a chunk: none of it runs.
  lua.lua_settop(state, -2);
  lua.lua_pushstring(state, ScriptRunBudget::kExceeded);
  return LUA_ERRRUN;
}

}  // namespace Plugin
