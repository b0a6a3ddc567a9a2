// The calls of installed scripts that open a file and keep it: io.open, io.tmpfile, and
// io.lines, io.input and io.output of a file's name (io.popen asks descriptorsRunLow too). A
// script that keeps what they open until no descriptor is left makes the program's own work
// fail wherever it needs one (a worker's event, a file it writes, a movie it opens), and
// some of that work cannot go on without one. So these calls leave the program a reserve:
// once the lowest free descriptor lies within the reserve below the process's bound, they
// fail as the library's fail when no descriptor is left ("Too many open files").
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>

#include "script/lua_module.h"
#include "script/script_confinement.h"
#include "script/script_current.h"
#include "system/descriptor.h"

namespace Plugin {
namespace {

// The descriptors kept for the program's own work: several times what it holds while it
// exports, plays and previews at once (about 60 when idle), and at most a quarter of the
// process's bound.
constexpr rlim_t kDescriptorReserve = 256;

// Which of the library's calls a wrapper stands for: how it fails.
enum class FileCall : lua_Integer {
  Open,       // io.open(name [, mode]): nil, "name: reason", the error's number
  Temporary,  // io.tmpfile(): nil, "reason", the error's number
  Named,      // io.lines, io.input, io.output of a name: an error about argument 1
};

// Raises the error of the library's call (a string on top of the stack) that this wrapper
// called, as the library gives it when the script calls it itself: called from here, the
// library's call names itself '?' in an argument's error, and its message has no position
// (the position is the one of this wrapper's caller). Nothing with a destructor lives here.
int raiseAsTheLibrary(const LuaFunctions& lua, lua_State* state) {
  std::size_t length = 0;
  const char* message = lua.lua_tolstring(state, -1, &length);
  static constexpr char kArgument[] = "bad argument #";
  static constexpr char kUnnamed[] = " to '?' (";
  lua.luaL_where(state, 1);
  const char* unnamed = std::strstr(message, kUnnamed);
  int number = 0;
  const char* digits = message + sizeof kArgument - 1;
  const auto [end, error] = std::from_chars(digits, message + length, number);
  if (std::strncmp(message, kArgument, sizeof kArgument - 1) != 0 || error != std::errc() ||
      unnamed != end) {
    lua.lua_pushvalue(state, -2);
    lua.lua_concat(state, 2);
    return lua.lua_error(state);
  }
  // Named as luaL_argerror names a call: a method's first argument is its object.
  lua_Debug frame{};
  const char* name = "?";
  bool method = false;
  if (lua.lua_getstack(state, 0, &frame) && lua.lua_getinfo(state, "n", &frame)) {
    if (frame.name) name = frame.name;
    method = frame.namewhat && std::strcmp(frame.namewhat, "method") == 0;
  }
  if (method) --number;
  const char* rest = unnamed + sizeof kUnnamed - 1;
  if (method && number == 0) {
    lua.lua_pushstring(state, "calling '");
    lua.lua_pushstring(state, name);
    lua.lua_pushstring(state, "' on bad self (");
    lua.lua_concat(state, 3);
  } else {
    char count[16] = "";
    *std::to_chars(count, count + sizeof count - 1, number).ptr = '\0';
    lua.lua_pushstring(state, kArgument);
    lua.lua_pushstring(state, count);
    lua.lua_pushstring(state, " to '");
    lua.lua_pushstring(state, name);
    lua.lua_pushstring(state, "' (");
    lua.lua_concat(state, 5);
  }
  lua.lua_pushlstring(state, rest, length - static_cast<std::size_t>(rest - message));
  lua.lua_concat(state, 3);
  return lua.lua_error(state);
}

// How deeply this thread's calls of the wrappers are nested: a finalizer that the library's
// allocation runs may call one again, but a script that made a wrapper its own library call
// (through the debug library) would nest them without end, where no hook counts a step.
thread_local int fileCallDepth = 0;
constexpr int kMostNestedFileCalls = 32;

// "name: reason" as the library's file calls give it: argument 1 up to its first zero byte,
// and the system's text of `error`.
void pushFailureText(const LuaFunctions& lua, lua_State* state, int error) {
  char reason[256] = "";
  const char* text = strerror_r(error, reason, sizeof reason);
  lua.lua_pushstring(state, lua.lua_tolstring(state, 1, nullptr));
  lua.lua_pushstring(state, ": ");
  lua.lua_pushstring(state, text);
  lua.lua_concat(state, 3);
}

// The call's answer when only the program's reserve of descriptors is left, as the library
// answers when none is left.
int refuseForTheReserve(const LuaFunctions& lua, lua_State* state, FileCall call) {
  if (call == FileCall::Open) return failedFileCall(lua, state, EMFILE);
  if (call == FileCall::Named) {
    pushFailureText(lua, state, EMFILE);
    return lua.luaL_argerror(state, 1, lua.lua_tolstring(state, -1, nullptr));
  }
  char reason[256] = "";
  lua.lua_pushnil(state);
  lua.lua_pushstring(state, strerror_r(EMFILE, reason, sizeof reason));
  lua.lua_pushinteger(state, EMFILE);
  return 3;
}

// One of the library's calls (the first upvalue) of the kind the second upvalue names,
// refused once only the program's reserve of descriptors is left; the third upvalue is the
// library's close of a file. Nothing with a destructor lives here: an error leaves by a long
// jump.
int guardedFileCall(lua_State* state) {
  const LuaFunctions* lua = currentLuaFunctions();
  if (!lua) return 0;
  const auto call = static_cast<FileCall>(lua->lua_tointeger(state, lua_upvalueindex(2)));
  // The arguments the library checks before it opens anything are checked first, so that a
  // wrong one is named as the library names it.
  if (call == FileCall::Open) {
    lua->luaL_checklstring(state, 1, nullptr);
    lua->luaL_optlstring(state, 2, "r", nullptr);
  }
  const int type = lua->lua_type(state, 1);
  // What io.lines, io.input and io.output open stays with what they keep: they are refused
  // before. io.open and io.tmpfile give back what they opened into the reserve (below), so
  // that the library's own failures (a wrong mode, a missing file) come first, as they would.
  if (call == FileCall::Named && (type == LUA_TSTRING || type == LUA_TNUMBER) &&
      descriptorsRunLow())
    return refuseForTheReserve(*lua, state, call);
  if (fileCallDepth >= kMostNestedFileCalls) return lua->luaL_error(state, "C stack overflow");
  // The library's call on copies of the arguments, which stay below its results.
  const int top = lua->lua_gettop(state);
  lua->luaL_checkstack(state, top + 1, "too many arguments");
  lua->lua_pushvalue(state, lua_upvalueindex(1));
  for (int argument = 1; argument <= top; ++argument) lua->lua_pushvalue(state, argument);
  ++fileCallDepth;
  const int status = lua->lua_pcall(state, top, LUA_MULTRET, 0);
  --fileCallDepth;
  if (status != 0) {
    if (call != FileCall::Named || status != LUA_ERRRUN || lua->lua_type(state, -1) != LUA_TSTRING)
      return lua->lua_error(state);
    return raiseAsTheLibrary(*lua, state);
  }
  if (call != FileCall::Named && lua->lua_type(state, top + 1) == LUA_TUSERDATA &&
      descriptorsRunLow(1)) {
    // Closed through the library's own close, taken as the wrapper was made: the files'
    // methods are the script's to replace, and its own close would keep the file.
    lua->lua_pushvalue(state, lua_upvalueindex(3));
    if (lua->lua_type(state, -1) != LUA_TFUNCTION) {
      lua->lua_settop(state, -2);
      lua->lua_getfield(state, top + 1, "close");
    }
    lua->lua_pushvalue(state, top + 1);
    lua->lua_pcall(state, 1, 0, 0);
    lua->lua_settop(state, top);
    return refuseForTheReserve(*lua, state, call);
  }
  return lua->lua_gettop(state) - top;
}

}  // namespace

int failedFileCall(const LuaFunctions& lua, lua_State* state, int error) {
  lua.lua_pushnil(state);
  pushFailureText(lua, state, error);
  lua.lua_pushinteger(state, error);
  return 3;
}

bool descriptorsRunLow(int justTaken) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  const rlim_t reserve = std::min(kDescriptorReserve, limit.rlim_cur / 4);
  // The system gives the lowest free descriptor: once that lies within the reserve, fewer
  // than the reserve are left.
  const System::UniqueDescriptor probe(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!probe) return errno == EMFILE || errno == ENFILE;
  return static_cast<rlim_t>(probe.get()) + reserve >= limit.rlim_cur + justTaken;
}

