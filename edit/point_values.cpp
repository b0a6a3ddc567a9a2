#include "edit/point_values.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "edit/object.h"
#include "edit/project.h"
#include "edit/scene.h"
#include "effect/effect_base.h"
#include "effect/effect_context.h"
#include "effect/effect_item_number.h"
#include "effect/movement_base.h"
#include "effect/script_movement.h"
#include "system/log.h"
#include "system/object_run_budget.h"
#include "system/text.h"

namespace Edit {

namespace {

// Calls `action` for every number item of every effect of the chain, in chain and item
// order.
template <class Action>
void forEachNumberItem(const EffectManager& chain, Action action) {
  for (const auto& effect : chain.effects) {
    if (!effect) continue;
    for (Effect::EffectItem* item : effect->items) {
      if (item->typeCode != Effect::ItemType::Number) continue;
      if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) action(*number);
    }
  }
}

// Whether the item keeps one value per point of its object.
bool followsPoints(const Effect::EffectItemNumber& item) {
  return item.movement() && item.movement()->valueCount < 0 &&
         !(item.flags & Effect::EffectItemNumber::FlagIgnoreMidpoints);
}

// The movement scripts that ran out of the edit's time on the window's thread, so that later
// points on a track that uses one take the straight line's value at once instead of running
// it again for that whole time: keys that add points one after another would otherwise each
// wait for it. A script is known by its movement, its text and its engine: a script file
// changed (its text replaced) or another project opened runs it again. Bounded: the oldest
// go first.
class SlowScripts {
 public:
  static constexpr std::size_t kMost = 64;

  bool contains(const Effect::MovementBase& movement) {
    const std::lock_guard lock(mutex_);
    dropOtherProject();
    const Entry wanted = entryOf(movement);
    return std::find(entries_.begin(), entries_.end(), wanted) != entries_.end();
  }
  void add(const Effect::MovementBase& movement) {
    const std::lock_guard lock(mutex_);
    dropOtherProject();
    const Entry entry = entryOf(movement);
    // The movement's entries of an earlier text say nothing any more.
    std::erase_if(entries_, [&entry](const Entry& old) { return old.movement == entry.movement; });
    if (entries_.size() >= kMost) entries_.pop_front();
    entries_.push_back(entry);
  }

 private:
  struct Entry {
    const Effect::MovementBase* movement = nullptr;
    std::string name;
    std::size_t script = 0;  // a hash of the script's text and engine
    bool operator==(const Entry&) const = default;
  };
  static Entry entryOf(const Effect::MovementBase& movement) {
    Entry entry{&movement, movement.name, 0};
    if (const auto* script = dynamic_cast<const Effect::ScriptMovement*>(&movement))
      entry.script = std::hash<std::string>{}(script->record.text + '\0' +
                                              script->record.engineName);
    return entry;
  }
  void dropOtherProject() {
    const uint64_t project = Project::resetCount();
    if (project == project_) return;
    project_ = project;
    entries_.clear();
  }

  std::mutex mutex_;
  uint64_t project_ = 0;
  std::deque<Entry> entries_;
};

SlowScripts& slowScripts() {
  static SlowScripts scripts;
  return scripts;
}

// A run shorter than this that ran out of time ran out of what the tracks before it left
// (the tracks share one run's time): it says nothing of its own script.
constexpr std::chrono::milliseconds kOwnRun{15};

}  // namespace

void insertPointValues(Object& object, int section, const SectionValueMap* values) {
  forEachNumberItem(
      object, [&](Effect::EffectItemNumber& item) { item.insertSectionValue(section, values); });
}

void checkPointValues(const Object& object) {
  forEachNumberItem(object, [](Effect::EffectItemNumber& item) {
    if (followsPoints(item)) item.clampValueIndex(0);  // throws for a track without values
  });
}

void erasePointValues(Object& object, int pointIndex) {
  forEachNumberItem(object, [&](Effect::EffectItemNumber& item) {
    // A track keeps at least one value, whatever it held before.
    if (!followsPoints(item) || item.values.size() < 2) return;
    item.values.erase(item.values.begin() + item.clampValueIndex(pointIndex));
  });
}

void setPointValues(Object& object, int pointIndex, const SectionValueMap& values) {
  forEachNumberItem(
      object, [&](Effect::EffectItemNumber& item) { item.setSectionValue(pointIndex, &values); });
}

void EffectManager::setSectionNum(Effect::EffectBase& effect, int sectionCount) {
  const int points = sectionCount < 1 ? 2 : sectionCount + 1;
  for (Effect::EffectItem* item : effect.items) {
    if (item->typeCode != Effect::ItemType::Number) continue;
    if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) number->resizeValues(points);
  }
}

void EffectManager::copySectionValues(SectionValueMap& out, Scene& scene,
                                      const std::shared_ptr<Object>& object, int frame,
                                      bool straight) const {
  Effect::EffectContext context;
  context.scene = &scene;
  context.layerIndex = object->layer;
  context.frame = frame;
  context.time = frame;
  context.setObject(object, object->frames());
  const Effect::SectionPosition& position = context.sectionPosition;
  // The straight line between the two points of the section that holds the frame.
  const auto straightValue = [&position](const Effect::EffectItemNumber& item) {
    const int section = position.sectionIndex;
    const double from = item.getDisplayValue(section);
    const double to = item.getDisplayValue(section + 1);
    return from + position.framesInSection / position.sectionLength * (to - from);
  };

  // A movement script runs here on the thread that edits, the window's: the tracks share one
  // run's time, which that thread keeps short (System::ObjectRunBudget::threadLimit). A track
  // whose script could not give its value within it takes the straight line instead, as the
  // track would go without its script; so does, at once, a track whose script ran out of that
  // time before (SlowScripts).
  const System::ObjectRunBudget scripts;
  const bool windowsThread = System::ObjectRunBudget::threadLimit().has_value();
  forEachNumberItem(*this, [&](Effect::EffectItemNumber& item) {
    const Effect::MovementBase* movement = item.movement();
    if (!movement) return;
    if (movement->timeControl && straight) {
      out[&item] = {straightValue(item), -1};
      return;
    }
    const bool knownSlow = windowsThread && slowScripts().contains(*movement);
    const uint64_t cutShort = System::ObjectRunBudget::runsCutShort();
    const auto began = std::chrono::steady_clock::now();
    const auto waitedBefore = System::ObjectRunBudget::waitedElsewhere();
    double value = knownSlow ? 0.0 : item.getValue(context);
    if (knownSlow || System::ObjectRunBudget::runsCutShort() != cutShort) {
      // Only the script's own time counts: a quick script whose engine another thread's run
      // held is not slow, and runs again at the next point.
      const auto ownRun = std::chrono::steady_clock::now() - began -
                          (System::ObjectRunBudget::waitedElsewhere() - waitedBefore);
      if (!knownSlow && windowsThread && ownRun >= kOwnRun) slowScripts().add(*movement);
      value = straightValue(item);
      System::Log::warn("Edit::EffectManager::copySectionValues",
                        "the movement script of \"%s\" gave no value in time: the point at frame "
                        "%d takes %s, the straight line's value",
                        item.name.c_str(), frame, System::formatNumber(value).c_str());
    }
    out[&item] = {value, movement->timeControl ? movement->getSectionFrame(item, position) : -1};
  });
}

}  // namespace Edit
