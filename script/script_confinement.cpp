#include "script/script_confinement.h"

#include <fcntl.h>
#include <locale.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/pidfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "media/avi/avi_file_input.h"
#include "media/ffmpeg/media_file_reader.h"
#include "script/lua_module.h"
#include "system/descriptor.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/object_run_budget.h"
#include "system/page_block.h"
#include "system/setting_keys.h"
#include "system/setting_service.h"
#include "system/try_lock.h"

namespace Plugin {

namespace {

constexpr const char* kConfinerKey = "velumo.confine";
constexpr const char* kEvaluatorKey = "velumo.evaluate";
constexpr const char* kRunGlobalsKey = "velumo.globals";

// Run with the state's full globals as `_G` and the names of the interface's global
// functions as its one argument; returns the confiner, the evaluator and the confined table.
constexpr const char* kBootstrap = R"lua(
local interface = ...
local G = _G
local pairs, type, error, setfenv, loadstring, select, tonumber, rawget, rawset =
    pairs, type, error, setfenv, loadstring, select, tonumber, rawget, rawset
local byte, concat, floor, huge = string.byte, table.concat, math.floor, math.huge
-- Compiled code never calls the count hook that bounds a run, so the engine interprets.
local jitoff = jit and jit.off
if jitoff then jitoff() end

local function copy(source, except)
  local result = {}
  for key, value in pairs(source) do
    if not (except and except[key]) then result[key] = value end
  end
  return result
end

local E = {}
for _, name in G.ipairs({"assert", "error", "ipairs", "next", "pairs", "pcall", "print",
    "select", "tonumber", "tostring", "type", "unpack", "xpcall", "rawequal", "rawget",
    "rawset", "setmetatable", "getmetatable", "_VERSION"}) do
  E[name] = G[name]
end
for name in interface:gmatch("%S+") do E[name] = G[name] end
-- An argument error of a replacement below in the library's words: the replacement named
-- as its caller named it, at the caller's place. `level` is the replacement's stack level
-- as seen from the function that calls argError.
local getinfo, tostring = G.debug.getinfo, tostring
local function argError(level, position, message)
  local called = getinfo(level + 1, "n")
  local name = called and called.name or "?"
  if called and called.namewhat == "method" then
    position = position - 1
    if position == 0 then
      error("calling '" .. name .. "' on bad self (" .. message .. ")", level + 2)
    end
  end
  error("bad argument #" .. position .. " to '" .. name .. "' (" .. message .. ")", level + 2)
end
-- The library's check of an optional number argument: nil, a number or a text of one.
local function checkOptionalNumber(level, position, value)
  if value ~= nil and not tonumber(value) then
    argError(level + 1, position, "number expected, got " .. type(value))
  end
end
-- The collector can be asked to work, never to stop or change its pace: the state serves
-- every later run of the project's code. Those options are still taken as the library takes
-- them, their argument checked, and answer what it would: 0, or the pause or step
-- multiplier in force, which stay as they are. Every other call is the library's own; Lua
-- 5.1's checks are made here first, as the library's would name this function's place.
local collect = collectgarbage
local pace = {stop = 0, restart = 0}
pace.setpause = collect("setpause", 200)
collect("setpause", pace.setpause)
pace.setstepmul = collect("setstepmul", 200)
collect("setstepmul", pace.setstepmul)
local options51 = {collect = true, count = true, step = true}
E.collectgarbage = function(...)
  local option, data = ...
  local given = type(option) == "string" and pace[option]
  if given then
    checkOptionalNumber(1, 2, data)
    return given
  end
  if not jit then
    if option ~= nil and not options51[option] then
      if type(option) ~= "string" and type(option) ~= "number" then
        argError(1, 1, "string expected, got " .. type(option))
      end
      argError(1, 1, "invalid option '" .. tostring(option) .. "'")
    end
    checkOptionalNumber(1, 2, data)
  end
  return collect(...)
end
E.string = copy(string, {dump = true})
E.table = copy(table)
E.math = copy(math)
E.coroutine = copy(coroutine)
if G.bit then E.bit = copy(G.bit) end
E.os = {clock = os.clock, time = os.time, date = os.date, difftime = os.difftime}
E._G = E

-- Lua 5.1's generator of math.random is the C library's, shared with every other script of
-- the process, which a seed set here would change: the confined table has one of its own,
-- which takes its arguments as Lua 5.1's does. (LuaJIT's library keeps a generator in each
-- state: the confined table keeps the library's.)
if not jit then
  local seed = 1
  -- An integer argument as Lua 5.1 reads it (luaL_checkint): the number's integer part, as
  -- a 64-bit integer (the lowest one for NaN or a number beyond them), cut to its low 32
  -- bits.
  local function checkInt(position, count, value)
    local number = position <= count and tonumber(value)
    if not number then
      argError(2, position,
          "number expected, got " .. (position <= count and type(value) or "no value"))
    end
    if not (number >= -2^63 and number < 2^63) then return 0 end
    number = (number >= 0 and floor(number) or -floor(-number)) % 2^32
    if number >= 2^31 then number = number - 2^32 end
    return number
  end
  E.math.randomseed = function(...)
    local number = checkInt(1, select("#", ...), (...))
    seed = number % 2147483646 + 1
  end
  E.math.random = function(...)
    local count = select("#", ...)
    seed = (seed * 16807) % 2147483647
    local r = (seed - 1) / 2147483646
    if count == 0 then return r end
    local m, n = ...
    if count == 1 then
      m = checkInt(1, count, m)
      if m < 1 then argError(1, 1, "interval is empty") end
      return floor(r * m) + 1
    elseif count == 2 then
      m, n = checkInt(1, count, m), checkInt(2, count, n)
      if m > n then argError(1, 2, "interval is empty") end
      -- The library counts the interval in an int, which wraps.
      local width = (n - m + 1) % 2^32
      if width >= 2^31 then width = width - 2^32 end
      return floor(r * width) + m
    end
    error("wrong number of arguments", 2)
  end
end

local function confine(chunk)
  setfenv(chunk, E)
  if jitoff then jitoff(chunk, true) end
  -- The host reads obj from the state's globals: both tables see the same one. Raw: the
  -- confined table may have a metatable that earlier code of the project gave it.
  rawset(E, "obj", rawget(G, "obj"))
  return chunk
end

-- Loaded code stays confined, and only text loads: a compiled chunk can break the
-- interpreter's memory safety. Otherwise load and loadstring take their arguments and
-- answer as the library's: their checks are made here, where the library's would name this
-- place, and a reader function's pieces are gathered here, so that the first one tells a
-- compiled chunk. (In LuaJIT they are one function, which also takes a mode, passed on, and
-- an environment table for the chunk.)
local pcall = pcall
-- The type of argument `position` among `count`, as the library's messages name it.
local function typeName(position, count, value)
  return position <= count and type(value) or "no value"
end
local function checkOptionalString(position, value)
  local kind = type(value)
  if value ~= nil and kind ~= "string" and kind ~= "number" then
    argError(2, position, "string expected, got " .. kind)
  end
end
-- The place of the script that called the replacement calling this, as the library puts it
-- in front of a reader's wrong piece.
local function callerPlace()
  local caller = getinfo(3, "Sl")
  if caller and caller.currentline > 0 then
    return caller.short_src .. ":" .. caller.currentline .. ": "
  end
  return ""
end
local function loadText(text, name, mode, environment)
  if byte(text, 1) == 27 then return nil, "compiled chunks cannot be loaded" end
  local chunk, message = loadstring(text, name, mode)
  if not chunk then return nil, message end
  confine(chunk)
  if type(environment) == "table" then setfenv(chunk, environment) end
  return chunk
end
-- A reader's pieces as the library's load takes them: nil or an empty text ends, a number
-- is its text. Gives the text; or nil and what the reader raised; or nil, nil and true for
-- a piece of another type.
local function readAll(reader)
  local parts = {}
  while true do
    local ok, part = pcall(reader)
    if not ok then return nil, part end
    if part == nil or part == "" then return concat(parts) end
    local kind = type(part)
    if kind ~= "string" and kind ~= "number" then return nil, nil, true end
    parts[#parts + 1] = part
  end
end
E.load = function(...)
  local source, name, mode, environment = ...
  checkOptionalString(2, name)
  if not jit then
    mode, environment = nil, nil
  else
    checkOptionalString(3, mode)
    local kind = type(source)
    if kind == "string" or kind == "number" then
      return loadText(source, name, mode, environment)
    end
  end
  if type(source) ~= "function" then
    argError(1, 1, "function expected, got " .. typeName(1, select("#", ...), source))
  end
  local text, raised, wrongPiece = readAll(source)
  if wrongPiece then
    return nil, callerPlace() .. "reader function must return a string"
  end
  if not text then return nil, raised end
  return loadText(text, name or "=(load)", mode, environment)
end
if jit then
  E.loadstring = E.load
else
  E.loadstring = function(...)
    local text, name = ...
    local kind = type(text)
    if kind ~= "string" and kind ~= "number" then
      argError(1, 1, "string expected, got " .. typeName(1, select("#", ...), text))
    end
    checkOptionalString(2, name)
    return loadText(text, name)
  end
end

local function evaluate(source)
  local chunk, message = loadstring("return " .. source, "=value")
  if not chunk then error(message, 0) end
  return (confine(chunk)())
end

return confine, evaluate, E
)lua";

std::atomic<long long> limitMilliseconds{5000};
std::atomic<bool> runsStopped{false};
// The number of the last run begun (Watched::serial).
std::atomic<uint64_t> runSerials{0};
static_assert(std::atomic<bool>::is_always_lock_free, "stopAllRuns runs in a signal handler");
std::atomic<std::size_t> projectMemoryLimit{ScriptLimits::kDefaultProjectMegabytes << 20};
std::atomic<std::size_t> installedMemoryLimit{ScriptLimits::kDefaultInstalledMegabytes << 20};

// The budget of the run this thread is in: its deadline, its engine's entry points and its
// state's memory.
struct RunDeadline {
  std::chrono::steady_clock::time_point at = std::chrono::steady_clock::time_point::max();
  const LuaFunctions* lua = nullptr;
  ScriptMemory* memory = nullptr;
  ScriptRunBudget::Watched* watched = nullptr;
  ScriptRunBudget* budget = nullptr;
};
thread_local RunDeadline currentDeadline;

// The device work a run leaves queued between two hand-overs: about 32 megapixels (tens of
// milliseconds of a software rasteriser), or 16 MB that the driver holds for it.
constexpr uint64_t kHandOverPixels = Media::DeviceWork::kPiecePixels;
constexpr uint64_t kHandOverBytes = uint64_t{16} << 20;

// Lets go of `bytes` that the host kept for the run of this thread.
void letGo(uint64_t bytes) {
  if (ScriptMemory* memory = currentDeadline.memory)
    memory->kept -= static_cast<std::size_t>(std::min<uint64_t>(memory->kept, bytes));
}

// What the run's heap and what the host keeps for it leave of its memory bound (the pages the
// heap holds for blocks to come among what it holds, no more than it keeps as a run ends).
std::size_t roomLeft(ScriptMemory& memory) {
  memory.giveBackIdle(ScriptMemory::kIdleKept);
  return memory.limit - std::min(memory.limit, memory.used + memory.kept);
}

constexpr int kCheckEvery = 4096;  // instructions between two looks at the clock

void budgetHook(lua_State* state, lua_Debug*);

// Makes the hook of `state` fire at every instruction: once the run's time is up, each
// instruction then fails until the error reaches the run.
void forceHook(const LuaFunctions& lua, lua_State* state) {
  lua.lua_sethook(state, budgetHook, LUA_MASKCOUNT, 1);
}

// Called by the library every kCheckEvery instructions. No C++ object lives in this frame:
// the error leaves it by a long jump. Once the time is up (or the memory bound was met) it
// fires at every instruction, so a script that catches the error in pcall is stopped again
// at its next instruction outside the protected call, until the error reaches the run.
void budgetHook(lua_State* state, lua_Debug*) {
  const LuaFunctions* lua = currentDeadline.lua;
  if (!lua) return;
  const bool outOfMemory = currentDeadline.memory && currentDeadline.memory->exceeded;
  if (!outOfMemory && !ScriptRunBudget::expired()) return;
  forceHook(*lua, state);
  lua->luaL_error(state, "%s", outOfMemory ? kMemoryExceeded : ScriptRunBudget::kExceeded);
}

// The signal that interrupts a system call blocked in the thread of a run whose end is due.
// A real-time signal that nothing else in the program, nor a library it loads, uses; its
// handler does nothing, and is installed without SA_RESTART, so that a read, an open, a poll
// or a sleep of that thread returns with EINTR. A call that retries on EINTR (the C
// library's system(), which waits for its child so) stays held.
int interruptSignal() { return SIGRTMIN + 2; }

extern "C" void onRunInterrupt(int) {}

// The signal with which the watchdog has the thread of a run past its end force that run's
// hook itself. A state's hook is changed only on the thread that runs it: LuaJIT keeps the
// hook's event mask in one byte with the flag that says a hook is running, and lua_sethook
// reads that byte and writes it back. Set from another thread just as the run's thread left
// its hook (or unwound an error raised there), the write put the flag back for good, and no
// hook of that state ran again: its runs went on past every bound. A signal's handler runs
// between two instructions of the thread it interrupts, so the byte is always whole. The
// handler is installed with SA_RESTART: a system call of the host inside the run goes on.
// SIGURG, which the program's sockets never ask for, and whose default action is to be
// ignored: should an installed script give it back its default, a signal already on its way
// is lost (the watchdog then sets the hook itself) rather than end the program.
int forceSignal() { return SIGURG; }

extern "C" void onRunForce(int) {
  // Only a run that the watchdog found past its end, and that is still this thread's
  // innermost (the signal may arrive once its run is over).
  ScriptRunBudget::Watched* run = currentDeadline.watched;
  if (!run || !run->timeUp.load(std::memory_order_relaxed)) return;
  forceHook(*run->lua, run->state);
  run->hookForced.store(true, std::memory_order_relaxed);
}

bool setHandler(int number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return ::sigaction(number, &action, nullptr) == 0;
}

// Installs `handler` for signal `number` (with `flags`); false when the signal has another
// handler already (whose owner it is then left to), with a warning that says what is lost.
bool installHandler(int number, void (*handler)(int), int flags, const char* lost) {
  struct sigaction current {};
  if (::sigaction(number, nullptr, &current) != 0) return false;
  // Ignored is the default's equal here (a signal the program's parent ignored stays so).
  if ((current.sa_flags & SA_SIGINFO) ||
      (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN)) {
    System::Log::warn("Plugin::ScriptRunBudget", "signal %d has a handler already: %s", number,
                      lost);
    return false;
  }
  return setHandler(number, handler, flags);
}

bool installRunInterrupt() {
  return installHandler(interruptSignal(), onRunInterrupt, 0,
                        "a run held in a system call is not interrupted");
}

bool installRunForce() {
  return installHandler(forceSignal(), onRunForce, SA_RESTART,
                        "a LuaJIT run past its end has its hook set a look later");
}

// Puts back the handler installed for `number` when something in the process changed it
// since (an installed script's foreign-function call): the signal would be ignored then,
// end the program by its default action, or restart the system call it is to interrupt.
// Called right before each time the signal is sent; true when the handler was put back
// (which the caller logs, once the signal is sent or instead of sending it).
bool keepHandler(int number, void (*handler)(int), int flags) {
  constexpr int kFlagsThatMatter = SA_SIGINFO | SA_RESTART | SA_RESETHAND | SA_NODEFER |
                                   SA_ONSTACK | SA_NOCLDSTOP | SA_NOCLDWAIT;
  struct sigaction current {};
  if (::sigaction(number, nullptr, &current) != 0) return false;
  if (current.sa_handler == handler && (current.sa_flags & kFlagsThatMatter) == flags) return false;
  return setHandler(number, handler, flags);
}

void notePutBack(int number) {
  System::Log::warn("Plugin::ScriptRunBudget",
                    "the handler of signal %d was changed by a script: put back", number);
}

// The two signals, which an installed script's foreign-function call may block on its
// thread: the runs that come later there, a project's code too, would not be stopped through
// them otherwise.
const sigset_t& runSignals() {
  static const sigset_t signals = [] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, interruptSignal());
    sigaddset(&set, forceSignal());
    return set;
  }();
  return signals;
}

