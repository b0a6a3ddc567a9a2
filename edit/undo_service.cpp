#include "edit/undo_service.h"

#include <algorithm>
#include <utility>

#include "edit/color_setting_undo.h"
#include "edit/edit_service.h"
#include "edit/effect_undo_update.h"
#include "edit/layer.h"
#include "edit/layer_undo.h"
#include "edit/object.h"
#include "edit/object_undo.h"
#include "edit/update_section.h"
#include "effect/effect_base.h"
#include "system/crash_keep.h"
#include "system/log.h"
#include "system/setting_service.h"

namespace Undo {

namespace {

using EffectUpdateItem = UndoItemTemplate<Effect::EffectBase, Effect::EffectUndoUpdate>;

}  // namespace

UndoService::UndoService() : binding_(config_, Setting::ParameterIni::instance()) {
  binding_.load();
}

UndoService::~UndoService() = default;

void UndoService::beginStep() {
  recording = true;
  savedDuringStep_ = false;
  ++openStep_;
  pending_.clear();
}

void UndoService::discardStep() noexcept {
  recording = false;
  // What the step covered may be changed in part: the project is not what its file holds.
  if (!pending_.empty()) markChanged();
  pending_.clear();
  publish();
}

void UndoService::setHistory(UndoHistory* history) {
  history_ = history;
  if (history_) takeSavedMark(*history_);
}

void UndoService::forgetHistory(const UndoHistory* history) {
  if (history_ == history) history_ = nullptr;
  awayFromMark_.erase(history);
  publish();
}

void UndoService::publish() {
  // A step open with items (a value typed into a field, a drag) has changed the project
  // already, before its commit makes it a step.
  const bool stepUnderWay = recording && !pending_.empty();
  const bool modified = changedOutside_ || !awayFromMark_.empty() || stepUnderWay;
  // Saved again (a save, an undo back to it): a crash from now on has nothing to keep, and
  // says nothing, before the copy's timer looks again.
  if (modified_.exchange(modified, std::memory_order_acq_rel) && !modified)
    System::CrashKeep::drop();
}

void UndoService::markSaved() {
  ++saveCount_;
  changedOutside_ = false;
  // The file holds what the open step changed so far: its commit moves the mark onto it.
  savedDuringStep_ = recording;
  awayFromMark_.clear();
  if (history_) takeSavedMark(*history_);
  publish();
}

void UndoService::markChanged() {
  changedOutside_ = true;
  modified_.store(true, std::memory_order_release);
}

void UndoService::takeSavedMark(UndoHistory& history) const {
  if (history.savedBy == saveCount_) return;
  history.savedBy = saveCount_;
  history.savedState = history.state();
}

void UndoService::noteWhereHistoryStands() {
  if (history_) {
    takeSavedMark(*history_);
    if (history_->state() == history_->savedState) awayFromMark_.erase(history_);
    else awayFromMark_.insert(history_);
  }
  publish();
}

void UndoService::trim() {
  auto& steps = history_->steps;
  auto& states = history_->states;
  const auto limit = static_cast<std::size_t>(std::max(undoMax, 0));
  while (steps.size() > limit) {
    steps.pop_back();
    if (!states.empty()) {
      history_->base = states.back();
      states.pop_back();
    }
  }
  history_->undone = std::min<uint64_t>(history_->undone, steps.size());
}

void UndoService::commit() {
  recording = false;
  UndoStep step;
  try {
    for (auto& item : pending_)
      if (item->commit()) step.push_back(std::move(item));
  } catch (...) {
    // The change is in the project, its step is not: nothing can bring the file's state back.
    pending_.clear();
    markChanged();
    throw;
  }
  pending_.clear();
  const bool savedDuringStep = std::exchange(savedDuringStep_, false);
  if (step.empty() || !history_) {
    publish();
    return;
  }
  takeSavedMark(*history_);

  // A new edit ends the redo steps.
  auto& steps = history_->steps;
  auto& states = history_->states;
  while (history_->undone > 0 && !steps.empty()) {
    steps.pop_front();
    if (!states.empty()) states.pop_front();
    --history_->undone;
  }
  history_->undone = 0;
  steps.push_front(std::move(step));
  states.push_front(newState());
  history_->newest = openStep_;
  trim();
  // Saved while the step was open: the file holds the state the step leads to.
  if (savedDuringStep) history_->savedState = history_->state();
  noteWhereHistoryStands();
}

std::unique_ptr<UndoItem> UndoService::objectUpdateItem(
    const std::shared_ptr<Edit::Object>& object) {
  auto item = std::make_unique<UndoItemTemplate<Edit::Object, Edit::ObjectUndoUpdate>>(object);
  item->captureBefore();
  return item;
}

bool UndoService::addToNewest(uint64_t step, std::unique_ptr<UndoItem> item) {
  if (!item || !isNewestApplied(step) || !item->commit()) return false;
  takeSavedMark(*history_);
  history_->steps.front().push_back(std::move(item));
  // The step now leaves the scene somewhere it never stood.
  if (!history_->states.empty()) history_->states.front() = newState();
  noteWhereHistoryStands();
  return true;
}

bool UndoService::addBeneathRedo(std::unique_ptr<UndoItem> item) {
  if (!item || !history_ || !item->commit()) return false;
  takeSavedMark(*history_);
  UndoStep step;
  step.push_back(std::move(item));
  auto& steps = history_->steps;
  auto& states = history_->states;
  const std::size_t at = std::min<std::size_t>(history_->undone, steps.size());
  steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(at), std::move(step));
  if (states.size() + 1 == steps.size()) {
    states.insert(states.begin() + static_cast<std::ptrdiff_t>(at), newState());
    // The redo steps now start from the new state: where they lead is new as well.
    for (std::size_t i = 0; i < at; ++i) states[i] = newState();
  }
  // A step at the front has no number an edit could ask for.
  if (at == 0) history_->newest = 0;
  trim();
  noteWhereHistoryStands();
  return true;
}

