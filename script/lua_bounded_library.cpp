#include "script/lua_bounded_library.h"

#include <pthread.h>

#include <cstddef>
#include <cstring>
#include <span>

#include "script/lua_bounded_helpers.h"
#include "script/lua_bounded_steps.h"
#include "script/lua_module.h"
#include "script/script_confinement.h"
#include "script/script_current.h"
#include "system/sanitizers.h"

// Every function here is called by the Lua library, whose errors are long jumps: they keep
// no C++ object with a destructor alive, only plain values, arrays and the Lua stack.
namespace Plugin {
namespace {

// The entry points while a new state is prepared on this thread (its bootstrap code runs
// outside any run and may already match patterns); runs have their own.
thread_local const LuaFunctions* preparingFunctions = nullptr;

// Both libraries' luaL_Buffer holds 8192 characters; our buffers are filled in place.
static_assert(LUAL_BUFFERSIZE == 8192, "the Lua libraries' buffer size");

using Bounded::asEngineReadsIt;
using Bounded::entryPoints;
using Bounded::spend;
using Bounded::Steps;

// ---- arguments ----------------------------------------------------------------------------
// The argument checks of the auxiliary library, with the common case in one call: these
// functions are called often enough that each saved call shows.

inline const char* checkText(const LuaFunctions& lua, lua_State* state, int index, size_t* length) {
  const char* text = lua.lua_tolstring(state, index, length);
  return text ? text : lua.luaL_checklstring(state, index, length);
}

inline lua_Integer optInteger(const LuaFunctions& lua, lua_State* state, int index,
                              lua_Integer fallback) {
  const lua_Integer value = lua.lua_tointeger(state, index);
  if (value != 0) return value;
  return lua.lua_type(state, index) <= LUA_TNIL ? fallback : lua.luaL_checkinteger(state, index);
}

// ---- buffers ------------------------------------------------------------------------------

inline void addChar(const LuaFunctions& lua, luaL_Buffer* buffer, char c) {
  if (buffer->p >= buffer->buffer + LUAL_BUFFERSIZE) lua.luaL_prepbuffer(buffer);
  *buffer->p++ = c;
}

// ---- the pattern matcher ------------------------------------------------------------------
// Lua 5.1's pattern language and results, with two additions: the budget, and a limit on
// the matcher's nesting (a pattern of thousands of optional items would otherwise run the
// thread out of stack).

constexpr int kMaxCaptures = 32;
constexpr ptrdiff_t kCaptureUnfinished = -1;
constexpr ptrdiff_t kCapturePosition = -2;
constexpr int kMaxMatchDepth = 1000;
constexpr char kEscape = '%';
constexpr const char* kSpecials = "^$*+?.([%-";

struct MatchState {
  const char* sourceStart;
  const char* sourceEnd;
  int level;  // captures open or closed
  int depth;  // nested matcher calls
  Steps steps;
  struct {
    const char* start;
    ptrdiff_t length;
  } capture[kMaxCaptures];
};

void initMatch(MatchState& ms, lua_State* state, const LuaFunctions& lua, const char* source,
               size_t length) {
  ms.sourceStart = source;
  ms.sourceEnd = source + length;
  ms.level = 0;
  ms.depth = 0;
  ms.steps = Steps{state, &lua};
}

[[noreturn]] void patternError(MatchState& ms, const char* text) {
  ms.steps.lua->luaL_error(ms.steps.state, "%s", text);
  __builtin_unreachable();
}

// The character classes of the C locale (the same in every locale the program runs in).
enum : unsigned short {
  kAlpha = 1, kControl = 2, kDigit = 4, kLower = 8, kPunct = 16, kSpace = 32, kUpper = 64,
  kHex = 128,
};

struct ClassTable {
  unsigned short bits[256];
  constexpr ClassTable() : bits() {
    for (int c = 0; c < 256; ++c) {
      unsigned short b = 0;
      const bool lower = c >= 'a' && c <= 'z';
      const bool upper = c >= 'A' && c <= 'Z';
      const bool digit = c >= '0' && c <= '9';
      if (lower) b |= kLower | kAlpha;
      if (upper) b |= kUpper | kAlpha;
      if (digit) b |= kDigit | kHex;
      if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) b |= kHex;
      if (c < 32 || c == 127) b |= kControl;
      if (c == ' ' || (c >= '\t' && c <= '\r')) b |= kSpace;
      if (c > 32 && c < 127 && !lower && !upper && !digit) b |= kPunct;
      bits[c] = b;
    }
  }
};
constexpr ClassTable kClasses;

inline bool matchClass(int c, int classLetter) {
  bool result;
  switch (classLetter | 0x20) {
    case 'a': result = kClasses.bits[c] & kAlpha; break;
    case 'c': result = kClasses.bits[c] & kControl; break;
    case 'd': result = kClasses.bits[c] & kDigit; break;
    case 'l': result = kClasses.bits[c] & kLower; break;
    case 'p': result = kClasses.bits[c] & kPunct; break;
    case 's': result = kClasses.bits[c] & kSpace; break;
    case 'u': result = kClasses.bits[c] & kUpper; break;
    case 'w': result = kClasses.bits[c] & (kAlpha | kDigit); break;
    case 'x': result = kClasses.bits[c] & kHex; break;
    case 'z': result = c == 0; break;
    default: return classLetter == c;
  }
  // A lower-case letter asks for the class, an upper-case one for its complement.
  return (kClasses.bits[classLetter] & kLower) ? result : !result;
}

inline int uchar(char c) { return static_cast<unsigned char>(c); }

// Whether `c` is in the set [...] from `p` (at '[') to `end` (at ']').
bool matchBracketClass(int c, const char* p, const char* end) {
  bool inSet = true;
  if (*(p + 1) == '^') {
    inSet = false;
    ++p;
  }
  while (++p < end) {
    if (*p == kEscape) {
      ++p;
      if (matchClass(c, uchar(*p))) return inSet;
    } else if (*(p + 1) == '-' && p + 2 < end) {
      p += 2;
      if (uchar(*(p - 2)) <= c && c <= uchar(*p)) return inSet;
    } else if (uchar(*p) == c) {
      return inSet;
    }
  }
  return !inSet;
}

inline bool singleMatch(int c, const char* p, const char* end) {
  switch (*p) {
    case '.': return true;
    case kEscape: return matchClass(c, uchar(*(p + 1)));
    case '[': return matchBracketClass(c, p, end - 1);
    default: return uchar(*p) == c;
  }
}

// What matching one character against the class from `p` to `end` costs, in steps: its
// length, since finding its end and looking through a set both walk it. A set of millions
// of characters is one class, and one match step with it walks all of them.
inline long classCost(const char* p, const char* end) { return end - p; }

// Whether the source's character at `s` (before its end) is in the class from `p` to `end`,
// its cost counted.
inline bool matchOne(MatchState& ms, const char* s, const char* p, const char* end) {
  spend(ms.steps, classCost(p, end));
  return singleMatch(uchar(*s), p, end);
}

// The end of the single-character class at `p`; the walk through a set is counted.
const char* classEnd(MatchState& ms, const char* p) {
  const char* const start = p;
  switch (*p++) {
    case kEscape:
      if (*p == '\0') patternError(ms, "malformed pattern (ends with '%')");
      return p + 1;
    case '[':
      if (*p == '^') ++p;
      do {
        if (*p == '\0') patternError(ms, "malformed pattern (missing ']')");
        if (*(p++) == kEscape && *p != '\0') ++p;  // an escape such as %]
      } while (*p != ']');
      spend(ms.steps, p - start);
      return p + 1;
    default:
      return p;
  }
}

const char* match(MatchState& ms, const char* s, const char* p);

const char* matchBalance(MatchState& ms, const char* s, const char* p) {
  if (*p == '\0' || *(p + 1) == '\0') patternError(ms, "unbalanced pattern");
  if (*s != *p) return nullptr;
  const char open = *p;
  const char close = *(p + 1);
  int depth = 1;
  const char* start = s;
  while (++s < ms.sourceEnd) {
    if (*s == close) {
      if (--depth == 0) {
        spend(ms.steps, s - start);
        return s + 1;
      }
    } else if (*s == open) {
      ++depth;
    }
  }
  spend(ms.steps, s - start);
  return nullptr;
}

// Classes up to this long are counted once for a whole run of characters; a longer set at
// every character, since one character can cost much.
constexpr long kShortClass = 16;

const char* maxExpand(MatchState& ms, const char* s, const char* p, const char* end) {
  ptrdiff_t count = 0;
  const long cost = classCost(p, end);
  if (cost <= kShortClass) {
    while (s + count < ms.sourceEnd && singleMatch(uchar(s[count]), p, end)) ++count;
    spend(ms.steps, count * cost);
  } else {
    while (s + count < ms.sourceEnd && matchOne(ms, s + count, p, end)) ++count;
  }
  // The longest run first, then one repetition fewer at a time.
  while (count >= 0) {
    if (const char* result = match(ms, s + count, end + 1)) return result;
    --count;
  }
  return nullptr;
}

const char* minExpand(MatchState& ms, const char* s, const char* p, const char* end) {
  for (;;) {
    if (const char* result = match(ms, s, end + 1)) return result;
    if (s < ms.sourceEnd && matchOne(ms, s, p, end))
      ++s;
    else
      return nullptr;
  }
}

const char* startCapture(MatchState& ms, const char* s, const char* p, ptrdiff_t what) {
  const int level = ms.level;
  if (level >= kMaxCaptures) patternError(ms, "too many captures");
  ms.capture[level].start = s;
  ms.capture[level].length = what;
  ms.level = level + 1;
  const char* result = match(ms, s, p);
  if (!result) ms.level--;
  return result;
}

const char* endCapture(MatchState& ms, const char* s, const char* p) {
  int level = ms.level - 1;
  while (level >= 0 && ms.capture[level].length != kCaptureUnfinished) --level;
  if (level < 0) patternError(ms, "invalid pattern capture");
  ms.capture[level].length = s - ms.capture[level].start;
  const char* result = match(ms, s, p);
  if (!result) ms.capture[level].length = kCaptureUnfinished;
  return result;
}

const char* matchCapture(MatchState& ms, const char* s, int digit) {
  const int index = digit - '1';
  if (index < 0 || index >= ms.level || ms.capture[index].length == kCaptureUnfinished)
    patternError(ms, "invalid capture index");
  // A position capture's length is negative: as a size it never fits, as in the library.
  const size_t length = static_cast<size_t>(ms.capture[index].length);
  if (static_cast<size_t>(ms.sourceEnd - s) < length) return nullptr;
  spend(ms.steps, static_cast<long>(length >> 4));  // memcmp's bytes, sixteen a step
  if (std::memcmp(ms.capture[index].start, s, length) == 0) return s + length;
  return nullptr;
}

const char* doMatch(MatchState& ms, const char* s, const char* p) {
  for (;;) {
    switch (*p) {
      case '(':
        if (*(p + 1) == ')') return startCapture(ms, s, p + 2, kCapturePosition);
        return startCapture(ms, s, p + 1, kCaptureUnfinished);
      case ')':
        return endCapture(ms, s, p + 1);
      case '\0':
        return s;
      case kEscape:
        if (*(p + 1) == 'b') {
          s = matchBalance(ms, s, p + 2);
          if (!s) return nullptr;
          p += 4;
          continue;
        }
        if (*(p + 1) == 'f') {
          p += 2;
          if (*p != '[') patternError(ms, "missing '[' after '%f' in pattern");
          const char* end = classEnd(ms, p);
          spend(ms.steps, 2 * classCost(p, end));  // two characters looked up in the set
          const char previous = s == ms.sourceStart ? '\0' : *(s - 1);
          if (matchBracketClass(uchar(previous), p, end - 1) ||
              !matchBracketClass(uchar(*s), p, end - 1))
            return nullptr;
          p = end;
          continue;
        }
        if (kClasses.bits[uchar(*(p + 1))] & kDigit) {
          s = matchCapture(ms, s, uchar(*(p + 1)));
          if (!s) return nullptr;
          p += 2;
          continue;
        }
        break;
      case '$':
        if (*(p + 1) == '\0') return s == ms.sourceEnd ? s : nullptr;
        break;
      default:
        break;
    }
    // A single-character class, maybe with a repetition.
    const char* end = classEnd(ms, p);
    const bool matched = s < ms.sourceEnd && matchOne(ms, s, p, end);
    switch (*end) {
      case '?':
        if (matched) {
          if (const char* result = match(ms, s + 1, end + 1)) return result;
        }
        p = end + 1;
        continue;
      case '*':
        return maxExpand(ms, s, p, end);
      case '+':
        return matched ? maxExpand(ms, s + 1, p, end) : nullptr;
      case '-':
        return minExpand(ms, s, p, end);
      default:
        if (!matched) return nullptr;
        ++s;
        p = end;
        continue;
    }
  }
}

const char* match(MatchState& ms, const char* s, const char* p) {
  if (++ms.depth > kMaxMatchDepth) patternError(ms, "pattern too complex");
  spend(ms.steps, 1);
  const char* result = doMatch(ms, s, p);
  --ms.depth;
  return result;
}

void pushCapture(MatchState& ms, int index, const char* s, const char* e) {
  const LuaFunctions& lua = *ms.steps.lua;
  lua_State* state = ms.steps.state;
  if (index >= ms.level) {
    if (index != 0) patternError(ms, "invalid capture index");
    lua.lua_pushlstring(state, s, e - s);  // the whole match
    return;
  }
  const ptrdiff_t length = ms.capture[index].length;
  if (length == kCaptureUnfinished) patternError(ms, "unfinished capture");
  if (length == kCapturePosition)
    lua.lua_pushinteger(state, ms.capture[index].start - ms.sourceStart + 1);
  else
    lua.lua_pushlstring(state, ms.capture[index].start, length);
}

// Pushes the captures, or the whole match (s..e) when the pattern has none and s is given.
// A C function has room for LUA_MINSTACK values: `used` says how many the caller has taken.
int pushCaptures(MatchState& ms, const char* s, const char* e, int used) {
  const int count = (ms.level == 0 && s) ? 1 : ms.level;
  if (count > LUA_MINSTACK - used)
    ms.steps.lua->luaL_checkstack(ms.steps.state, count, "too many captures");
  for (int i = 0; i < count; ++i) pushCapture(ms, i, s, e);
  return count;
}

// A string position as Lua 5.1 reads it: negative counts back from the end.
ptrdiff_t relativePosition(lua_Integer position, size_t length) {
  if (position < 0) position += static_cast<ptrdiff_t>(length) + 1;
  return position >= 0 ? position : 0;
}

// The first place of `p` in `s`: the first character looked for with memchr and the rest
// compared, as the library does, which is fastest on ordinary text; once the compares have
// cost more than a pass over the subject (a subject and needle like "aaaa...b"), the rest
// is searched in linear time.
const char* plainFind(const char* s, size_t length, const char* p, size_t patternLength) {
  if (patternLength == 0) return s;
  if (patternLength > length) return nullptr;
  const char* const lastStart = s + (length - patternLength);
  size_t compared = 0;
  for (const char* at = s; at <= lastStart; ++at) {
    at = static_cast<const char*>(std::memchr(at, *p, lastStart - at + 1));
    if (!at) return nullptr;
    if (std::memcmp(at + 1, p + 1, patternLength - 1) == 0) return at;
    compared += patternLength;
    if (compared > length + 4096)
      return static_cast<const char*>(::memmem(at + 1, s + length - (at + 1), p, patternLength));
  }
  return nullptr;
}

int findOrMatch(lua_State* state, bool find) {
  const LuaFunctions& lua = entryPoints();
  size_t length = 0;
  size_t patternLength = 0;
  const char* s = checkText(lua, state, 1, &length);
  const char* p = checkText(lua, state, 2, &patternLength);
  ptrdiff_t init =
      relativePosition(asEngineReadsIt(lua, state, 3, optInteger(lua, state, 3, 1)), length) - 1;
  if (init < 0)
    init = 0;
  else if (static_cast<size_t>(init) > length)
    init = static_cast<ptrdiff_t>(length);
  if (find && (lua.lua_toboolean(state, 4) || !std::strpbrk(p, kSpecials))) {
    const char* found = plainFind(s + init, length - init, p, patternLength);
    if (found) {
      const ptrdiff_t at = found - s;
      lua.lua_pushinteger(state, at + 1);
      lua.lua_pushinteger(state, at + static_cast<ptrdiff_t>(patternLength));
      return 2;
    }
  } else {
    MatchState ms;
    initMatch(ms, state, lua, s, length);
    const bool anchor = *p == '^';
    if (anchor) ++p;
    const char* start = s + init;
    do {
      ms.level = 0;
      ms.depth = 0;
      if (const char* end = match(ms, start, p)) {
        if (find) {
          lua.lua_pushinteger(state, start - s + 1);
          lua.lua_pushinteger(state, end - s);
          return pushCaptures(ms, nullptr, nullptr, 2) + 2;
        }
        return pushCaptures(ms, start, end, 0);
      }
    } while (start++ < ms.sourceEnd && !anchor);
  }
  lua.lua_pushnil(state);
  return 1;
}

int boundedFind(lua_State* state) { return findOrMatch(state, true); }
int boundedMatch(lua_State* state) { return findOrMatch(state, false); }

// Where a gmatch iterator is: the subject and the pattern (both also upvalues of the
// iterator, which keeps them alive; Lua strings do not move) and where to go on.
struct GmatchPlace {
  const char* subject;
  size_t length;
  const char* pattern;
  size_t next;
};

int gmatchStep(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  GmatchPlace* place = static_cast<GmatchPlace*>(lua.lua_touserdata(state, lua_upvalueindex(3)));
  MatchState ms;
  initMatch(ms, state, lua, place->subject, place->length);
  for (const char* start = place->subject + place->next; start <= ms.sourceEnd; ++start) {
    ms.level = 0;
    ms.depth = 0;
    if (const char* end = match(ms, start, place->pattern)) {
      place->next = static_cast<size_t>(end - place->subject);
      if (end == start) ++place->next;  // an empty match: go on at least one character
      return pushCaptures(ms, start, end, 0);
    }
  }
  return 0;
}

int boundedGmatch(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  size_t length = 0;
  const char* subject = checkText(lua, state, 1, &length);
  const char* pattern = checkText(lua, state, 2, nullptr);
  lua.lua_settop(state, 2);  // a number argument is now its string, kept as an upvalue
  void* block = lua.lua_newuserdata(state, sizeof(GmatchPlace));
  *static_cast<GmatchPlace*>(block) = GmatchPlace{subject, length, pattern, 0};
  lua.lua_pushcclosure(state, gmatchStep, 3);
  return 1;
}

// Adds the replacement string (argument 3) with its %0-%9 and %x escapes.
void addReplacementText(MatchState& ms, luaL_Buffer* buffer, const char* s, const char* e) {
  const LuaFunctions& lua = *ms.steps.lua;
  size_t length = 0;
  const char* text = lua.lua_tolstring(ms.steps.state, 3, &length);
  spend(ms.steps, static_cast<long>(length >> 4));
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != kEscape) {
      addChar(lua, buffer, text[i]);
      continue;
    }
    ++i;  // a Lua string ends in a zero, so a '%' at the end adds that zero
    if (!(kClasses.bits[uchar(text[i])] & kDigit)) {
      addChar(lua, buffer, text[i]);
    } else if (text[i] == '0') {
      lua.luaL_addlstring(buffer, s, e - s);
    } else {
      pushCapture(ms, text[i] - '1', s, e);
      lua.luaL_addvalue(buffer);
    }
  }
}

