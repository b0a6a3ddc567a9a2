#pragma once
// What the interface functions share: the current engine's entry points, a Lua error whose
// text is made while C++ objects are alive and raised once they are gone, the checks of
// numbers a script gives as sizes, and the bounds of the work a call does for a script.
//
// Whatever a script passes, a call's work stays bounded: a loop over a count, a table, a
// text or a list the script gives either has a limit of its own (a clear Lua error beyond
// it) or looks at ScriptRunBudget::expired() every kItemsBetweenLooks items and ends with
// the run's time; memory the host makes for the call outside the Lua heap is checked with
// what the run holds against the run's memory bound before it is made (fitsRunMemory,
// imageWithinBound), and what the host keeps for the run is counted
// (ScriptRunBudget::keep); both fail with kMemoryExceeded.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "gpu/pixel_format.h"
#include "gpu/resource_buffer.h"
#include "script/lua_api/lua_api.h"
#include "script/script_confinement.h"
#include "system/one_line_text.h"
#include "system/text.h"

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

// A number a script gives, as a float: beyond a float's range it is the float's largest (or
// lowest), so that the conversion is defined; NaN stays NaN.
inline float toFloat(double number) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (number > kLargest) return std::numeric_limits<float>::max();
  if (number < -kLargest) return std::numeric_limits<float>::lowest();
  return static_cast<float>(number);
}

// The bytes a pixel of a script's image may take: the device's widest format (four halves).
inline constexpr int64_t kImagePixelBytes = 8;

// The memory account of the run going on in `state`; null for a state the program did not
// make.
inline ScriptMemory* runMemory(lua_State* state) {
  void* user = nullptr;
  if (api().lua_getallocf(state, &user) != allocateScriptMemory || !user) return nullptr;
  return static_cast<ScriptMemory*>(user);
}

// Whether `bytes` that the host makes outside the Lua heap for a call (an image, a list it
// reads from a table, samples) fit in the run's memory bound beside what the run holds
// already: its heap and what the host keeps for it (ScriptRunBudget::keep). A check, not a
// count: what the call makes is let go when the call or the next like it ends. Bytes that
// do not fit fail the run as a heap over the bound does: the refusal holds for the rest of
// the run (and the state is made anew) before any of them is allocated; the caller raises
// kMemoryExceeded.
inline bool fitsRunMemory(lua_State* state, uint64_t bytes) {
  ScriptMemory* memory = runMemory(state);
  if (!memory) return true;
  ScriptRunBudget::makeRoom(static_cast<std::size_t>(std::min<uint64_t>(bytes, SIZE_MAX)));
  if (memory->fits(static_cast<std::size_t>(bytes))) return true;
  memory->exceeded = true;
  return false;
}

// The bytes the run's memory bound leaves beside what the run holds (0 once it was met).
inline uint64_t runMemoryLeft(lua_State* state) {
  ScriptMemory* memory = runMemory(state);
  if (!memory) return UINT64_MAX;
  memory->giveBackIdle(ScriptMemory::kIdleKept);
  const std::size_t held = memory->held();
  return memory->exceeded || held >= memory->limit ? 0 : memory->limit - held;
}

// Fails the run as fitsRunMemory does for bytes that do not fit: for memory a call found out
// too late to ask for (a picture whose decoder refused it for the run's room).
inline void noteRunMemoryExceeded(lua_State* state) {
  if (ScriptMemory* memory = runMemory(state)) memory->exceeded = true;
}

// The bytes of an image of width x height of a script (a negative side counts as 0).
inline uint64_t imageBytes(int64_t width, int64_t height) {
  return static_cast<uint64_t>(std::max<int64_t>(width, 0)) *
         static_cast<uint64_t>(std::max<int64_t>(height, 0)) * kImagePixelBytes;
}

// The bytes a picture of the device holds: its pixels at its format's size (the device's
// working format takes kImagePixelBytes); 0 for none.
inline uint64_t heldBytes(const Media::ResourceBuffer* image) {
  if (!image || image->empty()) return 0;
  uint64_t pixelBytes = kImagePixelBytes;
  switch (image->format()) {
    case Media::DxgiFormat::A8_UNORM:
      pixelBytes = 1;
      break;
    case Media::DxgiFormat::G8R8_G8B8_UNORM:
    case Media::DxgiFormat::YUY2:
      pixelBytes = 2;
      break;
    case Media::DxgiFormat::R8G8B8A8_UNORM:
    case Media::DxgiFormat::R32_FLOAT:
    case Media::DxgiFormat::B8G8R8A8_UNORM:
    case Media::DxgiFormat::B8G8R8X8_UNORM:
      pixelBytes = 4;
      break;
    default:
      break;
  }
  return uint64_t{image->width()} * image->height() * pixelBytes;
}

// Counts the images the run made and holds with its memory (ScriptRunBudget::hold), at their
// real size, after a call that made or replaced them: its object image, and the copy of
// pixels its pixel queries read. The image a run starts with came from the host, and counts
// only once the run replaces it.
void holdObjectImage(ScriptPluginInstance& run);
void holdReadBack(ScriptPluginInstance& run);

// Whether an image of width x height that a script asks for fits in its run's memory bound.
// A script's images count against the same bound as its Lua heap, with it: without it, code
// in a project could ask for a 16384 x 16384 figure, 2 GB in one call. Sides are those of an
// image (at most 16384 each, as clampSide gives).
inline bool imageWithinBound(lua_State* state, int64_t width, int64_t height) {
  return fitsRunMemory(state, imageBytes(width, height));
}

// How many items of a script's table, text or list a loop of the host goes through between
// two looks at the run's clock (ScriptRunBudget::expired): the same spacing as the count
// hook's, so that a long loop stops about as soon as the script's own would.
inline constexpr std::size_t kItemsBetweenLooks = 4096;

// What of a text a script gave goes into the log: a name it gave (of a buffer, an option, a
// filter) is cut to kLoggedNameBytes, a line it prints (debug_print) to kLoggedLineBytes,
// which leaves room in a log line (about a thousand bytes in all) for its time and place.
inline constexpr std::size_t kLoggedNameBytes = 200;
inline constexpr std::size_t kLoggedLineBytes = 960;

// The first `most` bytes of a text a script gave, cut at a character's start, made valid
// UTF-8 and shown on one line (its control characters escaped): a text of a hundred
// megabytes is not copied whole to be logged, and a line break or terminal command in it
// cannot make a log record of the script's choosing.
inline std::string loggedText(std::string_view text, std::size_t most) {
  std::size_t cut = std::min(text.size(), most);
  // Steps back over continuation bytes (10xxxxxx) only when the cut falls inside the text.
  while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return System::shownOnOneLine(System::sanitizeUtf8(text.substr(0, cut)));
}
inline std::string loggedName(std::string_view text) { return loggedText(text, kLoggedNameBytes); }

// The text of a Lua error to raise after the work: plain characters on the C stack, so the
// long jump of the error skips no destructor.
struct DeferredError {
  DeferredError() { text[0] = 0; }  // only the first character: most calls raise nothing
  char text[512];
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
