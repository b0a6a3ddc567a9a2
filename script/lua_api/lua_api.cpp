#include "script/lua_api/lua_api.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <typeinfo>

#include "effect/script_record.h"
#include "gpu/image/image_buffer.h"
#include "script/lua_api/anchor_functions.h"
#include "script/lua_api/buffer_functions.h"
#include "script/lua_api/draw_functions.h"
#include "script/lua_api/effect_functions.h"
#include "script/lua_api/load_functions.h"
#include "script/lua_api/number_functions.h"
#include "script/lua_api/option_functions.h"
#include "script/lua_api/point_functions.h"
#include "script/lua_api/shader_functions.h"
#include "script/lua_api/value_functions.h"
#include "script/lua_api/host_support.h"
#include "script/lua_bounded_steps.h"
#include "system/exception.h"
#include "system/format.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin {

std::string convertUtf8ToAnsi(std::string_view text) { return System::sanitizeUtf8(text); }

namespace LuaApi {

namespace {

// What an interface function says when it is called outside every run: from a finalizer of
// an installed script that runs as its state closes (the program's end), where no object,
// frame or log name is there to act on.
constexpr const char* kNoRun = "no script run in progress";

int refuseOutsideRun(lua_State* state) {
  const LuaFunctions* lua = currentLuaFunctions();
  // Without the engine's functions no error can be raised: the call does nothing.
  return lua ? lua->luaL_error(state, "%s", kNoRun) : 0;
}

// Every interface function is registered through this guard: called with no run in
// progress it refuses instead of reaching for the run's instance.
template <lua_CFunction Function>
int guarded(lua_State* state) {
  if (!currentScriptInstance()) [[unlikely]]
    return refuseOutsideRun(state);
  return Function(state);
}

// The functions of the later parts of the interface (values and options, drawing,
// buffers, shaders, loading, filters, anchors, movement points, fonts) join these tables
// in their places as they are built; until then a script that calls one finds nil.
const luaL_Reg kGlobalFunctions[] = {
    {"OR", guarded<OR>},
    {"AND", guarded<AND>},
    {"XOR", guarded<XOR>},
    {"SHIFT", guarded<SHIFT>},
    {"RGB", guarded<RGB>},
    {"HSV", guarded<HSV>},
    {"mes", guarded<mes>},
    {"rand", guarded<rand>},
    {"rotation", guarded<rotation>},
    {"debug_print", guarded<debug_print>},
    {"setfont", guarded<setfont>},
    {nullptr, nullptr},
};

const luaL_Reg kObjectFunctions[] = {
    {"mes", guarded<mes>},
    {"rand", guarded<rand>},
    {"interpolation", guarded<interpolation>},
    {"getinfo", guarded<getinfo>},
    {"getoption", guarded<getoption>},
    {"getvalue", guarded<getvalue>},
    {"getpoint", guarded<getpoint>},
    {"setoption", guarded<setoption>},
    {"setanchor", guarded<setanchor>},
    {"putpixel", guarded<unsupported>},
    {"copypixel", guarded<unsupported>},
    {"getpixeldata", guarded<unsupported>},
    {"putpixeldata", guarded<unsupported>},
    {"filter", guarded<unsupported>},
    {"load", guarded<load>},
    {"setfont", guarded<setfont>},
    {"draw", guarded<draw>},
    {"drawpoly", guarded<drawpoly>},
    {"effect", guarded<effect>},
    {"getaudio", guarded<getaudio>},
    {"copybuffer", guarded<copybuffer>},
    {"clearbuffer", guarded<clearbuffer>},
    {"getpixel", guarded<getpixel>},
    {"pixeloption", guarded<pixeloption>},
    {"pixelshader", guarded<pixelshader>},
    {"computeshader", guarded<computeshader>},
    {nullptr, nullptr},
};

}  // namespace

const luaL_Reg* globalFunctions() { return kGlobalFunctions; }
const luaL_Reg* objectFunctions() { return kObjectFunctions; }

int raiseHostFailure(lua_State* state) {
  // The text stays with the instance until the run has thrown it, so it outlives the jump.
  return api().luaL_error(state, "%s", currentScriptInstance()->hostFailureText().c_str());
}

// The C++ runtime holds no exception object for a foreign exception: the current exception
// is empty inside its handler. (Its type is not to be asked: the runtime returns whatever lies
// where a C++ exception keeps its type.)
bool handlingForeignException() { return !std::current_exception(); }

void keepUnknownHostFailure() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  std::string name = "unknown";
  if (type) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    name = status == 0 && readable ? readable.get() : type->name();
  }
  const System::Exception failure = System::makeException(
      "Plugin::LuaApi::hostCall", "unexpected host failure.", "exception of type " + name);
  currentScriptInstance()->keepHostFailure(std::make_exception_ptr(failure), failure.what());
}

void checkRunBeforeHostCall(lua_State* state) {
  if (const char* error = ScriptRunBudget::spent()) api().luaL_error(state, "%s", error);
  Bounded::checkCallDepth(api(), state);
}

void holdObjectImage(ScriptPluginInstance& run) {
  ScriptRunBudget::hold("object", heldBytes(run.objectImage()));
}

void holdReadBack(ScriptPluginInstance& run) {
  const Media::ImageBuffer* pixels = run.pixelCache.get();
  ScriptRunBudget::hold("pixels", pixels ? uint64_t{pixels->width} * pixels->height * 4 : 0);
}

int raiseOverBound(lua_State* state) {
  fitsRunMemory(state, std::numeric_limits<uint64_t>::max());
  return api().luaL_error(state, "%s", kMemoryExceeded);
}

