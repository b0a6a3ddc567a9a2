#include "script/lua_api/option_functions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "edit/object.h"
#include "effect/effect_context.h"
#include "effect/effect_item_number.h"
#include "effect/movement_base.h"
#include "effect/movement_registry.h"
#include "effect/script_effect.h"
#include "effect/script_record.h"
#include "output/output_service.h"
#include "gpu/resource_buffer.h"
#include "script/lua_api/buffer_functions.h"
#include "script/lua_api/camera_param_functions.h"
#include "script/lua_api/lua_api.h"
#include "script/lua_api/host_support.h"
#include "system/log.h"

// Each function reads and checks its arguments first, does the C++ part inside hostCall and
// raises its own Lua errors only where no C++ object of its frame is alive (lua_api.h).

namespace Plugin::LuaApi {

namespace {

struct BlendName {
  const char* name;
  int mode;
};
constexpr BlendName kBlendNames[] = {
    {"none", 0},     {"add", 1},         {"sub", 2},        {"mul", 3},
    {"screen", 4},   {"overlay", 5},     {"light", 6},      {"dark", 7},
    {"brightness", 8}, {"chroma", 9},    {"shadow", 10},    {"light_dark", 11},
    {"diff", 12},    {"alpha_add", 20},  {"alpha_add2", 21}, {"alpha_max", 22},
    {"alpha_sub", 23},
};
constexpr int kLastBlendMode = 23;

// The sampler entries a script names: outside the image transparent, edges repeated, the
// image repeated.
int samplerOf(const char* mode) {
  if (mode && is(mode, "clip")) return 0;
  if (mode && is(mode, "clamp")) return 1;
  if (mode && is(mode, "loop")) return 2;
  return -1;
}

// Text a function pushes after its C++ part is done (it must outlive the hostCall).
thread_local std::string pushedText;

int pushText(lua_State* state) {
  api().lua_pushstring(state, pushedText.c_str());
  return 1;
}

// The name of the script filter `offset` effects away from the running one in its object's
// list (switched-off ones passed over when `skip`), or "".
std::string scriptFilterNear(lua_Integer offset, bool skip) {
  const ScriptPluginInstance& instance = *currentScriptInstance();
  const Effect::EffectBase* running = &instance.getEffect();
  const Effect::EffectContext& context = instance.getRenderVideoTarget();
  if (!context.object) return {};
  const auto& effects = context.object->effects;
  const auto found = std::find_if(effects.begin(), effects.end(),
                                  [&](const auto& effect) { return effect.get() == running; });
  if (found == effects.end()) return {};
  auto index = static_cast<lua_Integer>(found - effects.begin());
  const lua_Integer step = offset < 0 ? -1 : 1;
  // No effect lies further away than the list is long: the distance is cut to that before
  // it is made positive, which the most negative integer could not be.
  const auto length = static_cast<lua_Integer>(effects.size());
  for (lua_Integer left = offset < 0 ? -std::max(offset, -length) : std::min(offset, length);
       left > 0;) {
    index += step;
    if (index < 0 || index >= static_cast<lua_Integer>(effects.size())) return {};
    if (!(skip && effects[static_cast<std::size_t>(index)]->disable)) --left;
  }
  const Effect::EffectBase& reached = *effects[static_cast<std::size_t>(index)];
  const auto* script = dynamic_cast<const Effect::ScriptEffect*>(&reached);
  if (!script || reached.effectType != Effect::EffectType::Filter) return {};
  return std::string(reached.name);
}

}  // namespace

int blendModeOf(const char* name) {
  for (const BlendName& entry : kBlendNames)
    if (is(name, entry.name)) return entry.mode;
  return -1;
}

int getinfo(lua_State* state) {
  const char* name = api().luaL_checklstring(state, 1, nullptr);
  if (is(name, "script_path")) {
    hostCall(state, [] {
      pushedText = currentScriptInstance()->definition().directory + "/";
      return 0;
    });
    return pushText(state);
  }
  if (is(name, "saving")) {
    bool saving = false;
    hostCall(state, [&] {
      const Plugin::OutputService* output = Plugin::OutputService::instance();
      saving = output && output->isRunning();
      return 0;
    });
    api().lua_pushboolean(state, saving ? 1 : 0);
    return 1;
  }
  if (is(name, "image_max")) {
    api().lua_pushinteger(state, 16384);
    api().lua_pushinteger(state, 16384);
    return 2;
  }
  return api().luaL_error(state, "invalid get info name=%s", name);
}

int getoption(lua_State* state) {
  const char* name = api().luaL_checklstring(state, 1, nullptr);
  if (is(name, "section_num")) {
    int sections = 0;
    hostCall(state, [&] {
      sections = static_cast<int>(currentScriptInstance()->context().objectFrames.midpoints.size()) + 1;
      return 0;
    });
    api().lua_pushinteger(state, sections);
    return 1;
  }
  if (is(name, "multi_object") || is(name, "camera_mode") || is(name, "gui")) {
    bool answer = false;
    hostCall(state, [&] {
      const Effect::EffectContext& context = currentScriptInstance()->getRenderVideoTarget();
      if (is(name, "multi_object")) answer = context.partCount != 1;
      else if (is(name, "camera_mode")) answer = context.outputView.cameraControl != nullptr;
      else answer = context.anchorList != nullptr;
      return 0;
    });
    api().lua_pushboolean(state, answer ? 1 : 0);
    return 1;
  }
  if (is(name, "camera_param")) return getCameraParam(state);
  if (is(name, "track_mode")) {
    const char* track = api().luaL_checklstring(state, 2, nullptr);
    int found = 0;  // 0 no such track, 1 no movement, 2 a movement's name in pushedText
    hostCall(state, [&] {
      const Effect::EffectItemNumber* item = currentScriptInstance()->findNumberItem(track);
      if (!item) return 0;
      const Effect::MovementBase* movement = item->movement();
      if (!movement || movement == Effect::defaultMovement()) {
        found = 1;
        return 0;
      }
      pushedText = movement->name;
      found = 2;
      return 0;
    });
    if (found == 0) return api().luaL_error(state, "invalid track name=%s", track);
    if (found == 1) {
      api().lua_pushinteger(state, 0);
      return 1;
    }
    return pushText(state);
  }
  if (is(name, "script_name")) {
    const lua_Integer offset = api().lua_gettop(state) >= 2 ? api().luaL_checkinteger(state, 2) : 0;
    const bool skip = api().lua_toboolean(state, 3) != 0;
    hostCall(state, [&] {
      pushedText = scriptFilterNear(offset, skip);
      return 0;
    });
    return pushText(state);
  }
  return api().luaL_error(state, "invalid get option name=%s", name);
}

// "drawtarget", "tempbuffer" [, w, h]: without a size the buffer there is (none: the frame
// stays the target); with one, the buffer of that size, cleared at every call.
int drawIntoTemporaryBuffer(lua_State* state) {
  const bool sized = api().lua_gettop(state) >= 3;
  lua_Integer width = 0;
  lua_Integer height = 0;
  if (sized) {
    height = api().luaL_checkinteger(state, 4);
    width = api().luaL_checkinteger(state, 3);
  }
  return hostCallRaising(state, [&](DeferredError& error) {
    ScriptPluginInstance& instance = *currentScriptInstance();
    Effect::EffectContext& context = instance.getRenderVideoTarget();
    if (!sized) {
      instance.temporaryBuffer = findNamedBuffer(context, "tempbuffer");
      return 0;
    }
    auto side = [](lua_Integer value) { return clampSide(static_cast<double>(value)); };
    // A buffer without pixels has no texture to draw into or copy: refused here, as the
    // call's own error, rather than by the device at the draw after it.
    if (side(width) == 0 || side(height) == 0) {
      error.set("invalid tempbuffer size. w=%lld h=%lld", static_cast<long long>(width),
                static_cast<long long>(height));
      return 0;
    }
    if (!imageWithinBound(state, side(width), side(height))) {
      error.set("%s", kMemoryExceeded);
      return 0;
    }
    auto buffer = getNamedBuffer(context, "tempbuffer", side(width), side(height));
    static constexpr float kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    buffer->createRenderTargetView();
    buffer->clearRenderTarget(kTransparent);
    instance.temporaryBuffer = std::move(buffer);
    return 0;
  });
}

int setoption(lua_State* state) {
  const char* name = api().luaL_checklstring(state, 1, nullptr);
  if (is(name, "antialias") || is(name, "shadow")) return 0;
  if (is(name, "draw_state")) {
    const bool drawn = api().lua_toboolean(state, 2) != 0;
    return hostCall(state, [&] {
      currentScriptInstance()->drawn = drawn;
      return 0;
    });
  }
  if (is(name, "focus_mode")) {
    // "fixed_size": the object is drawn as parts of a fixed size, as a divided object or
    // text is, so its handle is a circle at its origin rather than its frame.
    const char* mode = api().lua_tolstring(state, 2, nullptr);
    const bool fixedSize = mode && is(mode, "fixed_size");
    return hostCall(state, [&] {
      Effect::EffectContext& context = currentScriptInstance()->getRenderVideoTarget();
      if (fixedSize) context.individualParts = true;
      return 0;
    });
  }
  if (is(name, "camera_param")) return setCameraParam(state);
  if (is(name, "sampler")) {
    const int sampler = samplerOf(api().lua_tolstring(state, 2, nullptr));
    return hostCall(state, [&] {
      currentScriptInstance()->getRenderVideoTarget().outputView.samplerState = sampler;
      return 0;
    });
  }
  if (is(name, "blend")) {
    int mode = 0;
    if (api().lua_type(state, 2) == LUA_TNUMBER) {
      const double number = api().lua_tonumber(state, 2);
      mode = std::isnan(number) ? 0 : static_cast<int>(std::clamp(number, 0.0, double{kLastBlendMode}));
    } else {
      const char* blend = api().luaL_checklstring(state, 2, nullptr);
      mode = blendModeOf(blend);
      if (mode < 0) return api().luaL_error(state, "invalid blend type=%s", blend);
    }
    return hostCall(state, [&] {
      currentScriptInstance()->getRenderVideoTarget().outputView.blendMode = mode;
      return 0;
    });
  }
  if (is(name, "culling") || is(name, "billboard")) {
    const lua_Integer value = api().luaL_checkinteger(state, 2);
    return hostCall(state, [&] {
      Effect::OutputView& view = currentScriptInstance()->getRenderVideoTarget().outputView;
      if (is(name, "culling")) view.culling = value != 0;
      else view.billboard = static_cast<int>(value);
      return 0;
    });
  }
  if (is(name, "drawtarget") || is(name, "dst")) {
    const char* target = api().luaL_checklstring(state, 2, nullptr);
    if (is(target, "tempbuffer") || is(target, "tmp")) return drawIntoTemporaryBuffer(state);
    if (!is(target, "framebuffer") && !is(target, "frm"))
      return api().luaL_error(state, "invalid drawtarget type=%s", target);
    return hostCall(state, [] {
      ScriptPluginInstance& instance = *currentScriptInstance();
      instance.getRenderVideoTarget();
      instance.temporaryBuffer.reset();
      return 0;
    });
  }
  return hostCall(state, [&] {
    const ScriptPluginInstance& instance = *currentScriptInstance();
    System::Log::write(System::Log::SCRIPT, instance.definition().name,
                       "invalid set option name=" + loggedName(name));
    return 0;
  });
}

}  // namespace Plugin::LuaApi
