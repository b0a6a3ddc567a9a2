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
//
// The functions are in files by library (lua_bounded_helpers.h names them); this one puts
// them in the state's library tables.
#include <initializer_list>

#include "script/lua_bounded_helpers.h"

namespace Plugin::Bounded {

namespace {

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

void installFunctions(const LuaFunctions& lua, lua_State* state, bool luaJit) {
  const int top = lua.lua_gettop(state);
  if (luaJit)
    installLuaJit(lua, state);
  else
    installLua51(lua, state);
  lua.lua_settop(state, top);
}

}  // namespace Plugin::Bounded
