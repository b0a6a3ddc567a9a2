// The remaining library functions whose work a script's arguments can make long, or that
// call back into Lua from C, replaced by versions that keep to the run's time budget and
// to the bound on C nesting. Called by the Lua library, whose errors are long jumps: no C++
// object with a destructor is alive in these frames.
//
// The two engines need different means:
// - Lua 5.1 stops C nesting itself at 200 levels ("C stack overflow"), through coroutines
//   too, so its functions are replaced only where their own work can be long: ports of the
//   library's C code, with its results and messages, that count their steps. Its
//   coroutine.resume and wrap are ports too, for another reason: there every coroutine has
//   a hook of its own, and the run's watchdog must follow the run into each one.
// - LuaJIT has no such limit, and many of its functions are built into its virtual machine.
//   Those whose work is known before they start, and those that call back into Lua, keep
//   the library's own code behind a guard: a Lua function that calls a C guard (the depth
//   check, the steps of the work to come) and then tail-calls the library's function. A tail
//   call in LuaJIT takes the place of the caller's frame, so the library's function sees the
//   script's call as its own: its results, error messages, function names and positions are
//   the library's. coroutine.resume and wrap count how deeply coroutines resume one
//   another, in Lua, and stop where Lua 5.1 stops.
// - Functions whose one call can work long count their steps as they go on both engines:
//   table.insert, table.maxn, os.date, and load and loadstring, which hand a long text to the
//   library's parser in pieces.
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

#include "script/lua_bounded_steps.h"
#include "script/script_confinement.h"
#include "system/exception.h"

