#pragma once
// Scripts of two origins run on the same engines, each in Lua states of its own. Script files
// the user installed in the program's script folders are trusted like the program and keep
// every standard library. Code that arrives inside a project file (the script blocks of a
// text object, the text of the script control, the Lua-source values of parameters) may come
// from anyone: it runs in states that installed scripts never use, in a confined global table
// that holds plain Lua, string, table, math, coroutine, the clock and date functions of os and
// the program's own interface, and nothing that reaches files, processes, native code,
// modules or the interpreter's internals. Whatever it changes (globals, metatables, obj, the
// collector) stays in its own states, which are made anew for every project.
//
// Every run, of either origin, also has a time budget and a memory bound: an
// instruction-count hook checks a clock and stops a run that exceeds its time with a Lua
// error, so that an endless loop cannot hang a render worker, the engine lock or the user
// interface; and each state's allocator refuses to grow the state past its limit while the
// script's own code runs (the states of a project's code, on both engines and at every
// nesting level, all together, with what they keep from earlier runs). What the run's draws
// ask of the graphics device counts against both: the run hands the device's queue over
// whenever enough waits in it, and waits, so that the device's time shows on the run's clock
// and the driver's memory stays bounded.
#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <lua5.1/lua.hpp>

#include "gpu/device_work.h"
#include "gpu/texture_bound.h"
#include "script/script_heap.h"
#include "system/log.h"
#include "system/object_run_budget.h"

namespace Plugin {

struct LuaFunctions;

// A command a state's script started and may wait for (an installed script's io.popen,
// whose file's close waits for it): its number and a pidfd that names it.
struct NotedCommand {
  pid_t pid;
  int pidfd;
  uint64_t run;  // the serial of the run that started it (ScriptRunBudget::Watched::serial)
};

// What one Lua state holds and may hold. The allocator of the state counts every block; the
// limit applies only while `enforced` (the script's own code runs), so that the host's calls
// into the library, made where a Lua error could not be caught, never meet it.
struct ScriptMemory {
  // Where the state's blocks lie, or null when they come from the C library's heap (no
  // range of addresses could be reserved for it). It goes after the state has closed.
  std::unique_ptr<ScriptHeap> heap;
  // What the state holds: the pages of its heap (or the C library's blocks it was given).
  std::size_t used = 0;
  // What the state holds by the library's own count (the sizes it asked for), and, as the
  // state closes, the most it may hold by that count (see LuaBase::PooledState).
  std::size_t asked = 0;
  std::size_t askedLimit = SIZE_MAX;
  std::size_t limit = 0;
  // What interface functions keep on the current run's behalf outside the Lua heap (the
  // text it prints): counted with the heap against the limit, and let go when the run ends.
  std::size_t kept = 0;
  bool enforced = false;
  bool exceeded = false;  // an allocation was refused during the current run
  // A state of a project's code, which reaches no blocking call of the C library: its runs
  // are never interrupted (see ScriptRunBudget::Watched::interruptible).
  bool confined = false;

  // The commands of ScriptRunBudget::noteChildProcess, whose pidfds close with the state;
  // changed under the run watchdog's lock.
  std::vector<NotedCommand> commands;

  // For a state of a project's code (shareProjectBound): what every state of that project's
  // code holds, its heap and what the host keeps for its run, on both engines and at every
  // nesting level, whose sum one bound holds; null for a state with a bound of its own.
  std::shared_ptr<std::atomic<std::size_t>> shared;
  std::size_t sharedPart = 0;  // what this state adds to it, as last counted

  ScriptMemory() = default;
  ~ScriptMemory();
  ScriptMemory(const ScriptMemory&) = delete;
  ScriptMemory& operator=(const ScriptMemory&) = delete;

  // What the other states that share the bound hold (what their earlier runs left among it);
  // 0 for a state with a bound of its own.
  std::size_t others() const {
    return shared ? shared->load(std::memory_order_relaxed) - sharedPart : 0;
  }
  // What counts against the bound: the heap, what is kept, and what the others hold.
  std::size_t held() const { return used + kept + others(); }
  // Counts the heap and what is kept into the shared sum again, once either changed.
  void recount() {
    if (!shared || used + kept == sharedPart) return;
    // Unsigned: a smaller count wraps round to a subtraction.
    shared->fetch_add(used + kept - sharedPart, std::memory_order_relaxed);
    sharedPart = used + kept;
  }
  // Makes the state one of the code of the project numbered `project`
  // (Edit::Project::resetCount), whose states share their bound. Those of an earlier project
  // no longer count among them: each is made anew at its next use.
  void shareProjectBound(uint64_t project);
  // Leaves the shared sum: the bound holds this state alone again.
  void leaveSharedBound();

