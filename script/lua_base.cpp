#include "script/lua_base.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <thread>

#include "edit/project.h"
#include "script/lua_api/lua_api.h"
#include "script/lua_bounded_library.h"
#include "script/lua_instance.h"
#include "script/script_current.h"
#include "system/exception.h"
#include "system/log.h"

namespace Plugin {

namespace {

constexpr const char* kCreatePlace = "Plugin::LuaBase::createLuaState";
constexpr const char* kClosePlace = "Plugin::LuaBase::discardState";
// The most a closing state's finalizers may make beyond what it holds.
constexpr std::size_t kClosingRoom = std::size_t{1} << 20;

// Called by the library for an error outside every protected call, where it would end the
// process. The host makes no call that can raise there but when memory is exhausted; should
// one still happen, it becomes an exception of the host's, and the run that meets it
// discards its state (LuaInstance), which the library may have left unusable.
int panicInsteadOfExit(lua_State* state) {
  const LuaFunctions* lua = currentLuaFunctions();
  // Only a text is read: converting a number would allocate, which can raise again.
  const char* message = lua && lua->lua_type(state, -1) == LUA_TSTRING
                            ? lua->lua_tolstring(state, -1, nullptr)
                            : nullptr;
  notePanic(state);
  throw LuaPanic(message ? message : "unprotected error in call to Lua API");
}

}  // namespace

LuaBase::PooledState::~PooledState() {
  if (!state || !close) return;
  ScriptPluginInstance* const savedInstance = currentScriptInstance();
  const LuaFunctions* const savedFunctions = currentLuaFunctions();
  setCurrentScript(nullptr, functions);
  // The commands the state's scripts started and kept end first: their files are closed
  // with the state, which waits for each, and no run is left to read from them. Outside a
  // run (at the program's end, or a state made anew after its run met its memory bound) no
  // watchdog would end that wait.
  if (memory) {
    for (const NotedCommand& command : memory->commands) killCommand(command.pid, command.pidfd);
    // What the state holds goes with it: its close is bounded by what it holds alone.
    memory->leaveSharedBound();
    // Its finalizers run as it closes, outside every run: within the state's bound all the
    // same (what the state holds and what they make, together), as in a run of their own,
    // and with less room than the state holds, so that the collector never steps while it
    // closes (Lua 5.1's, stepping inside a finalizer that made more than the state held as it
    // closed, freed memory still in use: the program ended on a corrupted heap at its quit).
    memory->kept = 0;
    memory->exceeded = false;
    memory->enforced = true;
    memory->limit = std::min(memory->limit,
                             memory->used + std::min(kClosingRoom, memory->used / 2));
    // The collector steps once a finalizer made as much as the state holds by the library's
    // own count, which a heap of whole pages can leave far below its own.
    memory->askedLimit = memory->asked + std::min(kClosingRoom, memory->asked / 2);
  }
  {
    const ClosingState closing;
    close(state);
  }
  setCurrentScript(savedInstance, savedFunctions);
}

struct LuaBase::Closes {
  struct Close {
    std::thread thread;
    bool ended = false;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::list<Close> list;  // each close's place stays while its thread runs

  // Joins the threads whose close ended (under the lock).
  void joinEnded() {
    for (auto close = list.begin(); close != list.end();) {
      if (!close->ended) {
        ++close;
        continue;
      }
      close->thread.join();
      close = list.erase(close);
    }
  }

  bool allEnded() const {
    return std::all_of(list.begin(), list.end(), [](const Close& close) { return close.ended; });
  }

