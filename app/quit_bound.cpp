#include "app/quit_bound.h"

#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "edit/edit_service.h"
#include "edit/resume_file.h"
#include "edit/undo_service.h"
#include "script/script_confinement.h"
#include "system/end_fence.h"
#include "system/log.h"
#include "system/logger.h"
#include "system/process_tree.h"
#include "system/quit_deadline.h"
#include "system/try_lock.h"

namespace App {
namespace {

constexpr const char* kPlace = "App::QuitBound";

// The runs in progress as one text, for the log.
std::string describeRuns(const std::optional<std::vector<std::string>>& runs) {
  if (!runs) return "not known (their list stayed locked)";
  if (runs->empty()) return "none";
  std::string text;
  for (const std::string& run : *runs) {
    if (!text.empty()) text += "; ";
    text += run;
  }
  return text;
}

// The time the orderly shut-down has. A test run of the sanitized build on a machine busy with
// other test programs may give it longer (VELUMO_ORDERLY_END_MS, in milliseconds), so that its
// ordinary ends, slow there, are not taken for held ones; the tests of the forced end give it
// the program's own.
std::chrono::milliseconds orderlyEnd() {
  const char* text = std::getenv("VELUMO_ORDERLY_END_MS");
  if (!text) return QuitBound::kOrderlyEnd;
  long value = 0;
  const char* const end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error != std::errc() || stop != end || value < 100 || value > 600000)
    return QuitBound::kOrderlyEnd;
  return std::chrono::milliseconds(value);
}

}  // namespace

// SIGTERM, then SIGKILL for those that still run after kCommandsGrace.
void endCommands() noexcept {
  constexpr auto kCommandsGrace = std::chrono::milliseconds(100);
  if (System::signalDescendants(SIGTERM) == 0) return;
  const auto deadline = std::chrono::steady_clock::now() + kCommandsGrace;
  while (std::chrono::steady_clock::now() < deadline) {
    ::usleep(10000);
    if (System::descendantProcesses().empty()) return;
  }
  System::signalDescendants(SIGKILL);
}

QuitBound::QuitBound()
    : deadline_(orderlyEnd(), std::chrono::seconds(kLongestSaveSeconds),
                [this](std::chrono::milliseconds armedFor) { forceEnd(armedFor); }) {}

void QuitBound::watchProject(Edit::EditService* edit) {
  const std::lock_guard lock(projectMutex_);
  edit_ = edit;
}

void QuitBound::noteUnsavedWork(bool unsaved) {
  const std::lock_guard lock(projectMutex_);
  unsaved_ = unsaved;
}

void QuitBound::enterStep(const char* step) noexcept {
  step_.store(step);
  // The forced end ends the process within its second (its alarm behind it).
  while (forcing_.load()) ::pause();
}

bool QuitBound::claimKeeping() noexcept {
  int unclaimed = kUnclaimed;
  return keeping_.compare_exchange_strong(unclaimed, kWriting);
}

void QuitBound::keepingDone(bool kept) noexcept { keeping_.store(kept ? kKept : kNotKept); }

