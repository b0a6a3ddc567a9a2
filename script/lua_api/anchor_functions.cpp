#include "script/lua_api/anchor_functions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "effect/effect_context.h"
#include "effect/script_effect.h"
#include "effect/setting_window_access.h"
#include "script/lua_api/host_support.h"
#include "script/lua_api/lua_api.h"
#include "script/script_anchors.h"
#include "script/script_confinement.h"

namespace Plugin::LuaApi {

namespace {

// Reads the numbers of the table at `index` in traversal order into `values`, at most
// `limit` of them; what is no number, or no finite one, reads as 0. Returns how many it read.
// Traversal is raw: no metamethod of the script's table runs.
std::size_t readPositions(lua_State* state, int index, float* values, std::size_t limit) {
  std::size_t count = 0;
  api().lua_pushnil(state);
  while (true) {
    if (count >= limit) {
      // Stopped early: the key is still on the stack.
      api().lua_settop(state, -2);
      break;
    }
    if (api().lua_next(state, index) == 0) break;
    const double value = api().lua_tonumber(state, -1);
    values[count++] = std::isfinite(value) ? static_cast<float>(value) : 0.0f;
    api().lua_settop(state, -2);
  }
  return count;
}

// Writes numbers into the table `name` of the run's globals under the keys 1 to count;
// nothing when that global is no table. Raw, and with no C++ object alive: the table is the
// script's.
void writeGlobalTable(lua_State* state, const char* name, std::size_t nameLength,
                      const float* values, int count) {
  const LuaFunctions& lua = api();
  pushRunGlobals(lua, state);
  lua.lua_pushlstring(state, name, nameLength);
  lua.lua_rawget(state, -2);
  if (lua.lua_type(state, -1) == LUA_TTABLE) {
    for (int key = 1; key <= count; ++key) {
      lua.lua_pushnumber(state, values[key - 1]);
      lua.lua_rawseti(state, -2, key);
    }
  }
  lua.lua_settop(state, -3);
}

// What the preview keeps for one handle or one line of a declaration, with its points,
// rounded up: the handles of the frame stay until the frame is shown, and count against
// the memory bound of the run that declared them.
constexpr std::size_t kAnchorItemBytes = 384;

}  // namespace

int setanchor(lua_State* state) {
  const bool positions = api().lua_type(state, 1) == LUA_TTABLE;
  std::size_t nameLength = 0;
  const char* name = positions ? "" : api().luaL_checklstring(state, 1, &nameLength);
  const lua_Integer requested = api().luaL_checkinteger(state, 2);
  AnchorRequest request;
  const int top = api().lua_gettop(state);
  for (int index = 3; index <= top; ++index) {
    const char* option = api().luaL_checklstring(state, index, nullptr);
    if (is(option, "xyz")) {
      request.depth = true;
    } else if (is(option, "inout")) {
      request.inOut = true;
    } else if (is(option, "color")) {
      // A "color" without a value after it changes nothing.
      if (index == top) continue;
      const lua_Integer rgb = api().luaL_checkinteger(state, ++index);
      request.color = {static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
                       static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
                       static_cast<float>(rgb & 0xff) / 255.0f, 1.0f};
    } else if (is(option, "line")) {
      request.shape = AnchorShape::Line;
    } else if (is(option, "loop")) {
      request.shape = AnchorShape::Loop;
    } else if (is(option, "star")) {
      request.shape = AnchorShape::Star;
    } else if (is(option, "arm")) {
      request.shape = AnchorShape::Arm;
    }
  }
  if (requested < 0 || requested > kMaxScriptAnchorPoints)
    return api().luaL_error(state, "invalid anchor count=%f", static_cast<lua_Number>(requested));
  request.name = std::string_view(name, nameLength);
  request.pointCount = static_cast<int>(requested);
  request.source = positions             ? AnchorSource::Positions
                   : request.name == "track" ? AnchorSource::Tracks
                                             : AnchorSource::Variable;
  const int dimension = request.dimension();
  // The list a short table variable is padded to goes back into the script's global of
  // that name after the C++ part: it waits in Lua's memory, which a Lua error does not leak.
  float* padded = nullptr;
  if (request.source == AnchorSource::Variable)
    padded = static_cast<float*>(api().lua_newuserdata(
        state, sizeof(float) * static_cast<std::size_t>(dimension) * request.pointCount));
  // Positions given as a table are read before the C++ part, into Lua's memory as well.
  float* given = nullptr;
  std::size_t givenCount = 0;
  if (request.source == AnchorSource::Positions) {
    const std::size_t limit = static_cast<std::size_t>(dimension) * request.pointCount;
    given = static_cast<float*>(api().lua_newuserdata(state, sizeof(float) * limit));
    givenCount = readPositions(state, 1, given, limit);
  }
  bool inChain = false;
  int written = 0;
  hostCallRaising(state, [&](DeferredError& error) {
    ScriptPluginInstance& instance = *currentScriptInstance();
    Effect::EffectContext& context = instance.getRenderVideoTarget();
    Effect::ScriptEffect& effect = instance.getEffect();
    if (!context.object) return 0;
    const std::shared_ptr<Effect::EffectBase> entry =
        Effect::settingWindowAccess().findEffectEntry(*context.object, effect);
    if (!entry) return 0;
    inChain = true;
    if (request.source == AnchorSource::Tracks)
      request.pointCount = trackAnchorCount(effect, dimension);
    if (!showsScriptAnchors(effect, context)) return 0;
    const std::size_t items =
        (request.source != AnchorSource::Positions ? request.pointCount : 0) +
        (request.shape != AnchorShape::None ? request.pointCount : 0);
    if (!ScriptRunBudget::keep(items * kAnchorItemBytes)) {
      error.set("%s", kMemoryExceeded);
      return 0;
    }
    if (request.source != AnchorSource::Positions) {
      request.firstId = instance.nextAnchorId;
      instance.nextAnchorId = nextScriptAnchorId(request.firstId, request.pointCount);
    }
    const std::size_t needed = static_cast<std::size_t>(dimension) * request.pointCount;
    std::vector<float> values;
    switch (request.source) {
      case AnchorSource::Tracks:
        values = effect.getTrackPoints(context, dimension, request.pointCount);
        break;
      case AnchorSource::Variable:
        values = effect.getTableValues(request.name);
        break;
      case AnchorSource::Positions:
        values.assign(given, given + std::min(givenCount, needed));
        break;
    }
    if (values.size() < needed) {
      values.resize(needed, 0.0f);
      if (padded) {
        std::copy(values.begin(), values.end(), padded);
        written = static_cast<int>(needed);
      }
    }
    addScriptAnchors(effect, context, entry, request, values);
    return 0;
  });
  if (!inChain) return 0;
  if (written > 0) writeGlobalTable(state, name, nameLength, padded, written);
  api().lua_pushinteger(state, request.pointCount);
  return 1;
}

}  // namespace Plugin::LuaApi
