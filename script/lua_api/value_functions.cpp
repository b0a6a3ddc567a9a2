#include "script/lua_api/value_functions.h"

#include <algorithm>
#include <cstring>

#include "edit/object.h"
#include "edit/scene.h"
#include "effect/effect_context.h"
#include "effect/effect_item_number.h"
#include "render/effect_chain.h"
#include "script/lua_api/lua_api.h"

namespace Plugin::LuaApi {

namespace {

const LuaFunctions& luaValueFunctions() { return *currentLuaFunctions(); }

bool isValueFunctions(const char* text, const char* word) { return std::strcmp(text, word) == 0; }

// Moves the copy to `seconds` after its object's start, counted from the start of a section:
// a negative section counts from the object's end, section k ≥ 1 from its k-th midpoint.
void moveTo(Effect::EffectContext& copy, double seconds, bool sectioned, lua_Integer section) {
  const Effect::ObjectFrames& frames = copy.objectFrames;
  double frame = seconds * framesPerSecond(copy) + frames.start;
  if (sectioned && section < 0) frame += frames.end - frames.start;
  if (sectioned && section >= 1) {
    const auto midpoint = static_cast<std::size_t>(section - 1);
    frame += midpoint < frames.midpoints.size() ? frames.midpoints[midpoint] - frames.start
                                                : frames.end - frames.start;
  }
  copy.frame = static_cast<int>(frame);
  copy.time = frame;
  copy.sectionPosition = Effect::SectionPosition::calculate(frames, copy.frame, copy.time);
}

// The object's drawn view at the copy's time; the neutral view for an object that starts
// with no input (a filter or control object).
Effect::OutputView drawnView(Effect::EffectContext& copy) {
  if (!copy.object || copy.object->effects.empty() || !copy.object->effects.front() ||
      copy.object->effects.front()->effectType != Effect::EffectType::Input)
    return Effect::OutputView{};
  return Render::Chain::getOutputView(copy);
}

// The number a view key names; false for a key of none.
bool viewValue(const Effect::OutputView& view, const char* key, double& value) {
  const double zx = view.scaleX, zy = view.scaleY;
  if (isValueFunctions(key, "x")) value = view.x;
  else if (isValueFunctions(key, "y")) value = view.y;
  else if (isValueFunctions(key, "z")) value = view.z;
  else if (isValueFunctions(key, "rx")) value = view.rotationX;
  else if (isValueFunctions(key, "ry")) value = view.rotationY;
  else if (isValueFunctions(key, "rz")) value = view.rotationZ;
  else if (isValueFunctions(key, "zoom")) value = std::max({view.scaleX, view.scaleY, view.scaleZ}) * 100.0;
  else if (isValueFunctions(key, "aspect")) value = zx <= 0.0 && zy <= 0.0 ? 0.0 : zx < zy ? 1.0 - zx / zy : zy / zx - 1.0;
  else if (isValueFunctions(key, "alpha")) value = view.opacity;
  else return false;
  return true;
}

}  // namespace

double framesPerSecond(const Effect::EffectContext& context) {
  const Edit::Scene* scene = context.scene;
  const double rate = scene && scene->rate > 0 ? scene->rate : 30.0;
  const double scale = scene && scene->scale > 0 ? scene->scale : 1.0;
  return rate / scale;
}

int getvalue(lua_State* state) {
  const int count = luaValueFunctions().lua_gettop(state);
  const bool numeric = luaValueFunctions().lua_isnumber(state, 1) != 0;
  const char* target = luaValueFunctions().luaL_checklstring(state, 1, nullptr);
  const bool timed = count >= 2;
  const double seconds = timed ? luaValueFunctions().luaL_checknumber(state, 2) : 0.0;
  const bool sectioned = count >= 3;
  const lua_Integer section = sectioned ? luaValueFunctions().luaL_checkinteger(state, 3) : 0;
  double result = 0.0;
  bool known = true;
  hostCall(state, [&] {
    ScriptPluginInstance& instance = *currentScriptInstance();
    // Whatever isValueFunctions moved here stays away from the running effect.
    Effect::EffectContext copy = instance.getRenderVideoTarget();
    if (isValueFunctions(target, "scenechange")) {
      result = instance.sceneChangeProgress;
      return 0;
    }
    const Effect::EffectItemNumber* track = numeric ? instance.findNumberItem(target) : nullptr;
    if (timed) moveTo(copy, seconds, sectioned, section);
    if (track) {
      result = static_cast<float>(track->getValue(copy));
    } else if (isValueFunctions(target, "time")) {
      result = (copy.time - copy.objectFrames.start) / framesPerSecond(copy);
    } else {
      known = viewValue(drawnView(copy), target, result);
    }
    return 0;
  });
  if (!known) return luaValueFunctions().luaL_error(state, "invalid get value target=%s", target);
  luaValueFunctions().lua_pushnumber(state, result);
  return 1;
}

}  // namespace Plugin::LuaApi
