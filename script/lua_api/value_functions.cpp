#include "script/lua_api/value_functions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "edit/object.h"
#include "edit/scene.h"
#include "effect/effect_base.h"
#include "effect/effect_context.h"
#include "effect/effect_item_number.h"
#include "effect/script_record.h"
#include "script/lua_api/lua_api.h"
#include "script/lua_api/host_support.h"
#include "system/log.h"

namespace Plugin::LuaApi {

namespace {

bool startsWithInput(const Edit::Object& object) {
  return !object.effects.empty() && object.effects.front() &&
         object.effects.front()->effectType == Effect::EffectType::Input;
}

// A "layer" target split into its layer number and its key: "layer 2.x" is layer 2, key
// "x". The number ends at the first "." or control character; without digits, or out of
// the int range, there is no number.
struct LayerTarget {
  bool numbered = false;
  int layer = 0;
  std::string key;
};

LayerTarget readLayerTarget(const char* target) {
  LayerTarget read;
  const char* text = target + std::strlen("layer");
  const char* end = text;
  while (*end && *end != '.' && static_cast<unsigned char>(*end) >= 0x20) ++end;
  if (*end == '.') read.key = end + 1;
  while (text < end && *text == ' ') ++text;
  const char* digit = text;
  const bool negative = digit < end && *digit == '-';
  if (digit < end && (*digit == '-' || *digit == '+')) ++digit;
  int64_t number = 0;
  const char* first = digit;
  for (; digit < end && *digit >= '0' && *digit <= '9'; ++digit) {
    number = number * 10 + (*digit - '0');
    if (number > int64_t{std::numeric_limits<int>::max()} + 1) return read;
  }
  if (digit == first) return read;
  if (negative) number = -number;
  if (number > std::numeric_limits<int>::max() || number < std::numeric_limits<int>::min())
    return read;
  read.numbered = true;
  read.layer = static_cast<int>(number);
  return read;
}

// Points the copy at the video object on layer n (counted from 1) at its frame, when that
// object begins with an input and is not the copy's object already; otherwise the copy
// keeps its object.
void moveToLayer(Effect::EffectContext& copy, int layer) {
  if (layer < 1 || !copy.scene) return;
  auto object = copy.scene->findObject(layer - 1, copy.frame, Edit::Scene::Video);
  if (!object || !startsWithInput(*object) || object == copy.object) return;
  copy.setObject(object, object->frames());
}

// A filter or control object has no drawn state of its own: the object its chain begins
// with stands in for it.
void moveToDrawnObject(Effect::EffectContext& copy) {
  if (!copy.object || startsWithInput(*copy.object)) return;
  if (!copy.objectChain || copy.objectChain->empty() || !copy.objectChain->front()) return;
  const std::shared_ptr<Edit::Object> first = copy.objectChain->front();
  copy.setObject(first, first->frames());
}

// Moves the copy to `seconds` after its object's start, counted from the start of a section:
// a negative section counts from the object's end, section k ≥ 1 from its k-th midpoint.
void moveTo(Effect::EffectContext& copy, double seconds, bool sectioned, lua_Integer section) {
  const Effect::ObjectFrames& frames = copy.objectFrames;
  double frame = seconds * framesPerSecond(copy) + frames.start;
  if (sectioned && section < 0) frame += frames.end - frames.start;
  if (sectioned && section >= 1) {
    // The midpoints are counted from the object's first frame already.
    const auto midpoint = static_cast<std::size_t>(section - 1);
    frame += midpoint < frames.midpoints.size() ? frames.midpoints[midpoint]
                                                : frames.end - frames.start;
  }
  // A time that is no number (0/0 from the script) has no frame: the object's first stands
  // in, so that the conversion is defined.
  copy.frame = std::isnan(frame) ? frames.start
                                 : static_cast<int>(std::clamp<double>(
                                       frame, std::numeric_limits<int>::min(),
                                       std::numeric_limits<int>::max()));
  copy.time = frame;
  copy.sectionPosition = Effect::SectionPosition::calculate(frames, copy.frame, copy.time);
}

// The object's drawn view at the copy's time, from its output effect; the neutral view for
// an object that starts with no input (a filter or control object) or has no output.
Effect::OutputView drawnView(Effect::EffectContext& copy) {
  if (!copy.object || !startsWithInput(*copy.object) || copy.object->effects.size() < 2 ||
      !copy.object->effects[1])
    return Effect::OutputView{};
  return copy.object->effects[1]->getOutputView(copy);
}

// The number a view key names; false for a key of none.
bool viewValue(const Effect::OutputView& view, const char* key, double& value) {
  const double zx = view.scaleX, zy = view.scaleY;
  if (is(key, "x")) value = view.x;
  else if (is(key, "y")) value = view.y;
  else if (is(key, "z")) value = view.z;
  else if (is(key, "rx")) value = view.rotationX;
  else if (is(key, "ry")) value = view.rotationY;
  else if (is(key, "rz")) value = view.rotationZ;
  else if (is(key, "zoom")) value = std::max({view.scaleX, view.scaleY, view.scaleZ}) * 100.0;
  else if (is(key, "aspect")) value = zx <= 0.0 && zy <= 0.0 ? 0.0 : zx < zy ? 1.0 - zx / zy : zy / zx - 1.0;
  else if (is(key, "alpha")) value = view.opacity;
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
  const int count = api().lua_gettop(state);
  const bool numeric = api().lua_isnumber(state, 1) != 0;
  const char* target = api().luaL_checklstring(state, 1, nullptr);
  const bool timed = count >= 2;
  const double seconds = timed ? api().luaL_checknumber(state, 2) : 0.0;
  const bool sectioned = count >= 3;
  const lua_Integer section = sectioned ? api().luaL_checkinteger(state, 3) : 0;
  double result = 0.0;
  bool known = true;
  hostCall(state, [&] {
    ScriptPluginInstance& instance = *currentScriptInstance();
    // Whatever is moved here stays away from the running effect.
    Effect::EffectContext copy = instance.getRenderVideoTarget();
    if (is(target, "scenechange")) {
      result = instance.sceneChangeProgress;
      return 0;
    }
    const Effect::EffectItemNumber* track = numeric ? instance.findNumberItem(target) : nullptr;
    std::string key = target;
    if (!track) {
      if (std::strncmp(target, "layer", 5) == 0) {
        LayerTarget layer = readLayerTarget(target);
        if (layer.numbered)
          moveToLayer(copy, layer.layer);
        else
          System::Log::write(System::Log::SCRIPT, instance.definition().name,
                             "invalid layer parameter");
        key = std::move(layer.key);
      }
      moveToDrawnObject(copy);
    }
    if (timed) moveTo(copy, seconds, sectioned, section);
    if (track) {
      result = static_cast<float>(track->getValue(copy));
    } else if (key == "time") {
      result = (copy.time - copy.objectFrames.start) / framesPerSecond(copy);
    } else {
      known = viewValue(drawnView(copy), key.c_str(), result);
    }
    return 0;
  });
  if (!known) return api().luaL_error(state, "invalid get value target=%s", target);
  api().lua_pushnumber(state, result);
  return 1;
}

}  // namespace Plugin::LuaApi
