// The string functions of Lua 5.1 whose one call copies a long text (sub, upper, lower,
// reverse and format), replaced by ports of the library's C code that count their steps.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "script/lua_bounded_helpers.h"

namespace Plugin::Bounded {

namespace {

ptrdiff_t relativePosition(lua_Integer position, size_t length) {
  if (position < 0) position += static_cast<ptrdiff_t>(length) + 1;
  return position >= 0 ? position : 0;
}

}  // namespace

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

template int transform51<Transform::Upper>(lua_State* state);
template int transform51<Transform::Lower>(lua_State* state);
template int transform51<Transform::Reverse>(lua_State* state);

namespace {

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

}  // namespace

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

}  // namespace Plugin::Bounded
