#pragma once
// What the bounded library functions (lua_bounded_library.h) share: the entry points of the
// engine they run on, the count of steps between two looks at the run's budget, and the
// guard on calls back into Lua from C.
#include <lua5.1/lua.hpp>

#include "script/lua_module.h"

namespace Plugin::Bounded {

// The entry points of the current run's engine, or of the state being prepared.
const LuaFunctions& entryPoints();

// Steps (characters looked at, matcher calls, elements handled) between two looks at the
// clock: few enough that a used-up budget is seen within a fraction of a millisecond, many
// enough that the clock costs nothing measurable.
inline constexpr long kStepsPerCheck = 4096;

// The steps left before the next look, counted per thread across every bounded call: a
// loop of many calls that each do a little less than kStepsPerCheck of work looks at the
// clock as often as one call doing all of it.
inline thread_local long stepsLeft = kStepsPerCheck;

// The stack level whose place the errors of checkBudget and checkCallDepth name: 1, the
// script that called the raising C function; 2 while one of LuaJIT's guards runs, whose Lua
// wrapper (without line information) stands between it and the script. Every error raised
// with it sets it back to 1.
inline thread_local int errorLevel = 1;

struct Steps {
  lua_State* state;
  const LuaFunctions* lua;
};

// Raises `message` with the place of the stack level errorLevel in front.
[[noreturn]] void raiseError(const LuaFunctions& lua, lua_State* state, const char* message);

// Starts a new count; raises the run's time-out error once its budget is used up, and makes
// the run stop again at its next instruction should the script catch it.
[[gnu::noinline]] void checkBudget(Steps& steps);

inline void spend(Steps& steps, long count) {
  stepsLeft -= count;
  if (stepsLeft < 0) checkBudget(steps);
}

// Called by every C function before it calls back into Lua code (a replacement function, a
// comparator, a metamethod, a coroutine it resumes, an interface function's nested run):
// raises "C stack overflow" when the thread's stack is too deep for another such call. Lua
// code that recurses through C functions fails then with an error it can catch, long before
// the thread runs out of stack.
void checkCallDepth(const LuaFunctions& lua, lua_State* state);

// Replaces xpcall with one whose handler never runs once the run's budget is spent
// (lua_bounded_xpcall.cpp). Called by installBoundedLibrary.
void installXpcall(const LuaFunctions& lua, lua_State* state, bool luaJit);

// table.concat and table.sort (lua_bounded_table.cpp).
int concat(lua_State* state);
int sort(lua_State* state);

// Replaces, in the state's library tables, the remaining library functions whose work a
// script's arguments can make long or that call back into Lua from C
// (lua_bounded_functions.cpp). Called by installBoundedLibrary.
void installFunctions(const LuaFunctions& lua, lua_State* state, bool luaJit);

}  // namespace Plugin::Bounded
