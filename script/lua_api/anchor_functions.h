#pragma once
// obj.setanchor: handles in the preview for points a script uses, and lines joining them,
// that the user drags to change the script's tracks or a table variable.
#include <lua5.1/lua.hpp>

namespace Plugin::LuaApi {

int setanchor(lua_State* state);

}  // namespace Plugin::LuaApi