void addReplacement(MatchState& ms, luaL_Buffer* buffer, const char* s, const char* e,
                    int replacementType) {
  const LuaFunctions& lua = *ms.steps.lua;
  lua_State* state = ms.steps.state;
  switch (replacementType) {
    case LUA_TFUNCTION: {
      Bounded::checkCallDepth(lua, state);
      lua.lua_pushvalue(state, 3);
      const int count = pushCaptures(ms, s, e, LUA_MINSTACK);  // the buffer's too
      lua.lua_call(state, count, 1);
      break;
    }
    case LUA_TTABLE:
      Bounded::checkCallDepth(lua, state);  // an __index metamethod may run
      pushCapture(ms, 0, s, e);
      lua.lua_gettable(state, 3);
      break;
    default:
      addReplacementText(ms, buffer, s, e);
      return;
  }
  if (!lua.lua_toboolean(state, -1)) {  // nil or false keeps the matched text
    lua.lua_settop(state, -2);
    lua.lua_pushlstring(state, s, e - s);
  } else if (!lua.lua_isstring(state, -1)) {
    lua.luaL_error(state, "invalid replacement value (a %s)",
                   lua.lua_typename(state, lua.lua_type(state, -1)));
  }
  lua.luaL_addvalue(buffer);
}

int boundedGsub(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  size_t length = 0;
  const char* source = checkText(lua, state, 1, &length);
  const char* p = checkText(lua, state, 2, nullptr);
  const int replacementType = lua.lua_type(state, 3);
  const int maxReplacements =
      static_cast<int>(optInteger(lua, state, 4, static_cast<lua_Integer>(length + 1)));
  const bool anchor = *p == '^';
  if (anchor) ++p;
  if (replacementType != LUA_TNUMBER && replacementType != LUA_TSTRING &&
      replacementType != LUA_TFUNCTION && replacementType != LUA_TTABLE)
    lua.luaL_argerror(state, 3, "string/function/table expected");
  luaL_Buffer buffer;
  lua.luaL_buffinit(state, &buffer);
  MatchState ms;
  initMatch(ms, state, lua, source, length);
  int count = 0;
  while (count < maxReplacements) {
    ms.level = 0;
    ms.depth = 0;
    const char* end = match(ms, source, p);
    if (end) {
      ++count;
      addReplacement(ms, &buffer, source, end, replacementType);
    }
    if (end && end > source)
      source = end;
    else if (source < ms.sourceEnd)
      addChar(lua, &buffer, *source++);
    else
      break;
    if (anchor) break;
  }
  lua.luaL_addlstring(&buffer, source, ms.sourceEnd - source);
  lua.luaL_pushresult(&buffer);
  lua.lua_pushinteger(state, count);
  return 2;
}

