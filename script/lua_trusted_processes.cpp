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
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "script/lua_module.h"
#include "script/script_confinement.h"
#include "script/script_current.h"
#include "system/descriptor.h"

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

  // A session of the command's own, which it leads with a process group of its own
  // (whatever it starts is ended with it; no terminal's job control stops it, as it would a
  // group of the terminal's session that is not the one in front), no signal blocked, SIGINT
  // and SIGQUIT as the C library's system() leaves them to a command, and SIGPIPE and SIGXFSZ
  // as a shell leaves them (the program ignores both).
  bool prepare() {
    if (!valid_) return false;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    return posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
           posix_spawnattr_setsigdefault(&attributes_, &defaults) == 0 &&
           posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                      POSIX_SPAWN_SETSID) == 0;
  }
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
  bool valid_ = false;
};

// The status system() gives for a shell that could not be started.
constexpr int kNoShell = 127 << 8;

// At most this many processes of one command are looked for and killed (a command that
// forks faster than they are found keeps what it makes past it).
constexpr std::size_t kTreeLimit = 4096;

// Reads the file at `path` in pieces, handing each whole number it holds to `each` (the
// children files of /proc list numbers parted by spaces).
template <typename Each>
void readNumbers(const char* path, Each&& each) {
  const System::UniqueDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
  if (!file) return;
  char text[512];
  std::size_t kept = 0;  // the digits of a number cut by the end of the last piece
  for (bool last = false; !last;) {
    const ssize_t got = ::read(file.get(), text + kept, sizeof text - kept);
    if (got < 0 && errno == EINTR) continue;
    last = got <= 0;
    const std::size_t length = kept + static_cast<std::size_t>(last ? 0 : got);
    std::size_t at = 0;
    kept = 0;
    while (at < length) {
      if (text[at] < '0' || text[at] > '9') {
        ++at;
        continue;
      }
      std::size_t end = at;
      while (end < length && text[end] >= '0' && text[end] <= '9') ++end;
      if (end == length && !last && end - at < sizeof text) {
        // Cut: moved to the front, read on after it.
        kept = end - at;
        std::memmove(text, text + at, kept);
        break;
      }
      pid_t number = 0;
      std::from_chars(text + at, text + end, number);
      if (number > 0) each(number);
      at = end;
    }
  }
}

// Adds the children of `pid` (of each of its threads) to `found`, stopping each first, so
// that it neither forks nor reaps while the tree is looked at.
void stopChildren(pid_t pid, std::vector<pid_t>& found) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(tasks.c_str()), &::closedir);
  if (!folder) return;
  while (const dirent* entry = ::readdir(folder.get())) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::string children = tasks + "/" + entry->d_name + "/children";
    readNumbers(children.c_str(), [&](pid_t child) {
      if (found.size() >= kTreeLimit) return;
      ::kill(child, SIGSTOP);
      found.push_back(child);
    });
  }
}

// Stops the process `pid` and every process below it, each as it is found, then kills
// them all; up to kTreeLimit of them.
void killProcessTree(pid_t pid) {
  try {
    std::vector<pid_t> found;
    stopChildren(pid, found);
    for (std::size_t i = 0; i < found.size() && found.size() < kTreeLimit; ++i)
      stopChildren(found[i], found);
    for (const pid_t each : found) ::kill(each, SIGKILL);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

void killCommand(pid_t pid, int pidfd) {
  // A pidfd names the process whatever happens to its number; a process not waited for yet
  // keeps its number, and while it lives no other process group can have that number.
  const int alive = pidfd >= 0 ? pidfd_send_signal(pidfd, SIGSTOP, nullptr, 0)
                               : ::kill(pid, SIGSTOP);
  if (alive != 0) return;
  // The group first, at once (a command that forks in a loop forks no more), then what is
  // below the command outside it, while a stopped parent reaps none of them.
  ::kill(-pid, SIGSTOP);
  killProcessTree(pid);
  ::kill(-pid, SIGKILL);
  if (pidfd >= 0) pidfd_send_signal(pidfd, SIGKILL, nullptr, 0);
  else ::kill(pid, SIGKILL);
}

namespace {

// Runs `command` through the shell and waits for its end; its wait status, as system()
// gives it. Whenever the wait is interrupted once the run's end is due (the watchdog
// interrupts the wait of a held run at each of its looks), the command is killed with its
// process group and whatever it started that is still below it (killCommand).
int runCommand(const char* command) {
  SpawnAttributes attributes;
  if (!attributes.prepare()) return -1;
  char shell[] = "sh";
  char option[] = "-c";
  char* const arguments[] = {shell, option, const_cast<char*>(command), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, "/bin/sh", nullptr, attributes.get(), arguments, environ) != 0)
    return kNoShell;
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, 0);
    if (ended == child) return status;
    if (ended < 0 && errno != EINTR) return -1;
    // Not waited for yet, the child keeps its number.
    if (ScriptRunBudget::expired()) killCommand(child, -1);
  }
}