// Unblocks them on this thread as a run that was stopped ends (a run that is not stopped
// pays nothing: the two system calls cost an installed script's short run about a fifth of
// its time). A signal that waits while they are blocked is dropped first: it was for a run
// that has ended (or the script raised it), and would come, as they are unblocked, to
// whatever handler the script left (its default, or one that ends the program).
void unblockRunSignals() {
  const sigset_t& signals = runSignals();
  sigset_t pending;
  if (sigpending(&pending) == 0 && (sigismember(&pending, interruptSignal()) == 1 ||
                                    sigismember(&pending, forceSignal()) == 1)) {
    const timespec now{};
    while (sigtimedwait(&signals, nullptr, &now) > 0) {
    }
  }
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

// The thread that forces the hook of every run past its deadline, of every run once runs
// are being stopped, and of a run whose work was given up (neither a signal handler nor the
// giver-up wakes it: it looks every kStopPoll while runs go on). It sleeps while no run goes
// on. A run that still goes on a look after its hook was forced may be held in a system call
// (an installed script's read of a pipe): its thread is interrupted then, at each look. A
// run is registered from the start of its budget to its end, and its thread is signalled
// only under the lock, so the watchdog never signals a thread whose run has ended (a signal
// that arrives once it has finds no run past its end there). The hook is changed by the
// run's own thread: in the signal's handler, at the hook's own look, or when the run goes
// into or out of a coroutine; by the watchdog only for Lua 5.1, and for a run whose thread
// did not take the signal within a look.
class RunWatchdog {
 public:
  static RunWatchdog& instance() {
    static RunWatchdog watchdog;
    return watchdog;
  }
  RunWatchdog() : interrupts_(installRunInterrupt()), forces_(installRunForce()) {}
  ~RunWatchdog() {
    {
      const std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  void add(ScriptRunBudget::Watched* run) {
    const std::lock_guard lock(mutex_);
    runs_.push_back(run);
    if (!thread_.joinable()) thread_ = std::thread([this] { watch(); });
    // Woken only when it would look too late otherwise: asleep without a run, or due to wake
    // after this run's deadline. A wake per run would cost more than a small run itself.
    // The watchdog sets when it means to wake, under the lock, each time before it waits, so
    // this stays true even when a run began and ended before the woken watchdog got the lock
    // (it then sleeps on with no run, and the next run wakes it again).
    if (run->deadline < wakeAt_) wake_.notify_one();
  }
  void remove(ScriptRunBudget::Watched* run) {
    const std::lock_guard lock(mutex_);
    const auto found = std::find(runs_.begin(), runs_.end(), run);
    // Erasing past the end would drop the last run instead, which then goes on unwatched.
    if (found == runs_.end()) {
      System::Log::error("Plugin::ScriptRunBudget", "a run that ends was not watched");
      return;
    }
    runs_.erase(found);
  }
  std::optional<std::vector<std::string>> names(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!System::tryLockWithin(lock, wait)) return std::nullopt;
    std::vector<std::string> result;
    for (const ScriptRunBudget::Watched* run : runs_)
      result.push_back(run->name ? *run->name : std::string("a script"));
    return result;
  }
  // Notes a command for the state of `memory`, first dropping those whose shell has been
  // waited for (its file closed or collected): nothing can be killed through them any more.
  // A shell that has ended but was not waited for stays (a job it left in its group may hold
  // a run that reads its pipe), as do those that still run: the file of each may be closed,
  // which waits for it (each holds the file's descriptor too, so they are not without
  // bound).
  void addChild(ScriptMemory& memory, NotedCommand child) {
    const std::lock_guard lock(mutex_);
    auto& children = memory.commands;
    std::erase_if(children, [](const NotedCommand& noted) {
      if (!System::isReadable(noted.pidfd)) return false;
      if (pidfd_send_signal(noted.pidfd, 0, nullptr, 0) == 0 || errno != ESRCH) return false;
      ::close(noted.pidfd);
      return true;
    });
    children.push_back(child);
  }
  lua_State* switchThread(ScriptRunBudget::Watched* run, lua_State* thread) {
    const std::lock_guard lock(mutex_);
    lua_State* previous = run->state;
    run->state = thread;
    if (run->forced) forceHook(*run->lua, thread);
    return previous;
  }

 private:
  static constexpr std::chrono::milliseconds kStopPoll{100};

  void watch() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      if (runs_.empty()) {
        wakeAt_ = std::chrono::steady_clock::time_point::max();
        wake_.wait(lock, [this] { return quit_ || !runs_.empty(); });
        continue;
      }
      const auto now = std::chrono::steady_clock::now();
      const bool stopping = runsStopped.load(std::memory_order_relaxed);
      auto next = now + kStopPoll;
      for (ScriptRunBudget::Watched* run : runs_) {
        if (run->forced) {
          // The run's thread has not taken the forcing signal a look after it was sent (it
          // is blocked there, or never ours): its hook is set from here then, once, with the
          // small risk that LuaJIT's flag of a hook running is left set (above), rather than
          // leave a loop of slow instructions to its hook's look, seconds on. Not while a run
          // inside it goes on in its thread (the signal forced that one): none of its code
          // runs meanwhile, and that run's end forces its hook.
          if (!run->hookForced.load(std::memory_order_relaxed) && !run->forcedHere &&
              now - run->forcedAt >= kStopPoll && innermost(*run)) {
            forceHook(*run->lua, run->state);
            run->forcedHere = true;
          }
          continue;
        }
        if (stopping || now >= run->deadline || (run->cancel && run->cancel->raised())) {
          run->forced = true;
          run->forcedAt = now;
          run->timeUp.store(true, std::memory_order_relaxed);
          force(*run);
        } else {
          next = std::min(next, run->deadline);
        }
      }
      if (interrupts_) {
        std::vector<NotedCommand> held = interruptHeldRuns(now);
        if (!held.empty()) {
          // Killing a large command takes a while: runs start and end meanwhile.
          lock.unlock();
          for (const NotedCommand& command : held) {
            killCommand(command.pid, command.pidfd);
            ::close(command.pidfd);
          }
          lock.lock();
        }
      }
      wakeAt_ = next;
      wake_.wait_until(lock, next);
    }
  }

  // Whether `run` is the last registered of the runs of its thread: the code that runs there.
  bool innermost(const ScriptRunBudget::Watched& run) const {
    const auto inner = std::find_if(runs_.rbegin(), runs_.rend(), [&](const auto* other) {
      return pthread_equal(other->thread, run.thread);
    });
    return inner != runs_.rend() && *inner == &run;
  }

  // Has the hook of `run` fire at every instruction, by the run's own thread (forceSignal).
  // A Lua 5.1 state's hook is also set from here at once, which holds where the signal is
  // blocked or its handler not ours: its fields are the state's own, each written whole, and
  // the interpreter keeps no flag among them. A LuaJIT run whose thread does not take the
  // signal has its hook set from here a look later (watch).
  void force(const ScriptRunBudget::Watched& run) {
    if (run.lua->lua_setlevel) forceHook(*run.lua, run.state);
    if (!forces_) return;
    // Where the handler had to be put back, the signal is not sent: the script may change
    // it again before it comes. The hook is set from here a look later instead.
    if (keepHandler(forceSignal(), onRunForce, SA_RESTART))
      notePutBack(forceSignal());
    else
      pthread_kill(run.thread, forceSignal());
  }

  // Interrupts the thread of each run that still goes on a look after its hook was forced,
  // when that run may block in the C library (Watched::interruptible). Our own interface
  // functions end by themselves within that look of the force; a call of the stock
  // libraries may wait for ever. A thread is judged by its innermost run (the last
  // registered of its runs), the code it runs now: a run of a project's code inside an
  // installed script's is never interrupted. The commands the states of such a run started
  // and may wait for (noteChildProcess) are to be killed once the interruption alone did not
  // end it (a look later): the C library waits for a command again after every
  // interruption, while a command the script only reads from or writes to is left alone
  // when the interrupted read or write ends the run. Returns those commands, each with a
  // pidfd of its own (the state's may be closed once the lock is let go), for the caller to
  // kill without the lock. Called under the lock: a run is registered until its end, so no
  // thread is interrupted once its run has ended.
  std::vector<NotedCommand> interruptHeldRuns(std::chrono::steady_clock::time_point now) {
    std::vector<NotedCommand> held;
    std::vector<pthread_t> judged;
    for (auto run = runs_.rbegin(); run != runs_.rend(); ++run) {
      const ScriptRunBudget::Watched& watched = **run;
      const auto same = [&](pthread_t thread) { return pthread_equal(thread, watched.thread); };
      if (std::any_of(judged.begin(), judged.end(), same)) continue;
      judged.push_back(watched.thread);
      if (!watched.interruptible || !watched.forced || now - watched.forcedAt < kStopPoll)
        continue;
      // The states of each run of the thread that is held (every run around the innermost
      // one has its hook forced by then too): at the second look the commands those runs
      // started (the one waited for, most likely), from the third those of earlier runs too
      // (a file kept from an earlier run, closed by this one), which a script may keep
      // for its later runs.
      const auto since = now - watched.forcedAt;
      const bool kill = since >= 2 * kStopPoll;
      const bool killEarlier = since >= 3 * kStopPoll;
      std::vector<uint64_t> heldRuns;
      for (auto outer = run; kill && outer != runs_.rend(); ++outer)
        if (pthread_equal((*outer)->thread, watched.thread)) heldRuns.push_back((*outer)->serial);
      for (auto outer = run; kill && outer != runs_.rend(); ++outer) {
        if (!pthread_equal((*outer)->thread, watched.thread) || !(*outer)->memory) continue;
        for (const NotedCommand& child : (*outer)->memory->commands) {
          const bool ofHeldRun =
              std::find(heldRuns.begin(), heldRuns.end(), child.run) != heldRuns.end();
          if (!ofHeldRun && !killEarlier) continue;
          // Killed outside the lock through a pidfd of the watchdog's own (also one whose
          // shell has ended: what it left in its group, a background job that reads the
          // pipe slowly, may hold the run); in place, through the state's, when no
          // descriptor is left for one (the state closes its pidfds only once no run of it
          // is watched).
          if (const int own = ::fcntl(child.pidfd, F_DUPFD_CLOEXEC, 0); own >= 0)
            held.push_back({child.pid, own, child.run});
          else
            killCommand(child.pid, child.pidfd);
        }
      }
      // Where the handler had to be put back, the signal waits for the next look: a script
      // that changes it again and again would otherwise meet the send with its default
      // action at times, which ends the program.
      if (keepHandler(interruptSignal(), onRunInterrupt, 0))
        notePutBack(interruptSignal());
      else
        pthread_kill(watched.thread, interruptSignal());
    }
    return held;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  const bool interrupts_;  // whether the interrupting signal's handler is ours
  const bool forces_;      // whether the forcing signal's handler is ours
  std::vector<ScriptRunBudget::Watched*> runs_;
  bool quit_ = false;
  // When the watchdog will look again by itself: the end of its timed wait, or never while
  // it sleeps without a run.
  std::chrono::steady_clock::time_point wakeAt_ = std::chrono::steady_clock::time_point::max();
  std::thread thread_;  // started by the first run
};

// The locale runs use: the program's own, with the C locale's collation, which compares
// texts by their bytes (the order of their characters' code points in UTF-8), as LuaJIT
// does, in time proportional to their length, and its numbers, written and read with a
// decimal point on every desktop (Lua 5.1 converts through the C library). Made once, from
// the locale the program set at its start.
locale_t byteOrderLocale() {
  static const locale_t locale = [] {
    const locale_t base = duplocale(LC_GLOBAL_LOCALE);
    const locale_t made =
        base ? newlocale(LC_COLLATE_MASK | LC_NUMERIC_MASK, "C", base) : nullptr;
    if (made) return made;
    if (base) freelocale(base);
    System::Log::warn("Plugin::ScriptRunBudget", "no locale of byte order: runs compare by the "
                      "program's locale");
    return static_cast<locale_t>(nullptr);
  }();
  return locale;
}

// The bootstrap's results are kept in the registry under these keys.
void keepInRegistry(const LuaFunctions& lua, lua_State* state, const char* key) {
  lua.lua_setfield(state, LUA_REGISTRYINDEX, key);
}

// Read raw: an installed script's debug library could give the registry a metatable.
void pushFromRegistry(const LuaFunctions& lua, lua_State* state, const char* key) {
  lua.lua_pushstring(state, key);
  lua.lua_rawget(state, LUA_REGISTRYINDEX);
}

// The state of this thread that met a Lua error outside every protected call.
thread_local lua_State* panickedState = nullptr;

// How many states this thread is closing (a close inside a finalizer nests).
thread_local int statesClosing = 0;

}  // namespace