void installFileCalls(const LuaFunctions& lua, lua_State* state) {
  static constexpr struct {
    const char* name;
    FileCall call;
  } kCalls[] = {{"open", FileCall::Open},
                {"tmpfile", FileCall::Temporary},
                {"lines", FileCall::Named},
                {"input", FileCall::Named},
                {"output", FileCall::Named}};
  const int top = lua.lua_gettop(state);
  lua.lua_getfield(state, LUA_GLOBALSINDEX, "io");
  if (lua.lua_type(state, -1) == LUA_TTABLE) {
    // The library's close of a file, as a file's method (nil when there is none).
    lua.lua_getfield(state, -1, "stdout");
    if (lua.lua_type(state, -1) == LUA_TUSERDATA)
      lua.lua_getfield(state, -1, "close");
    else
      lua.lua_pushnil(state);
    lua.lua_replace(state, -2);
    const int close = lua.lua_gettop(state);
    for (const auto& entry : kCalls) {
      lua.lua_getfield(state, close - 1, entry.name);
      if (lua.lua_type(state, -1) != LUA_TFUNCTION) {
        lua.lua_settop(state, -2);
        continue;
      }
      lua.lua_pushinteger(state, static_cast<lua_Integer>(entry.call));
      lua.lua_pushvalue(state, close);
      lua.lua_pushcclosure(state, guardedFileCall, 3);
      lua.lua_setfield(state, close - 1, entry.name);
    }
  }
  lua.lua_settop(state, top);
}

}  // namespace Plugin
