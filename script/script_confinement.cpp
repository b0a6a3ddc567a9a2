#include "script/script_confinement.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "script/lua_module.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/setting_keys.h"
#include "system/setting_service.h"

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
-- The collector can be asked to work, never to stop or change its pace: the state serves
-- every later run of the project's code.
local collect = collectgarbage
E.collectgarbage = function(option, ...)
  if option == nil or option == "collect" or option == "count" or option == "step" then
    return collect(option, ...)
  end
  return 0
end
E.string = copy(string, {dump = true})
E.table = copy(table)
E.math = copy(math)
E.coroutine = copy(coroutine)
if G.bit then E.bit = copy(G.bit) end
E.os = {clock = os.clock, time = os.time, date = os.date, difftime = os.difftime}
E._G = E

-- The generator of math.random is this state's own: the library's may be the C library's,
-- shared with every other script of the process, which a seed set here would change.
local seed = 1
local function integer(value, position)
  local number = tonumber(value)
  if not number then
    error("bad argument #" .. position .. " to 'random' (number expected, got " ..
        type(value) .. ")", 3)
  end
  if number >= 0 then return floor(number) end
  return -floor(-number)
end
E.math.randomseed = function(value)
  local number = tonumber(value) or 0
  if number ~= number or number == huge or number == -huge then number = 0 end
  seed = floor(number) % 2147483646 + 1
end
E.math.random = function(...)
  local count = select("#", ...)
  seed = (seed * 16807) % 2147483647
  local r = (seed - 1) / 2147483646
  if count == 0 then return r end
  local m, n = ...
  if count == 1 then
    m = integer(m, 1)
    if m < 1 then error("bad argument #1 to 'random' (interval is empty)", 2) end
    return floor(r * m) + 1
  elseif count == 2 then
    m, n = integer(m, 1), integer(n, 2)
    if m > n then error("bad argument #2 to 'random' (interval is empty)", 2) end
    return floor(r * (n - m + 1)) + m
  end
  error("wrong number of arguments", 2)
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
-- interpreter's memory safety.
local function loadText(text, name)
  if type(text) ~= "string" then return nil, "only text can be loaded" end
  if byte(text, 1) == 27 then return nil, "compiled chunks cannot be loaded" end
  local chunk, message = loadstring(text, name)
  if not chunk then return nil, message end
  return confine(chunk)
end
E.loadstring = loadText
E.load = function(source, name)
  if type(source) == "function" then
    local parts = {}
    while true do
      local part = source()
      if part == nil or part == "" then break end
      if type(part) ~= "string" then return nil, "reader function must return a string" end
      parts[#parts + 1] = part
    end
    source = concat(parts)
  end
  return loadText(source, name)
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

// The thread that forces the hook of every run past its deadline, or of every run once runs
// are being stopped (a signal handler cannot wake it: it looks every kStopPoll while runs
// go on). It sleeps while no run goes on. A run is registered from the start of its budget
// to its end, and its hook is changed only under the lock, so the watchdog never touches a
// state whose run has ended. lua_sethook may be called while the state runs: it only sets
// the fields the interpreter reads before each instruction.
class RunWatchdog {
 public:
  static RunWatchdog& instance() {
    static RunWatchdog watchdog;
    return watchdog;
  }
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
        if (run->forced) continue;
        if (stopping || now >= run->deadline) {
          forceHook(*run->lua, run->state);
          run->forced = true;
          run->timeUp.store(true, std::memory_order_relaxed);
        } else {
          next = std::min(next, run->deadline);
        }
      }
      wakeAt_ = next;
      wake_.wait_until(lock, next);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<ScriptRunBudget::Watched*> runs_;
  bool quit_ = false;
  // When the watchdog will look again by itself: the end of its timed wait, or never while
  // it sleeps without a run.
  std::chrono::steady_clock::time_point wakeAt_ = std::chrono::steady_clock::time_point::max();
  std::thread thread_;  // started by the first run
};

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

}  // namespace

void notePanic(lua_State* state) { panickedState = state; }

bool takePanic(lua_State* state) {
  if (!state || panickedState != state) return false;
  panickedState = nullptr;
  return true;
}

