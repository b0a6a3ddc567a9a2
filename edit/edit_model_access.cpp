/*
 * Gives the effect side one entry to the edit model and spreads the calls over three helpers:
 * effects_ creates and loads objects and effects and looks up scenes, media_ handles timing,
 * change records and resizing, and lengthFits_ handles length fitting. Nearly all methods pass
 * their arguments and results straight through, so their rules are those of the helper.
 * fitLengthLater does work of its own, as it first needs a shared owner of the event's object.
 */
#include "edit/edit_model_access.h"

#include <utility>

#include "edit/object.h"
#include "effect/effect_event_param.h"

namespace Edit {

// Members are initialised in declaration order, whatever this list says, so media_ has to be
// declared before lengthFits_ to be constructed when it is handed over.
EditModelAccess::EditModelAccess(EditService& service)
    : media_(service), lengthFits_(service, media_) {}

void EditModelAccess::createObject(std::string_view effectName, int layer, int frame) {
  effects_.createObject(effectName, layer, frame);
}

void EditModelAccess::setEffect(const std::shared_ptr<Object>& object,
                                std::string_view effectName, Effect::EffectBase* afterEffect,
                                bool replace) {
  effects_.setEffect(object, effectName, afterEffect, replace);
}

void EditModelAccess::loadObject(const std::string& path, int layer, int frame) {
  effects_.loadObject(path, layer, frame);
}

void EditModelAccess::loadEffect(const std::shared_ptr<Object>& object, const std::string& path,
                                 Effect::EffectBase* afterEffect, bool replace) {
  effects_.loadEffect(object, path, afterEffect, replace);
}

void EditModelAccess::runPresetColorUpdate(const std::function<void()>& change) {
  effects_.runPresetColorUpdate(change);
}

std::string EditModelAccess::convertLegacyTrack(std::string_view legacyText) {
  return effects_.convertLegacyTrack(legacyText);
}

std::optional<std::string> EditModelAccess::sceneName(int32_t sceneId) const {
  return effects_.sceneName(sceneId);
}

std::optional<int32_t> EditModelAccess::findSceneByName(std::string_view name) const {
  return effects_.findSceneByName(name);
}

// Answered by effects_, while sceneLength and sceneTiming come from media_; a change to how a
// scene's extent is worked out has to consider both helpers.
std::optional<Effect::EditAccess::SceneSpan> EditModelAccess::sceneSpan(int32_t sceneId) const {
  return effects_.sceneSpan(sceneId);
}

Effect::MediaTime::Timing EditModelAccess::sceneTiming(const Scene* scene) const {
  return media_.sceneTiming(scene);
}

std::optional<Effect::ObjectFrames> EditModelAccess::objectFrames(const Object& object) const {
  return media_.objectFrames(object);
}

Effect::MediaTime::Timing EditModelAccess::objectTiming(const Object& object) const {
  return media_.objectTiming(object);
}

std::optional<Effect::SceneLength> EditModelAccess::sceneLength(int sceneId) const {
  return media_.sceneLength(sceneId);
}

bool EditModelAccess::fixedMovieTimeRange() const { return media_.fixedMovieTimeRange(); }

void EditModelAccess::recordObjectUpdate(const Effect::EffectEventParam& event) {
  media_.recordObjectUpdate(event);
}

void EditModelAccess::recordEffectUpdate(const Effect::EffectEventParam& event) {
  media_.recordEffectUpdate(event);
}

void EditModelAccess::markChanged(const Effect::EffectEventParam& event, bool layers) {
  media_.markChanged(event, layers);
}

void EditModelAccess::resizeObject(const Effect::EffectEventParam& event, int32_t frames,
                                   bool moveStart) {
  media_.resizeObject(event, frames, moveStart);
}

void EditModelAccess::fitLengthLater(const Effect::EffectEventParam& event,
                                     LengthMeasure measure, std::function<bool()> unchanged) {
  // An event without an object makes no request.
  if (!event.object) return;
  // lock() gives null when no shared_ptr owns the object, where shared_from_this() would throw, so
  // such an object is skipped quietly. Both callables were taken by value and are moved on. The
  // last argument is true just for a StartCut event.
  if (auto object = event.object->weak_from_this().lock())
    lengthFits_.request(object, std::move(measure), std::move(unchanged),
                        event.kind == Effect::EffectEventParam::StartCut);
}

bool EditModelAccess::fitsSlowly(const Object& object) const { return lengthFits_.isSlow(object); }

void EditModelAccess::showToolTip(const std::string& text) { media_.showToolTip(text); }

void EditModelAccess::showSceneInfo(int sceneId) { media_.showSceneInfo(sceneId); }

}  // namespace Edit
