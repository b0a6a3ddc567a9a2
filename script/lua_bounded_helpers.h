#pragma once
// What the files of the remaining bounded library functions share (lua_bounded_functions.cpp
// installs them): small helpers on the Lua stack, the engines' conversions of numbers to
// integers, and the functions each file gives the installation. They are called by the Lua
// library, whose errors are long jumps: no C++ object with a destructor is alive in their
// frames.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "script/lua_bounded_steps.h"

namespace Plugin::Bounded {

// Both libraries' luaL_Buffer holds 8192 characters.
static_assert(LUAL_BUFFERSIZE == 8192, "the Lua libraries' buffer size");

inline int uchar(char c) { return static_cast<unsigned char>(c); }

inline bool isNoneOrNil(const LuaFunctions& lua, lua_State* state, int index) {
  return lua.lua_type(state, index) <= LUA_TNIL;
}

inline void addChar(const LuaFunctions& lua, luaL_Buffer* buffer, char c) {
  if (buffer->p >= buffer->buffer + LUAL_BUFFERSIZE) lua.luaL_prepbuffer(buffer);
  *buffer->p++ = c;
}

// The length of the string at `index`; 0 for any other value, which is not converted.
inline size_t stringLength(const LuaFunctions& lua, lua_State* state, int index) {
  if (lua.lua_type(state, index) != LUA_TSTRING) return 0;
  size_t length = 0;
  lua.lua_tolstring(state, index, &length);
  return length;
}

inline void spendSteps(const LuaFunctions& lua, lua_State* state, long count) {
  Steps steps{state, &lua};
  spend(steps, count);
}

// The conversions of a number to an integer that the engines' compiled C code makes on
// x86-64: a value out of the type's range, or NaN, becomes the type's lowest value. (In C
// the conversion of such a value is undefined; these give the engines' answers without it.)
inline int32_t truncateToInt32(double n) {
  return (n > -2147483649.0 && n < 2147483648.0) ? static_cast<int32_t>(n) : INT32_MIN;
}

inline int64_t truncateToInt64(double n) {
  return (n >= -9223372036854775808.0 && n < 9223372036854775808.0) ? static_cast<int64_t>(n)
                                                                     : INT64_MIN;
}

// To an unsigned 64-bit integer: values from 2^63 on are converted less 2^63, with the top
// bit set again.
inline uint64_t truncateToUint64(double n) {
  constexpr double kTopBit = 9223372036854775808.0;
  if (!(n >= kTopBit)) return static_cast<uint64_t>(truncateToInt64(n));
  return static_cast<uint64_t>(truncateToInt64(n - kTopBit)) ^ (uint64_t{1} << 63);
}

inline int optInt51(const LuaFunctions& lua, lua_State* state, int index, int fallback) {
  return static_cast<int>(lua.luaL_optinteger(state, index, fallback));
}

// An integer argument at `index` that the library's check read as `value`, as the engine's
// own function reads it: Lua 5.1 through its lua_Integer, as `value` is; LuaJIT converting
// the number to 32 bits directly. (Only LuaJIT's entry points lack lua_setlevel.)
inline lua_Integer asEngineReadsIt(const LuaFunctions& lua, lua_State* state, int index,
                                   lua_Integer value) {
  if (lua.lua_setlevel || lua.lua_type(state, index) <= LUA_TNIL) return value;
  return truncateToInt32(lua.lua_tonumber(state, index));
}

// The cost of a collection: a full one visits the whole heap (about 200 ns a kilobyte), a
// step of `kilobytes` as much of it as it asks for, up to a whole cycle.
inline void spendCollection(const LuaFunctions& lua, lua_State* state, bool full, double kilobytes) {
  const double heap = lua.lua_gc(state, LUA_GCCOUNT, 0);
  if (!(kilobytes > 0)) kilobytes = 0;
  const double work = full ? heap : std::min(kilobytes, heap);
  spendSteps(lua, state, 1 + static_cast<long>(work) / 4);
}

// table (lua_bounded_table_items.cpp).
template <bool kLuaJit>
int insert(lua_State* state);
int remove51(lua_State* state);
int maxn(lua_State* state);
int foreachi51(lua_State* state);
int foreach51(lua_State* state);
int unpack51(lua_State* state);

// string of Lua 5.1 (lua_bounded_string51.cpp).
enum class Transform { Upper, Lower, Reverse };
int sub51(lua_State* state);
template <Transform kTransform>
int transform51(lua_State* state);
int format51(lua_State* state);

// Base functions of Lua 5.1 (lua_bounded_base51.cpp).
int tonumber51(lua_State* state);
int print51(lua_State* state);
int collectgarbage51(lua_State* state);

// load and loadstring (lua_bounded_load.cpp).
int loadstring51(lua_State* state);
int load51(lua_State* state);
int loadJit(lua_State* state);

// os.date (lua_bounded_date.cpp).
int date51(lua_State* state);
int dateJit(lua_State* state);

// LuaJIT's guards (lua_bounded_guards.cpp).
int guardDepth(lua_State* state);
int guardTextLength(lua_State* state);
int guardSub(lua_State* state);
int guardFormat(lua_State* state);
int guardPrint(lua_State* state);
int guardCollect(lua_State* state);

// A guard whose errors name the place of the script that called the guarded function, two
// levels up, past the guard's Lua wrapper. The level goes back to 1 with an error, or here.
template <lua_CFunction guard>
int atCaller(lua_State* state) {
  errorLevel = 2;
  guard(state);
  errorLevel = 1;
  return 0;
}

// Leaves the maker of guarded functions and LuaJIT's coroutine.resume and coroutine.wrap
// on the stack (lua_bounded_guards.cpp).
void pushGuardSource(const LuaFunctions& lua, lua_State* state);

// coroutine.resume and wrap of Lua 5.1 (lua_bounded_coroutines51.cpp).
int resume51(lua_State* state);
int wrap51(lua_State* state);

}  // namespace Plugin::Bounded