  // Starts closing `pooled` on a thread of its own, which holds the library while it runs
  // (under the lock). Null, and `pooled` left as it was, when no thread (or no memory for
  // its record) could be had.
  static Close* start(const std::shared_ptr<Closes>& closes, std::unique_ptr<PooledState>& pooled,
                      const std::shared_ptr<LuaModule>& module) noexcept {
    try {
      auto state = std::make_shared<std::unique_ptr<PooledState>>();
      Close& close = closes->list.emplace_back();
      *state = std::move(pooled);
      try {
        close.thread = std::thread([closes, state, &close, module] {
          state->reset();
          const std::lock_guard ended(closes->mutex);
          close.ended = true;
          closes->changed.notify_all();
        });
      } catch (...) {
        pooled = std::move(*state);
        closes->list.pop_back();
        throw;
      }
      return &close;
    } catch (const std::exception& failure) {
      System::Log::warn(kClosePlace, "a script state is closed in place.\n%s", failure.what());
      return nullptr;
    }
  }
};

LuaBase::~LuaBase() {
  // The states close before the library that made them goes: installed scripts' aside, all
  // at once, and waited for as long as one close. A finalizer that never returns is left to
  // run until the process ends, with the library it runs in (its close holds it), so that
  // the program still ends in order.
  pools_[static_cast<int>(StateKind::Project)].clear();
  if (!closes_) {
    try {
      closes_ = std::make_shared<Closes>();
    } catch (const std::exception&) {
      pools_[static_cast<int>(StateKind::Installed)].clear();
      return;
    }
  }
  std::unique_lock lock(closes_->mutex);
  for (std::unique_ptr<PooledState>& pooled : pools_[static_cast<int>(StateKind::Installed)]) {
    if (!pooled || Closes::start(closes_, pooled, module_)) continue;
    lock.unlock();
    pooled.reset();
    lock.lock();
  }
  pools_[static_cast<int>(StateKind::Installed)].clear();
  depth_ = 0;
  const bool ended = closes_->changed.wait_for(lock, kCloseWait, [&] { return closes_->allEnded(); });
  closes_->joinEnded();
  if (ended) return;
  for (Closes::Close& close : closes_->list) close.thread.detach();
  System::Log::warn("Plugin::LuaBase::~LuaBase",
                    "a script state's finalizers still run: its library stays loaded.");
}

std::unique_ptr<LuaBase::PooledState> LuaBase::makeState(StateKind kind) {
  module_->loadModule(libraryFile);
  const LuaFunctions& lua = module_->functions();
  auto pooled = std::make_unique<PooledState>();
  // Its limit is set before each use (pooledState); none applies while it is prepared.
  pooled->memory = std::make_unique<ScriptMemory>();
  pooled->memory->confined = kind == StateKind::Project;
  // The states of one project's code hold their memory against one bound together.
  if (kind == StateKind::Project) {
    pooled->project = Edit::Project::runsFor();
    pooled->memory->shareProjectBound(pooled->project);
  }
  pooled->memory->heap = ScriptHeap::reserve(ScriptHeap::spanFor(
      kind == StateKind::Project ? ScriptLimits::projectMemory() : ScriptLimits::installedMemory()));
  if (!pooled->memory->heap)
    System::Log::warn(kCreatePlace, "no addresses for a script state's heap: its blocks come "
                      "from the program's");
  pooled->state = lua.lua_newstate(allocateScriptMemory, pooled->memory.get());
  if (!pooled->state) throw System::makeException(kCreatePlace, "luaL_newstate() failed.");
  pooled->close = lua.lua_close;
  pooled->functions = &lua;
  lua_State* state = pooled->state;
  lua.lua_atpanic(state, panicInsteadOfExit);
  // Outside a protected call a Lua error reaches the panic function; a fresh state raises
  // here only when memory runs out. A failure closes the state with `pooled`.
  lua.luaL_openlibs(state);
  installBoundedLibrary(lua, state);
  lua.luaL_register(state, "_G", LuaApi::globalFunctions());
  lua.luaL_register(state, "obj", LuaApi::objectFunctions());
  lua.lua_settop(state, 0);
  if (kind == StateKind::Project) {
    installConfinement(lua, state, LuaApi::globalFunctions(), LuaApi::confinedPrint());
  } else {
    installTrusted(lua, state);
  }
  return pooled;
}

lua_State* LuaBase::createLuaState() {
  if (depth_ >= kMaxDepth)
    throw System::makeException(kCreatePlace, "lua recursive call limit exceeded.");
  lua_State* state = pooledState(StateKind::Installed, depth_).state;
  ++depth_;
  return state;
}

LuaBase::PooledState& LuaBase::pooledState(StateKind kind, int32_t level) {
  auto& pool = pools_[static_cast<int>(kind)];
  if (pool.size() <= static_cast<std::size_t>(level)) pool.resize(level + 1);
  std::unique_ptr<PooledState>& slot = pool[level];
  // One project's code never sees what another's left in its states (a run for a project
  // closed meanwhile makes a state of that project's, which the next run of another
  // project's code makes anew in its turn). The deeper levels of that other project's code
  // go with it (none of them is in use while this level is taken): the next project may
  // never reach them, and each holds what its last run left.
  const uint64_t project = Edit::Project::runsFor();
  if (slot && kind == StateKind::Project && slot->project != project)
    for (std::size_t deeper = static_cast<std::size_t>(level); deeper < pool.size(); ++deeper)
      if (pool[deeper] && pool[deeper]->project != project)
        discardState(kind, static_cast<int32_t>(deeper));
  // A state kept unused closes aside once one of the closes under way has ended; until then
  // it is given out as it is, and no installed script runs in it (LuaInstance).
  if (slot && slot->discarded) discardState(kind, level);
  if (!slot) slot = makeState(kind);
  const std::size_t limit = kind == StateKind::Project ? ScriptLimits::projectMemory()
                                                       : ScriptLimits::installedMemory();
  slot->memory->limit = limit;
  return *slot;
}

void LuaBase::discardState(StateKind kind, int32_t level) {
  auto& pool = pools_[static_cast<int>(kind)];
  if (pool.size() <= static_cast<std::size_t>(level) || !pool[level]) return;
  // A project's code has no finalizers: its states close at once, as does one whose close
  // could not be started aside.
  if (kind == StateKind::Installed && closeAside(pool[level]) == Aside::Full) {
    if (!pool[level]->discarded)
      System::Log::warn(kClosePlace,
                        "a script state is kept unused until the states closing aside end.");
    pool[level]->discarded = true;
    return;
  }
  pool[level].reset();
}

LuaBase::Aside LuaBase::closeAside(std::unique_ptr<PooledState>& pooled) noexcept {
  if (!closes_) {
    try {
      closes_ = std::make_shared<Closes>();
    } catch (const std::exception&) {
      return Aside::Failed;
    }
  }
  std::unique_lock lock(closes_->mutex);
  closes_->joinEnded();
  // Each close goes on past its wait only while it lasts, and holds the state's memory.
  if (closes_->list.size() >= kMostClosesLeft) return Aside::Full;
  const Closes::Close* close = Closes::start(closes_, pooled, module_);
  if (!close) return Aside::Failed;
  if (closes_->changed.wait_for(lock, kCloseWait, [&] { return close->ended; })) {
    closes_->joinEnded();
    return Aside::Started;
  }
  System::Log::warn(kClosePlace,
                    "a script state's finalizers did not end within %lld ms: it goes on "
                    "closing on a thread of its own.",
                    static_cast<long long>(kCloseWait.count()));
  return Aside::Started;
}

std::unique_ptr<ScriptPluginInstance> LuaBase::createMovementInstance(
    const Effect::ScriptMovement& movement, const Effect::EffectItemNumber& item,
    const Effect::SectionPosition& section, const Effect::EffectContext& context) {
  return LuaInstance::create(
      *this, ScriptPluginInstance::Binding::forMovement(movement, item, section, context));
}

std::unique_ptr<ScriptPluginInstance> LuaBase::createEffectInstance(
    Effect::ScriptEffect& effect, Effect::EffectContext& context) {
  return LuaInstance::create(*this, ScriptPluginInstance::Binding::forEffect(effect, context));
}

}  // namespace Plugin