ClosingState::ClosingState() { ++statesClosing; }
ClosingState::~ClosingState() { --statesClosing; }
bool ClosingState::active() { return statesClosing > 0; }

void notePanic(lua_State* state) { panickedState = state; }

bool takePanic(lua_State* state) {
  if (!state || panickedState != state) return false;
  panickedState = nullptr;
  return true;
}

namespace {

// What a block of the C library's heap takes from the system: what it holds, rounded up to
// the heap's alignment, and the word of size before it. A state of millions of small
// objects (tables of 64 bytes, each a block of 80) counted by what it asked for took a
// quarter more than its bound.
std::size_t heapCost(void* block) noexcept {
  return block ? malloc_usable_size(block) + sizeof(std::size_t) : 0;
}

// The same for a block of `size` before it is made: the heap's smallest block is 32 bytes,
// each aligned to 16 with its size word; one it maps by itself (large ones) takes whole
// pages.
std::size_t heapCostOf(std::size_t size) noexcept {
  constexpr std::size_t kWord = sizeof(std::size_t);
  constexpr std::size_t kMapped = std::size_t{128} << 10;
  if (size > (std::size_t{1} << 62)) return size;
  if (size >= kMapped) return (size + 2 * kWord + 4095) & ~std::size_t{4095};
  return std::max<std::size_t>((size + kWord + 15) & ~std::size_t{15}, 4 * kWord);
}

}  // namespace

