// os.date on both engines.
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

#include "script/lua_bounded_helpers.h"

namespace Plugin::Bounded {

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace Plugin::Bounded
