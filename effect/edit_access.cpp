/*
 * Answers the effects' requests while no edit model is installed, and keeps the pointer to the
 * installed one. Commands that create, load or convert something throw, so a caller cannot take
 * them for done. Lookups return nothing or a default value, and the recording and display calls
 * have empty bodies, so callers need not ask first whether an edit model exists. editAccess()
 * picks the object on each call; an installed one is not owned and must stay alive until it is
 * replaced.
 */
#include "effect/edit_access.h"

#include <atomic>

#include "system/exception.h"

namespace Effect {

namespace {
EditAccess headlessEditAccess;
std::atomic<EditAccess*> installedEditAccess{nullptr};
}  // namespace

void EditAccess::createObject(std::string_view, int, int) {
  throw System::makeNotImplementedException("Effect::EditAccess::createObject");
}

void EditAccess::setEffect(const std::shared_ptr<Edit::Object>&, std::string_view, EffectBase*,
                           bool) {
  throw System::makeNotImplementedException("Effect::EditAccess::setEffect");
}

void EditAccess::loadObject(const std::string&, int, int) {
  throw System::makeNotImplementedException("Effect::EditAccess::loadObject");
}

void EditAccess::loadEffect(const std::shared_ptr<Edit::Object>&, const std::string&,
                            EffectBase*, bool) {
  throw System::makeNotImplementedException("Effect::EditAccess::loadEffect");
}

// The change has run by the time this returns, so it may refer to the caller's locals; an
// exception from it reaches the caller.
void EditAccess::runPresetColorUpdate(const std::function<void()>& change) { change(); }

std::string EditAccess::convertLegacyTrack(std::string_view) {
  // Legacy object files are read by the edit model's converter.
  throw System::makeNotImplementedException("Edit::ProjectConvert::convertTrackParameter");
}

std::optional<std::string> EditAccess::sceneName(int32_t) const { return std::nullopt; }

std::optional<int32_t> EditAccess::findSceneByName(std::string_view) const {
  return std::nullopt;
}

std::optional<EditAccess::SceneSpan> EditAccess::sceneSpan(int32_t) const { return std::nullopt; }

MediaTime::Timing EditAccess::sceneTiming(const Edit::Scene*) const { return {}; }

std::optional<ObjectFrames> EditAccess::objectFrames(const Edit::Object&) const {
  return std::nullopt;
}

MediaTime::Timing EditAccess::objectTiming(const Edit::Object&) const { return {}; }

std::optional<SceneLength> EditAccess::sceneLength(int) const { return std::nullopt; }

bool EditAccess::fixedMovieTimeRange() const { return false; }

void EditAccess::recordObjectUpdate(const EffectEventParam&) {}

void EditAccess::recordEffectUpdate(const EffectEventParam&) {}

void EditAccess::markChanged(const EffectEventParam&, bool) {}

void EditAccess::resizeObject(const EffectEventParam&, int32_t, bool) {}

// Neither function is called or kept, so the object's length stays as it is.
void EditAccess::fitLengthLater(const EffectEventParam&, LengthMeasure, std::function<bool()>) {}

bool EditAccess::fitsSlowly(const Edit::Object&) const { return false; }

void EditAccess::showToolTip(const std::string&) {}

void EditAccess::showSceneInfo(int) {}

void setEditAccess(EditAccess* access) { installedEditAccess.store(access); }

EditAccess& editAccess() {
  // One load serves both the test and the dereference, so a store in between cannot bring in a
  // null.
  EditAccess* access = installedEditAccess.load();
  return access ? *access : headlessEditAccess;
}

}  // namespace Effect
