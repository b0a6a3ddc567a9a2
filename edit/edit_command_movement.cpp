// The effect chain changed by name or from an effect alias file, and the movement of a
// number track with its options and settings.
#include "edit/edit_command_movement.h"

#include <utility>

#include "edit/edit_command_scope.h"
#include "edit/edit_command_section.h"
#include "edit/edit_service.h"
#include "edit/edit_ui.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "edit/undo_service.h"
#include "effect/effect_base.h"
#include "effect/effect_item_number.h"
#include "effect/effect_translate.h"
#include "effect/movement_base.h"
#include "effect/movement_registry.h"
#include "system/dialog.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/ini_file.h"
#include "system/log.h"

namespace Edit::EditCommand {

namespace {

// The tracks that change together with `item`: its link group, or the item alone.
Effect::NumberItemList linkedItems(Effect::EffectItemNumber& item) {
  // The group is returned as a copy of the list, and a missing or empty group gives a list of one,
  // so callers can loop without a special case.
  if (item.linkGroup && !item.linkGroup->empty()) return *item.linkGroup;
  return {&item};
}

// After the new effect went in: with `replace` it takes `after`'s place; then the chain
// drops what no longer suits its input.
void finishChain(Object& object, const Effect::EffectBase* after, bool replace) {
  // The old effect goes only after the new one is in, because the insertion uses `after` as its
  // position. Without `after` there is nothing to replace and the flag has no effect.
  if (replace && after) object.removeEffect(after);
  // Runs last so that it judges the finished chain, without the replaced effect.
  object.fitEffectsToInput();
}

}  // namespace

void setEffect(const std::shared_ptr<Object>& object, std::string_view name,
               const Effect::EffectBase* after, bool replace) {
  if (!object) return;
  EditService* service = EditService::instance();
  // The view need not end in a null character, which the log's %s needs, and its text might belong
  // to something the step changes; the copy covers both.
  const std::string effectName(name);
  System::Log::info("Edit::EditCommand::setEffect", "set effect [%s] layer=%d frame=%d",
                    effectName.c_str(), object->layer, object->start);
  CommandStep step(*service, Refresh::SettingWindows | Refresh::EditData, object);
  step.run([&](UpdateSection&) {
    // Recorded before the insertion, so one undo brings back the whole chain, including a replaced
    // effect and any that finishChain drops.
    service->undoService->pushObjectEffect(object);
    object->setEffectByName(effectName, after);
    finishChain(*object, after, replace);
  });
}

// Works in two stages: the file is read completely before the step opens, so a missing or
// unreadable file leaves the object and the undo history untouched. Only then are its effects put
// into the chain, with the same finish as in setEffect.
void loadEffect(const std::shared_ptr<Object>& object, const std::string& path,
                const Effect::EffectBase* after, bool replace) {
  if (!object) return;
  constexpr const char* place = "Edit::EditCommand::loadEffect";
  EditService* service = EditService::instance();
  System::Log::info(place, "load effect [%s] layer=%d frame=%d", path.c_str(), object->layer,
                    object->start);
  auto fail = [] { Dialog::postError("%s", "エイリアスの読み込みに失敗しました"); };
  System::IniFile file;
  try {
    // A missing file is turned into an exception so that it takes the same way out as one that
    // cannot be read.
    if (!System::File::exists(path))
      throw System::makeException(place, "failed to open file.", path);
    file.loadFile(path);
  } catch (const std::exception&) {
    fail();
    return;
  }
  // The outer try also covers opening the step and writing the file back; the inner one covers
  // only the change to the object.
  try {
    CommandStep step(*service, Refresh::SettingWindows | Refresh::EditData, object);
    try {
      step.run([&](UpdateSection&) {
        service->undoService->pushObjectEffect(object);
        object->loadEffectAliasFile(file, after);
        finishChain(*object, after, replace);
      });
    } catch (const std::exception&) {
      fail();
      // Leaving here skips the write-back, so a file whose effects could not be loaded is not
      // rewritten.
      return;
    }
    // Reading may have brought the file up to date: it is written back in its new form.
    if (file.isWriteBack()) {
      file.setWriteBack(false);
      System::IniFile::Save(file, path);
    }
  } catch (const std::exception&) {
    fail();
  }
}

void setMovement(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item,
                 std::string_view name) {
  if (!object) return;
  EditService* service = EditService::instance();
  const std::string movementName(name);
  System::Log::info("Edit::EditCommand::setMovement", "set move type [%s] layer=%d frame=%d",
                    movementName.c_str(), object->layer, object->start);
  const Effect::MovementBase* movement =
      Effect::MovementRegistry::instance().findMovement(movementName);
  // Compared by address against the registry's entry. Returning before the step opens keeps a
  // choice without effect out of the undo history; only the given track is compared, not the rest
  // of its link group.
  if (movement == item.movement()) return;

  CommandStep step(*service, Refresh::SettingWindows | Refresh::EditData, object);
  step.run([&](UpdateSection&) {
    // One item for the object covers all linked tracks, so it has to come before the first of them
    // is changed.
    service->undoService->pushObjectSection(object);
    const Effect::NumberItemList items = linkedItems(item);
    for (Effect::EffectItemNumber* linked : items) {
      linked->setMovement(*movement);
      // Follows setMovement so that the values are sized for the new movement; the call itself
      // passes only the object's point count.
      linked->resizeValues(object->pointCount());
    }
    // A second loop, so that the flags are updated only when each linked track already has the new
    // movement and its resized values.
    for (Effect::EffectItemNumber* linked : items) linked->updateMovementFlags(object->frames());
    // Outside the loops: the time control opens once, for the track the user chose, and not for
    // each linked one.
    if (movement->timeControl) editUi().showTimeControl(object, item);
  });
}

void toggleMovementFlag(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item,
                        int flag) {
  if (!object) return;
  EditService* service = EditService::instance();
  System::Log::info("Edit::EditCommand::toggleMovementFlag",
                    "toggle move flag [%d] layer=%d frame=%d", flag, object->layer, object->start);
  CommandStep step(*service, Refresh::SettingWindows | Refresh::EditData, object);
  step.run([&](UpdateSection&) {
    service->undoService->pushObjectSection(object);
    // Only the tracks in the state the clicked one was in change, so the group ends alike.
    const int was = item.flags & flag;
    for (Effect::EffectItemNumber* linked : linkedItems(item)) {
      if ((linked->flags & flag) != was) continue;
      linked->flags ^= flag;
      // Comes after the flip so that the values are sized under the new options, such as ignoring
      // midpoints.
      linked->resizeValues(object->pointCount());
    }
  });
}

void setMovementSettings(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item,
                         const std::vector<double>& parameters) {
  if (!object) return;
  EditService* service = EditService::instance();
  System::Log::info("Edit::EditCommand::setMovementSettings",
                    "set movement settings layer=%d frame=%d", object->layer, object->start);
  // A copy: the list may be one of the tracks' own.
  const std::vector<double> copy = parameters;
  CommandStep step(*service, Refresh::TimeCurve | Refresh::EditData, object);
  step.run([&](UpdateSection&) {
    service->undoService->pushObjectSection(object);
    // Each linked track receives the complete list, so parameters that differed within the group
    // become equal.
    for (Effect::EffectItemNumber* linked : linkedItems(item)) linked->setParams(copy);
  });
}

// Only collects the new value; the change, its undo step and the spreading to linked tracks are
// left to setMovementSettings, so a cancelled dialog leaves no trace.
void showMovementSettingsDialog(const std::shared_ptr<Object>& object,
                                Effect::EffectItemNumber& item) {
  if (!object || !item.movement()) return;
  std::vector<double> parameters = item.getMovementParams();
  // A movement without parameters has nothing to ask for, and front() below needs at least one
  // entry.
  if (parameters.empty()) return;
  // The proposal is the present first parameter, and the limits are those of a signed 32-bit
  // integer.
  const auto value =
      editUi().askNumber(Effect::translateEffectText(item.movement()->name), "設定値",
                         parameters.front(), -2147483648.0, 2147483647.0);
  if (!value) return;
  // Only the first entry changes and the rest go back as they were: {5, 8} with the answer 7
  // becomes {7, 8}.
  parameters.front() = *value;
  setMovementSettings(object, item, parameters);
}

}  // namespace Edit::EditCommand
