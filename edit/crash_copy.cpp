#include "edit/crash_copy.h"

#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include "edit/edit_service.h"
#include "edit/file_history.h"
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

void CrashCopy::start() {
  try {
    if (!worker_) worker_ = std::make_unique<Worker::WorkerThread>("CrashCopy");
    timer_.set(kTickMs, [this] { tick(); });
  } catch (const std::exception& failure) {
    // The program runs on; a crash keeps only the automatic backup then.
    System::Log::error(kPlace, "no copy for a crash will be made.\n%s", failure.what());
  }
}

void CrashCopy::stop() { timer_.clear(); }

void CrashCopy::tick() {
  if (!edit_.undoService || !edit_.undoService->modified) {
    // Saved (or nothing was ever changed): a crash has nothing to keep.
    if (askedAt_) System::CrashKeep::drop();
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
  try {
    target = makeBackupFilePath("CrashBackup");
  } catch (const std::exception& failure) {
    System::Log::warn(kPlace, "no copy for a crash.\n%s", failure.what());
    return;
  }
  askedAt_ = generation;
  busy_.store(true);
  worker_->addTask(0, [this, frame = std::move(frame), target = std::move(target)]() mutable {
    bool givenUp = true;
    try {
      std::shared_lock read = edit_.tryLockRead(kLockWait);
      if (read.owns_lock()) {
        const uint64_t begun = edit_.editsBegun();
        std::optional<std::string> text = edit_.project.saveToText(
            frame, [this, begun] { return edit_.editsBegun() == begun; });
        read.unlock();
        if (text) {
          const auto folder = target.find_last_of('/');
          if (folder != std::string::npos) System::File::createDirectory(target.substr(0, folder));
          System::CrashKeep::prepare(std::move(*text), std::move(target));
          givenUp = false;
          if (!ready_.exchange(true))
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
