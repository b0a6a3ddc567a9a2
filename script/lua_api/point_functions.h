#pragma once
// obj.getpoint: what a movement script reads of the track it moves: its points' values and
// times, where the current time lies among them, and the movement's parameter and options.
#include <lua5.1/lua.hpp>

namespace Plugin::LuaApi {

int getpoint(lua_State* state);

}  // namespace Plugin::LuaApi
