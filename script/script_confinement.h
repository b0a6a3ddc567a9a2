#pragma once
// Scripts of two origins run on the same engines. Script files the user installed in the
// program's script folders are trusted like the program and keep every standard library.
// Code that arrives inside a project file (the script blocks of a text object, the text of
// the script control, the Lua-source values of parameters) may come from anyone: it runs in
// a confined global table that holds plain Lua, string, table, math, coroutine, the clock
// and date functions of os and the program's own interface, and nothing that reaches
// files, processes, native code, modules or the interpreter's internals.
//
// Every run, of either origin, also has a time budget: an instruction-count hook checks a
// clock and stops a run that exceeds it with a Lua error, so that an endless loop cannot
// hang a render worker, the engine lock or the user interface.
#include <chrono>
#include <string>

#include <lua5.1/lua.hpp>

namespace Plugin {

struct LuaFunctions;

// Prepares a new state once its libraries and interface tables are in: turns the JIT
// compiler off (compiled loops never call the hook that bounds a run), builds the confined
// table from the safe libraries and the functions of `globals` (the interface's global
// registration array), and keeps the helpers below in the registry. Throws when the state
// cannot be prepared (out of memory).
void installConfinement(const LuaFunctions& lua, lua_State* state, const luaL_Reg* globals);

// Pushes the function that confines a chunk: push the chunk after it and call it with one
// argument and one result; the result is the chunk bound to the confined table.
void pushConfiner(const LuaFunctions& lua, lua_State* state);

// Evaluates the Lua expression `source` (a parameter value stored in a project) in the
// confined table and pushes its first result. False when the expression does not load or
// fails; its message is then pushed instead.
bool pushEvaluated(const LuaFunctions& lua, lua_State* state, const std::string& source);

// Pushes the global table of the run going on in `state`: the table a script's globals
// live in, which interface functions that set globals by name (obj.setanchor) write into.
// Code of a project has a table of its own for each run; installed scripts the state's.
void pushRunGlobals(const LuaFunctions& lua, lua_State* state);

// The time budget of one run, from its construction to its end. Runs nest (a script that
// runs another one); each has its own budget, and the outer one's resumes after the inner.
class ScriptRunBudget {
 public:
  ScriptRunBudget(const LuaFunctions& lua, lua_State* state);
  ~ScriptRunBudget();
  ScriptRunBudget(const ScriptRunBudget&) = delete;
  ScriptRunBudget& operator=(const ScriptRunBudget&) = delete;

  // The time every run may take (5 seconds unless changed; tests shorten it).
  static std::chrono::milliseconds limit();
  static void setLimit(std::chrono::milliseconds limit);

  // The message of a run stopped for its time.
  static constexpr const char* kExceeded = "script run time limit exceeded";

  // Whether the run of this thread has used up its time (or every run is being stopped):
  // library functions that can run long ask this as they go and raise kExceeded when true.
  // False outside a run.
  static bool expired();
  // Ends every run at its next look at the clock, now and until allowRuns: the program's
  // shut-down, so that no script holds it up.
  static void stopAllRuns();
  static void allowRuns();

 private:
  const LuaFunctions& lua_;
  lua_State* state_;
  std::chrono::steady_clock::time_point savedDeadline_;
  const LuaFunctions* savedFunctions_;
};

}  // namespace Plugin
