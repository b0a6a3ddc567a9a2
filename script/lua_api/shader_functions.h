#pragma once
// obj.pixelshader and obj.computeshader: run one of the script's own shaders (compiled from
// the blocks of its text, script/script_shader_list.h) over script buffers, with an
// optional block of constants.
//
// obj.pixelshader (name, target, inputs [, constants [, blend]]) draws the shader over the
// whole target ("copy", "draw", "mask" or "add"; blending off when absent).
// obj.computeshader (name, outputs, inputs [, constants [, x [, y [, z]]]]) dispatches
// x * y * z thread groups (1 each when absent) with the outputs as unordered-access views.
//
// Buffers are named as for the buffer functions: "object", "tempbuffer", "cache:" names and
// "framebuffer", one name or a table of names. A buffer that is also the target (or an
// output) is read through a copy taken before the call, one for each time the inputs name
// it; the copies count against the run's memory bound.
//
// What a script gives is checked before anything is made on the device: at most 16 inputs
// and 8 outputs, at most 16384 constants (the largest constant buffer), and thread-group
// counts of 0 to 65535 per side with at most 2^24 groups in all.
#include <lua5.1/lua.hpp>

namespace Plugin::LuaApi {

int pixelshader(lua_State* state);
int computeshader(lua_State* state);

}  // namespace Plugin::LuaApi