// ---- string.rep ---------------------------------------------------------------------------

// The longest string rep makes (the longest LuaJIT can hold); larger asks fail at once
// instead of filling memory for the whole budget.
constexpr size_t kMaxRepeated = 0x7fffff00;

// string.rep(s, n): LuaJIT's engine also takes a separator as a third argument, which its
// scripts may use; the upvalue says whether this engine's own rep did.
int boundedRep(lua_State* state) {
  const LuaFunctions& lua = entryPoints();
  size_t length = 0;
  const char* s = lua.luaL_checklstring(state, 1, &length);
  const int count =
      static_cast<int>(asEngineReadsIt(lua, state, 2, lua.luaL_checkinteger(state, 2)));
  size_t separatorLength = 0;
  const char* separator = "";
  if (lua.lua_toboolean(state, lua_upvalueindex(1)))
    separator = lua.luaL_optlstring(state, 3, "", &separatorLength);
  if (count <= 0) {
    lua.lua_pushlstring(state, "", 0);
    return 1;
  }
  const size_t unit = length + separatorLength;
  if (length > kMaxRepeated ||
      (unit != 0 && (static_cast<size_t>(count) - 1) > (kMaxRepeated - length) / unit))
    return lua.luaL_error(state, "resulting string too large");
  const size_t total = unit * (static_cast<size_t>(count) - 1) + length;
  // Built in a block of the Lua heap (collected if a time-out ends the call), doubling the
  // copied part, and looking at the budget between copies.
  char* out = static_cast<char*>(lua.lua_newuserdata(state, total + 1));
  std::memcpy(out, s, length);
  if (count > 1) {
    std::memcpy(out + length, separator, separatorLength);
    size_t done = unit;  // whole units (piece and separator) written
    const size_t fullUnits = unit * static_cast<size_t>(count - 1);
    Steps steps{state, &lua};
    while (done < fullUnits) {
      const size_t piece = done < fullUnits - done ? done : fullUnits - done;
      std::memcpy(out + done, out, piece);
      done += piece;
      spend(steps, static_cast<long>(piece >> 10) + 1);
    }
    std::memcpy(out + fullUnits, s, length);
  }
  lua.lua_pushlstring(state, out, total);
  return 1;
}

