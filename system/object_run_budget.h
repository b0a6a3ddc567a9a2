#pragma once
// The time budget that every script run for one object in one frame shares. A render worker
// opens one around an object's draw, and the text layout one around a text's script blocks:
// however many runs happen inside (a thousand blocks of one text, a script that applies a
// script filter that applies another), together they get one run's time, counted from the
// moment the outermost scope opened. Scopes nest: an inner one joins the outer one's budget.
// The records those runs cause share one bound of the log in the same way
// (Log::CausedRecords::SharedBound). Thread-local: scopes of other threads are their own.
//
// The work a thread does for someone else (an object's draw for the preview's frame) can also
// be given up from another thread before its budget is spent: while a Cancellable section
// lives, raising its Cancel makes every run of the thread expire at its next look at its
// budget, as if its time were up.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "system/exception.h"
#include "system/log.h"

namespace System {

class ObjectRunBudget {
 public:
  ObjectRunBudget();
  ~ObjectRunBudget();
  ObjectRunBudget(const ObjectRunBudget&) = delete;
  ObjectRunBudget& operator=(const ObjectRunBudget&) = delete;

  // When the outermost scope of this thread opened; none outside every scope.
  static std::optional<std::chrono::steady_clock::time_point> start();

  // The most time a run of this thread may take, and the scopes of this thread together, in
  // place of a run's whole budget when that is longer; none (the whole budget) unless set.
  // The UI thread's: the window waits on no project code longer than kInteractiveRun. What a
  // run that met it would have given is taken from elsewhere (runsCutShort tells when).
  static constexpr std::chrono::milliseconds kInteractiveRun{150};
  static void setThreadLimit(std::optional<std::chrono::milliseconds> limit);
  static std::optional<std::chrono::milliseconds> threadLimit();
  // How many runs of this thread so far ended for their time (or their work given up, or
  // the program's end) or could not be made (HeldElsewhere): work that ran scripts compares
  // it before and after to know whether what they gave is whole.
  static uint64_t runsCutShort();
  // Notes a run of this thread that ended so (the script host, at the run's end; the layout
  // of a text, stopped for its time).
  static void noteRunCutShort();
  // How long this thread waited so far for what another thread's run held (a script
  // engine): time its own runs did not use. Work that times its runs takes it off.
  static std::chrono::steady_clock::duration waitedElsewhere();
  static void noteWaitedElsewhere(std::chrono::steady_clock::duration waited);

  // The time one object's work in a frame may take: a script run's whole budget, which the
  // scripting host keeps here (5 s until it sets another). The scopes' work outside the runs
  // (the layout of a text that the runs printed) counts against it too.
  static void setWholeRun(std::chrono::milliseconds time);
  static std::chrono::milliseconds wholeRun();
  // The pace of keys typed quickly, one after the other (25 a second): an edit whose work
  // takes longer than this at each key makes the window fall behind the keys, however far
  // within kInteractiveRun each stays. Work found to take longer is done on another thread
  // from the next key on.
  static constexpr std::chrono::milliseconds kKeyPace{40};
  // Whether the work of this thread is to stop now: it was given up (cancelled), the program
  // is ending (a quit signal), or, when `timed`, the time of its scopes is up (the whole run's
  // from the outermost scope's start, or the thread's limit when that is less). False outside
  // every scope but for the first two. Work that runs long on what the scripts gave, outside
  // their runs, looks at it between its pieces; it costs a look at the clock.
  static bool spent(bool timed);

  // Raised once, from any thread, by whoever gives the work up, at once or from a time on;
  // never lowered again.
  class Cancel {
   public:
    // Work given up only as a whole (an export's frame when the user stops the export): until
    // it is raised, its work fails whole (failsWhole) as work without a cancel does.
    enum class Kind : uint8_t { GivenUpInParts, GivenUpWhole };
    Cancel() = default;
    explicit Cancel(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    void raise();
    // Raised from `when` on (or from an earlier time asked before).
    void raiseAt(std::chrono::steady_clock::time_point when);
    bool raised() const;
    // Since when it is raised; none while it is not.
    std::optional<std::chrono::steady_clock::time_point> raisedSince() const;
    // When it is raised or will be; none while no time is set.
    std::optional<std::chrono::steady_clock::time_point> raiseTime() const;

   private:
    Kind kind_ = Kind::GivenUpInParts;
    std::atomic<bool> raised_{false};
    // The time it is raised from, in ticks of the steady clock; never while at its maximum.
    std::atomic<std::chrono::steady_clock::rep> raisedFrom_{
        std::chrono::steady_clock::time_point::max().time_since_epoch().count()};
  };

  // Called, on the thread that raises it, each time a Cancel is raised or given a time: whoever
  // ends the runs of work given up (the script host's watchdog) looks at once rather than at
  // its next look. Null (the default): nobody is told, runs end at their own next look.
  using RaiseNotice = void (*)() noexcept;
  static void setRaiseNotice(RaiseNotice notice);

  // While it lives, the runs of this thread are given up when `cancel` (null: never) is
  // raised. `cancel` outlives the section. Sections nest: the innermost one's cancel holds.
  class Cancellable {
   public:
    explicit Cancellable(const Cancel* cancel);
    ~Cancellable();
    Cancellable(const Cancellable&) = delete;
    Cancellable& operator=(const Cancellable&) = delete;

   private:
    const Cancel* saved_;
  };

  // The cancel of this thread's innermost section; null outside every section.
  static const Cancel* cancel();
  // Whether the work of this thread has been given up.
  static bool cancelled();

  // A run that could not be made because another run held what it needs past that run's
  // time (a script engine held by a run stuck in a call). It passes: later work gets it again.
  class HeldElsewhere : public Exception {
   public:
    explicit HeldElsewhere(const std::string& text);
  };
  // Whether work of this thread that met HeldElsewhere must fail with it: a render worker's
  // work that is never given up in part (inside a Cancellable section without a cancel, or
  // with one given up only whole: an exported frame) fails rather than lose a part; the
  // preview's work (given up when the user moves on), a copy to the clipboard (given up by an
  // edit; its frame still fails whole when a part went without) and work outside the render
  // workers go on without it.
  static bool failsWhole();
  // How many parts the work of this thread went without so far (each HeldElsewhere made
  // counts one): a picture drawn meanwhile is not kept as if whole.
  static uint64_t partsWentWithout();
  // Why the last of them could not be made (its HeldElsewhere's text, which names the run and
  // the run that held what it needed); empty before the first.
  static const std::string& lastPartWentWithout();

 private:
  // The records the runs inside the scopes cause share one bound (the outermost scope's).
  Log::CausedRecords::SharedBound logBound_;
};

}  // namespace System