void* allocateScriptMemory(void* user, void* block, std::size_t oldSize, std::size_t newSize) {
  auto* memory = static_cast<ScriptMemory*>(user);
  if (!block) oldSize = 0;
  if (newSize == 0) {
    std::free(block);
    memory->used -= oldSize;
    return nullptr;
  }
  if (newSize > oldSize && memory->enforced &&
      (memory->exceeded || memory->used + memory->kept - oldSize + newSize > memory->limit)) {
    // Refused blocks stay refused for the rest of the run: a script that catches the error
    // cannot go on allocating past its bound a little at a time.
    memory->exceeded = true;
    return nullptr;
  }
  void* grown = std::realloc(block, newSize);
  if (!grown) return nullptr;
  memory->used = memory->used - oldSize + newSize;
  return grown;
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
  runPreparation(lua, state, "if jit then jit.off() end", nullptr, 0, "Plugin::installTrusted",
                 "script state preparation failed.");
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

ScriptRunBudget::ScriptRunBudget(const LuaFunctions& lua, lua_State* state, ScriptMemory* memory)
    : lua_(lua),
      state_(state),
      savedDeadline_(currentDeadline.at),
      savedFunctions_(currentDeadline.lua),
      savedMemory_(currentDeadline.memory),
      savedWatched_(currentDeadline.watched),
      savedBudget_(currentDeadline.budget) {
  currentDeadline.at = std::chrono::steady_clock::now() + limit();
  currentDeadline.lua = &lua;
  currentDeadline.memory = memory;
  if (memory) {
    memory->exceeded = false;
    memory->kept = 0;
  }
  lua.lua_sethook(state, budgetHook, LUA_MASKCOUNT, kCheckEvery);
  watched_.lua = &lua;
  watched_.state = state;
  watched_.deadline = currentDeadline.at;
  currentDeadline.watched = &watched_;
  currentDeadline.budget = this;
  RunWatchdog::instance().add(&watched_);
}

ScriptRunBudget::~ScriptRunBudget() {
  RunWatchdog::instance().remove(&watched_);
  lua_.lua_sethook(state_, nullptr, 0, 0);
  if (currentDeadline.memory) currentDeadline.memory->kept = 0;
  currentDeadline.at = savedDeadline_;
  currentDeadline.lua = savedFunctions_;
  currentDeadline.memory = savedMemory_;
  currentDeadline.watched = savedWatched_;
  currentDeadline.budget = savedBudget_;
  if (savedBudget_) savedBudget_->deviceMeter_.takeOver(deviceMeter_);
}

ScriptRunBudget::HostSection::HostSection() : memory_(currentDeadline.memory) {
  if (!memory_) return;
  saved_ = memory_->enforced;
  memory_->enforced = false;
  textures_.emplace(memory_->limit);
}

ScriptRunBudget::HostSection::~HostSection() {
  if (memory_) memory_->enforced = saved_;
}

bool ScriptRunBudget::expired() {
  if (!currentDeadline.lua) return false;
  return runsStopped.load(std::memory_order_relaxed) ||
         std::chrono::steady_clock::now() >= currentDeadline.at;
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

bool ScriptRunBudget::DeviceMeter::admit(const Media::DeviceWork::Piece& piece) {
  if (refusal) return false;
  const uint64_t held = Media::DeviceWork::heldBytes(piece);
  const bool full = pixels_ + piece.pixels > kHandOverPixels || bytes_ + held > kHandOverBytes;
  if (full && (pixels_ > 0 || bytes_ > 0) && !handOver()) return refuse(kExceeded);
  const ScriptMemory* memory = currentDeadline.memory;
  if (memory && !memory->fits(held) && (bytes_ > 0 || previousBytes_ > 0) && !drain())
    return refuse(kExceeded);
  if (!keep(held)) return refuse(kMemoryExceeded);
  pixels_ += piece.pixels;
  bytes_ += held;
  return true;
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
                  runsStopped.load(std::memory_order_relaxed)))
    return kExceeded;
  return nullptr;
}

void ScriptRunBudget::stopAllRuns() { runsStopped.store(true); }

void ScriptRunBudget::allowRuns() { runsStopped.store(false); }

std::chrono::milliseconds ScriptRunBudget::limit() {
  return std::chrono::milliseconds(limitMilliseconds.load());
}

void ScriptRunBudget::setLimit(std::chrono::milliseconds limit) {
  limitMilliseconds.store(limit.count());
}

}  // namespace Plugin