int mes(lua_State* state) {
  std::size_t length = 0;
  const char* text = api().luaL_checklstring(state, 1, &length);
  // The printed text is bounded on its own, and counts against the run's memory bound.
  return hostCallRaising(state, [&](DeferredError& error) {
    std::string& printed = currentScriptInstance()->scriptText;
    const std::size_t room = kMostPrintedText - std::min(printed.size(), kMostPrintedText);
    const std::string_view given(text, length);
    // A sanitized text is never shorter than what it was made from; valid text is as it is.
    const bool valid = length <= room && System::isValidUtf8(given);
    const std::string sanitized =
        valid || length > room ? std::string() : System::sanitizeUtf8(given);
    const std::size_t added = valid ? length : sanitized.size();
    if (length > room || added > room) {
      error.set("printed text too long (more than %zu bytes)", kMostPrintedText);
    } else if (!ScriptRunBudget::keep(added)) {
      error.set("%s", kMemoryExceeded);
    } else if (valid) {
      printed.append(given);
    } else {
      printed += sanitized;
    }
    return 0;
  });
}

int debug_print(lua_State* state) {
  std::size_t length = 0;
  const char* text = api().luaL_checklstring(state, 1, &length);
  // One line of the log: a text of a hundred megabytes is cut, not copied whole. The log
  // bounds what the run's records take of it (System::Log::CausedRecords).
  return hostCall(state, [&] {
    const std::string& name = currentScriptInstance()->definition().name;
    System::Log::write(System::Log::SCRIPT, name,
                       loggedText(std::string_view(text, length), kLoggedLineBytes));
    return 0;
  });
}

namespace {

// print(...) of a project's code: each argument through the global tostring, as the library's
// print takes them, joined by tabs into one line of the program's log at the verbose level,
// named by the script and cut as debug_print's lines are, each value's control characters
// shown escaped. Not the program's standard output:
// nothing bounds what goes there, a write waits for good when nothing reads it, and a file it
// goes to may fill its disk. The lines of one run together stay within
// ScriptRunBudget::kMostPrinted; past it they are left out, which the log says once.
int printToLog(lua_State* state) {
  const LuaFunctions& lua = api();
  const int count = lua.lua_gettop(state);
  lua.lua_getfield(state, LUA_GLOBALSINDEX, "tostring");
  Bounded::checkCallDepth(lua, state);
  Bounded::Steps steps{state, &lua};
  // The start of the line, enough to cut it at a character's start (plain characters on the C
  // stack: the long jump of a Lua error skips no destructor).
  char line[kLoggedLineBytes + 4];
  std::size_t length = 0;
  // Where each value after the first starts: the tab in front of it is print's own, and
  // stays a tab, while a tab inside a value is shown escaped as its other controls are.
  uint16_t starts[sizeof(line)];
  std::size_t values = 0;
  for (int i = 1; i <= count; ++i) {
    lua.lua_pushvalue(state, -1);
    lua.lua_pushvalue(state, i);
    lua.lua_call(state, 1, 1);
    std::size_t size = 0;
    const char* text = lua.lua_tolstring(state, -1, &size);
    if (!text) return lua.luaL_error(state, "'tostring' must return a string to 'print'");
    Bounded::spend(steps, 1 + static_cast<long>(size >> 10));
    if (i > 1 && length < sizeof(line)) {
      line[length++] = '\t';
      starts[values++] = static_cast<uint16_t>(length);
    }
    const std::size_t taken = std::min(size, sizeof(line) - length);
    std::memcpy(line + length, text, taken);
    length += taken;
    lua.lua_settop(state, -2);
  }
  return hostCallKeepingDraws(state, [&] {
    const std::string& name = currentScriptInstance()->definition().name;
    // The line is cut as one, at kLoggedLineBytes; each value in it is shown on its own.
    const std::string_view whole(line, length);
    std::string text;
    std::size_t start = 0;
    for (std::size_t value = 0; value <= values && start < kLoggedLineBytes; ++value) {
      const std::size_t end = value < values ? starts[value] - 1 : length;
      if (value > 0) text += '\t';
      text += loggedText(whole.substr(start, end - start), kLoggedLineBytes - start);
      if (value < values) start = starts[value];
    }
    const std::size_t bytes = text.size() + name.size() + System::Log::CausedRecords::kLineFrame;
    switch (ScriptRunBudget::notePrinted(bytes)) {
      case ScriptRunBudget::Printed::Fits:
        System::Log::write(System::Log::VERBOSE, name, text);
        break;
      case ScriptRunBudget::Printed::Full:
        System::Log::write(System::Log::VERBOSE, name,
                           System::formatString("print: more than %zu bytes in this run; the "
                                                "rest is left out",
                                                ScriptRunBudget::kMostPrinted));
        break;
      case ScriptRunBudget::Printed::Dropped:
        break;
    }
    return 0;
  });
}

}  // namespace

lua_CFunction confinedPrint() { return guarded<printToLog>; }

int unsupported(lua_State* state) { return api().luaL_error(state, "unsupported"); }

std::string resolveScriptPath(std::string_view path) {
  std::string text = System::sanitizeUtf8(path);
  // Absolute: from the root, or a drive form ("C:\" or "C:/") anywhere in the text.
  const bool absolute = (!text.empty() && (text.front() == '/' || text.front() == '\\')) ||
                        text.find(":\\") != std::string::npos ||
                        text.find(":/") != std::string::npos;
  if (absolute) return text;
  return currentScriptInstance()->definition().directory + "/" + text;
}

}  // namespace LuaApi
}  // namespace Plugin