namespace {

// Without a heap of its own, a state's blocks come from the C library's.
void* allocateShared(ScriptMemory* memory, void* block, std::size_t newSize) {
  // Counted by what the blocks take from the heap, not by what the state asked for.
  const std::size_t oldCost = heapCost(block);
  if (newSize == 0) {
    std::free(block);
    memory->used -= std::min(oldCost, memory->used);
    return nullptr;
  }
  const std::size_t newCost = heapCostOf(newSize);
  if (newCost > oldCost && memory->enforced &&
      (memory->exceeded || memory->used + memory->kept - oldCost + newCost > memory->limit)) {
    // Refused blocks stay refused for the rest of the run: a script that catches the error
    // cannot go on allocating past its bound a little at a time.
    memory->exceeded = true;
    return nullptr;
  }
  void* grown = std::realloc(block, newSize);
  if (!grown) return nullptr;
  memory->used = memory->used - std::min(oldCost, memory->used) + heapCost(grown);
  return grown;
}

void* allocateInHeap(ScriptMemory* memory, void* block, std::size_t newSize) {
  ScriptHeap& heap = *memory->heap;
  // While the bound applies, the heap holds no more than it leaves beside what is kept; once
  // a block was refused, it grows no more for the rest of the run (a script that catches the
  // error cannot go on a little at a time), and only blocks that fit what it holds are made.
  std::size_t most = SIZE_MAX;
  if (memory->enforced)
    most = memory->exceeded ? heap.held() : memory->limit - std::min(memory->limit, memory->kept);
  void* grown = heap.resize(block, newSize, most);
  if (!grown && memory->enforced) memory->exceeded = true;
  memory->used = heap.held();
  return grown;
}

}  // namespace

