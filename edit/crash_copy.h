#pragma once
// Keeps the saved form of unsaved work ready in memory, for a crash to write
// (system/crash_keep.h). A crash runs none of the end's saves: without this the work since
// the last automatic backup would be lost.
//
// A UI-thread timer looks every kTickMs whether edits ended since the last copy while the
// project holds unsaved work; then a thread of its own writes the project into memory under
// the edit lock held shared, and hands the bytes over with the places a crash tries for them,
// in the quit backup's order: %Backup%/CrashBackup_<time stamp>-<pid>.vlp2 (offered by the
// next start), then velumo2-CrashBackup_<time stamp>-<pid>.vlp2 in each of the quit backup's
// other folders (TMPDIR, /tmp, the home folder). The window never waits for it: an edit that
// begins while the copy is written makes it let go of the lock at once (the copy is made
// again at the next tick), so a large project's copy costs the window nothing; meanwhile a
// crash keeps the copy before and says which edits it misses. Once nothing is unsaved, the
// copy is dropped, and a copy asked for before is not taken.
//
// A project too large to be written is found so once: no copy is tried again in that run (a
// crash says why it has none), and the exit does not write the project again as it stood then
// (foundTooLarge). The exit stops a copy under way: its bytes would come too late for a crash
// of the end, which still writes the copy before.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "system/timer.h"
#include "system/worker_thread.h"

namespace Edit {

class EditService;

class CrashCopy {
 public:
  static constexpr uint32_t kTickMs = 250;

  explicit CrashCopy(EditService& edit) : edit_(edit) {}
  // Waits for a copy being written, then drops nothing: a crash during the rest of the end
  // still writes the last copy.
  ~CrashCopy();
  CrashCopy(const CrashCopy&) = delete;
  CrashCopy& operator=(const CrashCopy&) = delete;

  // UI thread: starts the timer (at the program's start; the cut copies a killed crash left
  // are removed first) and stops it and the copy under way (at its exit).
  void start();
  void stop();
  // Whether a copy found the project, as it stands now (no edit ended since), too large to be
  // written.
  bool foundTooLarge() const;
  // Another project replaced the one the copies were of (opened, or new): what was found of
  // that one (too large to be written) says nothing of this one.
  void projectReplaced();
  // UI thread: one look, as the timer makes it.
  void tick();
  // Waits until the copy asked for last is written or given up (tests).
  void waitForCopy();

 private:
  // Hands a crash the newest automatic backup when it changed (UI thread).
  void lookUpAutomaticBackup();

  EditService& edit_;
  // The edit generation the last copy was asked for at; none after a drop.
  std::optional<uint64_t> askedAt_;
  // A copy is being written; one that gave up asks for the next tick to try again.
  std::atomic<bool> busy_{false};
  std::atomic<bool> givenUp_{false};
  // A copy of the unsaved work is ready (said once in the log until it is dropped).
  std::atomic<bool> ready_{false};
  // The exit came: a copy under way gives up.
  std::atomic<bool> stopping_{false};
  // The edit generation a copy found the project too large at; none until then.
  std::atomic<bool> tooLarge_{false};
  std::atomic<uint64_t> tooLargeAt_{0};
  // The last automatic backup a crash names, as last looked up.
  std::optional<std::string> automaticBackup_;
  System::Timer timer_;
  std::unique_ptr<Worker::WorkerThread> worker_;  // last: stopped before what it uses goes
};

}  // namespace Edit
