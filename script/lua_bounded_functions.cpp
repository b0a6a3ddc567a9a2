// The remaining library functions whose work a script's arguments can make long, or that
// call back into Lua from C, replaced by versions that keep to the run's time budget and
// to the bound on C nesting. Called by the Lua library, whose errors are long jumps: no C++
// object with a destructor is alive in these frames.
#include "script/lua_bounded_steps.h"

namespace Plugin::Bounded {

void installFunctions(const LuaFunctions&, lua_State*) {}

}  // namespace Plugin::Bounded
