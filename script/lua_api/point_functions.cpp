/*
 * Answers a movement script's questions about the track it moves, asked by point number or by
 * name. Arguments are read from Lua first, the answer is worked out inside hostCall into plain
 * locals or a block of Lua's memory, and only then are results pushed or errors raised. Each
 * hostCall begins with movementRun, which checks the kind of run and hands over the item and
 * context that the other helpers read. Point numbers count from 0.
 */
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
#include "script/lua_api/host_support.h"

namespace Plugin::LuaApi {

namespace {

// Bits of an item's flags, tested one at a time: flags of 3 answer true to both "accelerate" and
// "decelerate".
constexpr int kAccelerateFlag = 1;
constexpr int kDecelerateFlag = 2;
// The most values one call for linked items may return.
constexpr lua_Integer kMaxLinkedValues = 4096;

// References only, owning nothing: they are used within the hostCall that obtained them and not
// kept beyond it.
struct MovementRun {
  const Effect::EffectItemNumber& item;
  const Effect::EffectContext& context;
};

// The item and context of the running movement script; throws "not movement script."
// from any other run.
MovementRun movementRun() {
  const ScriptPluginInstance& instance = *currentScriptInstance();
  // The result is dropped: the call stands here for its check of the run, ahead of reading the
  // item.
  instance.getMovement();
  return {instance.getEffectItem(), instance.context()};
}

// The frame of point k: the object's start, a midpoint (counted from the start), or its end.
double pointFrame(const Effect::EffectItemNumber& item, const Effect::ObjectFrames& frames,
                  lua_Integer k) {
  // With four values last is 3: point 0 is the start, points 1 and 2 are midpoints[0] and
  // midpoints[1], point 3 is the end. The cast comes before the subtraction, so an empty list
  // gives -1 and not a huge unsigned number.
  const auto last = static_cast<lua_Integer>(item.values.size()) - 1;
  if (k <= 0) return frames.start;
  if (k >= last) return frames.end;
  const auto midpoint = static_cast<std::size_t>(k - 1);
  // An item can hold more values than the object has midpoints; such a point gets the frame after
  // the end.
  return midpoint < frames.midpoints.size()
             ? static_cast<double>(frames.start) + frames.midpoints[midpoint]
             : static_cast<double>(frames.end) + 1;
}

// The item offset + step places after this one in its link list (wrapping around); this
// item itself when it has no list, or when the item there moves another way.
const Effect::EffectItemNumber& linkedItem(const Effect::EffectItemNumber& item,
                                           lua_Integer offset, lua_Integer step) {
  const Effect::NumberItemList* links = item.linkGroup;
  if (!links || links->empty()) return item;
  const auto length = static_cast<lua_Integer>(links->size());
  // An item not found in its own list gets own == length, which the remainder turns into place 0.
  // C++ remainders keep the sign, hence the second "+ length": with length 4, own 1 and offset -3
  // the sum is -2, and the index becomes 2.
  const lua_Integer own = std::find(links->begin(), links->end(), &item) - links->begin();
  // The offset comes from the script: each term is reduced before they are added.
  const lua_Integer index = ((own + offset % length + step % length) % length + length) % length;
  const Effect::EffectItemNumber* other = (*links)[static_cast<std::size_t>(index)];
  // Movements are compared by pointer and flags as a whole. Falling back to the item keeps one
  // value for each step, so the count a script asked for holds.
  if (!other || other->movement() != item.movement() || other->flags != item.flags) return item;
  return *other;
}

// Point k of count linked items from `offset` on, pushed as numbers.
int pushLinkedValues(lua_State* state, lua_Integer k, lua_Integer offset, lua_Integer count) {
  // A negative count must leave here, before the cast to size_t below would make it enormous.
  if (count < 1) {
    // Still only from a movement script.
    hostCall(state, [] {
      movementRun();
      return 0;
    });
    return 0;
  }
  // The limit is tested first, so the cast to int cannot overflow. The extra slot is for the
  // memory block under the results.
  if (count > kMaxLinkedValues || !api().lua_checkstack(state, static_cast<int>(count) + 1))
    return api().luaL_error(state, "too many point values=%d",
                            static_cast<int>(std::min<lua_Integer>(count, INT32_MAX)));
  // The values wait in Lua's memory, which a host failure does not leak; the block stays
  // below the results, which are the top `count` values.
  auto* values = static_cast<double*>(
      api().lua_newuserdata(state, sizeof(double) * static_cast<std::size_t>(count)));
  hostCall(state, [&] {
    const MovementRun run = movementRun();
    // Clamped before narrowing, so a huge k cannot wrap round to some other point; negative ones
    // read point 0.
    const int point = static_cast<int>(std::clamp<lua_Integer>(k, 0, INT32_MAX));
    for (lua_Integer i = 0; i < count; ++i)
      values[i] = linkedItem(run.item, offset, i).getDisplayValue(point);
    return 0;
  });
  for (lua_Integer i = 0; i < count; ++i) api().lua_pushnumber(state, values[i]);
  return static_cast<int>(count);
}

// What the lambda in getpoint found, for the switch after it: Number pushes number, Integer and
// Boolean use first, Pair uses first and second, and the rest raise errors.
enum class Outcome { Number, Integer, Boolean, Pair, NoParam, BadTarget, BadOption };

}  // namespace

int getpoint(lua_State* state) {
  // lua_isnumber also accepts text that converts to a number, so "2" asks for point 2 and is not
  // looked up as a name.
  if (api().lua_isnumber(state, 1)) {
    const lua_Integer k = api().luaL_checkinteger(state, 1);
    const int top = api().lua_gettop(state);
    // Offset 1 with count 3 returns point k of the next three linked items; without a count, one
    // value is returned.
    if (top >= 2) {
      const lua_Integer offset = api().luaL_checkinteger(state, 2);
      const lua_Integer count = top >= 3 ? api().luaL_checkinteger(state, 3) : 1;
      return pushLinkedValues(state, k, offset, count);
    }
    double value = 0.0;
    hostCall(state, [&] {
      const MovementRun run = movementRun();
      value = run.item.getDisplayValue(static_cast<int>(std::clamp<lua_Integer>(k, 0, INT32_MAX)));
      return 0;
    });
    api().lua_pushnumber(state, value);
    return 1;
  }
  const char* name = api().luaL_checklstring(state, 1, nullptr);
  // An explicit nil counts as an argument here and is then refused by luaL_checkinteger; leaving
  // it out asks for the current time.
  const bool pointed = is(name, "time") && api().lua_gettop(state) >= 2;
  const lua_Integer k = pointed ? api().luaL_checkinteger(state, 2) : 0;
  const char* option = is(name, "timecontrol") ? api().luaL_checklstring(state, 2, nullptr) : "";
  Outcome outcome = Outcome::Number;
  double number = 0.0;
  lua_Integer first = 0, second = 0;
  hostCall(state, [&] {
    const MovementRun run = movementRun();
    const Effect::EffectItemNumber& item = run.item;
    const Effect::EffectContext& context = run.context;
    const Effect::ObjectFrames& frames = context.objectFrames;
    const double perSecond = framesPerSecond(context);
    if (is(name, "index")) {
      number = item.getSectionPosition(context, context.time);
    } else if (is(name, "num")) {
      outcome = Outcome::Integer;
      first = static_cast<lua_Integer>(item.values.size());
    } else if (is(name, "param")) {
      const std::vector<double>& params = item.getMovementParams();
      if (params.empty()) outcome = Outcome::NoParam;
      else number = params.front();
    } else if (is(name, "accelerate") || is(name, "decelerate")) {
      outcome = Outcome::Boolean;
      first = (item.flags & (is(name, "accelerate") ? kAccelerateFlag : kDecelerateFlag)) != 0;
    } else if (is(name, "time")) {
      // Seconds since the object's start: with start 100, a midpoint at 60 and 30 frames per
      // second, point 1 lies at frame 160, which gives 2.0.
      const double frame = pointed ? pointFrame(item, frames, k) : context.time;
      number = (frame - frames.start) / perSecond;
    } else if (is(name, "timecontrol")) {
      // The fraction of the object's length after time control. At 0.5, with start 100, end 190
      // and 30 frames per second, "time" gives 1.5 seconds and "index" the section position at
      // frame 145.
      const double mapped =
          item.applyTimeControl(currentScriptInstance()->getTargetSection().objectFraction);
      const double length = frames.end - frames.start;
      if (is(option, "time")) number = mapped * length / perSecond;
      else if (is(option, "index")) number = item.getSectionPosition(context, frames.start + length * mapped);
      else outcome = Outcome::BadOption;
    } else if (is(name, "framerate")) {
      number = perSecond;
    } else if (is(name, "link")) {
      outcome = Outcome::Pair;
      const Effect::NumberItemList* links = item.linkGroup;
      // An unlinked item answers as place 0 in a list of 1, so a script can loop over the links
      // without a special case.
      if (!links || links->empty()) {
        first = 0;
        second = 1;
      } else {
        const auto place = std::find(links->begin(), links->end(), &item) - links->begin();
        second = static_cast<lua_Integer>(links->size());
        // The remainder turns a failed search into place 0, in agreement with linkedItem.
        first = static_cast<lua_Integer>(place) % second;
      }
    } else {
      outcome = Outcome::BadTarget;
    }
    return 0;
  });
  // Errors are raised here and not in the lambda, because luaL_error does not return and would
  // skip the C++ frames of hostCall.
  switch (outcome) {
    case Outcome::Number:
      api().lua_pushnumber(state, number);
      return 1;
    case Outcome::Integer:
      api().lua_pushinteger(state, first);
      return 1;
    case Outcome::Boolean:
      api().lua_pushboolean(state, first != 0);
      return 1;
    case Outcome::Pair:
      api().lua_pushinteger(state, first);
      api().lua_pushinteger(state, second);
      return 2;
    case Outcome::NoParam:
      return api().luaL_error(state, "no set param");
    case Outcome::BadOption:
      return api().luaL_error(state, "invalid get point timecontrol option=%s", option);
    case Outcome::BadTarget:
      break;
  }
  return api().luaL_error(state, "invalid get point target=%s", name);
}

}  // namespace Plugin::LuaApi
