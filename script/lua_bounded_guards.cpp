// LuaJIT's guards, and its coroutine.resume and coroutine.wrap that count how deeply
// coroutines resume one another.
#include <cstring>
#include <string>

#include "script/lua_bounded_helpers.h"
#include "system/exception.h"

namespace Plugin::Bounded {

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

namespace {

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

}  // namespace

// string.format: the format and the texts it copies.
int guardFormat(lua_State* state) { return guardTexts(state, 6); }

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

namespace {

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

[[noreturn]] void failInstall(const LuaFunctions& lua, lua_State* state, int top) {
  const char* message = lua.lua_tolstring(state, -1, nullptr);
  const std::string note = message ? message : "";
  lua.lua_settop(state, top);
  throw System::makeException("Plugin::Bounded::installFunctions",
                              "script state preparation failed.", note);
}

}  // namespace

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

}  // namespace Plugin::Bounded
