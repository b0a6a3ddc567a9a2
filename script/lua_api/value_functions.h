#pragma once
// obj.getvalue: the value of a track, or of the object's drawn state, at any time of the
// object.
#include <lua5.1/lua.hpp>

namespace Plugin::LuaApi {

int getvalue(lua_State* state);

}  // namespace Plugin::LuaApi
