#pragma once
// The functions of obj through which a script asks about its surroundings and sets the
// drawing options of its object: obj.getinfo, obj.getoption and obj.setoption.
#include <lua5.1/lua.hpp>

namespace Plugin::LuaApi {

int getinfo(lua_State* state);
int getoption(lua_State* state);
int setoption(lua_State* state);

// The blend mode of a name ("none" 0 ... "alpha_sub" 23), or -1 for a name of none.
int blendModeOf(const char* name);

}  // namespace Plugin::LuaApi
