#pragma once
// The bound on the program's end. Once a quit is asked (a quit signal, the window's close
// once its question about unsaved work is answered, an exit() the program did not call, or
// the end of the event loop for any other reason) the process ends within five seconds,
// whatever a script run, a draw or the graphics device's queue is doing, unless the user's
// work is being written then: a save cut short keeps nothing, so that one is waited for
// (kLongestSaveSeconds at most). The orderly shut-down comes first and has kOrderlyEnd beside
// the time its saves of the user's work take (a large project's resume file takes seconds,
// and an end whose saves all succeeded is not a held one). When it has not finished by then,
// a thread of the bound's own ends the program: it writes a recovery backup of the project
// when it held unsaved work when the quit began and no other end has kept it, nor found it
// too large to be written (its lines to the log file alone: standard error may be a pipe
// nobody reads), ends the commands the program started, logs where the shut-down was held and
// which script runs were in progress, and ends the process with kForcedEndStatus.
// It waits for no script engine and no render worker, and for a lock that a stuck thread
// could hold only a moment (kLockWait).
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "system/quit_deadline.h"

namespace Edit {
class EditService;
}

namespace App {

// Ends the processes the program started (its scripts' commands): asked first, killed when
// they have not ended a moment later.
void endCommands() noexcept;

class QuitBound {
 public:
  static constexpr std::chrono::milliseconds kOrderlyEnd{4000};
  // How long the forced end tries each lock it needs: the script runs' list, the hand-over of
  // the edit service and the edit lock. The three tries, the log and the backup's writing fit
  // in the second left of the five.
  static constexpr std::chrono::milliseconds kLockWait{200};
  // The status of a forced end: the orderly end (status 0) did not happen, and what it keeps
  // (the settings, the resume file, the recent files) may not have been written.
  static constexpr int kForcedEndStatus = 1;
  // The second left of the five: a forced end that something holds past it (a stream that
  // a stuck thread holds, a standard error nobody reads) is ended by the system (SIGALRM).
  static constexpr unsigned kForcedEndSeconds = 1;
  // How long the forced end waits for a save of the user's work that is under way, and gives
  // its own recovery backup, and how much time such saves add to the orderly end's: a
  // project of the largest size the program reads takes seconds.
  static constexpr unsigned kLongestSaveSeconds = 120;

  QuitBound();
  // The orderly end finished: the bound is lifted, and its thread ends.
  ~QuitBound() = default;
  QuitBound(const QuitBound&) = delete;
  QuitBound& operator=(const QuitBound&) = delete;

  // Starts the time; a later call changes nothing. Async-signal-safe.
  void arm() noexcept { deadline_.arm(); }
  bool armed() const noexcept { return deadline_.armed(); }
  // How long ago the quit was asked, by the program's clock (0 before).
  std::chrono::milliseconds sinceQuit() const noexcept { return deadline_.sinceArmed(); }
  // UI thread: what the orderly shut-down does now (a text that lives for ever), logged when
  // the end is forced there. Once the forced end has begun, the shut-down goes no further:
  // the calling thread waits here for the process to end, so that the two never write the
  // end's files at once (a held run that the forced end frees would let it go on).
  void enterStep(const char* step) noexcept;
  // UI thread: the edit service whose project a forced end backs up, from its start until it
  // is released (null). Waits while a forced end reads the project.
  void watchProject(Edit::EditService* edit);
  // UI thread, when the orderly shut-down begins: whether the project holds unsaved work. The
  // shut-down's own steps may save the project to the resume file, which clears the
  // project's modified flag; a forced end goes by what it was when the quit began.
  void noteUnsavedWork(bool unsaved);
  // One end, one recovery backup: whoever keeps the unsaved work (the orderly end, the end
  // an exit() call brings, the forced end) claims it first. False when another did already:
  // the caller writes nothing. A claim is ended by keepingDone, with whether the work was
  // kept; a forced end after a failed one does not try the same folders again.
  bool claimKeeping() noexcept;
  void keepingDone(bool kept) noexcept;

 private:
  // The deadline's thread: takes the end over (system/end_fence.h: a fault on another thread
  // no longer ends the process), backs the project up, logs and ends the process.
  [[noreturn]] void forceEnd(std::chrono::milliseconds armedFor) noexcept;
  // What the backup came to, logged once the backup is done.
  struct BackupOutcome {
    bool sound = true;  // false: work that should have been kept was not
    std::string text;
  };
  BackupOutcome writeBackup() noexcept;

  std::atomic<const char*> step_{"the event loop"};
  std::mutex projectMutex_;
  Edit::EditService* edit_ = nullptr;
  std::optional<bool> unsaved_;
  // Who keeps the work, and how it went.
  enum Keeping : int { kUnclaimed, kWriting, kKept, kNotKept };
  std::atomic<int> keeping_{kUnclaimed};
  // Set as the forced end begins.
  std::atomic<bool> forcing_{false};
  System::QuitDeadline deadline_;  // last: its thread ends before what it uses goes
};

}  // namespace App
