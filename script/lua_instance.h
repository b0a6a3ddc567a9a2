#pragma once
// The run of a script on one of the Lua engines. From its creation to its end it holds the
// engine's lock, uses the pooled state of its nesting level and is the current script
// instance of its thread.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/lua_base.h"
#include "script/script_plugin_instance.h"

namespace Plugin {

class LuaInstance final : public ScriptPluginInstance {
 public:
  // Locks the engine, takes the state of the next level and becomes the current instance.
  // An engine that cannot be had (held by a run past its time, or past the wait this thread
  // may make: EngineLock) throws; a state that cannot be had (the nesting limit, a library
  // that does not load) unlocks and throws; nothing has changed then.
  static std::unique_ptr<LuaInstance> create(LuaBase& engine, const Binding& binding);
  // Gives the state back, makes the saved instance current again and unlocks.
  ~LuaInstance() override;

  void executeEffect(const std::string& text) override;
  double executeMovement(const std::string& text) override;
  void setObjectVariables() override;
  void getObjectVariables() override;
  void setScriptVariables() override;
  double getFieldNumber(const char* name) override;
  void setFieldNumber(const char* name, double value) override;
  void setFieldBoolean(const char* name, bool value) override;

  // The Lua state of this run: its level's state of installed scripts until a run of a
  // project's code takes the level's confined state instead.
  lua_State* luaState() const { return run_; }

  // While it lives, the table obj of the run's globals is on top of the stack (for the
  // field access). Throws "obj table not defined" when obj is no table.
  class VariableAccessSection {
   public:
    explicit VariableAccessSection(LuaInstance& instance);
    ~VariableAccessSection();
    VariableAccessSection(const VariableAccessSection&) = delete;
    VariableAccessSection& operator=(const VariableAccessSection&) = delete;

   private:
    LuaInstance& instance_;
  };

 private:
  using StateKind = LuaBase::StateKind;

  LuaInstance(LuaBase& engine, const Binding& binding);

  // Makes the level's state of `kind` the run's.
  void useState(StateKind kind);
  // Throws "script state still closing." for a run in an installed scripts' state kept unused.
  void refuseKeptState() const;
  // Tells the engine's waiters until when the run whose budget has just started may go on.
  void noteRunDeadline();
  void setPackagePath();
  // Pushes onto the run's stack the value of a parameter's Lua source, evaluated as a
  // project's code in the level's confined state; false with the message pushed instead.
  bool pushEvaluatedValue(const std::string& source);
  // Pushes onto the installed script's state of the run a copy of the plain data of the
  // value on top of `from`'s stack, which it empties, within the run's bounds: the bound of
  // the project's code less the `held` bytes of `from`'s state and the copies before, and
  // the run's clock. False with the message pushed instead.
  bool copyEvaluatedValue(lua_State* from, std::size_t held);
  // Counts the named buffers of the frame of an effect's run (those of earlier objects and
  // runs too) with the memory of the run that begins.
  void holdNamedBuffers();
  // Whether the run failed: it did, or it met its memory bound (a script that caught the
  // refusal and went on), whose message is then pushed.
  bool failedOrOverBound(bool failed);
  // Ends a run whose load or call failed: logs the message (followed by `about`) with the
  // lines around its position and throws it (or the host failure that caused it). A run
  // that met its memory bound leaves its state to be discarded.
  [[noreturn]] void failRun(std::string_view chunk, std::string_view about = {});
  // The SCRIPT line of a failed run.
  void logScriptError(std::string_view error, std::string_view chunk) const;

  LuaBase& engine_;
  const LuaFunctions& lua_;
  lua_State* state_ = nullptr;  // the level's state of installed scripts
  int32_t level_ = 0;
  lua_State* run_ = nullptr;       // the state the run uses
  StateKind runKind_ = StateKind::Installed;
  // The installed scripts' state of the run's level waits unused for its close aside
  // (LuaBase::discardState): an installed script's run fails at once.
  bool installedKept_ = false;
  ScriptMemory* memory_ = nullptr;  // the run's state's
  bool discardRun_ = false;
  bool discardProject_ = false;  // the confined state that evaluated parameter values
  ScriptPluginInstance* savedInstance_ = nullptr;
  const LuaFunctions* savedFunctions_ = nullptr;
  bool current_ = false;
  // The Lua-source values of this run's parameters, evaluated into the chunk's arguments,
  // with the names of their parameters.
  struct EvaluatedValue {
    std::string source;
    std::string parameter;
  };
  std::vector<EvaluatedValue> evaluatedSources_;
  // The bytes the copies of those values may still take in an installed script's state,
  // beside what the state of the project's code holds.
  std::size_t valueRoom_ = 0;
  // The run's name in log lines: its script and object. The engine's lock and the runs'
  // watchdog name it so (a run stuck in a library call, a program's end it held).
  std::string runName_;
  EngineLock::Held lock_;
};

}  // namespace Plugin
