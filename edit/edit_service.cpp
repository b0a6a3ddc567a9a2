/*
 * Opens the scopes on the edit lock, switches the current scene, and changes that scene's focus,
 * cursor and selection. The focus, cursor and selection functions use currentScene_ without a null
 * check, which holds because the constructor makes scene 0 current. They store the new state first
 * and fire the event afterwards, so listeners read the new value. The event and undo services may
 * be absent, and the calls to them are then skipped.
 */
#include "edit/edit_service.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>
#include <regex>
#include <string>
#include <system_error>

#include "edit/edit_limits.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "edit/selection_input.h"
#include "edit/undo_service.h"
#include "system/event_service.h"
#include "system/exception.h"
#include "system/setting_service.h"
#include "system/try_lock.h"
#include "system/ui_bridge.h"

namespace Edit {

EditService::EditService()
    : eventService(Event::EventService::instance()),
      undoService(Undo::UndoService::instance()),
      binding_(config_, Setting::ParameterIni::instance()) {
  binding_.load();
  // Scene 0 is set inside a scope, so setCurrentScene finds the update open and does not take the
  // lock again.
  auto scope = beginUpdate();
  setCurrentScene(0);
  scope.close();
}

EditService::~EditService() {
  // The history is cleared only if it is still this scene's; one set by someone else stays in
  // place.
  if (undoService && currentScene_ && undoService->history() == &currentScene_->undoHistory)
    undoService->setHistory(nullptr);
}

UpdateSection EditService::beginUpdate(bool stopPlayer) {
  // Checked before the player is stopped, so a refused call changes nothing.
  if (updateOpen_)
    throw System::makeException("Edit::EditService::beginUpdate",
                                "update section is already open.");
  if (stopPlayer) System::stopPreviewPlayer();
  updateLeavesPlayer_ = !stopPlayer;
  return UpdateSection(*this);
}

ReadSection EditService::beginRead() { return ReadSection(lock_, currentScene_); }

std::shared_lock<std::shared_mutex> EditService::tryLockRead(std::chrono::milliseconds wait) {
  // Starts without the lock. The outcome travels in the returned object, so the caller must test
  // owns_lock() before reading.
  std::shared_lock lock(lock_, std::defer_lock);
  System::tryLockWithin(lock, wait);
  return lock;
}

std::shared_ptr<Scene> EditService::getScene(int id) const { return project.findScene(id); }

void EditService::setCurrentScene(int id) {
  // Readers copy the current scene under the lock; a caller outside an update scope gets
  // the lock for the switch here.
  std::unique_lock<std::shared_mutex> guard(lock_, std::defer_lock);
  // A thread that already holds this mutex must not lock it again, hence the test.
  if (!updateOpen_) guard.lock();
  project.currentSceneId = id;
  currentScene_ = project.getOrCreateScene(id);
  // The undo service gets a raw pointer into the scene, which currentScene_ keeps alive; the two
  // must change together.
  if (undoService) undoService->setHistory(&currentScene_->undoHistory);
}

void EditService::setFocusObject(const std::shared_ptr<Object>& object) {
  Scene& scene = *currentScene_;
  if (scene.focusObject == object) return;
  scene.focusObject = object;
  if (eventService) eventService->focusObjectChanged().fire(scene.focusObject);
}

void EditService::changeSetting(int32_t EditSettings::*field, int32_t value) {
  // Reads on other threads must also be atomic, through sharedSetting; a plain read during this
  // store would be a data race.
  std::atomic_ref<int32_t>(settings.*field).store(value);
}

int32_t EditService::sharedSetting(int32_t EditSettings::*field) const {
  // A load through atomic_ref needs a mutable reference; the settings are never const.
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(settings.*field)).load();
}

void EditService::setCursorFrame(int frame) {
  Scene& scene = *currentScene_;
  scene.cursorFrame = std::clamp(frame, 0, scene.lastFrame());
  // Fires even when the frame is unchanged; notifyCurrentFrame relies on this to get the same
  // frame rendered again.
  if (eventService) eventService->cursorFrameChanged().fire(scene.cursorFrame);
}

void EditService::notifyCurrentFrame() { setCursorFrame(currentScene_->cursorFrame); }

