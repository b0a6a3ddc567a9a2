#include "edit/crash_copy.h"

#include <cerrno>
#include <chrono>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "edit/edit_service.h"
#include "edit/file_history.h"
#include "edit/project_session.h"
#include "edit/resume_file.h"
#include "edit/scene.h"
#include "edit/undo_service.h"
#include "system/crash_keep.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/log.h"

namespace Edit {
namespace {

constexpr const char* kPlace = "Edit::CrashCopy";
// How long the copy waits for the edit lock: a frame of the preview may hold it.
constexpr std::chrono::milliseconds kLockWait{200};

}  // namespace

CrashCopy::~CrashCopy() {
  timer_.clear();
  worker_.reset();
}

namespace {

// The newest automatic backup the backup history knows that exists as a file; empty: none.
std::string newestAutomaticBackup(const BackupHistory& history) {
  constexpr std::string_view kPrefix = "AutoBackup_";
  std::string newest;
  for (const std::string& path : history.entries) {
    const std::string_view name = std::string_view(path).substr(path.find_last_of('/') + 1);
    if (!name.starts_with(kPrefix)) continue;
    if (!newest.empty() && backupTimeStamp(path) <= backupTimeStamp(newest)) continue;
    if (System::File::isRegular(path)) newest = path;
  }
  return newest;
}

}  // namespace

void CrashCopy::start() {
  try {
    // What a crash of an earlier run (or a run of an earlier version) left of a copy cut off by
    // a kill; never one of a program that still runs.
    System::CrashKeep::removeCutCopies(System::FileName::getVariable("%Backup%"),
                                       recoveryFallbackFolders());
    stopping_.store(false);
    if (!tooLarge_.load()) System::CrashKeep::setNoCopy(System::CrashKeep::NoCopy::Unknown);
    lookUpAutomaticBackup();
    if (!worker_) worker_ = std::make_unique<Worker::WorkerThread>("CrashCopy");
    timer_.set(kTickMs, [this] { tick(); });
  } catch (const std::exception& failure) {
    // The program runs on; a crash keeps only the automatic backup then.
    System::Log::error(kPlace, "no copy for a crash will be made.\n%s", failure.what());
  }
}

void CrashCopy::stop() {
  timer_.clear();
  stopping_.store(true);
}

bool CrashCopy::foundTooLarge() const {
  return tooLarge_.load() && tooLargeAt_.load() == edit_.editGeneration();
}

void CrashCopy::projectReplaced() {
  if (!tooLarge_.exchange(false)) return;
  tooLargeAt_.store(0);
  askedAt_.reset();
  System::CrashKeep::setNoCopy(System::CrashKeep::NoCopy::Unknown);
}

void CrashCopy::lookUpAutomaticBackup() {
  std::string newest = newestAutomaticBackup(edit_.projectSession().backupHistory);
  if (automaticBackup_ == newest) return;
  System::CrashKeep::setLastAutomaticBackup(newest);
  automaticBackup_ = std::move(newest);
}

void CrashCopy::tick() {
  // The automatic backup a crash would name, once the timer wrote one or trimmed it away.
  lookUpAutomaticBackup();
  if (!edit_.undoService || !edit_.undoService->modified()) {
    // Saved (or nothing was ever changed): a crash has nothing to keep.
    // Each look: a copy asked for before the save is not taken when it lands.
    System::CrashKeep::drop();
    askedAt_.reset();
    ready_.store(false);
    return;
  }
  // Too large once, too large for every later copy of this run: each would take as long to
  // fail.
  if (!worker_ || busy_.load() || tooLarge_.load() || stopping_.load()) return;
  const uint64_t generation = edit_.editGeneration();
  if (askedAt_ == generation && !givenUp_.exchange(false)) return;
  // What the UI thread changes outside an edit scope is read here, on its own thread.
  Project::SavedTextFrame frame;
  frame.path = edit_.project.path;
  frame.damagedFile = edit_.project.damagedFile;
  for (const auto& [id, scene] : edit_.project.scenes)
    if (scene) frame.focus.emplace(id, scene->focusObject.get());
  // The places a crash tries, in the order the quit's backup tries them.
  std::vector<System::CrashKeep::Place> places;
  try {
    places.push_back({makeBackupFilePath("CrashBackup"), true});
    for (const std::string& folder : recoveryFallbackFolders())
      places.push_back({withProcessId(System::FileName::makeTimeStampName(
                            folder + "/", "velumo2-CrashBackup", "vlp2")),
                        false});
  } catch (const std::exception& failure) {
    System::Log::warn(kPlace, "no copy for a crash.\n%s", failure.what());
    return;
  }
  askedAt_ = generation;
  busy_.store(true);
  // A save or a drop from now on makes the copy stale: it is not taken when it lands.
  const uint64_t drops = System::CrashKeep::drops();
  worker_->addTask(0, [this, frame = std::move(frame), places = std::move(places), drops,
                       generation]() mutable {
    bool givenUp = true;
    try {
      // The backup folder, made again when it went; when it cannot be, a crash finds so and
      // goes on to the next place.
      const std::string& backup = places.front().path;
      try {
        System::File::createDirectory(backup.substr(0, backup.find_last_of('/')));
      } catch (const std::exception& failure) {
        System::Log::warn(kPlace, "the backup folder cannot take the copy for a crash.\n%s",
                          failure.what());
      }
      std::shared_lock read = edit_.tryLockRead(kLockWait);
      if (read.owns_lock()) {
        const uint64_t begun = edit_.editsBegun();
        System::CrashKeep::Held held = System::CrashKeep::heldNow();
        held.drops = drops;
        std::optional<std::string> text = edit_.project.saveToText(frame, [this, begun] {
          return edit_.editsBegun() == begun && !stopping_.load();
        });
        read.unlock();
        if (text) {
          givenUp = false;
          if (System::CrashKeep::prepare(std::move(*text), std::move(places), held) &&
              !ready_.exchange(true))
            System::Log::info(kPlace, "a crash from now on keeps the unsaved work");
        }
      }
    } catch (const std::exception& failure) {
      givenUp = false;
      if (System::failedWithErrno(failure, EFBIG)) {
        // Past the size a project file may hold: so is every later copy, and the exit's save
        // of the project as it stands.
        tooLargeAt_.store(generation);
        tooLarge_.store(true);
        System::CrashKeep::setNoCopy(System::CrashKeep::NoCopy::TooLarge);
        System::Log::warn(kPlace, "no copy for a crash: the project is too large to be "
                          "written; none is tried again.\n%s", failure.what());
      } else {
        // No memory for it: a crash keeps the copy before.
        System::Log::warn(kPlace, "no copy for a crash.\n%s", failure.what());
      }
    }
    givenUp_.store(givenUp);
    busy_.store(false);
  });
}

void CrashCopy::waitForCopy() {
  if (worker_) worker_->waitAllTasks();
}

}  // namespace Edit