namespace Plugin::Bounded {
namespace {

// Both libraries' luaL_Buffer holds 8192 characters.
static_assert(LUAL_BUFFERSIZE == 8192, "the Lua libraries' buffer size");

// ---- helpers ------------------------------------------------------------------------------

inline int uchar(char c) { return static_cast<unsigned char>(c); }

inline bool isNoneOrNil(const LuaFunctions& lua, lua_State* state, int index) {
  return lua.lua_type(state, index) <= LUA_TNIL;
}

inline void addChar(const LuaFunctions& lua, luaL_Buffer* buffer, char c) {
  if (buffer->p >= buffer->buffer + LUAL_BUFFERSIZE) lua.luaL_prepbuffer(buffer);
  *buffer->p++ = c;
}

// The length of the string at `index`; 0 for any other value, which is not converted.
size_t stringLength(const LuaFunctions& lua, lua_State* state, int index) {
  if (lua.lua_type(state, index) != LUA_TSTRING) return 0;
  size_t length = 0;
  lua.lua_tolstring(state, index, &length);
  return length;
}

void spendSteps(const LuaFunctions& lua, lua_State* state, long count) {
  Steps steps{state, &lua};
  spend(steps, count);
}

// The conversions of a number to an integer that the engines' compiled C code makes on
// x86-64: a value out of the type's range, or NaN, becomes the type's lowest value. (In C
// the conversion of such a value is undefined; these give the engines' answers without it.)
int32_t truncateToInt32(double n) {
  return (n > -2147483649.0 && n < 2147483648.0) ? static_cast<int32_t>(n) : INT32_MIN;
}

int64_t truncateToInt64(double n) {
  return (n >= -9223372036854775808.0 && n < 9223372036854775808.0) ? static_cast<int64_t>(n)
                                                                     : INT64_MIN;
}

// To an unsigned 64-bit integer: values from 2^63 on are converted less 2^63, with the top
// bit set again.
uint64_t truncateToUint64(double n) {
  constexpr double kTopBit = 9223372036854775808.0;
  if (!(n >= kTopBit)) return static_cast<uint64_t>(truncateToInt64(n));
  return static_cast<uint64_t>(truncateToInt64(n - kTopBit)) ^ (uint64_t{1} << 63);
}

// An integer argument as each engine's library reads it: Lua 5.1 truncates its lua_Integer
// to an int (luaL_checkint); LuaJIT converts the number to a 32-bit integer directly.
template <bool kLuaJit>
int checkInt(const LuaFunctions& lua, lua_State* state, int index) {
  if constexpr (kLuaJit)
    return truncateToInt32(lua.luaL_checknumber(state, index));
  else
    return static_cast<int>(lua.luaL_checkinteger(state, index));
}

int optInt51(const LuaFunctions& lua, lua_State* state, int index, int fallback) {
  return static_cast<int>(lua.luaL_optinteger(state, index, fallback));
}

// Calls the function at `function` (an upvalue index) with every value on the stack as its
// arguments; returns the count of its results, which take their place.
int callWithArguments(const LuaFunctions& lua, lua_State* state, int function) {
  lua.lua_pushvalue(state, function);
  lua.lua_insert(state, 1);
  lua.lua_call(state, lua.lua_gettop(state) - 1, LUA_MULTRET);
  return lua.lua_gettop(state);
}

// The cost of a collection: a full one visits the whole heap (about 200 ns a kilobyte), a
// step of `kilobytes` as much of it as it asks for, up to a whole cycle.
void spendCollection(const LuaFunctions& lua, lua_State* state, bool full, double kilobytes) {
  const double heap = lua.lua_gc(state, LUA_GCCOUNT, 0);
  if (!(kilobytes > 0)) kilobytes = 0;
  const double work = full ? heap : std::min(kilobytes, heap);
  spendSteps(lua, state, 1 + static_cast<long>(work) / 4);
}

// ---- table ------------------------------------------------------------------------------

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

// ---- string (Lua 5.1) --------------------------------------------------------------------

ptrdiff_t relativePosition(lua_Integer position, size_t length) {
  if (position < 0) position += static_cast<ptrdiff_t>(length) + 1;
  return position >= 0 ? position : 0;
}

// string.sub(s, i [, j]): a step for each kilobyte copied.
int sub51(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  size_t length = 0;
  const char* s = lua.luaL_checklstring(state, 1, &length);
  ptrdiff_t start = relativePosition(lua.luaL_checkinteger(state, 2), length);
  ptrdiff_t end = relativePosition(lua.luaL_optinteger(state, 3, -1), length);
  if (start < 1) start = 1;
  if (end > static_cast<ptrdiff_t>(length)) end = static_cast<ptrdiff_t>(length);
  if (start > end) {
    lua.lua_pushlstring(state, "", 0);
    return 1;
  }
  const size_t count = static_cast<size_t>(end - start + 1);
  spendSteps(lua, state, static_cast<long>(count >> 10));
  lua.lua_pushlstring(state, s + start - 1, count);
  return 1;
}

enum class Transform { Upper, Lower, Reverse };

// string.upper, lower and reverse: a step for each 64 characters, counted before the work,
// which one call does in a single pass. A long text is built in a block of the Lua heap
// instead of the library's buffer, whose pieces it would merge again and again.
template <Transform kTransform>
int transform51(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  size_t length = 0;
  const char* s = lua.luaL_checklstring(state, 1, &length);
  spendSteps(lua, state, static_cast<long>(length >> 6));
  char small[LUAL_BUFFERSIZE];
  char* out =
      length <= sizeof small ? small : static_cast<char*>(lua.lua_newuserdata(state, length));
  for (size_t i = 0; i < length; ++i) {
    if constexpr (kTransform == Transform::Upper)
      out[i] = static_cast<char>(std::toupper(uchar(s[i])));
    else if constexpr (kTransform == Transform::Lower)
      out[i] = static_cast<char>(std::tolower(uchar(s[i])));
    else
      out[i] = s[length - 1 - i];
  }
  lua.lua_pushlstring(state, out, length);
  return 1;
}

// string.format of Lua 5.1, item for item: each conversion is a step, and the text copied
// (the format, %s and %q arguments) a step for each 64 characters.
constexpr char kFormatFlags[] = "-+ #0";
constexpr size_t kFormatItem = 512;  // the longest formatted item
// A conversion's own format: '%', flags, width, precision, the letter and the length "l".
constexpr size_t kFormatSpec = sizeof(kFormatFlags) + sizeof("l") + 10;

void addQuoted(const LuaFunctions& lua, lua_State* state, luaL_Buffer* buffer, int argument) {
  size_t length = 0;
  const char* s = lua.luaL_checklstring(state, argument, &length);
  spendSteps(lua, state, static_cast<long>(length >> 6));
  addChar(lua, buffer, '"');
  for (; length > 0; --length, ++s) {
    switch (*s) {
      case '"':
      case '\\':
      case '\n':
        addChar(lua, buffer, '\\');
        addChar(lua, buffer, *s);
        break;
      case '\r':
        lua.luaL_addlstring(buffer, "\\r", 2);
        break;
      case '\0':
        lua.luaL_addlstring(buffer, "\\000", 4);
        break;
      default:
        addChar(lua, buffer, *s);
        break;
    }
  }
  addChar(lua, buffer, '"');
}

// Reads the conversion from `format` (just past its '%') into `spec`; returns its letter's
// place.
const char* scanFormat(const LuaFunctions& lua, lua_State* state, const char* format,
                       char* spec) {
  const char* p = format;
  while (*p != '\0' && std::strchr(kFormatFlags, *p) != nullptr) ++p;
  if (static_cast<size_t>(p - format) >= sizeof(kFormatFlags))
    lua.luaL_error(state, "invalid format (repeated flags)");
  if (std::isdigit(uchar(*p))) ++p;  // the width, two digits at most
  if (std::isdigit(uchar(*p))) ++p;
  if (*p == '.') {
    ++p;
    if (std::isdigit(uchar(*p))) ++p;  // the precision, two digits at most
    if (std::isdigit(uchar(*p))) ++p;
  }
  if (std::isdigit(uchar(*p)))
    lua.luaL_error(state, "invalid format (width or precision too long)");
  *spec++ = '%';
  std::memcpy(spec, format, static_cast<size_t>(p - format) + 1);
  spec[p - format + 1] = '\0';
  return p;
}

// Puts the length "l" before the conversion's letter: integers are formatted as long.
void addIntegerLength(char* spec) {
  const size_t length = std::strlen(spec);
  const char letter = spec[length - 1];
  spec[length - 1] = 'l';
  spec[length] = letter;
  spec[length + 1] = '\0';
}

int format51(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  const int top = lua.lua_gettop(state);
  int argument = 1;
  size_t length = 0;
  const char* format = lua.luaL_checklstring(state, argument, &length);
  const char* const formatEnd = format + length;
  Steps steps{state, &lua};
  spend(steps, static_cast<long>(length >> 6));
  luaL_Buffer buffer;
  lua.luaL_buffinit(state, &buffer);
  while (format < formatEnd) {
    if (*format != '%') {
      addChar(lua, &buffer, *format++);
      continue;
    }
    if (*++format == '%') {
      addChar(lua, &buffer, *format++);
      continue;
    }
    char spec[kFormatSpec];
    char item[kFormatItem];
    if (++argument > top) lua.luaL_argerror(state, argument, "no value");
    format = scanFormat(lua, state, format, spec);
    spend(steps, 1);
    switch (*format++) {
      case 'c':
        std::snprintf(item, sizeof item, spec,
                      truncateToInt32(lua.luaL_checknumber(state, argument)));
        break;
      case 'd':
      case 'i':
        addIntegerLength(spec);
        std::snprintf(item, sizeof item, spec,
                      static_cast<long>(truncateToInt64(lua.luaL_checknumber(state, argument))));
        break;
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        addIntegerLength(spec);
        std::snprintf(item, sizeof item, spec,
                      static_cast<unsigned long>(
                          truncateToUint64(lua.luaL_checknumber(state, argument))));
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        std::snprintf(item, sizeof item, spec,
                      static_cast<double>(lua.luaL_checknumber(state, argument)));
        break;
      case 'q':
        addQuoted(lua, state, &buffer, argument);
        continue;
      case 's': {
        size_t textLength = 0;
        const char* text = lua.luaL_checklstring(state, argument, &textLength);
        if (!std::strchr(spec, '.') && textLength >= 100) {
          // No precision, and too long for a width to pad: the text as it is.
          spend(steps, static_cast<long>(textLength >> 10));
          lua.lua_pushvalue(state, argument);
          lua.luaL_addvalue(&buffer);
          continue;
        }
        std::snprintf(item, sizeof item, spec, text);
        break;
      }
      default:
        return lua.luaL_error(state, "invalid option '%%%c' to 'format'", *(format - 1));
    }
    lua.luaL_addlstring(&buffer, item, std::strlen(item));
  }
  lua.luaL_pushresult(&buffer);
  return 1;
}

// ---- base functions (Lua 5.1) --------------------------------------------------------------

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

// ---- load and loadstring (both engines) ---------------------------------------------------
// The library's own load does the work, so its results and its handling of the chunk name,
// binary chunks and LuaJIT's mode and environment stay as they were. A text longer than a
// piece reaches it through a reader that hands it over a piece at a time, each counted
// before it is parsed; a reader function of the script's is called through one that checks
// the depth first and counts what the function returns.

constexpr size_t kLoadPiece = size_t{1} << 16;
// Parsing costs some tens of nanoseconds a character: a step for every 16.
constexpr int kParseShift = 4;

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

// ---- os.date (both engines) ---------------------------------------------------------------

// The broken-down time of `t`: in UTC when the format starts with '!' (which is skipped),
// else local; null for a time the C library cannot break down.
const std::tm* brokenDownTime(const char*& format, std::time_t t, std::tm& parts) {
  if (*format == '!') {
    ++format;
    return ::gmtime_r(&t, &parts);
  }
  return ::localtime_r(&t, &parts);
}

void setDateField(const LuaFunctions& lua, lua_State* state, const char* key, int value) {
  lua.lua_pushinteger(state, value);
  lua.lua_setfield(state, -2, key);
}

void pushDateTable(const LuaFunctions& lua, lua_State* state, const std::tm& parts) {
  lua.lua_createtable(state, 0, 9);
  setDateField(lua, state, "sec", parts.tm_sec);
  setDateField(lua, state, "min", parts.tm_min);
  setDateField(lua, state, "hour", parts.tm_hour);
  setDateField(lua, state, "day", parts.tm_mday);
  setDateField(lua, state, "month", parts.tm_mon + 1);
  setDateField(lua, state, "year", parts.tm_year + 1900);
  setDateField(lua, state, "wday", parts.tm_wday + 1);
  setDateField(lua, state, "yday", parts.tm_yday + 1);
  if (parts.tm_isdst >= 0) {
    lua.lua_pushboolean(state, parts.tm_isdst);
    lua.lua_setfield(state, -2, "isdst");
  }
}

// The time argument at 2 as both libraries read it (a number cast to time_t), or now.
std::time_t dateTime(const LuaFunctions& lua, lua_State* state) {
  if (isNoneOrNil(lua, state, 2)) return std::time(nullptr);
  return static_cast<std::time_t>(truncateToInt64(lua.luaL_checknumber(state, 2)));
}

// os.date of Lua 5.1: a '%' and the one character after it are one strftime call each, into
// a buffer of 200 characters; each is a step.
int date51(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  const char* s = lua.luaL_optlstring(state, 1, "%c", nullptr);
  std::tm parts;
  const std::tm* moment = brokenDownTime(s, dateTime(lua, state), parts);
  if (!moment) {
    lua.lua_pushnil(state);
  } else if (std::strcmp(s, "*t") == 0) {
    pushDateTable(lua, state, *moment);
  } else {
    char conversion[3] = {'%', '\0', '\0'};
    luaL_Buffer buffer;
    lua.luaL_buffinit(state, &buffer);
    Steps steps{state, &lua};
    for (; *s; ++s) {
      if (*s != '%' || *(s + 1) == '\0') {
        addChar(lua, &buffer, *s);
        continue;
      }
      char item[200];
      conversion[1] = *++s;
      spend(steps, 1);
      lua.luaL_addlstring(&buffer, item, std::strftime(item, sizeof item, conversion, moment));
    }
    lua.luaL_pushresult(&buffer);
  }
  return 1;
}

// Where the conversion at `p` (at its '%') ends as the C library's strftime reads it: flags,
// a width, an E or O modifier, then its letter.
const char* conversionEnd(const char* p, size_t& width) {
  ++p;
  while (*p && std::strchr("_-0^#", *p)) ++p;
  width = 0;
  for (; std::isdigit(uchar(*p)); ++p)
    width = std::min<size_t>(width * 10 + static_cast<size_t>(*p - '0'), size_t{1} << 40);
  if (*p == 'E' || *p == 'O') ++p;
  if (*p) ++p;
  return p;
}

// os.date of LuaJIT, which formats the whole text with one strftime call into its temporary
// buffer, asking for its estimate (30 characters a conversion, 1 every other character) and
// asking for more three times when the result does not fit; the buffer grows by doubling from
// 32 characters. A result that still does not fit, or an empty one, leaves the last argument
// as the function's result. Formatted here a conversion at a time, each a step, with the same
// result as long as the temporary buffer was not left larger by earlier work.
int formatDateJit(const LuaFunctions& lua, lua_State* state, const char* format,
                  const std::tm* moment) {
  const int top = lua.lua_gettop(state);
  uint32_t size = 0;  // LuaJIT's sizes are 32-bit; their overflow is its own
  for (const char* q = format; *q; ++q) size += *q == '%' ? 30 : 1;
  uint32_t largest = size;
  for (int retry = 0; retry < 3; ++retry) {
    size += size | 1;
    largest = std::max(largest, size);
  }
  size_t capacity = 32;
  while (capacity < largest) capacity *= 2;
  const size_t longest = capacity - 1;  // strftime keeps room for the terminating zero
  luaL_Buffer buffer;
  lua.luaL_buffinit(state, &buffer);
  Steps steps{state, &lua};
  size_t total = 0;
  bool fits = true;
  for (const char* p = format; *p && fits;) {
    if (*p != '%') {
      const char* literalEnd = std::strchr(p, '%');
      if (!literalEnd) literalEnd = p + std::strlen(p);
      const size_t length = static_cast<size_t>(literalEnd - p);
      spend(steps, static_cast<long>(length >> 6));
      total += length;
      fits = total <= longest;
      if (fits) lua.luaL_addlstring(&buffer, p, length);
      p = literalEnd;
      continue;
    }
    size_t width = 0;
    const char* end = conversionEnd(p, width);
    const size_t specLength = static_cast<size_t>(end - p);
    spend(steps, 1 + static_cast<long>(specLength >> 6));
    // Blocks of the Lua heap for a long conversion and its result sit above the buffer's
    // pieces on the stack until the result is added.
    const int mark = lua.lua_gettop(state);
    char specSmall[256];
    char* spec = specLength < sizeof specSmall
                     ? specSmall
                     : static_cast<char*>(lua.lua_newuserdata(state, specLength + 1));
    std::memcpy(spec, p, specLength);
    spec[specLength] = '\0';
    p = end;
    // A conversion writes at most its width or its own text (an unknown one is copied as it
    // is), and 512 characters besides; the buffer is no larger than the room left.
    const size_t room = longest - total + 1;
    const size_t bound = std::max(width, specLength) + 512;
    char itemSmall[512];
    const size_t itemSize = std::min(bound, room);
    char* item = itemSize <= sizeof itemSmall
                     ? itemSmall
                     : static_cast<char*>(lua.lua_newuserdata(state, itemSize));
    const size_t length = std::strftime(item, itemSize, spec, moment);
    if (length == 0 && bound > room) {
      // Nothing, or more than the room: the conversion alone, where it fits, tells which.
      if (width >= 256 || specLength >= 256 ||
          std::strftime(itemSmall, sizeof itemSmall, spec, moment) != 0) {
        fits = false;
        break;
      }
    }
    spend(steps, static_cast<long>(length >> 10));
    total += length;
    if (lua.lua_gettop(state) == mark) {
      lua.luaL_addlstring(&buffer, item, length);
    } else {
      lua.lua_pushlstring(state, item, length);
      lua.lua_replace(state, mark + 1);
      lua.lua_settop(state, mark + 1);
      lua.luaL_addvalue(&buffer);
    }
  }
  if (fits && total > 0) {
    lua.luaL_pushresult(&buffer);
    return 1;
  }
  lua.lua_settop(state, top);
  if (top == 0) lua.lua_pushnil(state);
  return 1;
}

int dateJit(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  const char* s = lua.luaL_optlstring(state, 1, "%c", nullptr);
  std::tm parts;
  const std::tm* moment = brokenDownTime(s, dateTime(lua, state), parts);
  if (!moment)
    lua.lua_pushnil(state);
  else if (std::strcmp(s, "*t") == 0)
    pushDateTable(lua, state, *moment);
  else if (*s == '\0')
    lua.lua_pushlstring(state, "", 0);
  else
    return formatDateJit(lua, state, s, moment);
  return 1;
}

// ---- LuaJIT's guards -----------------------------------------------------------------------
// Called with the arguments of the library function they guard, before it runs: they read
// them without converting or checking anything (the library's function does that). Each is
// installed as atCaller<guard>, so that its errors name the script's place.

// os.time, which reads its table's fields with their metamethods.
int guardDepth(lua_State* state) {
  checkCallDepth(entryPoints(), state);
  return 0;
}

// string.upper, lower, reverse and tonumber: one pass over the text.
int guardTextLength(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  const size_t length = stringLength(lua, state, 1);
  if (length >= 64) spendSteps(lua, state, static_cast<long>(length >> 6));
  return 0;
}

// string.sub: a copy of the part asked for.
int guardSub(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  const size_t length = stringLength(lua, state, 1);
  if (length < 1024) return 0;
  const double size = static_cast<double>(length);
  double first = lua.lua_tonumber(state, 2);
  double last = isNoneOrNil(lua, state, 3) ? -1 : lua.lua_tonumber(state, 3);
  if (first < 0) first += size + 1;
  if (first < 1) first = 1;
  if (last < 0) last += size + 1;
  if (last > size) last = size;
  if (last >= first) spendSteps(lua, state, static_cast<long>((last - first + 1) / 1024));
  return 0;
}

// A function that calls back into Lua (a __tostring metamethod) and copies its texts: the
// depth check, and a step per argument and per 2^shift characters of its texts.
int guardTexts(lua_State* state, int shift) {
  const LuaFunctions& lua = entryPoints();
  checkCallDepth(lua, state);
  const int top = lua.lua_gettop(state);
  long cost = top;
  for (int i = 1; i <= top; ++i) cost += static_cast<long>(stringLength(lua, state, i) >> shift);
  spendSteps(lua, state, cost);
  return 0;
}

// string.format: the format and the texts it copies.
int guardFormat(lua_State* state) { return guardTexts(state, 6); }

// A guard whose errors name the place of the script that called the guarded function, two
// levels up, past the guard's Lua wrapper. The level goes back to 1 with an error, or here.
template <lua_CFunction guard>
int atCaller(lua_State* state) {
  errorLevel = 2;
  guard(state);
  errorLevel = 1;
  return 0;
}

// print: what it writes, through tostring.
int guardPrint(lua_State* state) { return guardTexts(state, 10); }

// collectgarbage: a collection costs by the size of the heap.
int guardCollect(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  const char* option =
      lua.lua_type(state, 1) == LUA_TSTRING ? lua.lua_tolstring(state, 1, nullptr) : nullptr;
  const bool full = isNoneOrNil(lua, state, 1) || (option && std::strcmp(option, "collect") == 0);
  const bool step = option && std::strcmp(option, "step") == 0;
  if (full || step) spendCollection(lua, state, full, step ? lua.lua_tonumber(state, 2) : 0);
  return 0;
}

// How deeply coroutines may resume one another: as deeply as Lua 5.1 nests C calls of any
// kind. Each nested resume takes less than a hundred bytes of LuaJIT's C stack, so that the
// depth check alone would let tens of thousands nest, and an error at the bottom would then
// come back up through as many coroutine.wrap functions, each putting a position in front of
// its text: minutes of copying.
constexpr lua_Integer kMostNestedResumes = 200;

// Run once with the limit of nested resumes; returns the maker of guarded functions and
// LuaJIT's coroutine.resume and coroutine.wrap with the limit.
// - `guarded(guard, original)` calls the guard with the arguments, then tail-calls the
//   library's function.
// - Each resume gives the coroutine the nesting of the running one and one more (in a table
//   with weak keys, so that a coroutine that is gone leaves it). One too deep is refused as
//   Lua 5.1 refuses it: resume gives false and "C stack overflow", a wrap function raises it
//   at its caller's position.
// - coroutine.wrap is made of the library's create and resume, so that the coroutine of each
//   resume is known; its functions end as the library's do: with the coroutine's values, or
//   with its error raised again at the caller's position (a text gets the position in front,
//   any other value goes on as it is). A value wrap refuses goes to the library's wrap by a
//   tail call, for its own error.
constexpr const char* kGuardSource = R"lua(
local most = ...
local type, error, setmetatable = type, error, setmetatable
local create, resume, wrap, running =
    coroutine.create, coroutine.resume, coroutine.wrap, coroutine.running
local function guarded(guard, original)
  return function(...)
    guard(...)
    return original(...)
  end
end
local depths = setmetatable({}, {__mode = "k"})
local function guardedResume(...)
  local co = ...
  if type(co) == "thread" then
    local current = running()
    local depth = (current and depths[current] or 0) + 1
    if depth > most then return false, "C stack overflow" end
    depths[co] = depth
  end
  return resume(...)
end
local function finish(ok, ...)
  if ok then return ... end
  local message = ...
  if type(message) == "string" then error(message, 2) end
  error(message, 0)
end
local function guardedWrap(...)
  if type((...)) ~= "function" then return wrap(...) end
  local co = create((...))
  return function(...)
    local current = running()
    local depth = (current and depths[current] or 0) + 1
    if depth > most then error("C stack overflow", 2) end
    depths[co] = depth
    return finish(resume(co, ...))
  end
end
return guarded, guardedResume, guardedWrap
)lua";

// ---- coroutines on Lua 5.1 ------------------------------------------------------------------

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

[[noreturn]] void failInstall(const LuaFunctions& lua, lua_State* state, int top) {
  const char* message = lua.lua_tolstring(state, -1, nullptr);
  const std::string note = message ? message : "";
  lua.lua_settop(state, top);
  throw System::makeException("Plugin::Bounded::installFunctions",
                              "script state preparation failed.", note);
}

// Leaves the three results of kGuardSource on the stack. It is compiled without line
// information: an error a guard raises (the time-out, "C stack overflow") names "(library)"
// as its place, no line of ours.
void pushGuardSource(const LuaFunctions& lua, lua_State* state) {
  const int top = lua.lua_gettop(state);
  if (lua.luaL_loadbuffer(state, kGuardSource, std::strlen(kGuardSource), "=(library)") != 0)
    failInstall(lua, state, top);
  // string.dump(chunk, true) leaves the line information out; the dump is loaded back.
  lua.lua_getfield(state, LUA_GLOBALSINDEX, "string");
  lua.lua_getfield(state, -1, "dump");
  lua.lua_pushvalue(state, top + 1);
  lua.lua_pushboolean(state, 1);
  if (lua.lua_pcall(state, 2, 1, 0) != 0) failInstall(lua, state, top);
  size_t length = 0;
  const char* dump = lua.lua_tolstring(state, -1, &length);
  if (!dump || lua.luaL_loadbuffer(state, dump, length, "=(library)") != 0)
    failInstall(lua, state, top);
  lua.lua_pushinteger(state, kMostNestedResumes);
  if (lua.lua_pcall(state, 1, 3, 0) != 0) failInstall(lua, state, top);
  for (int result = 3; result >= 1; --result) lua.lua_replace(state, top + result);
  lua.lua_settop(state, top + 3);
}

// ---- installation --------------------------------------------------------------------------

struct Replacement {
  const char* name;
  lua_CFunction function;
};

// Pushes the library table `library`, or the globals for null; false (nothing pushed) when
// the state has no such table.
bool pushLibrary(const LuaFunctions& lua, lua_State* state, const char* library) {
  if (!library) {
    lua.lua_pushvalue(state, LUA_GLOBALSINDEX);
    return true;
  }
  lua.lua_getfield(state, LUA_GLOBALSINDEX, library);
  if (lua.lua_type(state, -1) == LUA_TTABLE) return true;
  lua.lua_settop(state, -2);
  return false;
}

// Puts the C functions of `replacements` in the place of the library's own of their names
// (only those the library has).
void replaceFunctions(const LuaFunctions& lua, lua_State* state, const char* library,
                      std::initializer_list<Replacement> replacements) {
  if (!pushLibrary(lua, state, library)) return;
  for (const Replacement& entry : replacements) {
    lua.lua_getfield(state, -1, entry.name);
    const bool present = lua.lua_type(state, -1) == LUA_TFUNCTION;
    lua.lua_settop(state, -2);
    if (!present) continue;
    lua.lua_pushcclosure(state, entry.function, 0);
    lua.lua_setfield(state, -2, entry.name);
  }
  lua.lua_settop(state, -2);
}

// Puts guarded versions, made by the maker at `maker`, in the place of the library's own
// functions of `library`.
void guardFunctions(const LuaFunctions& lua, lua_State* state, int maker, const char* library,
                    std::initializer_list<Replacement> guards) {
  if (!pushLibrary(lua, state, library)) return;
  for (const Replacement& entry : guards) {
    lua.lua_getfield(state, -1, entry.name);
    const bool present = lua.lua_type(state, -1) == LUA_TFUNCTION;
    lua.lua_settop(state, -2);
    if (!present) continue;
    lua.lua_pushvalue(state, maker);
    lua.lua_pushcclosure(state, entry.function, 0);
    lua.lua_getfield(state, -3, entry.name);
    lua.lua_call(state, 2, 1);
    lua.lua_setfield(state, -2, entry.name);
  }
  lua.lua_settop(state, -2);
}

void installLua51(const LuaFunctions& lua, lua_State* state) {
  replaceFunctions(lua, state, "table",
                   {{"insert", insert<false>}, {"remove", remove51}, {"maxn", maxn},
                    {"foreach", foreach51}, {"foreachi", foreachi51}});
  replaceFunctions(lua, state, "string",
                   {{"format", format51}, {"sub", sub51}, {"upper", transform51<Transform::Upper>},
                    {"lower", transform51<Transform::Lower>},
                    {"reverse", transform51<Transform::Reverse>}});
  replaceFunctions(lua, state, "os", {{"date", date51}});
  replaceFunctions(lua, state, nullptr,
                   {{"tonumber", tonumber51}, {"print", print51},
                    {"collectgarbage", collectgarbage51}, {"unpack", unpack51}});
  if (pushLibrary(lua, state, "coroutine")) {
    lua.lua_pushcclosure(state, resume51, 0);
    lua.lua_setfield(state, -2, "resume");
    lua.lua_getfield(state, -1, "create");
    lua.lua_pushcclosure(state, wrap51, 1);
    lua.lua_setfield(state, -2, "wrap");
    lua.lua_settop(state, -2);
  }
  // string.gfind is the library's old name of gmatch, kept as the library's own gmatch: it
  // becomes the bounded one too.
  if (pushLibrary(lua, state, "string")) {
    lua.lua_getfield(state, -1, "gfind");
    if (lua.lua_type(state, -1) == LUA_TFUNCTION) {
      lua.lua_getfield(state, -2, "gmatch");
      lua.lua_setfield(state, -3, "gfind");
    }
    lua.lua_settop(state, -3);
  }
  lua.lua_getfield(state, LUA_GLOBALSINDEX, "loadstring");
  lua.lua_getfield(state, LUA_GLOBALSINDEX, "load");
  lua.lua_pushvalue(state, -1);
  lua.lua_pushcclosure(state, load51, 1);
  lua.lua_setfield(state, LUA_GLOBALSINDEX, "load");
  lua.lua_pushcclosure(state, loadstring51, 2);
  lua.lua_setfield(state, LUA_GLOBALSINDEX, "loadstring");
}

void installLuaJit(const LuaFunctions& lua, lua_State* state) {
  replaceFunctions(lua, state, "table", {{"insert", insert<true>}, {"maxn", maxn}});
  replaceFunctions(lua, state, "os", {{"date", dateJit}});
  pushGuardSource(lua, state);
  const int guarded = lua.lua_gettop(state) - 2;
  guardFunctions(lua, state, guarded, "string",
                 {{"format", atCaller<guardFormat>},
                  {"sub", atCaller<guardSub>},
                  {"upper", atCaller<guardTextLength>},
                  {"lower", atCaller<guardTextLength>},
                  {"reverse", atCaller<guardTextLength>}});
  guardFunctions(lua, state, guarded, nullptr,
                 {{"tonumber", atCaller<guardTextLength>},
                  {"print", atCaller<guardPrint>},
                  {"collectgarbage", atCaller<guardCollect>}});
  guardFunctions(lua, state, guarded, "os", {{"time", atCaller<guardDepth>}});
  if (pushLibrary(lua, state, "coroutine")) {
    lua.lua_pushvalue(state, guarded + 1);
    lua.lua_setfield(state, -2, "resume");
    lua.lua_pushvalue(state, guarded + 2);
    lua.lua_setfield(state, -2, "wrap");
  }
  lua.lua_settop(state, guarded - 1);
  // load and loadstring are one function in LuaJIT.
  lua.lua_getfield(state, LUA_GLOBALSINDEX, "load");
  lua.lua_pushvalue(state, -1);
  lua.lua_pushcclosure(state, loadJit, 1);
  lua.lua_setfield(state, LUA_GLOBALSINDEX, "load");
  lua.lua_pushcclosure(state, loadJit, 1);
  lua.lua_setfield(state, LUA_GLOBALSINDEX, "loadstring");
}

}  // namespace

void installFunctions(const LuaFunctions& lua, lua_State* state) {
  const int top = lua.lua_gettop(state);
  lua.lua_getfield(state, LUA_GLOBALSINDEX, "jit");
  const bool luaJit = lua.lua_type(state, -1) == LUA_TTABLE;
  lua.lua_settop(state, top);
  if (luaJit)
    installLuaJit(lua, state);
  else
    installLua51(lua, state);
  lua.lua_settop(state, top);
}

}  // namespace Plugin::Bounded
