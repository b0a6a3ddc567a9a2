// The two calls of installed scripts that start a command and wait for it: os.execute and
// io.popen (whose file's close waits for the command). The C library's system() and
// pclose() wait for their child again after every interruption, and system() ignores
// SIGINT in the whole program while it waits, so a command that never ends held the run's
// thread (the preview's frames, an edit) past the run's time, and a quit by SIGINT was lost.
//
// os.execute is ours: the command runs in a process group of its own, the program's signals
// stay as they are, and once the run's end is due (its time is up, its work was given up,
// or the program quits) the interruption of the held run kills the whole group, which ends
// the wait. io.popen stays the library's, so that its file is the library's own; the shell
// it starts is noted for the run, and the watchdog kills it once the run is held.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>

#include "script/lua_module.h"
#include "script/script_confinement.h"
#include "script/script_current.h"

extern char** environ;

namespace Plugin {
namespace {

// The attributes of a command's start, destroyed with their holder.
class SpawnAttributes {
 public:
  SpawnAttributes() { valid_ = posix_spawnattr_init(&attributes_) == 0; }
  ~SpawnAttributes() {
    if (valid_) posix_spawnattr_destroy(&attributes_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  // A process group of the command's own (whatever it starts is ended with it), no signal
  // blocked, and SIGINT and SIGQUIT as the C library's system() leaves them to a command.
  bool prepare() {
    if (!valid_) return false;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    return posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
           posix_spawnattr_setsigdefault(&attributes_, &defaults) == 0 &&
           posix_spawnattr_setpgroup(&attributes_, 0) == 0 &&
           posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                      POSIX_SPAWN_SETPGROUP) == 0;
  }
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
  bool valid_ = false;
};

// The status system() gives for a shell that could not be started.
constexpr int kNoShell = 127 << 8;

// Runs `command` through the shell and waits for its end; its wait status, as system()
// gives it. Once the run's end is due, the command's process group is killed (the watchdog
// interrupts the wait of a held run at each of its looks).
int runCommand(const char* command) {
  SpawnAttributes attributes;
  if (!attributes.prepare()) return -1;
  char shell[] = "sh";
  char option[] = "-c";
  char end[] = "--";
  char* const arguments[] = {shell, option, end, const_cast<char*>(command), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, "/bin/sh", nullptr, attributes.get(), arguments, environ) != 0)
    return kNoShell;
  bool killed = false;
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, 0);
    if (ended == child) return status;
    if (ended < 0 && errno != EINTR) return -1;
    if (!killed && ScriptRunBudget::expired()) {
      ::kill(-child, SIGKILL);
      killed = true;
    }
  }
}

// os.execute([command]): the wait status of the command run through the shell, or, without
// one, whether there is a shell (1 or 0), as both libraries' os.execute give.
int executeCommand(lua_State* state) {
  const LuaFunctions* lua = currentLuaFunctions();
  // Without the engine's functions nothing can be read or answered.
  if (!lua) return 0;
  const char* command = lua->luaL_optlstring(state, 1, nullptr, nullptr);
  const int status = command ? runCommand(command) : (::access("/bin/sh", X_OK) == 0 ? 1 : 0);
  lua->lua_pushinteger(state, status);
  return 1;
}

// The children of the calling thread (the processes it started and has not waited for), up
// to the size of `pids`; their number. None where the system does not list them.
struct Children {
  pid_t pids[256];
  std::size_t count = 0;

  void read() {
    count = 0;
    const int file = ::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
    if (file < 0) return;
    char text[4096];
    std::size_t length = 0;
    for (;;) {
      const ssize_t got = ::read(file, text + length, sizeof text - 1 - length);
      if (got > 0 && (length += static_cast<std::size_t>(got)) < sizeof text - 1) continue;
      if (got < 0 && errno == EINTR) continue;
      break;
    }
    ::close(file);
    const char* at = text;
    const char* const last = text + length;
    while (at < last && count < std::size(pids)) {
      if (*at == ' ' || *at == '\n') {
        ++at;
        continue;
      }
      pid_t pid = 0;
      const auto [next, error] = std::from_chars(at, last, pid);
      if (error != std::errc()) break;
      pids[count++] = pid;
      at = next;
    }
  }
  bool has(pid_t pid) const {
    for (std::size_t i = 0; i < count; ++i)
      if (pids[i] == pid) return true;
    return false;
  }
};

// Notes for the run each child of this thread that is not in `before`.
void noteNewChildren(const Children& before) {
  Children after;
  after.read();
  for (std::size_t i = 0; i < after.count; ++i) {
    if (before.has(after.pids[i])) continue;
    // The child is not waited for yet (only the file's close waits for it): its pid is its.
    const int pidfd = pidfd_open(after.pids[i], 0);
    if (pidfd >= 0) ScriptRunBudget::noteChildProcess(pidfd);
  }
}

// io.popen(command [, mode]): the library's own (the first upvalue), whose shell is noted for
// the run. The arguments are checked here first, so that a wrong one is named as the
// library names it.
int openCommand(lua_State* state) {
  const LuaFunctions* lua = currentLuaFunctions();
  if (!lua) return 0;
  lua->luaL_checklstring(state, 1, nullptr);
  lua->luaL_optlstring(state, 2, "r", nullptr);
  // No object with a destructor lives across the call: an error leaves it by a long jump.
  Children before;
  before.read();
  lua->lua_pushvalue(state, lua_upvalueindex(1));
  lua->lua_insert(state, 1);
  lua->lua_call(state, lua->lua_gettop(state) - 1, LUA_MULTRET);
  noteNewChildren(before);
  return lua->lua_gettop(state);
}

}  // namespace

void installProcessCalls(const LuaFunctions& lua, lua_State* state) {
  const int top = lua.lua_gettop(state);
  lua.lua_getfield(state, LUA_GLOBALSINDEX, "os");
  if (lua.lua_type(state, -1) == LUA_TTABLE) {
    lua.lua_pushcclosure(state, executeCommand, 0);
    lua.lua_setfield(state, -2, "execute");
  }
  lua.lua_settop(state, top);
  lua.lua_getfield(state, LUA_GLOBALSINDEX, "io");
  if (lua.lua_type(state, -1) == LUA_TTABLE) {
    lua.lua_getfield(state, -1, "popen");
    if (lua.lua_type(state, -1) == LUA_TFUNCTION) {
      lua.lua_pushcclosure(state, openCommand, 1);
      lua.lua_setfield(state, -2, "popen");
    }
  }
  lua.lua_settop(state, top);
}

}  // namespace Plugin