  // Whether `bytes` more fit beside the heap, what is kept and what the others sharing the
  // bound hold, the bound not met yet; the pages the heap holds for blocks to come go back to
  // the system first when they would not.
  bool fits(std::size_t bytes) {
    if (exceeded || bytes > limit) return false;
    if (held() > limit - bytes) giveBackIdle();
    return held() <= limit - bytes;
  }
  // Gives the pages the heap holds unused back to the system, beyond `keep` bytes of them.
  void giveBackIdle(std::size_t keep = 0);
  // What the heap keeps of those pages as a run ends, or as its room is asked: the next
  // blocks go there without the system's help.
  static constexpr std::size_t kIdleKept = std::size_t{4} << 20;
};

// The allocator of every state (lua_newstate's), with its ScriptMemory as the user data: it
// lays the state's blocks in its heap and counts the pages they take (or, without a heap of
// its own, counts each block by what it takes from the C library's).
void* allocateScriptMemory(void* memory, void* block, std::size_t oldSize, std::size_t newSize);

// The memory bounds, in bytes: of the states of a project's code and of installed scripts.
// Read from system.conf [Config] ScriptMemoryLimit and InstalledScriptMemoryLimit
// (megabytes) by readScriptLimits; tests change them.
struct ScriptLimits {
  static constexpr std::size_t kDefaultProjectMegabytes = 256;
  static constexpr std::size_t kDefaultInstalledMegabytes = 2048;
  static std::size_t projectMemory();
  static std::size_t installedMemory();
  static void setMemory(std::size_t project, std::size_t installed);
};
// Takes the bounds from the settings service's system.conf, when there is one.
void readScriptLimits();

// The exception a Lua error outside every protected call becomes (the library would end
// the process). The state it happened in is noted for the run, which then discards it.
class LuaPanic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
void notePanic(lua_State* state);
// Whether `state` met such an error since the last ask; forgets it.
bool takePanic(lua_State* state);

// The message of a run stopped by its memory bound.
inline constexpr const char* kMemoryExceeded = "script memory limit exceeded";

// Prepares a new state of installed scripts once its libraries and interface tables are in:
// turns the JIT compiler off (compiled loops never call the hook that bounds a run), and
// gives os.execute and io.popen commands that end with a run held past its time
// (installProcessCalls), and leaves the program descriptors of its own (installFileCalls).
// Throws when the state cannot be prepared.
void installTrusted(const LuaFunctions& lua, lua_State* state);

// Replaces os.execute with one whose command runs in a process group of its own, which is
// killed once the run is held past its time, and io.popen with the library's own whose
// shell is noted for the run so (ScriptRunBudget::noteChildProcess); neither touches the
// program's signals (the C library's system() ignores SIGINT while it waits).
void installProcessCalls(const LuaFunctions& lua, lua_State* state);

// Replaces the io calls that open a file and keep it (io.open, io.tmpfile, and io.lines,
// io.input and io.output of a name) with the library's own that first leave the program a
// reserve of descriptors: once only the reserve is left, they fail as the library's fail
// with none left. Throws when the state cannot be prepared.
void installFileCalls(const LuaFunctions& lua, lua_State* state);
// Whether only the program's reserve of descriptors is left (or none): a script's call that
// would keep another is refused then. After a call that took `justTaken` of them, whether
// the call had found only the reserve left.
bool descriptorsRunLow(int justTaken = 0);
// The io library's answer for a file or command its argument 1 names that was not opened:
// nil, "name: reason" (the name up to its first zero byte, as the library's) and the error's
// number; three results.
int failedFileCall(const LuaFunctions& lua, lua_State* state, int error);

// Kills a command that a script started: the process `pid` (named by `pidfd` when that is
// not negative, whose end is looked at first: a process gone leaves nothing under its
// number), the process group it leads, if any, and every process still below it (up to 4096
// of them, each stopped as it is found so that none forks or reaps meanwhile). A process
// that left both (a daemon, reparented) goes on.
void killCommand(pid_t pid, int pidfd);

// Marks this thread as closing a state while it lives: the state's finalizers run then, and
// its scripts start no command, whose wait nothing would end (the close may come inside an
// outer run, a nested state made anew, as well as outside every run).
class ClosingState {
 public:
  ClosingState();
  ~ClosingState();
  ClosingState(const ClosingState&) = delete;
  ClosingState& operator=(const ClosingState&) = delete;
  static bool active();
};

// Prepares a new state of a project's code once its libraries and interface tables are in:
// the JIT compiler off, the confined global table built from the safe libraries, the
// functions of `globals` (the interface's global registration array) and `print` as its
// print, kept in the registry with the helpers below. Throws when the state cannot be
// prepared (out of memory).
void installConfinement(const LuaFunctions& lua, lua_State* state, const luaL_Reg* globals,
                        lua_CFunction print);

// Pushes the function that confines a chunk: push the chunk after it and call it with one
// argument and one result; the result is the chunk bound to the confined table.
void pushConfiner(const LuaFunctions& lua, lua_State* state);

// Pushes the function that evaluates the Lua expression it is called with (a parameter value
// stored in a project) in the confined table and returns its first result.
void pushEvaluator(const LuaFunctions& lua, lua_State* state);

// Pushes the global table of the run going on in `state`: the table a script's globals
// live in, which interface functions that set globals by name (obj.setanchor) write into.
// The confined table in a state of a project's code; the state's own globals otherwise.
void pushRunGlobals(const LuaFunctions& lua, lua_State* state);

// The time budget and memory bound of one run, from its construction to its end. Runs nest
// (a script that runs another one): the inner run ends no later than the outer one's
// deadline, and every run inside a System::ObjectRunBudget scope no later than that scope's
// one budget, so that neither nesting nor repeating runs adds time; a run of a thread whose
// work was given up (System::ObjectRunBudget::Cancellable) ends as one whose time is up, at
// its next look at the clock. `memory` is the run's
// state's, null for a state the program did not make. While the run goes on, its thread
// compares texts by their bytes, whatever the program's locale (Lua 5.1 compares through the
// C library's collation, which under some locales takes minutes for one comparison of long
// texts, inside one instruction that no hook can interrupt).
class ScriptRunBudget {
 public:
  // `name` names the run in the list of runs in progress (runsInProgress); its owner keeps it
  // for the run's life.
  ScriptRunBudget(const LuaFunctions& lua, lua_State* state, ScriptMemory* memory,
                  const std::string* name = nullptr);
  ~ScriptRunBudget();
  ScriptRunBudget(const ScriptRunBudget&) = delete;
  ScriptRunBudget& operator=(const ScriptRunBudget&) = delete;

