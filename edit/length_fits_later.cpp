#include "edit/length_fits_later.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <utility>
#include <vector>

#include "edit/edit_service.h"
#include "edit/media_input_edit_host.h"
#include "edit/object.h"
#include "edit/project.h"
#include "edit/scene.h"
#include "edit/undo_service.h"
#include "edit/update_section.h"
#include "effect/effect_event_param.h"
#include "system/descriptor.h"
#include "system/event_service.h"
#include "system/log.h"

namespace Edit {

namespace {

constexpr const char* kPlace = "Edit::LengthFitsLater";
// The one key of the fitting thread's tasks.
constexpr int32_t kFitTask = 1;
// How long a hand-back that met an edit in progress (a dialog of an edit runs the window)
// waits before it is handed back again.
constexpr std::chrono::milliseconds kEditInProgressPause{100};

int64_t lengthOf(const Object& object) { return int64_t{object.end} - object.start + 1; }

}  // namespace

LengthFitsLater::LengthFitsLater(EditService& service, MediaInputEditHost& host)
    : service_(service), host_(host), shared_(std::make_shared<Shared>(Shared{this})) {
  // The edit that may let a kept length be placed (an undo, a redo, a scene shown again)
  // fires one of these at its close; the try runs after it, outside its scope.
  if (Event::EventService* events = service_.eventService) {
    const auto retry = [shared = std::weak_ptr<Shared>(shared_)] {
      const auto alive = shared.lock();
      if (!alive || alive->owner->retryPosted_) return;
      const bool anyKept = std::any_of(
          alive->owner->pending_.begin(), alive->owner->pending_.end(),
          [](const auto& entry) { return entry.second.measured.has_value(); });
      if (!anyKept) return;
      alive->owner->retryPosted_ = true;
      Event::EventService::postCommand(Event::EventCommandType::HandBack, [shared] {
        if (const auto owner = shared.lock()) owner->owner->retryKept();
      });
    };
    events->editDataChanged().add([retry](const Event::ObjectReference&) { retry(); });
    events->sceneChanged().add([retry](int) { retry(); });
  }
}

LengthFitsLater::~LengthFitsLater() {
  shared_.reset();
  for (auto& [key, pending] : pending_)
    if (pending.cancel) pending.cancel->raise();
  worker_.stop();
}

bool LengthFitsLater::isSlow(const Object& object) const {
  // An entry of an object gone may name a new one made in its place.
  const auto found = pending_.find(&object);
  return found != pending_.end() && !found->second.object.expired() &&
         (found->second.measuring || found->second.slow);
}

void LengthFitsLater::request(const std::shared_ptr<Object>& object,
                              Effect::EditAccess::LengthMeasure measure,
                              std::function<bool()> unchanged, bool moveStart) {
  if (!object || !measure) return;
  dropGone();
  Pending& pending = pending_[object.get()];
  if (pending.cancel) pending.cancel->raise();
  pending.object = object;
  pending.serial = ++serials_;
  pending.cancel = std::make_shared<System::ObjectRunBudget::Cancel>();
  pending.lengthAsked = lengthOf(*object);
  pending.unchanged = std::move(unchanged);
  pending.moveStart = moveStart;
  pending.step = service_.undoService ? service_.undoService->openStep() : 0;
  pending.measuring = true;
  pending.measured.reset();
  pending.toldDeleted = pending.toldChanged = false;

  // The task owns what it touches: the measure with its copies, the cancel, and a weak way
  // back to this.
  worker_.addTask(kFitTask, [measure = std::move(measure), cancel = pending.cancel,
                             key = object.get(), serial = pending.serial,
                             project = Project::resetCount(),
                             shared = std::weak_ptr<Shared>(shared_)]() mutable {
    if (cancel->raised()) return;  // a newer request measures
    const auto began = std::chrono::steady_clock::now();
    std::optional<int32_t> frames;
    {
      const System::ObjectRunBudget::Cancellable cancellable(cancel.get());
      // The text's code runs in its own project's states, also when another project was
      // opened meanwhile (its length is then never set).
      const Project::RunsFor runsFor(project);
      try {
        frames = measure();
      } catch (const std::exception& failure) {
        System::Log::warn(kPlace, "object length not fitted.\n%s", failure.what());
      } catch (...) {
        System::Log::warn(kPlace, "object length not fitted.\n%s", "unknown exception");
      }
    }
    if (cancel->raised()) return;
    const bool slow = std::chrono::steady_clock::now() - began >=
                      System::ObjectRunBudget::kKeyPace;
    measure = nullptr;  // what it holds goes here, not with the command
    handBack(shared, key, serial, frames, slow);
  });
}

void LengthFitsLater::handBack(const std::weak_ptr<Shared>& shared, const Object* key,
                               uint64_t serial, std::optional<int32_t> frames, bool slow) {
  Event::Callable command = [shared, key, serial, frames, slow] {
    if (const auto alive = shared.lock()) alive->owner->measured(key, serial, frames, slow);
  };
  Event::EventService::postCommand(Event::EventCommandType::HandBack, std::move(command));
}

void LengthFitsLater::measured(const Object* key, uint64_t serial, std::optional<int32_t> frames,
                               bool slow) {
  const auto found = pending_.find(key);
  if (found == pending_.end() || found->second.serial != serial) return;  // asked again since
  Pending& pending = found->second;
  const std::shared_ptr<Object> object = pending.object.lock();
  if (!object) {
    pending_.erase(found);
    return;
  }
  // An edit is in progress (its dialog runs the window), or the object's scene is not the
  // one shown, whose history an edit of its own would go to: handed back again after a
  // pause, until the scene is shown again.
  const Scene* shown = service_.currentScene().get();
  const bool inShownScene =
      shown && shown->getLayerObjects(object->layer).contains(object.get());
  if (service_.isUpdateOpen() || (object->layer >= 0 && !inShownScene)) {
    worker_.addTask(kFitTask, [shared = std::weak_ptr<Shared>(shared_), key, serial, frames,
                               slow, stop = worker_.stopDescriptor()] {
      const std::array<int, 1> stopping{stop};
      try {
        if (System::waitReadable(stopping, kEditInProgressPause, kPlace) >= 0) return;
      } catch (const std::exception& failure) {
        System::Log::warn(kPlace, "object length not fitted.\n%s", failure.what());
        return;
      }
      handBack(shared, key, serial, frames, slow);
    });
    return;
  }
  pending.measuring = false;
  pending.slow = slow;
  pending.cancel.reset();
  if (!frames) {
    pending.unchanged = nullptr;
    return;
  }
  pending.measured = *frames;
  place(pending, object);
}

void LengthFitsLater::place(Pending& pending, const std::shared_ptr<Object>& object) {
  if (!pending.measured) return;
  // Not where the length can be set now: kept, and tried again after the next change.
  if (object->layer < 0) {
    // Deleted, for now at least.
    if (!std::exchange(pending.toldDeleted, true))
      System::Log::info(kPlace, "object length not fitted yet: the object is deleted; it is "
                                "fitted if an undo brings it back");
    return;
  }
  const Scene* shown = service_.currentScene().get();
  if (!shown || !shown->getLayerObjects(object->layer).contains(object.get())) return;
  if (lengthOf(*object) != pending.lengthAsked || (pending.unchanged && !pending.unchanged())) {
    if (std::exchange(pending.toldChanged, true)) return;
    System::Log::info(kPlace, "object length not fitted yet: it was changed while its text was "
                              "measured; it is fitted if an undo or redo brings back what was "
                              "measured (layer=%d frame=%d)",
                      object->layer, object->start);
    return;
  }
  const int32_t frames = *std::exchange(pending.measured, std::nullopt);
  pending.unchanged = nullptr;
  // An object with midpoints keeps its length, as at once.
  if (const std::optional<Effect::ObjectFrames> held = host_.objectFrames(*object);
      held && !held->midpoints.empty()) {
    System::Log::info(kPlace, "object length not fitted: it has midpoints now (layer=%d frame=%d)",
                      object->layer, object->start);
    return;
  }
  if (lengthOf(*object) == frames) return;
  try {
    apply(object, pending, frames);
  } catch (const std::exception& failure) {
    System::Log::warn(kPlace, "object length not fitted.\n%s", failure.what());
    return;
  }
  if (lengthOf(*object) == frames)
    System::Log::info(kPlace, "object length fitted to its text: layer=%d frame=%d length=%d",
                      object->layer, object->start, frames);
  else
    System::Log::info(kPlace, "object length not fitted: the object could not take %d frames "
                              "(layer=%d frame=%d length=%d)",
                      frames, object->layer, object->start, static_cast<int>(lengthOf(*object)));
}

void LengthFitsLater::apply(const std::shared_ptr<Object>& object, const Pending& pending,
                            int32_t frames) {
  Undo::UndoService* undo = service_.undoService;
  // Still the newest step: the length joins the edit that asked for it. After an undo of a
  // later step, a step of its own beneath the redo steps: the user's redo stays.
  const bool joins = undo && undo->isNewestApplied(pending.step);
  const bool beneathRedo = !joins && undo && undo->canRedo();
  UpdateSection scope = service_.beginUpdate(false);
  Effect::EffectEventParam event;
  event.scope = &scope;
  event.object = object.get();
  std::unique_ptr<Undo::UndoItem> record;
  if (joins || beneathRedo)
    record = Undo::UndoService::objectUpdateItem(object);
  else
    host_.recordObjectUpdate(event);
  host_.markChanged(event, true);
  host_.resizeObject(event, frames, pending.moveStart);
  if (record && joins) undo->addToNewest(pending.step, std::move(record));
  else if (record) undo->addBeneathRedo(std::move(record));
  scope.close();
}

void LengthFitsLater::retryKept() {
  retryPosted_ = false;
  // A dialog of an edit runs the window: the close of that edit tries again.
  if (service_.isUpdateOpen()) return;
  dropGone();
  std::vector<std::pair<Pending*, std::shared_ptr<Object>>> kept;
  for (auto& [key, pending] : pending_)
    if (pending.measured)
      if (auto object = pending.object.lock()) kept.emplace_back(&pending, std::move(object));
  // Each placed length is an edit whose close fires the change events again; the entries
  // stay (no request is made meanwhile: this runs outside every edit).
  for (auto& [pending, object] : kept) place(*pending, object);
}

void LengthFitsLater::dropGone() {
  std::erase_if(pending_, [](const auto& entry) {
    return entry.second.object.expired() && !entry.second.measuring;
  });
}

}  // namespace Edit