void EditService::moveCursorFrame(std::string_view text, int direction) {
  // Accepts "5f", "30" and "1.5"; rejects "-1", ".5" and "1.", so the sign comes only from
  // direction.
  static const std::regex pattern("^([0-9]+)([.]?[0-9]+|f)?$");
  const std::string subject(text);
  std::smatch match;
  if (!std::regex_match(subject, match, pattern)) return;
  Scene& scene = *currentScene_;
  int64_t amount = 0;
  const std::string first = match[1].str();
  if (match[2].matched && match[2].str() == "f") {
    int frames = 0;
    const auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), frames);
    if (error != std::errc()) return;  // a number out of range
    amount = frames;
  } else {
    if (scene.rate <= 0 || scene.scale <= 0) return;
    // Read with "." whatever the process locale.
    double seconds = 0.0;
    const auto [end, error] =
        std::from_chars(subject.data(), subject.data() + subject.size(), seconds);
    if (error != std::errc()) return;
    // Multiplying by the double first avoids integer division. At rate 30000 and scale 1001, "1.5"
    // gives about 44.96, which rounds to 45 frames.
    const double frames = seconds * scene.rate / scene.scale;
    // Anything beyond the frame range ends at its edge; the conversion must stay defined.
    amount = std::llround(std::min(frames, static_cast<double>(kMaxFrame)));
  }
  // Summed in 64 bits, since a large frame count could overflow int. From frame 10, "30f" with
  // direction -1 gives -20, clamped to 0; setCursorFrame then applies the scene's own last frame.
  const int64_t target = int64_t{scene.cursorFrame} + int64_t{direction} * amount;
  setCursorFrame(static_cast<int>(std::clamp<int64_t>(target, 0, kMaxFrame)));
}

bool EditService::selectObject(const std::shared_ptr<Object>& object, bool notify) {
  // False covers both a null object and one already selected; clickSelectObject then leaves the
  // input capture alone.
  if (!object || object->selected) return false;
  currentScene_->selection.add(object, *currentScene_);
  if (notify && eventService) eventService->selectionChanged().fire();
  return true;
}

void EditService::clearSelection(bool notify) {
  Selection& selection = currentScene_->selection;
  if (selection.empty()) return;
  selection.clear();
  if (notify && eventService) eventService->selectionChanged().fire();
}

void EditService::clickSelectObject(InputTarget* control, const std::shared_ptr<Object>& object,
                                    bool withGroup) {
  // The group path bypasses selectObject, so it has to fire the selection event itself.
  if (withGroup) {
    if (!currentScene_->selection.addWithGroup(object, *currentScene_)) return;
    if (eventService) eventService->selectionChanged().fire();
  } else if (!selectObject(object, true)) {
    return;
  }
  SelectionInput& input = selectionInput();
  if (!input.captureOwner()) input.giveCapture(control, kCaptureUntilControlUp);
}

void EditService::clickOutsideSelection(InputTarget* control) {
  if (currentScene_->selection.empty()) return;
  SelectionInput& input = selectionInput();
  // The selection stays when the capture is the one this reason gives, or when nobody holds
  // the capture yet and the control takes it.
  auto keptBy = [&](int32_t mode) {
    if (!input.captureOwner()) {
      input.giveCapture(control, mode);
      return true;
    }
    return input.captureMode() == mode;
  };
  // keptBy may give the capture away, so it must run only after the key or mode test passes. With
  // Ctrl down but a capture held for the other reason, this line fails and multi-select can still
  // keep the selection.
  if (input.isControlKeyDown() && keptBy(kCaptureUntilControlUp)) return;
  if (input.isMultiSelect() && keptBy(kCaptureUntilFocusLeaves)) return;
  clearSelection(true);
}

std::function<bool(int)> EditService::makeSceneFilter(int ownSceneId) {
  // The id is captured by value, so the filter may outlive this call. For own scene 3, ids 0 and 3
  // are refused and 1 passes.
  return [ownSceneId](int id) { return id != 0 && id != ownSceneId; };
}

// The result shares the objects with the input and leaves the input list untouched. Entries must
// not be null, because each is dereferenced for the predicate.
std::vector<std::shared_ptr<Object>> filterObjects(
    const std::vector<std::shared_ptr<Object>>& objects,
    const std::function<bool(const Object&)>& predicate) {
  std::vector<std::shared_ptr<Object>> kept;
  for (const auto& object : objects)
    if (predicate(*object)) kept.push_back(object);
  return kept;
}

}  // namespace Edit
