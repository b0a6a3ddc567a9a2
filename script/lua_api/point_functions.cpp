#include "script/lua_api/point_functions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effect/effect_context.h"
#include "effect/effect_item_number.h"
#include "effect/movement_base.h"
#include "effect/section_position.h"
#include "script/lua_api/lua_api.h"
#include "script/lua_api/value_functions.h"

namespace Plugin::LuaApi {

namespace {

const LuaFunctions& luaPointFunctions() { return *currentLuaFunctions(); }

bool isPointFunctions(const char* text, const char* word) { return std::strcmp(text, word) == 0; }

constexpr int kAccelerateFlag = 1;
constexpr int kDecelerateFlag = 2;

struct MovementRun {
  const Effect::EffectItemNumber& item;
  const Effect::EffectContext& context;
};

// The item and context of the running movement script; throws "not movement script."
// from any other run.
MovementRun movementRun() {
  const ScriptPluginInstance& instance = *currentScriptInstance();
  instance.getMovement();
  return {instance.getEffectItem(), instance.context()};
}

// The frame of point k: the object's start, a midpoint, or its end.
double pointFrame(const Effect::EffectItemNumber& item, const Effect::ObjectFrames& frames,
                  lua_Integer k) {
  const auto last = static_cast<lua_Integer>(item.values.size()) - 1;
  if (k <= 0) return frames.start;
  if (k >= last) return frames.end;
  const auto midpoint = static_cast<std::size_t>(k - 1);
  return midpoint < frames.midpoints.size() ? frames.midpoints[midpoint] : frames.end + 1;
}

// The item's movement parameters as the movement reads them: its defaults while the item
// holds another number of them.
const std::vector<double>& movementParams(const Effect::EffectItemNumber& item) {
  if (item.movement && item.params.size() != item.movement->defaultParams.size())
    return item.movement->defaultParams;
  return item.params;
}

enum class Outcome { Number, Integer, Boolean, Pair, NoParam, BadTarget, BadOption };

}  // namespace

int getpoint(lua_State* state) {
  if (luaPointFunctions().lua_isnumber(state, 1)) {
    const lua_Integer k = luaPointFunctions().luaL_checkinteger(state, 1);
    double value = 0.0;
    hostCall(state, [&] {
      const MovementRun run = movementRun();
      value = run.item.getDisplayValue(static_cast<int>(std::clamp<lua_Integer>(k, 0, INT32_MAX)));
      return 0;
    });
    luaPointFunctions().lua_pushnumber(state, value);
    return 1;
  }
  const char* name = luaPointFunctions().luaL_checklstring(state, 1, nullptr);
  const bool pointed = isPointFunctions(name, "time") && luaPointFunctions().lua_gettop(state) >= 2;
  const lua_Integer k = pointed ? luaPointFunctions().luaL_checkinteger(state, 2) : 0;
  const char* option = isPointFunctions(name, "timecontrol") ? luaPointFunctions().luaL_checklstring(state, 2, nullptr) : "";
  Outcome outcome = Outcome::Number;
  double number = 0.0;
  lua_Integer first = 0, second = 0;
  hostCall(state, [&] {
    const MovementRun run = movementRun();
    const Effect::EffectItemNumber& item = run.item;
    const Effect::EffectContext& context = run.context;
    const Effect::ObjectFrames& frames = context.objectFrames;
    const double perSecond = framesPerSecond(context);
    if (isPointFunctions(name, "index")) {
      number = item.getSectionPosition(context, context.time);
    } else if (isPointFunctions(name, "num")) {
      outcome = Outcome::Integer;
      first = static_cast<lua_Integer>(item.values.size());
    } else if (isPointFunctions(name, "param")) {
      const std::vector<double>& params = movementParams(item);
      if (params.empty()) outcome = Outcome::NoParam;
      else number = params.front();
    } else if (isPointFunctions(name, "accelerate") || isPointFunctions(name, "decelerate")) {
      outcome = Outcome::Boolean;
      first = (item.flags & (isPointFunctions(name, "accelerate") ? kAccelerateFlag : kDecelerateFlag)) != 0;
    } else if (isPointFunctions(name, "time")) {
      const double frame = pointed ? pointFrame(item, frames, k) : context.time;
      number = (frame - frames.start) / perSecond;
    } else if (isPointFunctions(name, "timecontrol")) {
      const double mapped =
          item.applyTimeControl(currentScriptInstance()->getTargetSection().objectFraction);
      const double length = frames.end - frames.start;
      if (isPointFunctions(option, "time")) number = mapped * length / perSecond;
      else if (isPointFunctions(option, "index")) number = item.getSectionPosition(context, frames.start + length * mapped);
      else outcome = Outcome::BadOption;
    } else if (isPointFunctions(name, "framerate")) {
      number = perSecond;
    } else if (isPointFunctions(name, "link")) {
      outcome = Outcome::Pair;
      const Effect::NumberItemList* links = item.linkGroup;
      if (!links || links->empty()) {
        first = 0;
        second = 1;
      } else {
        const auto place = std::find(links->begin(), links->end(), &item) - links->begin();
        second = static_cast<lua_Integer>(links->size());
        first = static_cast<lua_Integer>(place) % second;
      }
    } else {
      outcome = Outcome::BadTarget;
    }
    return 0;
  });
  switch (outcome) {
    case Outcome::Number:
      luaPointFunctions().lua_pushnumber(state, number);
      return 1;
    case Outcome::Integer:
      luaPointFunctions().lua_pushinteger(state, first);
      return 1;
    case Outcome::Boolean:
      luaPointFunctions().lua_pushboolean(state, first != 0);
      return 1;
    case Outcome::Pair:
      luaPointFunctions().lua_pushinteger(state, first);
      luaPointFunctions().lua_pushinteger(state, second);
      return 2;
    case Outcome::NoParam:
      return luaPointFunctions().luaL_error(state, "no set param");
    case Outcome::BadOption:
      return luaPointFunctions().luaL_error(state, "invalid get point timecontrol option=%s", option);
    case Outcome::BadTarget:
      break;
  }
  return luaPointFunctions().luaL_error(state, "invalid get point target=%s", name);
}

}  // namespace Plugin::LuaApi
