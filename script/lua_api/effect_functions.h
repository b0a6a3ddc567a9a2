#pragma once
// Filters and sound from scripts: `obj.effect` runs a registered video filter (by its name,
// with parameter values by item name) on the object image, or the rest of the object's own
// filter chain; `obj.getaudio` gives the sound around the current frame, of the scene or of
// a file, as samples, a spectrum or a Fourier analysis, with the sampling rate.
#include <lua5.1/lua.hpp>

namespace Plugin::LuaApi {

int effect(lua_State* state);
int getaudio(lua_State* state);

}  // namespace Plugin::LuaApi