// Whether the engine's own string.rep takes a separator (LuaJIT's does).
bool repTakesSeparator(const LuaFunctions& lua, lua_State* state) {
  lua.lua_getfield(state, -1, "rep");
  lua.lua_pushstring(state, "a");
  lua.lua_pushinteger(state, 2);
  lua.lua_pushstring(state, ",");
  bool takes = false;
  if (lua.lua_pcall(state, 3, 1, 0) == 0) {
    size_t length = 0;
    const char* result = lua.lua_tolstring(state, -1, &length);
    takes = result && length == 3;
  }
  lua.lua_settop(state, -2);
  return takes;
}

}  // namespace

namespace Bounded {

const LuaFunctions& entryPoints() {
  const LuaFunctions* functions = currentLuaFunctions();
  return functions ? *functions : *preparingFunctions;
}

void raiseError(const LuaFunctions& lua, lua_State* state, const char* message) {
  const int level = errorLevel;
  errorLevel = 1;
  lua.luaL_where(state, level);
  lua.lua_pushstring(state, message);
  lua.lua_concat(state, 2);
  lua.lua_error(state);
  __builtin_unreachable();
}

void checkBudget(Steps& steps) {
  stepsLeft = kStepsPerCheck;
  if (ScriptRunBudget::expired()) {
    ScriptRunBudget::lookAtEveryInstruction(steps.state);
    raiseError(*steps.lua, steps.state, ScriptRunBudget::kExceeded);
  }
}

namespace {

// The stack of this thread: its lowest address, and how much of it a call back into Lua
// must leave free. Read once per thread.
struct ThreadStack {
  const char* lowest = nullptr;
  const char* highest = nullptr;
};

ThreadStack readThreadStack() {
  ThreadStack stack;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return stack;
  void* address = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attributes, &address, &size) == 0 && address) {
    stack.lowest = static_cast<const char*>(address);
    stack.highest = stack.lowest + size;
  }
  pthread_attr_destroy(&attributes);
  return stack;
}

