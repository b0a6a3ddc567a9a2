// The text input's reactions to edits: the per-character switch changes which items the
// setting window shows, and with "オブジェクトの長さを自動調節" the object lasts as long as its
// text takes to appear.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <functional>
#include <optional>

#include "builtin/input/text_input.h"
#include "builtin/input/text_input_layout.h"
#include "edit/update_section.h"
#include "effect/edit_access.h"
#include "effect/effect_event_param.h"
#include "effect/movement_registry.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/object_run_budget.h"
#include "system/quit_deadline.h"

namespace Effect {

namespace {

constexpr const char* kFitPlace = "Effect::TextInput::fitObjectLength";

}  // namespace

bool TextInput::editEvent(EffectEventParam& event) {
  switch (event.kind) {
    case EffectEventParam::ItemChanged:
      if (event.item() == &perCharacter) {
        if (event.scope) event.scope->rebuildEffectSetting = true;
        return true;
      }
      cachedName_.reset();
      return fitObjectLength(event);
    case EffectEventParam::StartCut:
    case EffectEventParam::EndCut:
      return fitObjectLength(event);
    default:
      return false;
  }
}

std::optional<int32_t> TextInput::lengthInFrames(const MediaTime::Timing& timing) {
  // The blocks and the layout share one run's time (the window's short one on its thread).
  const System::ObjectRunBudget whole;
  Layout layout;
  prepareLayout(layout, nullptr);
  if (layout.draw.stopped) {
    // A measure given up (a newer one asked for) or ended with the program says nothing.
    if (System::ObjectRunBudget::cancelled() || System::quitAsked()) return std::nullopt;
    // Counted as a run cut short: the window's thread has the text measured elsewhere.
    System::ObjectRunBudget::noteRunCutShort();
    if (System::ObjectRunBudget::threadLimit()) return std::nullopt;
    throw System::makeException(kFitPlace, "the text took longer to lay out than its "
                                           "measure may take.");
  }
  const double seconds = layout.draw.time;
  if (!(seconds > 0.0) || !timing.isUsable()) return std::nullopt;
  // At least one frame, and no more than a frame number can hold.
  return static_cast<int32_t>(
      std::clamp(std::round(seconds * timing.rate / timing.scale), 1.0,
                 static_cast<double>(std::numeric_limits<int32_t>::max())));
}

bool TextInput::fitObjectLength(EffectEventParam& event) {
  // Only a speed that stays the same over a single section says how long the text takes.
  if (!autoLength.value || displaySpeed.movement() != defaultMovement()) return false;
  EditAccess& edit = editAccess();
  if (!event.object) return false;
  const std::optional<ObjectFrames> held = edit.objectFrames(*event.object);
  if (!held || !held->midpoints.empty()) return false;
  const MediaTime::Timing timing = edit.objectTiming(*event.object);

  // The edit runs on the UI thread inside its scope, whose script runs the thread keeps
  // short. A text whose blocks take longer is measured on a thread of its own from a copy
  // of this effect, and the length set once known; the edit stands at once with the length
  // kept. One that was slow the last time goes there at once, so that each key typed into
  // it is answered without a wait.
  const auto measureLater = [&] {
    std::shared_ptr<TextInput> copy = std::static_pointer_cast<TextInput>(create());
    copy->shareResource(*this);
    for (std::size_t index = 0; index < items.size() && index < copy->items.size(); ++index)
      copy->items[index]->copyFrom(*items[index]);
    // What was measured is still the object's while this effect holds what decides the
    // length as the copy holds it: the text, the display speed and the switch (an undo may
    // have taken the text back meanwhile). The other items (the size, the colours, the
    // font) change how the text looks, not how long it takes, and say nothing of a change.
    // The copy is read there once its measure has ended.
    std::function<bool()> unchanged;
    if (event.effect.get() == this) {
      unchanged = [live = std::weak_ptr<EffectBase>(event.effect), copy] {
        const auto effect = std::dynamic_pointer_cast<TextInput>(live.lock());
        return effect && effect->text.equals(copy->text) &&
               effect->displaySpeed.equals(copy->displaySpeed) &&
               effect->autoLength.equals(copy->autoLength);
      };
    }
    edit.fitLengthLater(
        event, [copy, timing] { return copy->lengthInFrames(timing); }, std::move(unchanged));
    return false;
  };
  if (edit.fitsSlowly(*event.object)) return measureLater();
  const auto measureElsewhere = [&] {
    System::Log::info(kFitPlace, "the text takes longer to measure than the window waits at a "
                                 "key: its length is measured on another thread");
    return measureLater();
  };

  // A text that cannot be laid out (its blocks print more than a text may hold) keeps the
  // object's length, and the edit that asked for the fit stands as its command recorded it.
  // One whose blocks or layout were cut short at the window's bound is measured elsewhere.
  const uint64_t cutShort = System::ObjectRunBudget::runsCutShort();
  const auto began = std::chrono::steady_clock::now();
  std::optional<int32_t> frames;
  try {
    frames = lengthInFrames(timing);
  } catch (const std::exception& failure) {
    if (System::ObjectRunBudget::runsCutShort() != cutShort) return measureElsewhere();
    System::Log::warn(kFitPlace, "object length not fitted.\n%s", failure.what());
    return false;
  } catch (...) {
    System::Log::warn(kFitPlace, "object length not fitted.\n%s", "unknown exception");
    return false;
  }
  if (System::ObjectRunBudget::runsCutShort() != cutShort) return measureElsewhere();
  // On the window's thread a measure that ended within its bound but took longer than the
  // time between two keys typed quickly makes every key of a burst wait for it (0.1 s a key
  // put the window 3.9 s behind 25 keys a second): the next keys go to the other thread,
  // this one's too, so that the text is known slow there from now on.
  if (System::ObjectRunBudget::threadLimit() &&
      std::chrono::steady_clock::now() - began > System::ObjectRunBudget::kKeyPace)
    return measureElsewhere();
  if (!frames) return false;

  const bool cut = event.kind == EffectEventParam::StartCut || event.kind == EffectEventParam::EndCut;
  if (!cut) edit.recordObjectUpdate(event);
  edit.markChanged(event, true);
  edit.resizeObject(event, *frames, event.kind == EffectEventParam::StartCut);
  return true;
}

}  // namespace Effect
