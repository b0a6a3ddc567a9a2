#pragma once
// The frame of the Lua programming interface: the two registration tables every new Lua
// state gets (global functions, and the functions of the table obj), the functions of the
// frame itself, and the rules every interface function follows.
//
// An interface function is called by the Lua library inside the script's protected call.
// It finds its run through the current script instance and calls the library only through
// the current Lua function table. A Lua error leaves the function by a long jump (the
// library is C), skipping every destructor on the way, so each function reads and checks
// its arguments before it makes any C++ object, does its work inside hostCall, and raises
// any Lua error of its own only after its objects are gone. A table that came from a script
// is read and written raw only (lua_rawget, lua_rawset, lua_rawgeti, lua_rawseti, lua_next),
// before or after the work: its metamethods are the script's code, which must not run in the
// middle of the host's.
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include <lua5.1/lua.hpp>

#include "script/lua_module.h"
#include "script/script_confinement.h"
#include "script/script_current.h"
#include "script/script_plugin_instance.h"

namespace Plugin {

// UTF-8 text in the system's ANSI code page, which is UTF-8 here: invalid sequences are
// replaced as a code-page conversion would.
std::string convertUtf8ToAnsi(std::string_view text);

namespace LuaApi {

// The arrays registered under "_G" and "obj", each closed by a pair of nulls.
const luaL_Reg* globalFunctions();
const luaL_Reg* objectFunctions();

// Runs the C++ part of an interface function. A host failure (an exception) is kept by
// the current instance and turned into a Lua error once the exception is gone, so that the
// library unwinds the script properly and the run throws the failure again afterwards.
// `work` returns the number of results it pushed.
int raiseHostFailure(lua_State* state);
// Keeps the exception being handled, which is no std::exception, as the run's host failure:
// a System exception that names its type, so that the run fails with a readable text.
void keepUnknownHostFailure();
// Whether the exception being handled (inside a catch-all) is a foreign one: LuaJIT raises
// its Lua errors by unwinding C++ frames with an exception of its own, which a catch-all must
// let through for the library to catch in its protected call.
bool handlingForeignException();
// hostCall for obj.draw and obj.drawpoly alone: the quads that earlier calls left in the
// run's batch keep waiting, so that a run of draws becomes one.
// Raises the run's error before an interface function starts its work when the run has
// used up its time or met its memory bound (a loop of host calls would otherwise look at
// neither until the hook's next look), and "C stack overflow" when the work, which may run
// another script, would nest too deep. No C++ object is alive when it raises.
void checkRunBeforeHostCall(lua_State* state);
// Raises the run's memory error for work that a texture over the room left in its memory
// bound stopped: the bound is met for the rest of the run, as for its heap.
int raiseOverBound(lua_State* state);

template <class Work>
int hostCallKeepingDraws(lua_State* state, Work&& work) {
  checkRunBeforeHostCall(state);
  bool failed = false;
  bool overBound = false;
  int results = 0;
  try {
    // The memory bound of the run does not apply to the host's own work: a refused block
    // would leave the C++ objects of these frames behind.
    ScriptRunBudget::HostSection host;
    results = std::forward<Work>(work)();
  } catch (const std::exception& failure) {
    // A texture over the run's memory bound is the run's memory error, not the host's.
    overBound = Media::TextureBound::takeRefusal();
    if (!overBound) currentScriptInstance()->keepHostFailure(std::current_exception(), failure.what());
    failed = true;
  } catch (...) {
    if (handlingForeignException()) throw;
    keepUnknownHostFailure();
    failed = true;
  }
  if (overBound) return raiseOverBound(state);
  if (failed) return raiseHostFailure(state);
  return results;
}
// Every other function draws the waiting quads first: it may read or change the frame or
// the object image they are drawn with.
template <class Work>
int hostCall(lua_State* state, Work&& work) {
  return hostCallKeepingDraws(state, [&] {
    if (ScriptPluginInstance* run = currentScriptInstance()) run->flushDraws();
    return std::forward<Work>(work)();
  });
}

// The most text the scripts of one run may print (mes): the text object lays out what its
// blocks print, and the text of one run is held in memory beside the script's own heap.
inline constexpr std::size_t kMostPrintedText = std::size_t{1} << 20;

// The print of a project's code (its confined global table's): what it prints goes to the
// program's log, never to its standard output (see lua_api.cpp).
lua_CFunction confinedPrint();

// The functions of the frame.
int mes(lua_State* state);
int debug_print(lua_State* state);
int unsupported(lua_State* state);

// A path a script names, in the file system: absolute as it is, otherwise relative to the
// folder of the current script's file.
std::string resolveScriptPath(std::string_view path);

}  // namespace LuaApi
}  // namespace Plugin