  // The time every run may take (5 seconds unless changed; tests shorten it).
  static std::chrono::milliseconds limit();
  static void setLimit(std::chrono::milliseconds limit);

  // The message of a run stopped for its time.
  static constexpr const char* kExceeded = "script run time limit exceeded";

  // Whether the run of this thread has used up its time (or every run is being stopped, or
  // the thread's work was given up):
  // library functions that can run long ask this as they go and raise kExceeded when true.
  // False outside a run.
  static bool expired();
  // Ends every run at its next look at the clock, now and until allowRuns: the program's
  // shut-down, so that no script holds it up. Safe in a signal handler.
  static void stopAllRuns();
  static void allowRuns();
  // Whether runs are being stopped (stopAllRuns, until allowRuns).
  static bool stopping();
  // The deadline of the run of this thread; time_point::max() outside a run.
  static std::chrono::steady_clock::time_point deadline();
  // The runs going on now, on every thread, oldest first, each by its name ("a script"
  // without one), or nothing when the watchdog's lock could not be had within `wait`. For the
  // forced end of the program, which must never wait for a thread that is stuck; the lock is
  // held only briefly by the runs' start and end.
  static std::optional<std::vector<std::string>> runsInProgress(std::chrono::milliseconds wait);

  // What a project's code may print to the program's log in one run (its print), the runs
  // inside it included: the log lines' bytes as ScriptRunBudget::notePrinted counts them.
  static constexpr std::size_t kMostPrinted = std::size_t{64} << 10;
  // What any script may write with debug_print in one run: the bound of all the records
  // its runs cause (System::Log::CausedRecords), which its debug_print lines share with its
  // prints and the interface's records about its calls. One loop at a raised log level would
  // otherwise fill the log file's bound in a second or two.
  static constexpr std::size_t kMostDebugPrinted = System::Log::CausedRecords::kMostBytes;
  // Counts a line of `bytes` that the run of this thread prints (print) against its own
  // bound: it is written while it fits (Fits); the first that does not is left out and the
  // caller says so once (Full); every later one is left out (Dropped). Fits outside a run.
  enum class Printed { Fits, Full, Dropped };
  static Printed notePrinted(std::size_t bytes);

