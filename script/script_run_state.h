#pragma once
// What the runs' budgets (script_run_budget.cpp) and the watchdog that stops them
// (script_run_watchdog.cpp) share: the budget of the run each thread is in, the flag that stops
// every run, the hook that ends a run, and the watchdog's register of the runs going on.
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <lua5.1/lua.hpp>

#include "script/lua_module.h"
#include "script/script_confinement.h"

namespace Plugin::Runs {

// The budget of the run this thread is in: its deadline, its engine's entry points and its
// state's memory.
struct RunDeadline {
  std::chrono::steady_clock::time_point at = std::chrono::steady_clock::time_point::max();
  const LuaFunctions* lua = nullptr;
  ScriptMemory* memory = nullptr;
  ScriptRunBudget::Watched* watched = nullptr;
  ScriptRunBudget* budget = nullptr;
};
extern thread_local constinit RunDeadline currentDeadline;

// Set by ScriptRunBudget::stopAllRuns, in a signal handler too.
extern std::atomic<bool> runsStopped;

// Makes the hook of `state` fire at every instruction: once the run's time is up, each
// instruction then fails until the error reaches the run.
void forceHook(const LuaFunctions& lua, lua_State* state);

// Unblocks the two signals of the watchdog on this thread as a run that was stopped ends.
void unblockRunSignals();

// The watchdog's register: a run is watched from the start of its budget to its end.
void watchRun(ScriptRunBudget::Watched* run);
void unwatchRun(ScriptRunBudget::Watched* run);
// The names of the runs going on, or nothing when the watchdog's lock could not be had
// within `wait` (ScriptRunBudget::runsInProgress).
std::optional<std::vector<std::string>> watchedRunNames(std::chrono::milliseconds wait);
// Notes a command a run of the state of `memory` started (ScriptRunBudget::noteChildProcess).
void noteRunCommand(ScriptMemory& memory, NotedCommand child);
// Makes `thread` the thread `run` goes on in; returns the one before
// (ScriptRunBudget::switchThread).
lua_State* switchWatchedThread(ScriptRunBudget::Watched* run, lua_State* thread);

}  // namespace Plugin::Runs