template <class Op, class Target>
void UndoService::push(const std::shared_ptr<Target>& target, bool capture) {
  auto item = std::make_unique<UndoItemTemplate<Target, Op>>(target);
  if (capture) item->captureBefore();
  pending_.push_back(std::move(item));
  publish();
}

void UndoService::pushObjectUpdate(const std::shared_ptr<Edit::Object>& object) {
  push<Edit::ObjectUndoUpdate>(object, true);
}

void UndoService::pushObjectCreate(const std::shared_ptr<Edit::Object>& object) {
  // "Before" is the default state: not in the scene.
  push<Edit::ObjectUndoCreateDelete>(object, false);
}

void UndoService::pushObjectDelete(const std::shared_ptr<Edit::Object>& object) {
  push<Edit::ObjectUndoCreateDelete>(object, true);
}

void UndoService::pushObjectSection(const std::shared_ptr<Edit::Object>& object) {
  push<Edit::ObjectUndoSection>(object, true);
  for (const auto& effect : object->effects)
    if (effect) pushEffectUpdate(effect);
}

void UndoService::pushObjectGroup(const std::shared_ptr<Edit::Object>& object) {
  push<Edit::ObjectUndoGroup>(object, true);
}

void UndoService::pushObjectEffect(const std::shared_ptr<Edit::Object>& object) {
  push<Edit::ObjectUndoEffect>(object, true);
}

void UndoService::pushObjectFlag(const std::shared_ptr<Edit::Object>& object) {
  push<Edit::ObjectUndoFlag>(object, true);
}

void UndoService::pushObjectLayerRange(const std::shared_ptr<Edit::Object>& object) {
  push<Edit::ObjectUndoLayerRange>(object, true);
}

