// The watchdog of the runs: the thread that forces the hook of a run past its end, through the
// run's own thread and a signal of its own, and interrupts a run held in a system call.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/pidfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "script/script_run_state.h"
#include "system/descriptor.h"
#include "system/log.h"
#include "system/try_lock.h"

namespace Plugin::Runs {

namespace {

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

}  // namespace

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

namespace {

// The thread that forces the hook of every run past its deadline, of every run once runs
// are being stopped, and of a run whose work was given up (the giver-up wakes it, at once or
// for the time it gives the work up from; a stop of every run is seen at its next look, every
// kStopPoll while runs go on). It sleeps while no run goes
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
    System::ObjectRunBudget::setRaiseNotice(nullptr);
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
    if (!thread_.joinable()) {
      thread_ = std::thread([this] { watch(); });
      System::ObjectRunBudget::setRaiseNotice(&lookAtGivenUpWork);
    }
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
  // Work was given up, or will be from a time on: the watchdog looks again at once, and
  // counts the time in when it means to wake. Nothing while no run goes on.
  void lookAgain() {
    {
      const std::lock_guard lock(mutex_);
      if (runs_.empty()) return;
      lookNow_ = true;
    }
    wake_.notify_one();
  }
  static void lookAtGivenUpWork() noexcept { instance().lookAgain(); }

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
          if (run->cancel)
            if (const auto givenUpFrom = run->cancel->raiseTime())
              next = std::min(next, *givenUpFrom);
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
      wake_.wait_until(lock, next, [this] { return quit_ || lookNow_; });
      lookNow_ = false;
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
  // Set when work was given up since the watchdog's last look (lookAgain).
  bool lookNow_ = false;
  // When the watchdog will look again by itself: the end of its timed wait, or never while
  // it sleeps without a run.
  std::chrono::steady_clock::time_point wakeAt_ = std::chrono::steady_clock::time_point::max();
  std::thread thread_;  // started by the first run
};

}  // namespace

void watchRun(ScriptRunBudget::Watched* run) { RunWatchdog::instance().add(run); }

void unwatchRun(ScriptRunBudget::Watched* run) { RunWatchdog::instance().remove(run); }

std::optional<std::vector<std::string>> watchedRunNames(std::chrono::milliseconds wait) {
  return RunWatchdog::instance().names(wait);
}

void noteRunCommand(ScriptMemory& memory, NotedCommand child) {
  RunWatchdog::instance().addChild(memory, child);
}

lua_State* switchWatchedThread(ScriptRunBudget::Watched* run, lua_State* thread) {
  return RunWatchdog::instance().switchThread(run, thread);
}

}  // namespace Plugin::Runs
