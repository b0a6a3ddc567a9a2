#pragma once
// What the interface functions that work on images share: the current engine's entry
// points, a Lua error whose text is made while C++ objects are alive and raised once they
// are gone, and the checks of numbers a script gives as sizes.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "script/lua_api/lua_api.h"
#include "script/script_confinement.h"

namespace Plugin::LuaApi {

inline const LuaFunctions& api() { return *currentLuaFunctions(); }

// Whether a name a script gave is `word`.
inline bool is(const char* text, const char* word) { return std::strcmp(text, word) == 0; }

// The largest side of an image a script may ask for.
inline constexpr int32_t kMaxImageSide = 16384;

// A side a script gives, clamped into 0..16384 (NaN counts as 0).
inline int32_t clampSide(double side) {
  if (!(side > 0.0)) return 0;
  if (side > kMaxImageSide) return kMaxImageSide;
  return static_cast<int32_t>(side);
}

// The bytes a pixel of a script's image may take: the device's widest format (four halves).
inline constexpr int64_t kImagePixelBytes = 8;

// Whether an image of width x height that a script asks for fits in its run's memory bound.
// A script's images count against the same bound as its Lua heap, each image on its own:
// without it, code in a project could ask for a 16384 x 16384 figure, 2 GB in one call. An
// image over the bound fails the run as a heap over it does (the refusal holds for the rest
// of the run and the state is made anew), before any of it is allocated; the caller raises
// kMemoryExceeded.
inline bool imageWithinBound(lua_State* state, int64_t width, int64_t height) {
  void* user = nullptr;
  if (api().lua_getallocf(state, &user) != allocateScriptMemory || !user) return true;
  auto* memory = static_cast<ScriptMemory*>(user);
  const int64_t bytes = std::max<int64_t>(width, 0) * std::max<int64_t>(height, 0) * kImagePixelBytes;
  if (static_cast<uint64_t>(bytes) <= memory->limit) return true;
  memory->exceeded = true;
  return false;
}

// The text of a Lua error to raise after the work: plain characters on the C stack, so the
// long jump of the error skips no destructor.
struct DeferredError {
  char text[512] = {};
  bool raised() const { return text[0] != 0; }
  void set(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    if (!text[0]) text[0] = '?';
  }
};

// hostCall for work that may end in a Lua error of its own: `work(error)` returns the
// number of results it pushed, or sets the error and returns. `keepDraws` for obj.drawpoly,
// as hostCallKeepingDraws.
template <class Work>
int hostCallRaising(lua_State* state, Work&& work, bool keepDraws = false) {
  DeferredError error;
  const auto call = [&] { return work(error); };
  const int results = keepDraws ? hostCallKeepingDraws(state, call) : hostCall(state, call);
  if (error.raised()) return api().luaL_error(state, "%s", error.text);
  return results;
}

// A text argument with its length; null when the argument is absent.
struct TextArgument {
  const char* data = nullptr;
  std::size_t size = 0;
  bool empty() const { return size == 0; }
};

inline TextArgument checkText(lua_State* state, int index) {
  TextArgument text;
  text.data = api().luaL_checklstring(state, index, &text.size);
  return text;
}

}  // namespace Plugin::LuaApi