// Raises the run's time-out error when its end is due: a script that calls on after it
// (a loop in a library call that catches the error) starts no more commands.
void refuseWhenDue(const LuaFunctions& lua, lua_State* state) {
  if (!ScriptRunBudget::expired()) return;
  ScriptRunBudget::lookAtEveryInstruction(state);
  lua.luaL_error(state, "%s", ScriptRunBudget::kExceeded);
}

// Whether this is a finalizer outside the runs of its state: as its state closes (at the
// quit, or made anew after a run met its memory bound, also inside an outer run), or
// collected while the host works outside every run. Nothing would end the wait of a command
// it started: it is refused as a command that could not be started is.
bool outsideEveryRun() {
  return ClosingState::active() ||
         ScriptRunBudget::deadline() == std::chrono::steady_clock::time_point::max();
}

// os.execute([command]): the wait status of the command run through the shell, or, without
// one, whether there is a shell (1 or 0), as both libraries' os.execute give.
int executeCommand(lua_State* state) {
  const LuaFunctions* lua = currentLuaFunctions();
  // Without the engine's functions nothing can be read or answered.
  if (!lua) return 0;
  const char* command = lua->luaL_optlstring(state, 1, nullptr, nullptr);
  refuseWhenDue(*lua, state);
  // -1: system()'s answer when it could not start the shell.
  const int status = command && outsideEveryRun() ? -1
                     : command ? runCommand(command)
                               : (::access("/bin/sh", X_OK) == 0 ? 1 : 0);
  lua->lua_pushinteger(state, status);
  return 1;
}

// The newest child of the calling thread (the last the system lists), or 0.
pid_t newestChild() {
  pid_t newest = 0;
  readNumbers("/proc/thread-self/children", [&](pid_t pid) { newest = pid; });
  return newest;
}

// The program that gives a process a session and a process group of its own, in place.
constexpr const char* kSetsid = "/usr/bin/setsid";

// What gives a command the defaults of SIGPIPE and SIGXFSZ back before its shell starts: the
// library's popen starts its shell with the program's dispositions, where both are ignored,
// and a shell cannot take back a signal ignored when it started (a pipeline's writer would go
// on writing into a pipe whose reader has ended). Used when this system's env knows the
// option.
constexpr const char* kSignalDefaults = "/usr/bin/env --default-signal=PIPE,XFSZ ";

enum class EnvCheck { Unknown, Knows, DoesNot };