// What a call back into Lua leaves free of the thread's stack: room for the interface
// function at the deepest level (a text layout, a draw through the graphics driver) and for
// the error's own unwinding. The sanitizers' frames are several times larger.
constexpr size_t kStackReserve =
    System::kAddressSanitizer || System::kThreadSanitizer ? size_t{3} << 20 : size_t{1} << 20;
// Whatever the thread's stack (the main thread's may be unlimited), runs use no more of it.
constexpr size_t kMostStackForRuns = size_t{16} << 20;

}  // namespace

void checkCallDepth(const LuaFunctions& lua, lua_State* state) {
  thread_local const ThreadStack stack = readThreadStack();
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  if (!stack.lowest || here <= stack.lowest || here > stack.highest) return;
  const size_t left = static_cast<size_t>(here - stack.lowest);
  const size_t used = static_cast<size_t>(stack.highest - here);
  if (left < kStackReserve || used > kMostStackForRuns) raiseError(lua, state, "C stack overflow");
}

}  // namespace Bounded

void installBoundedLibrary(const LuaFunctions& lua, lua_State* state) {
  preparingFunctions = &lua;
  const int top = lua.lua_gettop(state);
  const luaL_Reg stringFunctions[] = {{"find", boundedFind}, {"match", boundedMatch},
                                      {"gmatch", boundedGmatch}, {"gsub", boundedGsub},
                                      {"rep", boundedRep}};
  const luaL_Reg tableFunctions[] = {{"concat", Bounded::concat}, {"sort", Bounded::sort}};
  for (const bool strings : {true, false}) {
    lua.lua_getfield(state, LUA_GLOBALSINDEX, strings ? "string" : "table");
    if (lua.lua_type(state, -1) != LUA_TTABLE) continue;
    const bool separator = strings && repTakesSeparator(lua, state);
    for (const luaL_Reg& entry : strings ? std::span<const luaL_Reg>(stringFunctions)
                                         : std::span<const luaL_Reg>(tableFunctions)) {
      // rep's one upvalue: whether it takes a separator.
      const bool isRep = entry.func == boundedRep;
      if (isRep) lua.lua_pushboolean(state, separator);
      lua.lua_pushcclosure(state, entry.func, isRep ? 1 : 0);
      lua.lua_setfield(state, -2, entry.name);
    }
    lua.lua_settop(state, top);
  }
  lua.lua_getfield(state, LUA_GLOBALSINDEX, "jit");
  const bool luaJit = lua.lua_type(state, -1) == LUA_TTABLE;
  lua.lua_settop(state, top);
  Bounded::installXpcall(lua, state, luaJit);
  Bounded::installFunctions(lua, state, luaJit);
  lua.lua_settop(state, top);
}

}  // namespace Plugin
