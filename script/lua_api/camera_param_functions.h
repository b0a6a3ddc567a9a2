#pragma once
// The camera of a script's object as a table of numbers: obj.getoption("camera_param")
// reads the governing camera control's camera, obj.setoption("camera_param", t) writes it.
// The keys are x, y, z (position), tx, ty, tz (target), ux, uy, uz (up), rz (roll) and d
// (depth). A script's up points the other way from the camera's own: its y axis runs down.
#include <lua5.1/lua.hpp>

namespace Plugin::LuaApi {

// Pushes a new table of the camera's numbers; "no camera control" when none governs the
// object.
int getCameraParam(lua_State* state);
// Writes the numbers of the table at argument 2 (a missing key reads as 0) into the camera;
// "no camera control" when none governs the object.
int setCameraParam(lua_State* state);

}  // namespace Plugin::LuaApi