void UndoService::pushEffectUpdate(const std::shared_ptr<Effect::EffectBase>& effect) {
  push<Effect::EffectUndoUpdate>(effect, true);
}

void UndoService::pushLayerUpdate(const std::shared_ptr<Edit::Layer>& layer) {
  push<Edit::LayerUndoUpdate>(layer, true);
}

void UndoService::pushColorSettingUpdate(
    const std::shared_ptr<Component::ColorSetting>& colorSetting) {
  push<Component::ColorSettingUndoUpdate>(colorSetting, true);
}

void UndoService::pushItem(std::unique_ptr<UndoItem> item) {
  if (!item) return;
  pending_.push_back(std::move(item));
  publish();
}

void UndoService::replay(UndoStep& step, bool forward, bool keepTextEditing) {
  Edit::EditService* editService = Edit::EditService::instance();
  auto scope = editService->beginUpdate();
  scope.notifyObject = true;
  try {
    if (forward) {
      for (auto& item : step) item->redo(scope);
    } else {
      for (auto it = step.rbegin(); it != step.rend(); ++it) (*it)->undo(scope);
    }
  } catch (...) {
    // The items before the failing one stay applied; the scope still finishes.
    try {
      scope.close();
    } catch (...) {
    }
    throw;
  }
  if (keepTextEditing) {
    // The text window keeps its caret and selection: only the text is reloaded.
    scope.rebuildEffectSetting = false;
    scope.updateTimeSetting = false;
    scope.updateColorSetting = false;
  }
  scope.close();
}

void UndoService::replayAt(std::size_t index, bool forward, bool keepTextEditing,
                           const char* place, const char* word) {
  UndoStep& step = history_->steps[index];
  System::Log::info(place, "%s: %d", word, static_cast<int>(step.size()));
  // Between two states while the items are replayed: unsaved until the replay is done,
  // whichever state it reaches (another thread may ask meanwhile).
  modified_.store(true, std::memory_order_release);
  try {
    replay(step, forward, keepTextEditing);
  } catch (...) {
    // Part of the step is applied: the scene stands where no mark can be.
    markChanged();
    throw;
  }
  noteWhereHistoryStands();
}

void UndoService::undo() {
  if (!canUndo() || !Edit::EditService::instance()) return;
  takeSavedMark(*history_);
  ++history_->undone;
  replayAt(history_->undone - 1, false, false, "Undo::UndoService::undo", "Undo");
}

void UndoService::redo() {
  if (!canRedo() || !Edit::EditService::instance()) return;
  takeSavedMark(*history_);
  --history_->undone;
  replayAt(history_->undone, true, false, "Undo::UndoService::redo", "Redo");
}

void UndoService::undoText(const Effect::EffectItem& item) {
  if (!canUndo() || !Edit::EditService::instance()) return;
  if (!isOnlyEffectItemStep(history_->steps[history_->undone], item)) return;
  takeSavedMark(*history_);
  ++history_->undone;
  replayAt(history_->undone - 1, false, true, "Undo::UndoService::undoText", "UndoText");
}

void UndoService::redoText(const Effect::EffectItem& item) {
  if (!canRedo() || !Edit::EditService::instance()) return;
  if (!isOnlyEffectItemStep(history_->steps[history_->undone - 1], item)) return;
  takeSavedMark(*history_);
  --history_->undone;
  replayAt(history_->undone, true, true, "Undo::UndoService::redoText", "Redo");
}

bool UndoService::isOnlyEffectItemStep(const UndoStep& step, const Effect::EffectItem& item) {
  if (step.size() != 1) return false;
  const auto* update = dynamic_cast<const EffectUpdateItem*>(step.front().get());
  if (!update) return false;
  const Effect::EffectBase& effect = update->target();
  return Effect::EffectUndoUpdate::hasOnlyEffectItem(effect, update->before(), item) &&
         Effect::EffectUndoUpdate::hasOnlyEffectItem(effect, update->after(), item);
}

}  // namespace Undo