void* allocateScriptMemory(void* user, void* block, std::size_t oldSize, std::size_t newSize) {
  auto* memory = static_cast<ScriptMemory*>(user);
  if (!block) oldSize = 0;
  if (newSize > oldSize && memory->enforced &&
      newSize - oldSize > memory->askedLimit - std::min(memory->askedLimit, memory->asked)) {
    memory->exceeded = true;
    return nullptr;
  }
  void* made = nullptr;
  if (!memory->heap) {
    made = allocateShared(memory, block, newSize);
  } else if (newSize == 0) {
    memory->heap->release(block);
    memory->used = memory->heap->held();
  } else {
    made = allocateInHeap(memory, block, newSize);
  }
  if (made || newSize == 0) memory->asked = memory->asked - std::min(oldSize, memory->asked) + newSize;
  return made;
}

std::size_t ScriptLimits::projectMemory() { return projectMemoryLimit.load(); }

std::size_t ScriptLimits::installedMemory() { return installedMemoryLimit.load(); }

void ScriptLimits::setMemory(std::size_t project, std::size_t installed) {
  projectMemoryLimit.store(project);
  installedMemoryLimit.store(installed);
}

void readScriptLimits() {
  const Setting::SettingService* settings = Setting::SettingService::instance();
  if (!settings) return;
  const auto megabytes = [&](const char* key, std::size_t fallback) -> std::size_t {
    const auto& value = settings->system.store.findValue(settings->system.config.name(), key);
    int number = 0;
    try {
      number = value.toInt(static_cast<int>(fallback));
    } catch (const std::exception&) {
      number = 0;
    }
    // A bound under 16 MB would refuse even an ordinary script; a wrong value falls back.
    if (number < 16 || number > (1 << 20)) {
      System::Log::warn("Plugin::readScriptLimits", "invalid %s, %zu MB used", key, fallback);
      return fallback << 20;
    }
    return static_cast<std::size_t>(number) << 20;
  };
  ScriptLimits::setMemory(
      megabytes(Setting::Keys::Config::ScriptMemoryLimit, ScriptLimits::kDefaultProjectMegabytes),
      megabytes(Setting::Keys::Config::InstalledScriptMemoryLimit,
                ScriptLimits::kDefaultInstalledMegabytes));
}

