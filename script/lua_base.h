#pragma once
// The two Lua engines: one Lua library each, loaded at the first run, with a pool of Lua
// states (one per nesting level) and the lock that serialises the engine's runs.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "script/engine_lock.h"
#include "script/lua_module.h"
#include "script/script_confinement.h"
#include "script/script_plugin.h"

namespace Plugin {

class LuaBase : public ScriptPlugin {
 public:
  // How deeply runs of one engine may nest (a script applying a script filter).
  static constexpr int32_t kMaxDepth = 4;

  // The two kinds of states: installed scripts', and a project's own code's (confined).
  enum class StateKind { Installed = 0, Project = 1 };

  // One pooled state with its allocator's count; it closes its state when it goes.
  struct PooledState {
    PooledState() = default;
    // Closes the state with its engine's functions current and no run: finalizers an
    // installed script left run now, and the interface functions they call refuse.
    ~PooledState();
    PooledState(const PooledState&) = delete;
    PooledState& operator=(const PooledState&) = delete;

    lua_State* state = nullptr;
    decltype(&::lua_close) close = nullptr;  // the library's, loaded while the state lives
    const LuaFunctions* functions = nullptr;  // the engine's, loaded while the state lives
    std::unique_ptr<ScriptMemory> memory;
    uint64_t project = 0;  // for a project's state: the project it was made for
    // For an installed script's state: the bytes the copies of project values made in it
    // since its last full collection (the copies of earlier runs, garbage once those ended).
    std::size_t copiedValues = 0;
    // Discarded while kMostClosesLeft closes went on aside: kept unused, and closed aside
    // once one of those has ended.
    bool discarded = false;
  };

  // Closes every pooled state, then frees the library.
  ~LuaBase() override;

  std::unique_ptr<ScriptPluginInstance> createMovementInstance(
      const Effect::ScriptMovement& movement, const Effect::EffectItemNumber& item,
      const Effect::SectionPosition& section, const Effect::EffectContext& context) override;
  std::unique_ptr<ScriptPluginInstance> createEffectInstance(
      Effect::ScriptEffect& effect, Effect::EffectContext& context) override;

  // Takes the next nesting level and returns its state of installed scripts: the pooled one,
  // kept with whatever globals earlier runs left, or a new one with the libraries and the
  // interface functions. Throws "lua recursive call limit exceeded." past the fourth level.
  // Under the engine lock.
  lua_State* createLuaState();
  // The level's states go back to the pool. Under the engine lock.
  void releaseLuaState() { --depth_; }

  // The pooled state of `kind` at nesting level `level` (taken by createLuaState), made when
  // there is none, when it was discarded, or (for a project's code) when it was made for
  // another project. Under the engine lock. A discarded state that waits in its place for a
  // close aside (PooledState::discarded) is given out as it is: nothing may run in it.
  PooledState& pooledState(StateKind kind, int32_t level);
  // Closes the state of `kind` at `level`, so that the next run there gets a new one: after
  // a failure that may have left it unusable (its memory bound met, an unprotected error).
  // An installed scripts' state closes on a thread of its own, waited for kCloseWait at
  // most: its finalizers run as it closes, with the libraries' hooks off, and one that never
  // returns held the render worker that made the state anew for good. At most
  // kMostClosesLeft closes go on past their wait (each holds its state's memory); with that
  // many, the state stays in its place unused, and installed scripts' runs there fail
  // ("script state still closing.", LuaInstance) until one of them has ended. When the
  // engine goes, its states close the same way, all at once.
  void discardState(StateKind kind, int32_t level);
  static constexpr std::chrono::milliseconds kCloseWait{1000};
  static constexpr std::size_t kMostClosesLeft = 2;

  const LuaFunctions& functions() const { return module_->functions(); }
  EngineLock& engineLock() { return lock_; }
  int32_t depth() const { return depth_; }

 protected:
  using ScriptPlugin::ScriptPlugin;

 private:
  std::unique_ptr<PooledState> makeState(StateKind kind);
  // Closes `pooled` aside (discardState). Full: kMostClosesLeft closes go on, `pooled` is
  // left as it is; Failed: no thread could be had, `pooled` is left to close in place.
  enum class Aside { Started, Full, Failed };
  Aside closeAside(std::unique_ptr<PooledState>& pooled) noexcept;

  // Shared with the states closing aside: the library and its table stay while one runs.
  std::shared_ptr<LuaModule> module_ = std::make_shared<LuaModule>();
  // index = nesting depth; an empty slot is made at its next use
  std::vector<std::unique_ptr<PooledState>> pools_[2];
  int32_t depth_ = 0;  // states in use
  // The closes of discarded states on threads of their own; made at the first, under the
  // engine lock.
  struct Closes;
  std::shared_ptr<Closes> closes_;
  EngineLock lock_{name};
};

// The Lua 5.1 engine.
class LuaScript final : public LuaBase {
 public:
  static constexpr const char* kClassName = "Plugin::LuaScript";
  LuaScript() : LuaBase("Lua5.1.4", "lua", "liblua5.1.so.0") {}
};

// The LuaJIT engine, the default of scripts that name none.
class LuaJitScript final : public LuaBase {
 public:
  static constexpr const char* kClassName = "Plugin::LuaJitScript";
  LuaJitScript() : LuaBase("LuaJIT2.1", "luaJIT", "libluajit-5.1.so.2") {}
};

}  // namespace Plugin
