// The text input's reactions to edits: the per-character switch changes which items the
// setting window shows, and with "オブジェクトの長さを自動調節" the object lasts as long as its
// text takes to appear.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

#include "builtin/input/text_input.h"
#include "builtin/input/text_input_layout.h"
#include "edit/update_section.h"
#include "effect/edit_access.h"
#include "effect/effect_event_param.h"
#include "effect/movement_registry.h"
#include "system/log.h"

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

bool TextInput::fitObjectLength(EffectEventParam& event) {
  // Only a speed that stays the same over a single section says how long the text takes.
  if (!autoLength.value || displaySpeed.movement() != defaultMovement()) return false;
  EditAccess& edit = editAccess();
  if (!event.object) return false;
  const std::optional<ObjectFrames> held = edit.objectFrames(*event.object);
  if (!held || !held->midpoints.empty()) return false;

  // The edit runs on the UI thread inside its scope: a text that cannot be laid out (its
  // blocks print more than a text may hold) keeps the object's length, and the edit that
  // asked for the fit stands as its command recorded it.
  Layout layout;
  try {
    prepareLayout(layout, nullptr);
  } catch (const std::exception& failure) {
    System::Log::warn(kFitPlace, "object length not fitted.\n%s", failure.what());
    return false;
  } catch (...) {
    System::Log::warn(kFitPlace, "object length not fitted.\n%s", "unknown exception");
    return false;
  }
  const double seconds = layout.draw.time;
  const MediaTime::Timing timing = edit.objectTiming(*event.object);
  if (!(seconds > 0.0) || !timing.isUsable()) return false;
  // At least one frame, and no more than a frame number can hold.
  const double frames =
      std::clamp(std::round(seconds * timing.rate / timing.scale), 1.0,
                 static_cast<double>(std::numeric_limits<int32_t>::max()));

  const bool cut = event.kind == EffectEventParam::StartCut || event.kind == EffectEventParam::EndCut;
  if (!cut) edit.recordObjectUpdate(event);
  edit.markChanged(event, true);
  edit.resizeObject(event, static_cast<int32_t>(frames), event.kind == EffectEventParam::StartCut);
  return true;
}

}  // namespace Effect
