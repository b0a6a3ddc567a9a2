#include "script/lua_api/effect_functions.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "edit/scene.h"
#include "effect/effect_base.h"
#include "effect/effect_context.h"
#include "effect/effect_item.h"
#include "effect/effect_service.h"
#include "effect/script_effect.h"
#include "effect/script_record.h"
#include "gpu/resource_buffer.h"
#include "media/audio/audio_buffer.h"
#include "render/audio_cache.h"
#include "render/audio_timing.h"
#include "render/cache_service.h"
#include "render/effect_chain.h"
#include "render/render_audio_worker.h"
#include "render/render_service.h"
#include "script/lua_api/buffer_functions.h"
#include "script/lua_api/host_support.h"
#include "script/script_confinement.h"
#include "system/log.h"
#include "system/worker_thread.h"

namespace Plugin::LuaApi {

namespace {

// The largest number of (name, value) pairs obj.effect reads.
constexpr int kMaxPairs = 64;

struct Parameter {
  TextArgument name;
  TextArgument value;
  bool number = false;  // the value's Lua type is number
  bool numeric = false;  // the value reads as a number (lua_isnumber)
};

void setParameter(Effect::EffectBase& filter, const Parameter& parameter, const char* script) {
  const std::string_view name(parameter.name.data, parameter.name.size);
  const std::string_view value(parameter.value.data, parameter.value.size);
  for (Effect::EffectItem* item : filter.items) {
    if (!item || item->name != name) continue;
    if (parameter.number)
      item->fromScriptString(value);
    else
      item->fromString(value);
    return;
  }
  if (Effect::EffectItem* item = filter.findOldScriptItem(name)) {
    item->loadKvoParameter(value, name, filter.name, parameter.numeric);
    return;
  }
  System::Log::write(System::Log::SCRIPT, script,
                     "invalid filter effect param. effect=" + std::string(filter.name) +
                         " param=" + loggedName(name));
}

// The samples obj.getaudio hands to the script, kept outside the call's frame so that
// nothing is left behind when the table cannot take them (out of memory); the next call on
// the thread reuses it.
std::vector<float>& gatheredSamples() {
  thread_local std::vector<float> samples;
  return samples;
}

// How often a run that waits for the scene's sound looks at its budget.
constexpr std::chrono::milliseconds kBudgetLook{20};

// The scene's sound of the frame from the audio worker. The run may hold its engine's lock,
// which the worker's pass needs when a track of the scene moves by a script: so the run waits
// only while its budget lasts, and the request is one the run may leave unfinished (the
// pass reads the scene in a read scope of its own). A run on the audio worker itself would
// wait for its own thread, and is refused at once.
std::unique_ptr<Media::AudioBuffer> sceneSound(const Edit::Scene& scene, int frame,
                                               DeferredError& error) {
  Render::RenderService* render = Render::RenderService::instance();
  if (!render) return nullptr;
  Render::RenderAudioWorker& worker = render->audio();
  if (Worker::WorkerThread::current() == &worker.requestThread()) {
    error.set("getaudio: the scene's sound cannot be asked from the audio worker");
    return nullptr;
  }
  const auto rendering = worker.detachedRenderingBuffer(scene.id, frame);
  while (!rendering->done.waitFor(kBudgetLook)) {
    if (ScriptRunBudget::expired()) {
      error.set("getaudio: the scene's sound was not ready within the script's run time");
      return nullptr;
    }
  }
  return std::move(rendering->audio);
}

}  // namespace

int effect(lua_State* state) {
  const LuaFunctions& lua = api();
  const int count = lua.lua_gettop(state);
  TextArgument name;
  if (count >= 1) name = checkText(state, 1);
  Parameter parameters[kMaxPairs];
  int pairs = 0;
  for (int index = 2; index + 1 <= count && pairs < kMaxPairs; index += 2, ++pairs) {
    Parameter& p = parameters[pairs];
    p.name = checkText(state, index);
    p.number = lua.lua_type(state, index + 1) == LUA_TNUMBER;
    p.numeric = lua.lua_isnumber(state, index + 1) != 0;
    p.value = checkText(state, index + 1);
  }
  return hostCallRaising(state, [&](DeferredError& error) {
    ScriptPluginInstance& run = *currentScriptInstance();
    if (count == 0) {
      Effect::ScriptEffect& own = run.getEffect();
      Effect::EffectContext& context = run.getRenderVideoTarget();
      run.getObjectVariables();
      run.setObjectImage(Render::Chain::filterVideoFrom(context, run.takeObjectImage(), &own,
                                                        nullptr));
      holdObjectImage(run);
      holdNamedBuffers(context);
      run.setObjectVariables();
      return 0;
    }
    Effect::EffectContext& context = run.getRenderVideoTarget();
    const Media::ResourceBuffer* image = run.objectImage();
    if (!image || image->width() == 0 || image->height() == 0) return 0;
    const std::string effectName(name.data, name.size);
    Effect::EffectService* effects = Effect::EffectService::instance();
    std::shared_ptr<Effect::EffectBase> filter =
        effects ? effects->createEffect(effectName) : nullptr;
    const bool video = filter && (filter->mediaType == Effect::MediaType::Video ||
                                  filter->mediaType == Effect::MediaType::VideoAudio);
    if (!filter || filter->effectType != Effect::EffectType::Filter || !video) {
      System::Log::write(System::Log::SCRIPT, run.definition().name,
                         "invalid filter effect. effect=" + loggedName(effectName));
      return 0;
    }
    // Each value is read whole, and all 64 may name one text of a hundred megabytes: the
    // clock is looked at between them.
    for (int i = 0; i < pairs; ++i) {
      if (ScriptRunBudget::expired()) {
        error.set("%s", ScriptRunBudget::kExceeded);
        return 0;
      }
      setParameter(*filter, parameters[i], run.definition().name.c_str());
    }
    run.getObjectVariables();
    run.setObjectImage(filter->filterVideo(context, run.takeObjectImage()));
    holdObjectImage(run);
    // A script the filter ran may have kept named buffers.
    holdNamedBuffers(context);
    run.setObjectVariables();
    return 0;
  });
}

int getaudio(lua_State* state) {
  const LuaFunctions& lua = api();
  const int count = lua.lua_gettop(state);
  const TextArgument source = checkText(state, 2);
  const TextArgument kind = checkText(state, 3);
  const lua_Integer size = count >= 4 ? lua.luaL_checkinteger(state, 4) : 65536;
  if (size < 1) return 0;
  const bool intoTable = lua.lua_type(state, 1) != LUA_TNIL && lua.lua_type(state, 1) != LUA_TNONE;
  if (intoTable && lua.lua_type(state, 1) != LUA_TTABLE)
    return lua.luaL_error(state, "bad argument #1 to 'getaudio' (table expected)");
  bool found = false;
  lua_Integer rate = 0;
  const int results = hostCallRaising(state, [&](DeferredError& error) {
    gatheredSamples().clear();
    ScriptPluginInstance& run = *currentScriptInstance();
    Effect::EffectContext& context = run.getRenderVideoTarget();
    if (!context.scene) return 0;
    std::unique_ptr<Media::AudioBuffer> audio;
    const std::string_view from(source.data, source.size);
    if (from == "audiobuffer") {
      audio = sceneSound(*context.scene, context.frame, error);
    } else {
      Cache::CacheService* caches = Cache::CacheService::instance();
      if (!caches || from.find('\0') != std::string_view::npos) return 0;
      const Render::FrameAudioRange range = Render::getFrameAudioRange(context);
      Cache::AudioPosition position;
      position.position = range.objectSample;
      position.outputRate = static_cast<uint32_t>(range.audioRate);
      audio = caches->audio().getAudio(resolveScriptPath(from), position, range.sampleCount,
                                       0.0, 1.0);
    }
    if (!audio) return 0;
    std::vector<float>& values = gatheredSamples();
    const std::string_view what(kind.data, kind.size);
    if (what == "spectrum") {
      values = audio->getSpectrum(static_cast<int32_t>(std::min<lua_Integer>(size, 1 << 30)));
    } else if (what == "fourier") {
      values = audio->getFourier();
    } else {
      const int64_t n = std::max<int64_t>(std::min<int64_t>(audio->sampleCount(), size), 0);
      // The samples wait here until the table takes them, beside the script's memory.
      if (!fitsRunMemory(state, static_cast<uint64_t>(n) * sizeof(float))) {
        error.set("%s", kMemoryExceeded);
        return 0;
      }
      values.resize(static_cast<std::size_t>(n));
      const float* left = audio->getChannelData(0);
      const float* right = audio->getChannelData(1);
      for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = (left[i] + right[i]) * 32768.0f;
    }
    found = true;
    rate = context.scene->audioRate;
    return 0;
  });
  if (!found) return results;
  // The samples go into the table only now, raw: the script's table is touched with no C++
  // object of this frame alive, and its metamethods never run.
  const std::vector<float>& values = gatheredSamples();
  const auto n = static_cast<lua_Integer>(std::min<std::size_t>(values.size(), 1 << 30));
  int table = 1;
  if (!intoTable) {
    lua.lua_createtable(state, static_cast<int>(n), 0);
    table = lua.lua_gettop(state);
  }
  for (lua_Integer i = 0; i < n; ++i) {
    // A frame of a scene of a slow rate holds many samples: the clock is looked at as the
    // table fills. The samples are let go before the error's jump.
    if ((i + 1) % static_cast<lua_Integer>(kItemsBetweenLooks) == 0 && ScriptRunBudget::expired()) {
      std::vector<float>().swap(gatheredSamples());
      return lua.luaL_error(state, "%s", ScriptRunBudget::kExceeded);
    }
    lua.lua_pushnumber(state, values[static_cast<std::size_t>(i)]);
    lua.lua_rawseti(state, table, static_cast<int>(i + 1));
  }
  std::vector<float>().swap(gatheredSamples());
  lua.lua_pushinteger(state, n);
  lua.lua_pushinteger(state, rate);
  if (intoTable) return 2;
  lua.lua_pushvalue(state, table);
  return 3;
}

}  // namespace Plugin::LuaApi