// Runs env with the option once, as a command of the run that asks; Unknown when the check
// was cut (killed with that run), to be made again by the next command.
EnvCheck checkEnv() {
  const int status = runCommand("exec /usr/bin/env --default-signal=PIPE,XFSZ /bin/true");
  if (status == -1 || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
    return EnvCheck::Unknown;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? EnvCheck::Knows : EnvCheck::DoesNot;
}

// Whether this system's env knows the option, found once (again after a cut check).
bool envGivesSignalsTheirDefault() {
  static std::atomic<EnvCheck> known{EnvCheck::Unknown};
  EnvCheck check = known.load();
  if (check == EnvCheck::Unknown) {
    check = checkEnv();
    if (check != EnvCheck::Unknown) known.store(check);
  }
  return check == EnvCheck::Knows;
}

// Pushes the command of io.popen's argument 1 as the library's shell is to run it: in a
// process group of its own, led by that very shell (env gives it the signals' defaults and
// replaces it by setsid, then the command's shell replaces setsid), so that whatever it
// starts is killed with the group. The text is quoted whole for the shell (77 bytes more, and
// 3 for each single quote: a command that fits the system's bound of one argument only as it
// was given, 128 KB, fails with the library's "Argument list too long"). Without setsid, the
// command as it is.
void pushGroupCommand(const LuaFunctions& lua, lua_State* state) {
  static const bool grouped = ::access(kSetsid, X_OK) == 0;
  if (!grouped) {
    lua.lua_pushvalue(state, 1);
    return;
  }
  const bool signalDefaults = envGivesSignalsTheirDefault();
  std::size_t length = 0;
  const char* text = lua.lua_tolstring(state, 1, &length);
  luaL_Buffer buffer;
  lua.luaL_buffinit(state, &buffer);
  lua.luaL_addlstring(&buffer, "exec ", 5);
  if (signalDefaults) lua.luaL_addlstring(&buffer, kSignalDefaults, std::strlen(kSignalDefaults));
  lua.luaL_addlstring(&buffer, kSetsid, std::strlen(kSetsid));
  lua.luaL_addlstring(&buffer, " /bin/sh -c '", 13);
  // The shell's text ends at the first zero byte, as the library's popen reads it.
  length = std::strlen(text) < length ? std::strlen(text) : length;
  for (std::size_t at = 0; at < length;) {
    const char* quote = static_cast<const char*>(std::memchr(text + at, '\'', length - at));
    const std::size_t end = quote ? static_cast<std::size_t>(quote - text) : length;
    lua.luaL_addlstring(&buffer, text + at, end - at);
    if (!quote) break;
    lua.luaL_addlstring(&buffer, "'\\''", 4);
    at = end + 1;
  }
  // The command's shell named as the library's is ($0, and in its messages).
  lua.luaL_addlstring(&buffer, "' sh", 4);
  lua.luaL_pushresult(&buffer);
}

// io.popen(command [, mode]): the library's own (the first upvalue), whose shell leads a
// process group of its own and is noted for the script's state. The arguments are checked
// here first, so that a wrong one is named as the library names it.
int openCommand(lua_State* state) {
  const LuaFunctions* lua = currentLuaFunctions();
  if (!lua) return 0;
  lua->luaL_checklstring(state, 1, nullptr);
  lua->luaL_optlstring(state, 2, "r", nullptr);
  refuseWhenDue(*lua, state);
  // No object with a destructor lives across the calls: an error leaves them by a long jump.
  const int top = lua->lua_gettop(state);
  if (outsideEveryRun()) return failedFileCall(*lua, state, ECANCELED);
  // The command's file and the pidfd noted for it keep two descriptors.
  if (descriptorsRunLow()) return failedFileCall(*lua, state, EMFILE);
  const pid_t before = newestChild();
  lua->lua_pushvalue(state, lua_upvalueindex(1));
  pushGroupCommand(*lua, state);
  for (int argument = 2; argument <= top; ++argument) lua->lua_pushvalue(state, argument);
  lua->lua_call(state, top, LUA_MULTRET);
  if (lua->lua_gettop(state) > top && lua->lua_type(state, top + 1) != LUA_TNIL) {
    // The library's popen starts its shell last, after anything its file's allocation ran:
    // the newest child.
    const pid_t shell = newestChild();
    if (shell > 0 && shell != before) {
      // Not waited for yet (only the file's close waits for it): the number is the shell's.
      const int pidfd = pidfd_open(shell, 0);
      if (pidfd >= 0) {
        ScriptRunBudget::noteChildProcess(shell, pidfd);
      } else {
        // Without its pidfd (no descriptor left) nothing could end the command once a run
        // waits for it: it is killed, its file closed, and the call fails as popen fails.
        const int error = errno;
        killCommand(shell, -1);
        lua->lua_getfield(state, top + 1, "close");
        lua->lua_pushvalue(state, top + 1);
        lua->lua_call(state, 1, 0);
        lua->lua_settop(state, top);
        return failedFileCall(*lua, state, error);
      }
    }
    return lua->lua_gettop(state) - top;
  }
  // It failed (a mode the C library refuses, a command too long): the library's answer,
  // nil, the message and the error's number, with the message naming the command as it was
  // given. (Started again as it was given, the command would run outside a group of its own,
  // where no kill reaches what it starts.)
  if (lua->lua_gettop(state) >= top + 3 && lua->lua_type(state, top + 3) == LUA_TNUMBER) {
    const int error = static_cast<int>(lua->lua_tointeger(state, top + 3));
    lua->lua_settop(state, top);
    return failedFileCall(*lua, state, error);
  }
  return lua->lua_gettop(state) - top;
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