namespace {

// A movie's reader of a run's own whose pictures take less than this stays open after the
// run, for the next run to read on from where it stands (a script that loads the movie's
// frame at each frame of the playback would otherwise open it and decode from a key frame
// every time): a 1080p stream's reader holds about 10 MB, a 4000 x 4000 one's 50 MB.
constexpr int64_t kKeptRoomReaderBytes = int64_t{32} << 20;
// Of those, no more than this many (the most recently read) stay open: each object of a
// project may name another movie, and a reader holds its decoder's tables and frames too.
constexpr std::size_t kKeptRoomReaders = 2;

// Runs the preparation `code` on a new state, with `argument` when there is one, leaving its
// `results` on the stack; a failure is the exception `what` at `place`, with Lua's message.
void runPreparation(const LuaFunctions& lua, lua_State* state, const char* code,
                    const char* argument, int results, const char* place, const char* what) {
  if (lua.luaL_loadstring(state, code) == 0) {
    if (argument) lua.lua_pushstring(state, argument);
    if (lua.lua_pcall(state, argument ? 1 : 0, results, 0) == 0) return;
  }
  const char* message = lua.lua_tolstring(state, -1, nullptr);
  const std::string note = message ? message : "";
  lua.lua_settop(state, 0);
  throw System::makeException(place, what, note);
}

}  // namespace

void installTrusted(const LuaFunctions& lua, lua_State* state) {
  // Compiled code never calls the count hook that ends a run, so the engine interprets, and
  // a script's own call to turn the compiler on (for speed, or to escape its time) does
  // nothing: the module's table is the one `require('jit')` gives too.
  runPreparation(lua, state, "if jit then jit.off() jit.on = function() end end", nullptr, 0,
                 "Plugin::installTrusted", "script state preparation failed.");
  installProcessCalls(lua, state);
  installFileCalls(lua, state);
}

void installConfinement(const LuaFunctions& lua, lua_State* state, const luaL_Reg* globals) {
  std::string names;
  for (const luaL_Reg* entry = globals; entry->name; ++entry) {
    names += entry->name;
    names += ' ';
  }
  runPreparation(lua, state, kBootstrap, names.c_str(), 3, "Plugin::installConfinement",
                 "script confinement failed.");
  keepInRegistry(lua, state, kRunGlobalsKey);
  keepInRegistry(lua, state, kEvaluatorKey);
  keepInRegistry(lua, state, kConfinerKey);
}

