#include "edit/crash_copy.h"

#include <unistd.h>

#include <chrono>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "edit/edit_service.h"
#include "edit/file_history.h"
#include "edit/resume_file.h"
#include "edit/scene.h"
#include "edit/undo_service.h"
#include "system/crash_keep.h"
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

// The first of the places that can take the copy: the backup folder (made when missing), or,
// when it cannot be had, the folders the quit's backup falls back to. Empty: none.
std::string choosePlace(const std::string& backup, const std::vector<std::string>& fallbacks) {
  const auto folder = backup.find_last_of('/');
  try {
    if (folder != std::string::npos) System::File::createDirectory(backup.substr(0, folder));
    return backup;
  } catch (const std::exception& failure) {
    System::Log::warn(kPlace, "the backup folder cannot take the copy for a crash.\n%s",
                      failure.what());
  }
  for (const std::string& path : fallbacks) {
    const std::string inside = path.substr(0, path.find_last_of('/'));
    if (::access(inside.c_str(), W_OK | X_OK) == 0) return path;
  }
  return {};
}

}  // namespace

void CrashCopy::start() {
  try {
    System::CrashKeep::setBackupFolder(System::FileName::getVariable("%Backup%"));
    if (!worker_) worker_ = std::make_unique<Worker::WorkerThread>("CrashCopy");
    timer_.set(kTickMs, [this] { tick(); });
  } catch (const std::exception& failure) {
    // The program runs on; a crash keeps only the automatic backup then.
    System::Log::error(kPlace, "no copy for a crash will be made.\n%s", failure.what());
  }
}

void CrashCopy::stop() { timer_.clear(); }

void CrashCopy::tick() {
  if (!edit_.undoService || !edit_.undoService->modified()) {
    // Saved (or nothing was ever changed): a crash has nothing to keep.
    // Each look: a copy asked for before the save is not taken when it lands.
    System::CrashKeep::drop();
    askedAt_.reset();
    ready_.store(false);
    return;
  }
  if (!worker_ || busy_.load()) return;
  const uint64_t generation = edit_.editGeneration();
  if (askedAt_ == generation && !givenUp_.exchange(false)) return;
  // What the UI thread changes outside an edit scope is read here, on its own thread.
  Project::SavedTextFrame frame;
  frame.path = edit_.project.path;
  frame.damagedFile = edit_.project.damagedFile;
  for (const auto& [id, scene] : edit_.project.scenes)
    if (scene) frame.focus.emplace(id, scene->focusObject.get());
  std::string target;
  std::vector<std::string> fallbacks;
  try {
    target = makeBackupFilePath("CrashBackup");
    for (const std::string& folder : recoveryFallbackFolders())
      fallbacks.push_back(withProcessId(System::FileName::makeTimeStampName(
          folder + "/", "velumo2-CrashBackup", "vlp2")));
  } catch (const std::exception& failure) {
    System::Log::warn(kPlace, "no copy for a crash.\n%s", failure.what());
    return;
  }
  askedAt_ = generation;
  busy_.store(true);
  // A save or a drop from now on makes the copy stale: it is not taken when it lands.
  const uint64_t drops = System::CrashKeep::drops();
  worker_->addTask(0, [this, frame = std::move(frame), target = std::move(target),
                       fallbacks = std::move(fallbacks), drops]() mutable {
    bool givenUp = true;
    try {
      // No place: a crash says so, and the next look tries again.
      const std::string place = choosePlace(target, fallbacks);
      System::CrashKeep::setNoPlace(place.empty());
      std::shared_lock read =
          place.empty() ? std::shared_lock<std::shared_mutex>() : edit_.tryLockRead(kLockWait);
      if (read.owns_lock()) {
        const uint64_t begun = edit_.editsBegun();
        System::CrashKeep::Held held = System::CrashKeep::heldNow();
        held.drops = drops;
        std::optional<std::string> text = edit_.project.saveToText(
            frame, [this, begun] { return edit_.editsBegun() == begun; });
        read.unlock();
        if (text) {
          givenUp = false;
          if (System::CrashKeep::prepare(std::move(*text), place, held) &&
              !ready_.exchange(true))
            System::Log::info(kPlace, "a crash from now on keeps the unsaved work");
        }
      }
    } catch (const std::exception& failure) {
      // Too large to be read back, or no folder for it: a crash keeps the copy before.
      System::Log::warn(kPlace, "no copy for a crash.\n%s", failure.what());
      givenUp = false;
    }
    givenUp_.store(givenUp);
    busy_.store(false);
  });
}

void CrashCopy::waitForCopy() {
  if (worker_) worker_->waitAllTasks();
}

}  // namespace Edit
