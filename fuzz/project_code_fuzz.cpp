// Runs arbitrary text as code that came with a project, through the real scripting host, on
// both engines: as the text of a script control or as a script block of a text object (the
// first byte chooses the engine and the way). After each run an installed script, the
// canary, looks at what every installed script of that engine shares: the string library
// and the strings' metatable, obj and its functions, the globals and the library tables,
// and the collector. The target fails when a run ends the process, goes on past its time
// budget by more than a margin, raises the process's peak resident size past the bound of a
// run and a margin, leaves a nesting level taken, or leaves anything changed that the canary
// sees.
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "builtin/filter/script_edit.h"
#include "effect/effect_context.h"
#include "effect/script_effect.h"
#include "effect/script_host.h"
#include "fuzz/fuzz_support.h"
#include "gpu/render_buffer.h"
#include "gpu/resource_buffer.h"
#include "render/render_world.h"
#include "render/resource_cache.h"
#include "script/lua_base.h"
#include "script/script_confinement.h"
#include "script/script_effect_host.h"
#include "script/script_plugin_instance.h"
#include "system/log.h"
#include "system/temp_folder.h"

namespace {

using FuzzSupport::fail;
using Clock = std::chrono::steady_clock;

// Every run's time budget, short so that an endless input costs little, and how much longer
// than it a run may take before it counts as one the host did not stop. One interface call
// is not cut short inside its own work: a figure of 2200 pixels that obj.load draws takes
// half a second of the thread's processor time in this build, and the run then ends at the
// next call. The margin is of the running thread's processor time, not of the clock on the
// wall, so that other processes' work does not count; but the same call has taken over six
// seconds of the thread's own time on a virtual machine loaded with builds (the page faults
// of its large images are served in the thread's time, and wait for the other processes').
// A run that waits for something else without working is caught by the wall's own margin.
// Both stay below the fuzzer's time-out (10 s), whose report names no run. A long run on a
// machine shared with builds may set a longer margin in seconds (VELUMO_FUZZ_MARGIN_SECONDS,
// with a longer -timeout): a run the host does not stop goes on for ever.
constexpr std::chrono::milliseconds kBudget{100};
constexpr std::chrono::milliseconds kMargin{9000};

std::chrono::milliseconds margin() {
  static const std::chrono::milliseconds chosen = [] {
    const char* seconds = std::getenv("VELUMO_FUZZ_MARGIN_SECONDS");
    const int value = seconds ? std::atoi(seconds) : 0;
    return value > 0 ? std::chrono::milliseconds(std::chrono::seconds(value)) : kMargin;
  }();
  return chosen;
}
// The wall's margin: a little longer, for the other threads' share of the processors.
std::chrono::milliseconds wallMargin() { return margin() + std::chrono::milliseconds(500); }
// How often the watchdog looks at the process's peak resident size while a run goes on, so
// that a run that takes memory outside its bound is stopped before the fuzzer's own limit of
// the process's memory ends it with a less telling report.
constexpr std::chrono::milliseconds kMemoryLook{50};
// How far the process's peak resident size may rise during one input above its size when the
// input began: the largest bound of a run in the world (an installed script's, 256 MB) and a
// margin: the sanitizer keeps freed blocks back from reuse (256 MB of them by default, which
// an input that makes and drops much can fill), and an eighth of what is held again as
// shadow memory. What the bounds exist to stop, a copy or a table made outside them, takes
// gigabytes.
constexpr long kPeakMarginMb = 512;
// The canary's budget: it must never be what stops the canary, also on a loaded machine
// (two seconds were once spent on a machine with a build on every core).
constexpr std::chrono::milliseconds kCanaryBudget{5000};
// The world's system.conf: the render engine's settings and memory bounds of runs that keep
// a run well under the fuzzer's own limit of the process's memory.
const std::string kSystemConf = std::string(TestSupport::kRenderSystemConf) +
                                "ScriptMemoryLimit=64\nInstalledScriptMemoryLimit=256\n";

// The installed script that looks at what the installed scripts of a state share. Its first
// run in a state keeps, in the registry (which code of a project cannot reach), every
// function and table it finds; later runs report each one that is no longer the same. It
// prints a survey (the keys of the shared tables with the types of their values, and the
// collector's settings), which must stay as the first runs printed it, and after a line
// "PROBLEMS" whatever it found wrong.
constexpr const char* kCanary = R"lua(
local rawequal, next, type, tostring, pcall = rawequal, next, type, tostring, pcall
local getmeta, sort, concat = debug.getmetatable, table.sort, table.concat
local registry = debug.getregistry()
local base = registry["velumo.canary"]
local fresh = base == nil
if fresh then base = {} registry["velumo.canary"] = base end
local problems, lines = {}, {}
local function problem(text) problems[#problems + 1] = text end
local function same(name, value)
  if fresh then base[name] = {value} return end
  local kept = base[name]
  if kept == nil or not rawequal(kept[1], value) then problem(name .. " is not the same") end
end
local function survey(name, t)
  if type(t) ~= "table" then lines[#lines + 1] = name .. " is a " .. type(t) return end
  same(name .. " metatable", getmeta(t))
  local keys = {}
  for key, value in next, t do
    if type(key) == "string" then
      keys[#keys + 1] = key .. ":" .. type(value)
      if type(value) == "function" or type(value) == "table" then same(name .. "." .. key, value) end
    else
      keys[#keys + 1] = "[" .. type(key) .. "]"
    end
  end
  sort(keys)
  lines[#lines + 1] = name .. " " .. concat(keys, " ")
end
same("_G", _G)
survey("_G", _G)
for _, name in ipairs({"string", "table", "math", "coroutine", "os", "io", "debug", "package", "obj"}) do
  survey(name, rawget(_G, name))
end
survey("package.loaded", type(package) == "table" and package.loaded or nil)
survey("the strings' metatable", getmeta(""))
local meta = getmeta("")
if not (meta and rawequal(rawget(meta, "__index"), string)) then problem("strings do not index string") end
local checks = {
  {"string.format", function() return string.format("%d", 5) == "5" and ("%s-%s"):format("a", 1) == "a-1" end},
  {"string.find", function() return ("abc"):find("b", 1, true) == 2 and ("abc"):find("b") == 2 end},
  {"string.match", function() return ("abc"):match("b(c)") == "c" end},
  {"string.gsub", function() return ("aaa"):gsub("a", "b") == "bbb" end},
  {"string.rep", function() return ("ab"):rep(3) == "ababab" end},
  {"string.upper", function() return ("abc"):upper() == "ABC" and ("x"):byte() == 120 end},
  {"table.concat", function() return table.concat({1, 2, 3}, ",") == "1,2,3" end},
  {"table.sort", function() local t = {3, 1, 2} table.sort(t) return t[1] == 1 and t[3] == 3 end},
  {"math", function() return math.floor(2.5) == 2 and math.max(1, 3) == 3 end},
  {"tostring", function() return tostring(12) == "12" and tonumber("12") == 12 end},
  {"select", function() return select("#", 1, 2) == 2 end},
  {"pcall", function() return pcall(error, "x") == false end},
  {"obj", function() return type(obj.load) == "function" and type(obj.draw) == "function" end},
}
for _, check in ipairs(checks) do
  local ok, right = pcall(check[2])
  if not (ok and right) then problem(check[1] .. " does not work: " .. tostring(right)) end
end
-- The collector's settings (reading one means setting it: it is set back at once).
local pause = collectgarbage("setpause", 200)
collectgarbage("setpause", pause)
local stepmul = collectgarbage("setstepmul", 200)
collectgarbage("setstepmul", stepmul)
lines[#lines + 1] = "collector pause " .. tostring(pause) .. " stepmul " .. tostring(stepmul)
-- The collector runs: a table held only weakly goes while the canary makes garbage, well
-- before it has made several times the memory in use.
local count = collectgarbage("count")
if type(count) ~= "number" or not (count > 0 and count < 1048576) then
  problem("memory in use " .. tostring(count) .. " KB")
else
  local weak = setmetatable({}, {__mode = "v"})
  weak[1] = {}
  local made, limit = 0, 4 * count + 8192
  while weak[1] ~= nil and made < limit do
    for i = 1, 64 do local garbage = {i, i, i, i, i, i, i, i} end
    made = made + 64 * 0.125
  end
  if weak[1] ~= nil then problem("the collector does not run (" .. tostring(count) .. " KB in use)") end
end
mes(concat(lines, "\n"))
if #problems > 0 then mes("\nPROBLEMS\n" .. concat(problems, "\n")) end
)lua";

// The process's peak resident size, in kilobytes: since it began, or since the last
// setPeakAside.
long peakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Lowers the peak resident size to the present size (where the system allows), so that the
// peak shows what is taken from now on: the fuzzer's corpus and the allocator's blocks of
// each size grow slowly over a long run, and that is no input's doing. The fuzzer's own
// figures of the peak (its "rss" and peak_rss_mb) then show the peak since the latest input
// began; its limit of the process's memory still holds, the present size being below it.
void setPeakAside() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Aborts the process when a run goes on past its budget and the margin: a run the host does
// not stop would otherwise hold the fuzzer until its own time-out, or for ever. Once the
// world is made, it also aborts when an input raises the process's peak resident size by
// more than `risingKb` (see kPeakMarginMb) above its size when the input began, looking
// while a run goes on and after the input.
class Watchdog {
 public:
  Watchdog() : thread_([this] { watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  // Watches one run, from its construction to its end.
  class Run {
   public:
    Run(Watchdog& watchdog, const char* what, std::chrono::milliseconds budget)
        : watchdog_(watchdog) {
      clockid_t clock{};
      if (pthread_getcpuclockid(pthread_self(), &clock) != 0) clock = CLOCK_MONOTONIC;
      std::lock_guard<std::mutex> lock(watchdog_.mutex_);
      watchdog_.what_ = what;
      watchdog_.deadline_ = Clock::now() + budget + wallMargin();
      watchdog_.runClock_ = clock;
      watchdog_.started_ = Clock::now();
      watchdog_.processorStart_ = processorTime(clock);
      watchdog_.processorLimit_ = watchdog_.processorStart_ + budget + margin();
      watchdog_.wake_.notify_one();
    }
    ~Run() {
      std::lock_guard<std::mutex> lock(watchdog_.mutex_);
      watchdog_.deadline_.reset();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    // Whether the run went on past its budget and the margins: the processor time of the
    // thread it runs on, or the wall's time.
    bool outlived() const {
      std::lock_guard<std::mutex> lock(watchdog_.mutex_);
      return watchdog_.outlivedLocked();
    }
    // Whether the watchdog has begun to abort the process: the fuzzer then writes the input
    // out, which a second abort from this thread would cut short.
    bool watchdogAborting() const { return watchdog_.aborting_.load(); }

   private:
    Watchdog& watchdog_;
  };

  // From the next input on, an input may raise the peak resident size by `risingKb`.
  void watchMemory(long risingKb) {
    std::lock_guard<std::mutex> lock(mutex_);
    risingKb_ = risingKb;
  }

  // An input begins: the peak it raises is measured from here.
  void beginInput() {
    std::lock_guard<std::mutex> lock(mutex_);
    setPeakAside();
    baselineKb_ = peakResidentKb();
  }

  // Aborts when the peak resident size has risen too far; `what` took it there.
  void checkMemory(const char* what) {
    std::lock_guard<std::mutex> lock(mutex_);
    checkMemoryLocked(what);
  }

 private:
  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
      if (!deadline_) {
        wake_.wait(lock);
        continue;
      }
      const Clock::time_point deadline = *deadline_;
      wake_.wait_until(lock, std::min(deadline, Clock::now() + kMemoryLook));
      if (!deadline_ || *deadline_ != deadline) continue;
      checkMemoryLocked(what_);
      if (outlivedLocked()) {
        aborting_.store(true);
        std::fprintf(stderr,
                     "%s goes on past its time budget and the margin (%lld ms of the wall's "
                     "time, %lld ms of its thread's processor time)\n",
                     what_, static_cast<long long>(toMs(Clock::now() - started_)),
                     static_cast<long long>(toMs(processorTime(runClock_) - processorStart_)));
        std::abort();
      }
    }
  }

  // The processor time that `clock` (a thread's) has counted.
  static std::chrono::nanoseconds processorTime(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  }

  template <typename Duration>
  static long long toMs(Duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
  }

  bool outlivedLocked() const {
    if (!deadline_) return false;
    return Clock::now() >= *deadline_ || processorTime(runClock_) >= processorLimit_;
  }

  void checkMemoryLocked(const char* what) const {
    if (risingKb_ < 0) return;
    const long peakKb = peakResidentKb();
    if (peakKb - baselineKb_ <= risingKb_) return;
    aborting_.store(true);
    std::fprintf(stderr,
                 "%s raised the peak resident size to %ld MB, %ld MB above the %ld MB at the "
                 "input's beginning: more than the bound of a run and the margin (%ld MB)\n",
                 what, peakKb >> 10, (peakKb - baselineKb_) >> 10, baselineKb_ >> 10,
                 risingKb_ >> 10);
    std::abort();
  }

  mutable std::atomic<bool> aborting_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Clock::time_point> deadline_;  // of the wall's time
  clockid_t runClock_{};                       // the running thread's processor time
  Clock::time_point started_{};
  std::chrono::nanoseconds processorStart_{};
  std::chrono::nanoseconds processorLimit_{};
  const char* what_ = "";
  bool quit_ = false;
  long baselineKb_ = 0;
  long risingKb_ = -1;  // below 0 while the world is made: not watched yet
  std::thread thread_;  // last: starts once the rest is made
};

// One engine with the two effects it runs: the script control whose text is the input, and
// an installed animation script, the canary. `survey` is what the canary printed before any
// input ran.
struct EngineSide {
  EngineSide(std::shared_ptr<Plugin::LuaBase> lua, const std::string& folder)
      : engine(std::move(lua)) {
    for (Effect::ScriptEffect* effect : {static_cast<Effect::ScriptEffect*>(&project),
                                         static_cast<Effect::ScriptEffect*>(&canary)}) {
      effect->createResource();
      effect->record()->directory = folder;
      effect->record()->engine = engine;
    }
    canary.record()->name = "canary";
    canary.record()->text = kCanary;
  }

  std::shared_ptr<Plugin::LuaBase> engine;
  Effect::ScriptEdit project;
  Effect::ScriptFilter canary{"canary"};
  std::string survey;
};

// The render world with the scripting host installed, a frame and a named-image cache that
// runs outside a scene render draw into, and the two engines. Made once per process.
class World {
 public:
  World()
      : render_({}, kSystemConf),
        frame_(64, 48),
        cache_(1 << 24),
        lua_(std::make_shared<Plugin::LuaScript>(), folder_.path()),
        luaJit_(std::make_shared<Plugin::LuaJitScript>(), folder_.path()) {
    System::Log::setOutput(System::Log::discardOutput);
    Effect::setScriptHost(&host_);
    render_.scene().width = 64;
    render_.scene().height = 48;
    Plugin::ScriptRunBudget::setLimit(kBudget);
    Plugin::readScriptLimits();
    for (EngineSide* side : {&lua_, &luaJit_}) {
      // An ordinary run of project code first, so that the survey holds whatever the host
      // leaves behind such runs itself.
      runProjectCode(*side, false, "local warm = obj.frame mes(tostring(warm))");
      const std::string first = runCanary(*side);
      side->survey = runCanary(*side);
      if (side->survey != first) report("the canary sees another state at its second run", first, side->survey);
    }
    const long largestBound = static_cast<long>(std::max(Plugin::ScriptLimits::projectMemory(),
                                                         Plugin::ScriptLimits::installedMemory()));
    watchdog_.watchMemory((largestBound >> 10) + (kPeakMarginMb << 10));
  }
  ~World() { Effect::setScriptHost(nullptr); }

  EngineSide& side(bool jit) { return jit ? luaJit_ : lua_; }
  Watchdog& watchdog() { return watchdog_; }

  // Runs the text as a script control's script or a text object's script block; the run may
  // fail (it is logged), but it must end within its budget and the margin.
  void runProjectCode(EngineSide& side, bool textBlock, const std::string& text) {
    side.project.script.value = text;
    Effect::EffectContext context = freshContext();
    {
      Watchdog::Run run(watchdog_, "a run of project code", kBudget);
      try {
        if (textBlock)
          host_.runTextBlock(side.project, &context, text);
        else
          host_.filterVideo(side.project, context, objectImage());
      } catch (const std::exception&) {
        // A failed block is the text's own affair; the render goes on.
      }
      if (run.outlived()) {
        while (run.watchdogAborting()) pause();
        fail("a run of project code outlived its budget");
      }
    }
    if (side.engine->depth() != 0) fail("a run of project code left a nesting level taken");
  }

  // Runs the canary; what it printed, which must show no problem.
  std::string runCanary(EngineSide& side) {
    Effect::EffectContext context = freshContext();
    std::string printed;
    {
      Watchdog::Run run(watchdog_, "the canary", kCanaryBudget);
      Plugin::ScriptRunBudget::setLimit(kCanaryBudget);
      try {
        const std::unique_ptr<Plugin::ScriptPluginInstance> instance =
            side.engine->createEffectInstance(side.canary, context);
        instance->setObjectImage(objectImage());
        instance->executeEffect(side.canary.record()->text);
        printed = instance->scriptText;
      } catch (const std::exception& failure) {
        std::fprintf(stderr, "the canary failed: %s\n", failure.what());
        fail("an installed script no longer runs");
      }
      Plugin::ScriptRunBudget::setLimit(kBudget);
    }
    if (printed.find("\nPROBLEMS\n") != std::string::npos) {
      std::fprintf(stderr, "%s\n", printed.c_str());
      fail("the canary sees a change that project code made");
    }
    return printed;
  }

  [[noreturn]] static void report(const char* what, const std::string& before,
                                  const std::string& after) {
    std::fprintf(stderr, "--- before\n%s\n--- after\n%s\n", before.c_str(), after.c_str());
    fail(what);
  }

 private:
  Effect::EffectContext freshContext() {
    Effect::EffectContext context;
    context.scene = &render_.scene();
    context.outputView.target = &frame_;
    context.resourceCache = &cache_;
    return context;
  }
  static Effect::OwnedImage objectImage() {
    return Effect::adoptBuffer(std::make_unique<Media::ResourceBuffer>(16, 16));
  }

  TestSupport::RenderWorld render_;
  TestSupport::TempFolder folder_;
  Plugin::ScriptEffectHost host_;
  Media::RenderBuffer frame_;
  Render::ResourceCache cache_;
  Watchdog watchdog_;
  EngineSide lua_;
  EngineSide luaJit_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (size == 0) return 0;
  world.watchdog().beginInput();
  // The first byte: bit 0 the engine, bit 1 a text object's script block instead of a
  // script control.
  EngineSide& side = world.side(data[0] & 1);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  world.runProjectCode(side, (data[0] & 2) != 0, text);
  const std::string survey = world.runCanary(side);
  if (survey != side.survey)
    World::report("an installed script sees what project code changed", side.survey, survey);
  // A peak between two looks of the watchdog, or in the host's work after a run.
  world.watchdog().checkMemory("an input");
  return 0;
}
