// New Lua states made ready for their scripts: an installed scripts' state keeps every library
// (with process and file calls of the program's own); a project's code's state gets the confined
// global table that the bootstrap below makes, and the helpers that bind chunks to it. Also what
// is noted of a state that met an unprotected error, or that is closing.
#include <string>

#include "script/lua_module.h"
#include "script/script_confinement.h"
#include "system/exception.h"

namespace Plugin {

namespace {

// Registry key of the bootstrap's `confine`. It makes the confined table a chunk's environment,
// turns the compiler off for the chunk and the functions inside it where there is one, and returns
// the same chunk. The confined `load` binds what it compiles through it too; in LuaJIT an
// environment table given by the script then replaces the confined one. A reader's pieces are
// joined before the first byte is tested, so it does not matter how the reader splits its text.
constexpr const char* kConfinerKey = "velumo.confine";
// Registry key of `evaluate`, which compiles "return " followed by the text it is given, binds the
// chunk through `confine` and calls it. The parentheses around that call keep one result: the text
// "1, 2" gives 1, and an empty text gives nil.
constexpr const char* kEvaluatorKey = "velumo.evaluate";
// Registry key of the confined table, which is also its own `_G`. In Lua 5.1 its random generator
// starts from seed 1: the first step makes the seed 16807, the fraction is 16806 / 2147483646, and
// random(10) gives 1. The seed stays between 1 and 2147483646, since a seed of 0 would stay 0 for
// good; randomseed adds 1 for that reason. The fraction therefore stays below 1, and random(m)
// does not go past m.
constexpr const char* kRunGlobalsKey = "velumo.globals";

// Run with the state's full globals as `_G`, the names of the interface's global functions
// and the confined table's print as its arguments; returns the confiner, the evaluator and
// the confined table.
constexpr const char* kBootstrap = R"lua(
local interface, print = ...
local G = _G
local pairs, type, error, setfenv, loadstring, select, tonumber, rawget, rawset =
    pairs, type, error, setfenv, loadstring, select, tonumber, rawget, rawset
local byte, concat, floor, huge = string.byte, table.concat, math.floor, math.huge
-- Compiled code never calls the count hook that bounds a run, so the engine interprets.
local jitoff = jit and jit.off
if jitoff then jitoff() end

local function copy(source, except)
  local result = {}
  for key, value in pairs(source) do
    if not (except and except[key]) then result[key] = value end
  end
  return result
end

local E = {}
for _, name in G.ipairs({"assert", "error", "ipairs", "next", "pairs", "pcall", "select",
    "tonumber", "tostring", "type", "unpack", "xpcall", "rawequal", "rawget", "rawset",
    "setmetatable", "getmetatable", "_VERSION"}) do
  E[name] = G[name]
end
-- Not the library's, which writes to the program's standard output.
E.print = print
for name in interface:gmatch("%S+") do E[name] = G[name] end
-- An argument error of a replacement below in the library's words: the replacement named
-- as its caller named it, at the caller's place. `level` is the replacement's stack level
-- as seen from the function that calls argError.
local getinfo, tostring = G.debug.getinfo, tostring
local function argError(level, position, message)
  local called = getinfo(level + 1, "n")
  local name = called and called.name or "?"
  if called and called.namewhat == "method" then
    position = position - 1
    if position == 0 then
      error("calling '" .. name .. "' on bad self (" .. message .. ")", level + 2)
    end
  end
  error("bad argument #" .. position .. " to '" .. name .. "' (" .. message .. ")", level + 2)
end
-- The library's check of an optional number argument: nil, a number or a text of one.
local function checkOptionalNumber(level, position, value)
  if value ~= nil and not tonumber(value) then
    argError(level + 1, position, "number expected, got " .. type(value))
  end
end
-- The collector can be asked to work, never to stop or change its pace: the state serves
-- every later run of the project's code. Those options are still taken as the library takes
-- them, their argument checked, and answer what it would: 0, or the pause or step
-- multiplier in force, which stay as they are. Every other call is the library's own; Lua
-- 5.1's checks are made here first, as the library's would name this function's place.
local collect = collectgarbage
local pace = {stop = 0, restart = 0}
pace.setpause = collect("setpause", 200)
collect("setpause", pace.setpause)
pace.setstepmul = collect("setstepmul", 200)
collect("setstepmul", pace.setstepmul)
local options51 = {collect = true, count = true, step = true}
E.collectgarbage = function(...)
  local option, data = ...
  local given = type(option) == "string" and pace[option]
  if given then
    checkOptionalNumber(1, 2, data)
    return given
  end
  if not jit then
    if option ~= nil and not options51[option] then
      if type(option) ~= "string" and type(option) ~= "number" then
        argError(1, 1, "string expected, got " .. type(option))
      end
      argError(1, 1, "invalid option '" .. tostring(option) .. "'")
    end
    checkOptionalNumber(1, 2, data)
  end
  return collect(...)
end
E.string = copy(string, {dump = true})
-- A text's methods are looked up in the strings' metatable, which the library makes with its
-- whole table as __index: `("").dump` and `getmetatable("").__index` would give back what the
-- copy left out. The texts of this state look their methods up in the confined copy, and the
-- library's own table loses dump too, for any other way to it.
G.getmetatable("").__index = E.string
string.dump = nil
E.table = copy(table)
E.math = copy(math)
E.coroutine = copy(coroutine)
if G.bit then E.bit = copy(G.bit) end
E.os = {clock = os.clock, time = os.time, date = os.date, difftime = os.difftime}
E._G = E

-- Lua 5.1's generator of math.random is the C library's, shared with every other script of
-- the process, which a seed set here would change: the confined table has one of its own,
-- which takes its arguments as Lua 5.1's does. (LuaJIT's library keeps a generator in each
-- state: the confined table keeps the library's.)
if not jit then
  local seed = 1
  -- An integer argument as Lua 5.1 reads it (luaL_checkint): the number's integer part, as
  -- a 64-bit integer (the lowest one for NaN or a number beyond them), cut to its low 32
  -- bits.
  local function checkInt(position, count, value)
    local number = position <= count and tonumber(value)
    if not number then
      argError(2, position,
          "number expected, got " .. (position <= count and type(value) or "no value"))
    end
    if not (number >= -2^63 and number < 2^63) then return 0 end
    number = (number >= 0 and floor(number) or -floor(-number)) % 2^32
    if number >= 2^31 then number = number - 2^32 end
    return number
  end
  E.math.randomseed = function(...)
    local number = checkInt(1, select("#", ...), (...))
    seed = number % 2147483646 + 1
  end
  E.math.random = function(...)
    local count = select("#", ...)
    seed = (seed * 16807) % 2147483647
    local r = (seed - 1) / 2147483646
    if count == 0 then return r end
    local m, n = ...
    if count == 1 then
      m = checkInt(1, count, m)
      if m < 1 then argError(1, 1, "interval is empty") end
      return floor(r * m) + 1
    elseif count == 2 then
      m, n = checkInt(1, count, m), checkInt(2, count, n)
      if m > n then argError(1, 2, "interval is empty") end
      -- The library counts the interval in an int, which wraps.
      local width = (n - m + 1) % 2^32
      if width >= 2^31 then width = width - 2^32 end
      return floor(r * width) + m
    end
    error("wrong number of arguments", 2)
  end
end

local function confine(chunk)
  setfenv(chunk, E)
  if jitoff then jitoff(chunk, true) end
  -- The host reads obj from the state's globals: both tables see the same one. Raw: the
  -- confined table may have a metatable that earlier code of the project gave it.
  rawset(E, "obj", rawget(G, "obj"))
  return chunk
end

-- Loaded code stays confined, and only text loads: a compiled chunk can break the
-- interpreter's memory safety. Otherwise load and loadstring take their arguments and
-- answer as the library's: their checks are made here, where the library's would name this
-- place, and a reader function's pieces are gathered here, so that the first one tells a
-- compiled chunk. (In LuaJIT they are one function, which also takes a mode, passed on, and
-- an environment table for the chunk.)
local pcall = pcall
-- The type of argument `position` among `count`, as the library's messages name it.
local function typeName(position, count, value)
  return position <= count and type(value) or "no value"
end
local function checkOptionalString(position, value)
  local kind = type(value)
  if value ~= nil and kind ~= "string" and kind ~= "number" then
    argError(2, position, "string expected, got " .. kind)
  end
end
-- The place of the script that called the replacement calling this, as the library puts it
-- in front of a reader's wrong piece.
local function callerPlace()
  local caller = getinfo(3, "Sl")
  if caller and caller.currentline > 0 then
    return caller.short_src .. ":" .. caller.currentline .. ": "
  end
  return ""
end
local function loadText(text, name, mode, environment)
  if byte(text, 1) == 27 then return nil, "compiled chunks cannot be loaded" end
  local chunk, message = loadstring(text, name, mode)
  if not chunk then return nil, message end
  confine(chunk)
  if type(environment) == "table" then setfenv(chunk, environment) end
  return chunk
end
-- A reader's pieces as the library's load takes them: nil or an empty text ends, a number
-- is its text. Gives the text; or nil and what the reader raised; or nil, nil and true for
-- a piece of another type.
local function readAll(reader)
  local parts = {}
  while true do
    local ok, part = pcall(reader)
    if not ok then return nil, part end
    if part == nil or part == "" then return concat(parts) end
    local kind = type(part)
    if kind ~= "string" and kind ~= "number" then return nil, nil, true end
    parts[#parts + 1] = part
  end
end
E.load = function(...)
  local source, name, mode, environment = ...
  checkOptionalString(2, name)
  if not jit then
    mode, environment = nil, nil
  else
    checkOptionalString(3, mode)
    local kind = type(source)
    if kind == "string" or kind == "number" then
      return loadText(source, name, mode, environment)
    end
  end
  if type(source) ~= "function" then
    argError(1, 1, "function expected, got " .. typeName(1, select("#", ...), source))
  end
  local text, raised, wrongPiece = readAll(source)
  if wrongPiece then
    return nil, callerPlace() .. "reader function must return a string"
  end
  if not text then return nil, raised end
  return loadText(text, name or "=(load)", mode, environment)
end
if jit then
  E.loadstring = E.load
else
  E.loadstring = function(...)
    local text, name = ...
    local kind = type(text)
    if kind ~= "string" and kind ~= "number" then
      argError(1, 1, "string expected, got " .. typeName(1, select("#", ...), text))
    end
    checkOptionalString(2, name)
    return loadText(text, name)
  end
end

local function evaluate(source)
  local chunk, message = loadstring("return " .. source, "=value")
  if not chunk then error(message, 0) end
  return (confine(chunk)())
end

return confine, evaluate, E
)lua";

// The bootstrap's results are kept in the registry under these keys.
void keepInRegistry(const LuaFunctions& lua, lua_State* state, const char* key) {
  // lua_setfield pops the value it stores, so each call uses up one result and uncovers the next.
  lua.lua_setfield(state, LUA_REGISTRYINDEX, key);
}

// Read raw: an installed script's debug library could give the registry a metatable.
void pushFromRegistry(const LuaFunctions& lua, lua_State* state, const char* key) {
  // The raw read replaces this key with its value, so the stack grows by exactly one: nil when
  // nothing is stored.
  lua.lua_pushstring(state, key);
  lua.lua_rawget(state, LUA_REGISTRYINDEX);
}

// The state of this thread that met a Lua error outside every protected call.
thread_local lua_State* panickedState = nullptr;

// How many states this thread is closing (a close inside a finalizer nests).
thread_local int statesClosing = 0;

}  // namespace


// A count and not a flag: when a finalizer closes a second state the count goes 1, 2, 1, and
// active() still holds after the inner close. The count belongs to the thread, so the object must
// be destroyed on the thread that made it.
ClosingState::ClosingState() { ++statesClosing; }
ClosingState::~ClosingState() { --statesClosing; }
bool ClosingState::active() { return statesClosing > 0; }

// One slot for each thread: a later panic replaces a note not yet taken, and takePanic must run on
// the same thread to see it.
void notePanic(lua_State* state) { panickedState = state; }

// Null is tested first because the slot is null too when nothing is noted, and the comparison
// alone would then report a panic.
bool takePanic(lua_State* state) {
  if (!state || panickedState != state) return false;
  // A note is good for one answer. Left in place, it would also match a new state that happened to
  // be allocated at the same address.
  panickedState = nullptr;
  return true;
}

namespace {

// Runs the preparation `code` on a new state, with `argument` when there is one (and
// `function` after it, when there is one), leaving its `results` on the stack; a failure is
// the exception `what` at `place`, with Lua's message.
void runPreparation(const LuaFunctions& lua, lua_State* state, const char* code,
                    const char* argument, int results, const char* place, const char* what,
                    lua_CFunction function = nullptr) {
  // When the code does not compile, the message is left on the stack where the chunk would be, so
  // a syntax error and a failed run share the error path below.
  if (lua.luaL_loadstring(state, code) == 0) {
    // Must equal the number of pushes below: 0 for installTrusted, 2 for installConfinement. The
    // text goes first and the function second, the order in which the bootstrap unpacks
    // `interface, print`.
    const int arguments = (argument ? 1 : 0) + (function ? 1 : 0);
    if (argument) lua.lua_pushstring(state, argument);
    if (function) lua.lua_pushcclosure(state, function, 0);
    // The call takes the chunk and its arguments off the stack and leaves exactly `results`
    // values, or one error value when it fails.
    if (lua.lua_pcall(state, arguments, results, 0) == 0) return;
  }
  // Null when the raised value is neither a string nor a number; the exception then carries an
  // empty note.
  const char* message = lua.lua_tolstring(state, -1, nullptr);
  // Copied before the stack is cleared: the characters belong to Lua, which may collect them once
  // the value is gone from the stack.
  const std::string note = message ? message : "";
  // Empties the whole stack, not just what was pushed here, so the caller must keep nothing on it
  // that it needs after a failure.
  lua.lua_settop(state, 0);
  throw System::makeException(place, what, note);
}

}  // namespace

// The libraries must be open already: the preparation looks `jit` up by name and does nothing when
// it is absent, as in Lua 5.1. If it fails, the exception leaves before the process and file calls
// are installed.
void installTrusted(const LuaFunctions& lua, lua_State* state) {
  // Compiled code never calls the count hook that ends a run, so the engine interprets, and
  // a script's own call to turn the compiler on (for speed, or to escape its time) does
  // nothing: the module's table is the one `require('jit')` gives too.
  runPreparation(lua, state, "if jit then jit.off() jit.on = function() end end", nullptr, 0,
                 "Plugin::installTrusted", "script state preparation failed.");
  installProcessCalls(lua, state);
  installFileCalls(lua, state);
}

// `globals` must end with an entry whose name is null. Its functions must already be among the
// state's globals, because the bootstrap copies each value once, as it runs: a name not yet set is
// simply absent from the confined table, and one registered later does not appear there.
void installConfinement(const LuaFunctions& lua, lua_State* state, const luaL_Reg* globals,
                        lua_CFunction print) {
  // The names travel as one text that the bootstrap splits at white space, so entries a and b
  // become "a b " and the last space does no harm. With no entries the text is empty but its
  // pointer is not null, so it is still pushed and `print` stays the second argument.
  std::string names;
  for (const luaL_Reg* entry = globals; entry->name; ++entry) {
    names += entry->name;
    names += ' ';
  }
  // The bootstrap needs the base, string, table, math, coroutine, os and debug libraries open;
  // without one of them it raises an error and this call throws, while `bit` and `jit` are
  // optional. Some of its changes reach the whole state and not just the confined table: the
  // compiler is turned off, string.dump is removed and the methods of texts come from the confined
  // copy. It reads the collector's pace by setting a value, which returns the old one, and then
  // putting that back: a pause of 150 is set to 200, noted as 150 and restored.
  runPreparation(lua, state, kBootstrap, names.c_str(), 3, "Plugin::installConfinement",
                 "script confinement failed.", print);
  // The results lie on the stack as confiner, evaluator, table, with the table on top, so they are
  // stored in reverse. Another order would file them under the wrong keys.
  keepInRegistry(lua, state, kRunGlobalsKey);
  keepInRegistry(lua, state, kEvaluatorKey);
  keepInRegistry(lua, state, kConfinerKey);
}

// Leaves exactly one value on the stack: the confined table where installConfinement has run, the
// state's own globals elsewhere. Callers can thus read a run's globals without knowing which kind
// of state they have.
void pushRunGlobals(const LuaFunctions& lua, lua_State* state) {
  pushFromRegistry(lua, state, kRunGlobalsKey);
  if (lua.lua_type(state, -1) == LUA_TTABLE) return;
  // Drops the value that was not a table, so that the globals take its place and do not lie above
  // it.
  lua.lua_settop(state, -2);
  lua.lua_pushvalue(state, LUA_GLOBALSINDEX);
}

// Pushes nil when installConfinement has not run on the state. The confiner copies `obj` from the
// state's globals into the confined table each time it is called, so the host must set `obj`
// before that call; a value set later is not seen until a chunk is confined again.
void pushConfiner(const LuaFunctions& lua, lua_State* state) {
  pushFromRegistry(lua, state, kConfinerKey);
}

// The evaluator takes one text and raises an error when it does not compile, with Lua's message
// unchanged, or when running it fails. It should therefore be run in a protected call. It confines
// its chunk itself, so evaluating a value also refreshes `obj`.
void pushEvaluator(const LuaFunctions& lua, lua_State* state) {
  pushFromRegistry(lua, state, kEvaluatorKey);
}

}  // namespace Plugin