  // Counts `bytes` that the host keeps for the run of this thread against the run's memory
  // bound: false (and the bound met for the rest of the run) when they do not fit. True
  // outside a run, or for a state the program did not make.
  static bool keep(std::size_t bytes);
  // Counts what the host holds for the run of this thread under `key` (the object image, the
  // frame's named buffers, a read-back copy of pixels) at `bytes`, in place of what the key
  // counted before: an image replaced or let go during the run gives its bytes back, so that
  // a script that loads image after image in a loop holds one at a time. False (the key counts
  // nothing, the bound met for the rest of the run) when the bytes do not fit beside the
  // heap and everything else held. True outside a run.
  static bool hold(std::string_view key, std::size_t bytes);
  // Makes room for `bytes` more beside what the run holds when they do not fit, by waiting
  // for the device work the run has queued (whose driver's bytes it holds until done).
  // False when the run's time ran out while it waited; true outside a run.
  static bool makeRoom(std::size_t bytes);
  // Notes a process that the run of this thread started through a call that waits for its
  // end (an installed script's io.popen, whose file's close waits for the command), by its
  // number and pidfd, which the run's state then owns (ScriptMemory::commands): once a run
  // of that state is held past its time like a blocking call (Watched::interruptible), the
  // watchdog kills that process with what it started (killCommand), so that the wait ends,
  // whichever run waits (a file kept in a global may be closed by a later run); and a run
  // that ends by its budget kills those it started itself. The pidfd is closed once the
  // process has ended, or with the state; outside a run, or for a state the program did not
  // make, at once.
  static void noteChildProcess(pid_t pid, int pidfd);
  // Notes that the run of this thread read a file within its room: a movie read so goes
  // through a reader of its own (Plugin::MediaFileReader). When the outermost run on this
  // thread ends, those readers close, but small ones the next run may read on, and the heap
  // gives back what they freed (the reader of a 4000 x 4000 movie holds about 75 MB),
  // instead of keeping it for a next run that may never read again. Nothing outside a run.
  static void noteRoomReads();
  // The text of the error an interface function raises before it starts its work: the run's
  // time is up (as the watchdog has found: no look at the clock, which would cost more than
  // a small call's work), or its memory bound was met; null while the run may go on.
  static const char* spent();
  // The thread of the run of this thread's state that runs from now on: a coroutine it
  // resumes, or the thread that resumed it once that one stops. Returns the thread that ran
  // before (null outside a run). In Lua 5.1 every coroutine has a hook of its own: the
  // watchdog forces the hook of the thread that runs, and once the run's time is up each
  // thread that runs after it has its hook forced too.
  static lua_State* switchThread(lua_State* thread);

  // Every record the run causes (its prints, the interface's records about its calls, what
  // the program logs while doing what it asked) is shown on one line and counts against one
  // bound with those of the runs inside it, of the object's other runs in the same frame
  // (System::ObjectRunBudget) and of its prints: System::Log::CausedRecords.
  //
  // What the draws of the run of this thread ask of the graphics device counts against
  // its bounds (gpu/device_work.h): the run hands the device's queue over whenever about 32
  // megapixels or 16 MB that the driver holds for it wait there, and waits for the hand-over
  // before, its time running meanwhile; the driver's bytes count against its memory bound
  // with what the host keeps (keep), and the run waits for all its work when they would not
  // fit. The device has at most two such lots of the run's work to do at any time, the
  // run's end included.
  //
  // The error of a run that had device work refused: its time ran out while it waited for
  // the device (or runs are being stopped), or the driver's bytes did not fit in its memory
  // bound. The draws of that work and every one after it were dropped. Null otherwise.
  const char* deviceRefusal() const { return deviceMeter_.refusal; }

  // Makes the run of `state` (a thread of this thread's run) look at its budget at every
  // instruction from now on: a library function that found the time up raises the run's
  // error, and a script that catches it is stopped again at its next instruction, as the
  // hook does once it has found the time up itself.
  static void lookAtEveryInstruction(lua_State* state);

  // While it lives, the memory bound of the run of this thread is lifted: the host's own
  // work inside an interface function, where a refused allocation would leave C++ objects
  // behind. The textures that work makes (a filter's pictures of its own work) are still
  // bounded, together while they live, by what the heap and what the host keeps for the run
  // leave of it, each before it is made.
  class HostSection {
   public:
    HostSection();
    ~HostSection();
    HostSection(const HostSection&) = delete;
    HostSection& operator=(const HostSection&) = delete;