void QuitBound::forceEnd(std::chrono::milliseconds armedFor) noexcept {
  // The orderly end stops at its next step from here on, and this thread takes the end over:
  // a fault on any other (the held one among them) stops that thread, not this end.
  forcing_.store(true);
  System::EndFence::raise();
  // The bound behind this one: should the forced end itself be held (its log lines wait for
  // a stream a stuck thread holds, or for a standard error nobody reads), the alarm a second
  // later ends the process with the same status, from whichever thread takes it.
  struct sigaction ending {};
  ending.sa_handler = [](int) { ::_exit(kForcedEndStatus); };
  sigemptyset(&ending.sa_mask);
  ::sigaction(SIGALRM, &ending, nullptr);
  // A save of the user's work under way (the resume file, the recovery backup of a large
  // project) is not a held end: cut short it keeps nothing, so it is waited for, as long as
  // the largest project takes, with the alarm behind the wait.
  ::alarm(kLongestSaveSeconds + kForcedEndSeconds);
  const auto waitingFrom = std::chrono::steady_clock::now();
  while (System::UserWorkSave::inProgress() &&
         std::chrono::steady_clock::now() - waitingFrom < std::chrono::seconds(kLongestSaveSeconds))
    ::usleep(20000);
  // Where the end was held and which script runs held it, as they are now: nothing below
  // may change them first.
  const char* const heldIn = step_.load();
  // Which script runs held the end: a run that a guard did not stop (a library call, an
  // error handler) holds its engine, and the render worker it runs on.
  const std::string runs =
      describeRuns(Plugin::ScriptRunBudget::runsInProgress(kLockWait));
  // The user's work first, before anything that can wait: every line the forced end logs
  // goes to the log file at once, and to standard error (which may be a pipe nobody reads)
  // only once all is done.
  System::Logger::WithoutStandardError quiet;
  const BackupOutcome backup = writeBackup();
  // From here the end's own second.
  ::alarm(kForcedEndSeconds);
  // The commands the program's scripts and plug-ins started end with it: asked first, killed
  // when they have not ended a moment later.
  endCommands();
  if (backup.sound) System::Log::info(kPlace, "%s", backup.text.c_str());
  else System::Log::error(kPlace, "%s", backup.text.c_str());
  System::Log::error(kPlace,
                     "the shut-down did not end within %lld ms of the quit; it was held in %s. "
                     "Script runs in progress: %s",
                     static_cast<long long>(armedFor.count()), heldIn, runs.c_str());
  System::Log::error(kPlace,
                     "the program ends without finishing its shut-down (status %d), %lld ms "
                     "after the quit",
                     kForcedEndStatus, static_cast<long long>(deadline_.sinceArmed().count()));
  quiet.writeHeldLines();
  // The log file and standard error are written unbuffered; standard output may hold lines.
  // Only when nobody holds it: a thread stuck in a write (a script's, into a pipe read
  // slowly) holds its stream's lock for as long, and a flush of every stream waited for it.
  if (::ftrylockfile(stdout) == 0) {
    ::fflush_unlocked(stdout);
    ::funlockfile(stdout);
  }
  // No destructor, no exit handler: they would wait for the threads that hold the end.
  std::_Exit(kForcedEndStatus);
}

QuitBound::BackupOutcome QuitBound::writeBackup() noexcept {
  try {
    // The UI thread holds this only a moment, to hand over or take back the edit service; a
    // UI thread that wants it later waits here until the process ends.
    std::unique_lock watch(projectMutex_, std::defer_lock);
    if (!System::tryLockWithin(watch, kLockWait))
      return {false, "no recovery backup: the project could not be reached"};
    if (!edit_) return {true, "no recovery backup: the project was released in order"};
    // One backup for one end: what the orderly end kept (or could keep nowhere) is not
    // written again.
    if (!claimKeeping()) {
      switch (keeping_.load()) {
        case kKept:
          return {true, "the orderly end wrote the recovery backup"};
        case kNotKept:
          return {false, "the orderly end could keep the unsaved work nowhere; not tried again"};
        default:
          return {false, "no recovery backup: the orderly end's is still being written"};
      }
    }
    // Only the UI thread changes the project, inside an edit-update scope that holds the edit
    // lock exclusively: a render worker stuck in a frame holds it shared, which does not
    // stop this. A UI thread stuck inside an edit leaves the project half-changed: no backup.
    const auto read = edit_->tryLockRead(kLockWait);
    if (!read.owns_lock()) return {false, "no recovery backup: an edit held the project"};
    // The exit's save found the project too large: so would this write, as long to fail.
    if (edit_->projectSession().exitSaveTooLarge.load()) {
      keepingDone(false);
      return {false, "no recovery backup: the project is too large to be written; not tried "
                     "again"};
    }
    // Noted when the shut-down began; when the UI thread never got there, it has not changed
    // the flag since it became stuck.
    const bool unsaved =
        unsaved_.value_or(edit_->undoService && edit_->undoService->modified());
    if (!unsaved) {
      keepingDone(false);
      return {true, "no unsaved work: no recovery backup"};
    }
    const Edit::RecoveryBackupResult kept =
        Edit::saveRecoveryBackupAnywhere(edit_->project, "QuitBackup", kPlace);
    keepingDone(!kept.path.empty());
    if (kept.path.empty())
      return {false, "the recovery backup could not be written. Tried: " + kept.refusalText()};
    return {true, "the unsaved work is kept in " + kept.path};
  } catch (const std::exception& failure) {
    return {false, std::string("no recovery backup.\n") + failure.what()};
  }
}

}  // namespace App
