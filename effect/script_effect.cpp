/*
 * Carries out script-driven effects by handing the per-frame work to the scripting host, along
 * with the effect itself and the context. A prototype is filled by loadScript; an effect made from
 * it then takes the same record through shareResource. Parameter items come in through
 * addScriptItem, which keeps them alive and makes them findable by variable name.
 */
#include "effect/script_effect.h"

#include <utility>

#include "effect/effect_context.h"
#include "effect/script_host.h"

namespace Effect {

ScriptEffect::ScriptEffect(std::string_view name, uint8_t effectType, uint8_t mediaAndTargetType,
                           const char* label)
    : EffectBase("", effectType, mediaAndTargetType, mediaAndTargetType, label),
      ownName_(name) {
  // Points into ownName_, so that string must stay unchanged until loadScript or shareResource
  // redirects `name`.
  this->name = ownName_.c_str();
}

void ScriptEffect::createResource() { record_ = std::make_shared<ScriptRecord>(); }

void ScriptEffect::shareResource(const EffectBase& prototype) {
  const auto& source = dynamic_cast<const ScriptEffect&>(prototype);
  record_ = source.record_;
  // Every effect of the script carries the prototype's very name text.
  name = source.name;
  // Runs last, so the host gets an effect that already has its record and name.
  scriptHost().shareItems(*this, source);
}

void ScriptEffect::loadScript(ScriptEntry& entry, std::string directory, std::string* label,
                              const char* engine) {
  if (!record_) createResource();
  record_->name = std::move(entry.name);
  record_->text = std::move(entry.text);
  record_->directory = std::move(directory);
  record_->path = std::move(entry.path);
  record_->firstLine = entry.firstLine;
  // Taken after the move, from the record's own string; assigning record_->name later could leave
  // this pointer dangling, here and in every effect sharing it.
  name = record_->name.c_str();
  scriptHost().makeScriptParams(*this, label, engine);
}

void ScriptEffect::replaceScriptText(ScriptEntry& entry) {
  if (!record_) createResource();
  // Changed in place, so effects holding this record see the new text; name, path and firstLine
  // stay as loaded.
  record_->text = std::move(entry.text);
  record_->compiled.reset();
}

bool ScriptEffect::addScriptItem(std::string name, std::unique_ptr<EffectItem> item) {
  EffectItem* added = item.get();
  // Stored before the name check: a second item named "size" returns false and adds no variable,
  // yet stays owned here.
  scriptItems_.push_back(std::move(item));
  if (findScriptVariable(name)) return false;
  scriptVariables_.push_back({std::move(name), added});
  return true;
}

// Compares whole names: "@local pts" is not found under "pts", whereas findTableVariable tries
// both.
EffectItem* ScriptEffect::findScriptVariable(std::string_view name) const {
  for (const ScriptVariable& variable : scriptVariables_)
    if (variable.name == name) return variable.item;
  return nullptr;
}

// ---- the four kinds ----------------------------------------------------------------------

ScriptInput::ScriptInput(std::string_view name)
    : ScriptFamily(name, EffectType::Input, MediaType::Video, kLabel) {}

OwnedImage ScriptInput::inputVideo(EffectContext& context) {
  return scriptHost().inputVideo(*this, context);
}

ScriptFilter::ScriptFilter(std::string_view name)
    : ScriptFamily(name, EffectType::Filter, MediaType::Video, kLabel) {}

OwnedImage ScriptFilter::filterVideo(EffectContext& context, OwnedImage image) {
  return scriptHost().filterVideo(*this, context, std::move(image));
}

CameraScript::CameraScript(std::string_view name)
    : ScriptFamily(name, EffectType::Filter, MediaType::Camera, kLabel) {}

void CameraScript::preInputVideo(EffectContext& context) {
  scriptHost().preInputVideo(*this, context);
}

SceneChangeScript::SceneChangeScript(std::string_view name)
    : ScriptFamily(name, EffectType::Control, MediaType::Video, kLabel) {
  // The base constructor set both type bytes to Video; only the target differs.
  targetType = TargetType::SceneChange;
}

void SceneChangeScript::preInputVideo(EffectContext& context) {
  scriptHost().preInputVideo(*this, context);
}

void SceneChangeScript::controlVideo(EffectContext& context) {
  scriptHost().controlVideo(*this, context);
}

OutputView SceneChangeScript::getOutputView(EffectContext& context) { return context.outputView; }

}  // namespace Effect
