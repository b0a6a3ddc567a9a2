#pragma once
// What the bounded library functions (lua_bounded_library.h) share: the entry points of the
// engine they run on, and the count of steps between two looks at the run's budget.
#include <lua5.1/lua.hpp>

#include "script/lua_module.h"

namespace Plugin::Bounded {

// The entry points of the current run's engine, or of the state being prepared.
const LuaFunctions& entryPoints();

// Steps (characters looked at, matcher calls, elements handled) between two looks at the
// clock: few enough that a used-up budget is seen within a fraction of a millisecond, many
// enough that the clock costs nothing measurable.
inline constexpr long kStepsPerCheck = 4096;

struct Steps {
  lua_State* state;
  const LuaFunctions* lua;
  long left = kStepsPerCheck;
};

// Starts a new count; raises the run's time-out error once its budget is used up.
[[gnu::noinline]] void checkBudget(Steps& steps);

inline void spend(Steps& steps, long count) {
  steps.left -= count;
  if (steps.left < 0) checkBudget(steps);
}

// table.concat and table.sort (lua_bounded_table.cpp).
int concat(lua_State* state);
int sort(lua_State* state);

}  // namespace Plugin::Bounded