void pushRunGlobals(const LuaFunctions& lua, lua_State* state) {
  pushFromRegistry(lua, state, kRunGlobalsKey);
  if (lua.lua_type(state, -1) == LUA_TTABLE) return;
  lua.lua_settop(state, -2);
  lua.lua_pushvalue(state, LUA_GLOBALSINDEX);
}

void pushConfiner(const LuaFunctions& lua, lua_State* state) {
  pushFromRegistry(lua, state, kConfinerKey);
}

void pushEvaluator(const LuaFunctions& lua, lua_State* state) {
  pushFromRegistry(lua, state, kEvaluatorKey);
}

ScriptRunBudget::ScriptRunBudget(const LuaFunctions& lua, lua_State* state, ScriptMemory* memory,
                                 const std::string* name)
    : lua_(lua),
      state_(state),
      savedDeadline_(currentDeadline.at),
      savedFunctions_(currentDeadline.lua),
      savedMemory_(currentDeadline.memory),
      savedWatched_(currentDeadline.watched),
      savedBudget_(currentDeadline.budget) {
  // What the driver still holds of the large pictures let go since the last run goes back
  // before this one starts counting.
  if (!savedBudget_) Media::DeviceWork::letGoOfReleasedPictures();
  // A run inside another one (a script that applies a script filter) and the runs of one
  // object's scope take no more than what is left of the outer budget: nesting or repeating
  // runs never adds time.
  // A thread that must not wait long (the window's) gives its runs less.
  const auto now = std::chrono::steady_clock::now();
  const auto runLimit = std::min(limit(), System::ObjectRunBudget::threadLimit().value_or(limit()));
  auto deadline = std::min(now + runLimit, savedDeadline_);
  if (const auto objectStart = System::ObjectRunBudget::start())
    deadline = std::min(deadline, *objectStart + runLimit);
  currentDeadline.at = deadline;
  currentDeadline.lua = &lua;
  savedLocale_ = uselocale(byteOrderLocale());
  currentDeadline.memory = memory;
  if (memory) {
    memory->exceeded = false;
    memory->kept = 0;
  }
  lua.lua_sethook(state, budgetHook, LUA_MASKCOUNT, kCheckEvery);
  watched_.lua = &lua;
  watched_.state = state;
  watched_.deadline = currentDeadline.at;
  watched_.name = name;
  watched_.cancel = System::ObjectRunBudget::cancel();
  watched_.thread = pthread_self();
  watched_.interruptible = !memory || !memory->confined;
  watched_.memory = memory;
  watched_.serial = runSerials.fetch_add(1, std::memory_order_relaxed) + 1;
  currentDeadline.watched = &watched_;
  currentDeadline.budget = this;
  RunWatchdog::instance().add(&watched_);
}

ScriptRunBudget::~ScriptRunBudget() {
  RunWatchdog::instance().remove(&watched_);
  // The forcing signal's handler looks at the outer run from here on: once the hook is off,
  // nothing turns it on again for this one.
  currentDeadline.watched = savedWatched_;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (watched_.forced) unblockRunSignals();
  // A run ended by its budget (its time, its work given up, the quit; found by the watchdog
  // or by a look at the clock before it) takes the commands it started and noted along: a
  // file of theirs left to the collector would wait for them in whichever run closes it.
  // Only this thread changes the state's list.
  if (watched_.memory && (watched_.forced || expired()))
    for (const NotedCommand& command : watched_.memory->commands)
      if (command.run == watched_.serial) killCommand(command.pid, command.pidfd);
  lua_.lua_sethook(state_, nullptr, 0, 0);
  if (ScriptMemory* memory = currentDeadline.memory) {
    memory->kept = 0;
    // What the run's blocks let go goes back to the system, beyond a little for the next run.
    if (savedMemory_ != memory) memory->giveBackIdle(ScriptMemory::kIdleKept);
  }
  uselocale(static_cast<locale_t>(savedLocale_));
  currentDeadline.at = savedDeadline_;
  currentDeadline.lua = savedFunctions_;
  currentDeadline.memory = savedMemory_;
  currentDeadline.budget = savedBudget_;
  // An outer run already past its end (its signal may have found this run innermost) stops
  // at its next instruction too.
  if (savedWatched_ && savedWatched_->timeUp.load(std::memory_order_relaxed)) {
    forceHook(*savedWatched_->lua, savedWatched_->state);
    savedWatched_->hookForced.store(true, std::memory_order_relaxed);
  }
  if (savedBudget_) savedBudget_->deviceMeter_.takeOver(deviceMeter_);
  if (roomReads_) {
    if (savedBudget_) {
      savedBudget_->roomReads_ = true;
    } else {
      // The AVI reader's decoders read for every caller: what a run made them hold goes.
      const bool released = Plugin::AviFileInput::releaseRoomDecoders();
      if (Plugin::MediaFileReader::closeRoomReaders(kKeptRoomReaderBytes, kKeptRoomReaders) ||
          released)
        System::trimHeap(System::HeapTop::GiveBack);
    }
  }
}

ScriptRunBudget::HostSection::HostSection() : memory_(currentDeadline.memory) {
  if (!memory_) return;
  saved_ = memory_->enforced;
  memory_->enforced = false;
  // The textures the work makes, together while they live, fit in what the run's heap and
  // the images it holds leave.
  textures_.emplace(roomLeft(*memory_));
}

ScriptRunBudget::HostSection::~HostSection() {
  if (memory_) memory_->enforced = saved_;
}

bool ScriptRunBudget::expired() {
  if (!currentDeadline.lua) return false;
  return runsStopped.load(std::memory_order_relaxed) || System::ObjectRunBudget::cancelled() ||
         std::chrono::steady_clock::now() >= currentDeadline.at;
}

void ScriptMemory::giveBackIdle(std::size_t keep) {
  if (!heap) return;
  heap->trim(keep);
  used = heap->held();
}

ScriptMemory::~ScriptMemory() {
  // No run of the state goes on: the watchdog no longer looks at the list.
  for (const NotedCommand& command : commands) ::close(command.pidfd);
}

void ScriptRunBudget::noteChildProcess(pid_t pid, int pidfd) {
  if (currentDeadline.budget && currentDeadline.memory) {
    // The watchdog reads the list under its lock; the vector grows here.
    try {
      RunWatchdog::instance().addChild(*currentDeadline.memory,
                                       {pid, pidfd, currentDeadline.watched->serial});
      return;
    } catch (const std::bad_alloc&) {
    }
  }
  ::close(pidfd);
}

