#pragma once
// obj.getvalue: the value of a track, or of the object's drawn state, at any time of the
// object.
#include <lua5.1/lua.hpp>

namespace Effect {
class EffectContext;
}

namespace Plugin::LuaApi {

int getvalue(lua_State* state);

// The scene's frames per second (rate ÷ scale), 30 for a context without a usable scene.
double framesPerSecond(const Effect::EffectContext& context);

}  // namespace Plugin::LuaApi