   private:
    ScriptMemory* memory_;
    bool saved_ = false;
    std::optional<Media::TextureBound> textures_;
  };

  // What the watchdog knows of a run: it forces the run's hook to look at the clock at the
  // next instruction once the deadline has passed or every run is being stopped, since a
  // single instruction can take long (comparing two texts of a hundred megabytes) and the
  // hook otherwise looks only every few thousand of them.
  struct Watched {
    const LuaFunctions* lua = nullptr;
    lua_State* state = nullptr;
    std::chrono::steady_clock::time_point deadline;
    bool forced = false;
    // Set with the forced hook: what spent() reads without a look at the clock.
    std::atomic<bool> timeUp{false};
    // Whether the run's own thread has forced its hook since (the forcing signal's handler),
    // and whether the watchdog did, when that thread did not within a look.
    std::atomic<bool> hookForced{false};
    bool forcedHere = false;
    const std::string* name = nullptr;
    // The thread's cancel when the run began (System::ObjectRunBudget::cancel); null if none.
    const System::ObjectRunBudget::Cancel* cancel = nullptr;
    // The thread the run goes on in, and whether a blocking call of the C library may hold
    // it: a run of an installed script (or of a state the program did not make) keeps the
    // stock io, os and ffi libraries. Once such a run has had its hook forced for a whole
    // look of the watchdog and still goes on, the watchdog interrupts its thread at each
    // look: a system call blocked there (a read of a pipe, the open of a named pipe, a
    // sleep) returns with EINTR and the forced hook ends the run at its next instruction.
    pthread_t thread{};
    bool interruptible = false;
    // When the watchdog forced the hook.
    std::chrono::steady_clock::time_point forcedAt;
    // The run's state's memory (its noted commands); null for a state the program did not
    // make.
    ScriptMemory* memory = nullptr;
    // Which run this is: each run's number differs from every other's.
    uint64_t serial = 0;
  };

 private:
  const LuaFunctions& lua_;
  lua_State* state_;
  Watched watched_;
  std::chrono::steady_clock::time_point savedDeadline_;
  const LuaFunctions* savedFunctions_;
  ScriptMemory* savedMemory_;
  Watched* savedWatched_;
  void* savedLocale_ = nullptr;  // the thread's locale (a locale_t) before the run
  ScriptRunBudget* savedBudget_;
  bool roomReads_ = false;  // noteRoomReads
  // notePrinted's count, kept by the outermost run of the thread.
  std::size_t printed_ = 0;

  // The meter of the run's device work.
  class DeviceMeter final : public Media::DeviceWork::Meter {
   public:
    bool admit(const Media::DeviceWork::Piece& piece) override;
    // Once the run's time is up, its device work is refused as when it ran out waiting.
    bool stopped() override;
    // Waits for all the queued work; once the run's time is up (or the wait runs into it)
    // its device work is refused.
    void settle() override;
    // Waits for the queued work when `bytes` do not fit beside what the run holds.
    bool makeRoom(std::size_t bytes);
    // Takes over what a run inside this one left queued when it ended.
    void takeOver(const DeviceMeter& inner);

    const char* refusal = nullptr;

   private:
    // Hands the queue over and waits for the hand-over before; false when the run's time
    // ran out first.
    bool handOver();
    // Hands the queue over and waits for all of it.
    bool drain();
    bool refuse(const char* error);

    Media::DeviceWork::Ticket previous_;  // the last hand-over, not known to be done
    uint64_t previousPixels_ = 0;         // the work before it
    uint64_t previousBytes_ = 0;
    uint64_t pixels_ = 0;  // the work queued since
    uint64_t bytes_ = 0;
  };
  DeviceMeter deviceMeter_;
  Media::DeviceWork::Scope deviceScope_{&deviceMeter_};
  System::Log::CausedRecords causedRecords_;
  // What hold counts, by key.
  std::map<std::string, std::size_t, std::less<>> held_;
};

// While it lives, the memory bound of `memory` applies: around the script's own code.
class EnforcedMemory {
 public:
  explicit EnforcedMemory(ScriptMemory* memory) : memory_(memory) {
    if (memory_) memory_->enforced = true;
  }
  ~EnforcedMemory() {
    if (memory_) memory_->enforced = false;
  }
  EnforcedMemory(const EnforcedMemory&) = delete;
  EnforcedMemory& operator=(const EnforcedMemory&) = delete;

 private:
  ScriptMemory* memory_;
};

}  // namespace Plugin
