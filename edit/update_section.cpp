#include "edit/update_section.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "edit/edit_service.h"
#include "edit/edit_ui.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "edit/undo_service.h"
#include "system/crash_keep.h"
#include "system/event_service.h"
#include "system/log.h"
#include "system/preview_work.h"
#include "system/try_lock.h"

namespace Edit {

namespace {

// How long the edit then waits for the work given up to let the lock go before the wait may
// show itself: a script run given up ends at its next look at its clock (a tenth of a second).
constexpr std::chrono::milliseconds kGivenUpEnds{100};
// How much longer it waits, the window answering, before it shows the wait: a draw given up
// ends with its piece of device work, which several large blurs on a busy machine make last
// up to a second.
constexpr std::chrono::milliseconds kGivenUpGrace{1500};

}  // namespace

std::chrono::steady_clock::duration UpdateSection::previewWait(
    std::chrono::steady_clock::duration sinceLastEdit) {
  return std::clamp<std::chrono::steady_clock::duration>(sinceLastEdit,
                                                         std::chrono::steady_clock::duration::zero(),
                                                         kPreviewGrace);
}

UpdateSection::UpdateSection(EditService& service)
    : scene(service.currentScene_), service_(&service), lock_(service.lock_, std::defer_lock) {
  // A frame or a sound block of the preview holds the lock shared while it is made, which a
  // script can make last its whole time budget. Given up, it lets go of the lock at once;
  // what begins until the lock is had is given up too, so that no frame of the preview comes
  // in between. The edit's change then asks for the frame again. Work known to outlast the
  // wait (a frame given up already, or the slow frame that the last edit gave up, asked for
  // again) is given up at once: keys typed one after another would each wait for it. Other
  // work is waited for no longer than the user took since the last edit: an edit that comes
  // while the frame the last one asked for is still drawn does not wait out that frame, so
  // that keys typed faster than frames are drawn never pile up behind them.
  // The preview overdue for a frame (edits have given its frames up for a while) lets the
  // frame under way end within the whole wait, so that a value dragged over a heavy scene
  // still shows frames as it goes, about twice a second.
  // The waits answer the window manager and draw, the user's input held until the edit.
  service.editsBegun_.fetch_add(1, std::memory_order_acq_rel);
  const auto take = [this] { return lock_.try_lock(); };
  if (!lock_.try_lock() &&
      (System::PreviewGivenUp::knownSlow() ||
       !editUi().waitForEditLockQuietly(
           take, std::chrono::duration_cast<std::chrono::milliseconds>(
                     System::PreviewGivenUp::overdue()
                         ? kPreviewGrace
                         : previewWait(std::chrono::steady_clock::now() -
                                       service.lastEditEnd_))))) {
    const System::PreviewGivenUp givenUp;
    // What still holds the lock after that ends with its piece of device work, or cannot be
    // given up (a script stuck inside a call of a library, a frame of an export): the wait
    // then shows itself once it lasts.
    if (!editUi().waitForEditLockQuietly(take, kGivenUpEnds) &&
        !editUi().waitForEditLock(take, kGivenUpGrace) &&
        !System::tryLockWithin(lock_, kGivenUpGrace)) {
      System::Log::warn("Edit::UpdateSection", "%s", kEditWaitsLine);
      lock_.lock();
    }
  }
  service.updateOpen_ = true;
  // Counted once it holds the lock: a copy read under the lock holds every edit counted.
  System::CrashKeep::editBegun();
  scripts_.emplace();
}

void UpdateSection::releaseLock() noexcept {
  scripts_.reset();
  if (lock_.owns_lock()) {
    lock_.unlock();
    service_->updateOpen_ = false;
    ++service_->editGeneration_;
    service_->lastEditEnd_ = std::chrono::steady_clock::now();
  }
}

UpdateSection::~UpdateSection() {
  if (closed_) return;
  // An exception is unwinding through the command (or it forgot to close): the edit is
  // finished all the same, so what was changed and recorded stays undoable and the windows
  // and listeners hear of it. Nothing may leave a destructor; a failure is logged instead.
  // A commit that fails has dropped its step already.
  try {
    close();
  } catch (const std::exception& exception) {
    System::Log::error("Edit::UpdateSection::~UpdateSection", "closing the update failed.\n%s",
                       exception.what());
  } catch (...) {
    System::Log::error("Edit::UpdateSection::~UpdateSection", "closing the update failed.");
  }
}

void UpdateSection::beginUndo() {
  if (undoOpen) return;
  undoOpen = true;
  if (service_->undoService) service_->undoService->beginStep();
}

void UpdateSection::close() {
  if (closed_) return;
  closed_ = true;
  // Read before the lock goes: a listener may open the next scope.
  const bool leavesPlayer = service_->updateLeavesPlayer_;

  // The work under the lock. A failure still lets the lock go before it travels on.
  std::exception_ptr failure;
  bool selectionChanged = false;
  try {
    if (updateLayer && scene) scene->update();
    if (scene) {
      if (scene->focusObject && scene->focusObject->layer == -1) {
        scene->focusObject.reset();
        notifyFocus = true;
      }
      // Commands act on the selection: a removed object must not stay in it.
      selectionChanged = scene->selection.dropRemoved();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (undoOpen) {
    undoOpen = false;
    try {
      if (service_->undoService) service_->undoService->commit();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  releaseLock();

  // Whatever happens below, the scope lets its scene and object go.
  struct Release {
    UpdateSection& scope;
    ~Release() {
      scope.object.reset();
      scope.scene.reset();
    }
  } release{*this};
  if (failure) std::rethrow_exception(failure);

  editUi().refreshSettingWindows(*this);

  Event::EventService* events = service_->eventService;
  if (!events) return;
  // Told to the listeners while they run (events fired inside them included), whatever
  // they throw.
  struct LeavePlayer {
    bool& flag;
    const bool saved;
    LeavePlayer(bool& flag, bool set) : flag(flag), saved(flag) { flag = set; }
    ~LeavePlayer() { flag = saved; }
  } leavePlayer{service_->changeLeavesPlayer_, leavesPlayer};
  if (notifyObject) events->editDataChanged().fire(object);
  if (notifyLayer) events->layersChanged().fire();
  if (notifyScene) events->sceneChanged().fire(sceneId);
  if (notifyFocus) {
    const std::shared_ptr<Object> focus = scene ? scene->focusObject.shared() : nullptr;
    events->focusObjectChanged().fire(focus);
  }
  if (notifyFrame && scene) events->cursorFrameChanged().fire(scene->cursorFrame);
  if (selectionChanged) events->selectionChanged().fire();
}

ReadSection::ReadSection(std::shared_mutex& lock, const std::shared_ptr<Scene>& currentScene)
    : lock_(lock) {
  // Copied under the lock: the UI thread switches scenes only while it holds it exclusively.
  scene = currentScene;
}

ReadSection::~ReadSection() {
  lock_.unlock();
  scene.reset();
}

}  // namespace Edit