void ScriptRunBudget::noteRoomReads() {
  if (currentDeadline.budget) currentDeadline.budget->roomReads_ = true;
}

bool ScriptRunBudget::keep(std::size_t bytes) {
  ScriptMemory* memory = currentDeadline.memory;
  if (!memory) return true;
  if (!memory->fits(bytes)) {
    memory->exceeded = true;
    return false;
  }
  memory->kept += bytes;
  return true;
}

bool ScriptRunBudget::hold(std::string_view key, std::size_t bytes) {
  ScriptRunBudget* budget = currentDeadline.budget;
  if (!budget || !currentDeadline.memory) return true;
  auto entry = budget->held_.find(key);
  if (entry != budget->held_.end()) {
    if (entry->second == bytes) return true;
    letGo(entry->second);
    entry->second = 0;
  }
  if (bytes > 0 && budget->deviceMeter_.makeRoom(bytes) && keep(bytes)) {
    if (entry == budget->held_.end()) entry = budget->held_.emplace(std::string(key), 0).first;
    entry->second = bytes;
  }
  // The textures the rest of the host's work makes fit in what is left now.
  Media::TextureBound::reset(roomLeft(*currentDeadline.memory));
  return bytes == 0 || (entry != budget->held_.end() && entry->second == bytes);
}

bool ScriptRunBudget::DeviceMeter::admit(const Media::DeviceWork::Piece& piece) {
  if (refusal) return false;
  const uint64_t held = Media::DeviceWork::heldBytes(piece);
  const bool full = pixels_ + piece.pixels > kHandOverPixels || bytes_ + held > kHandOverBytes;
  if (full && (pixels_ > 0 || bytes_ > 0) && !handOver()) return refuse(kExceeded);
  ScriptMemory* memory = currentDeadline.memory;
  if (memory && !memory->fits(held) && (bytes_ > 0 || previousBytes_ > 0) && !drain())
    return refuse(kExceeded);
  if (!keep(held)) return refuse(kMemoryExceeded);
  pixels_ += piece.pixels;
  bytes_ += held;
  return true;
}

bool ScriptRunBudget::makeRoom(std::size_t bytes) {
  ScriptRunBudget* budget = currentDeadline.budget;
  return !budget || budget->deviceMeter_.makeRoom(bytes);
}

bool ScriptRunBudget::DeviceMeter::makeRoom(std::size_t bytes) {
  ScriptMemory* memory = currentDeadline.memory;
  if (!memory || memory->fits(bytes) || (bytes_ == 0 && previousBytes_ == 0)) return true;
  if (!drain()) return false;
  // The textures of the rest of the host's work fit in the room the queue gave back.
  Media::TextureBound::reset(roomLeft(*memory));
  return true;
}

bool ScriptRunBudget::DeviceMeter::stopped() {
  if (!refusal && expired()) refusal = kExceeded;
  return refusal != nullptr;
}

void ScriptRunBudget::DeviceMeter::settle() {
  if (!refusal && !drain()) refusal = kExceeded;
}

bool ScriptRunBudget::DeviceMeter::handOver() {
  // A driver that draws on the calling thread (a software rasteriser without threads of its
  // own) does the work here, and has it done before the wait: the clock is looked at after
  // both.
  Media::DeviceWork::Ticket ticket = Media::DeviceWork::handOver();
  if (!Media::DeviceWork::wait(previous_, &ScriptRunBudget::expired) || expired()) return false;
  letGo(previousBytes_);
  previous_ = std::move(ticket);
  previousPixels_ = std::exchange(pixels_, 0);
  previousBytes_ = std::exchange(bytes_, 0);
  return true;
}

bool ScriptRunBudget::DeviceMeter::drain() {
  if (!handOver() || !Media::DeviceWork::wait(previous_, &ScriptRunBudget::expired)) return false;
  letGo(std::exchange(previousBytes_, 0));
  previousPixels_ = 0;
  return true;
}

bool ScriptRunBudget::DeviceMeter::refuse(const char* error) {
  refusal = error;
  return false;
}

void ScriptRunBudget::DeviceMeter::takeOver(const DeviceMeter& inner) {
  const uint64_t bytes = inner.previousBytes_ + inner.bytes_;
  // Counted with this run's memory (whose state may be another).
  if (bytes > 0 && !keep(bytes) && !refusal) refusal = kMemoryExceeded;
  pixels_ += inner.previousPixels_ + inner.pixels_;
  bytes_ += bytes;
}

lua_State* ScriptRunBudget::switchThread(lua_State* thread) {
  Watched* watched = currentDeadline.watched;
  if (!watched || !thread) return nullptr;
  return RunWatchdog::instance().switchThread(watched, thread);
}

void ScriptRunBudget::lookAtEveryInstruction(lua_State* state) {
  if (const LuaFunctions* lua = currentDeadline.lua) forceHook(*lua, state);
}

const char* ScriptRunBudget::spent() {
  if (currentDeadline.memory && currentDeadline.memory->exceeded) return kMemoryExceeded;
  const Watched* watched = currentDeadline.watched;
  if (watched && (watched->timeUp.load(std::memory_order_relaxed) ||
                  runsStopped.load(std::memory_order_relaxed) ||
                  (watched->cancel && watched->cancel->raised())))
    return kExceeded;
  return nullptr;
}

void ScriptRunBudget::stopAllRuns() { runsStopped.store(true); }

void ScriptRunBudget::allowRuns() { runsStopped.store(false); }

bool ScriptRunBudget::stopping() { return runsStopped.load(std::memory_order_relaxed); }

std::chrono::steady_clock::time_point ScriptRunBudget::deadline() { return currentDeadline.at; }

std::optional<std::vector<std::string>> ScriptRunBudget::runsInProgress(
    std::chrono::milliseconds wait) {
  return RunWatchdog::instance().names(wait);
}

std::chrono::milliseconds ScriptRunBudget::limit() {
  return std::chrono::milliseconds(limitMilliseconds.load());
}

void ScriptRunBudget::setLimit(std::chrono::milliseconds limit) {
  limitMilliseconds.store(limit.count());
}

}  // namespace Plugin
