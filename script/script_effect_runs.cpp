// The runs of the four script kinds at render time.
#include <exception>
#include <memory>
#include <utility>

#include "builtin/control/scene_change.h"
#include "builtin/control/scene_change_transition.h"
#include "builtin/filter/script_edit.h"
#include "effect/effect_context.h"
#include "effect/script_effect.h"
#include "gpu/render_buffer.h"
#include "gpu/resource_buffer.h"
#include "script/engine_lock.h"
#include "script/script_effect_host.h"
#include "script/script_plugin_instance.h"
#include "script/script_service.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/object_run_budget.h"

namespace Plugin {

namespace {

constexpr const char* kInputPlace = "Effect::ScriptInput::inputVideo";
constexpr const char* kFilterPlace = "Effect::ScriptFilter::filterVideo";
constexpr const char* kCameraPlace = "Effect::CameraScript::preInputVideo";
constexpr const char* kSceneChangePlace = "Effect::SceneChangeScript::controlVideo";

// The engine an effect's runs use: the one bound to its record, else the one its record
// names (the default when it names none), for effects no header bound (text, script
// control).
std::shared_ptr<ScriptPlugin> engineOf(const Effect::ScriptEffect& effect) {
  const std::shared_ptr<const Effect::ScriptRecord>& record = effect.record();
  if (record && record->engine) return record->engine;
  const char* name =
      record && !record->engineName.empty() ? record->engineName.c_str() : nullptr;
  return ScriptService::findEngine(name);
}

// One run of the effect's script: `before` prepares the new instance, `after` takes what
// the run left in it. A failure anywhere (the engine, the script, the host) is logged at
// `place`; true when the run went through. The script control's text came with the project
// and runs confined; every other kind runs its installed file's text.
template <class Before, class After>
bool runScript(const char* place, Effect::ScriptEffect& effect, Effect::EffectContext& context,
               Before&& before, After&& after) {
  try {
    const std::shared_ptr<const Effect::ScriptRecord> record = effect.record();
    const auto* edit = dynamic_cast<const Effect::ScriptEdit*>(&effect);
    // The engine outlives its instance.
    const std::shared_ptr<ScriptPlugin> engine =
        edit ? engineOf(effect) : record ? record->engine : nullptr;
    if (!engine) throw System::makeException(place, "script engine not bound.");
    const std::unique_ptr<ScriptPluginInstance> instance =
        engine->createEffectInstance(effect, context);
    before(*instance);
    instance->projectCode = edit != nullptr;
    instance->executeEffect(edit ? edit->script.value : record->text);
    after(*instance);
    return true;
  } catch (const System::ObjectRunBudget::HeldElsewhere& failure) {
    // The engine is held by a run stuck in a call past its time: the preview draws the frame
    // without this object, but an exported frame fails rather than lose the script's work.
    if (System::ObjectRunBudget::failsWhole()) throw;
    System::Log::warn(place, "script exception: %s", failure.what());
    return false;
  } catch (const std::exception& failure) {
    // The error's text is the script's.
    // A run given up with its work (the preview left its frame) did not fail by itself.
    if (System::ObjectRunBudget::cancelled())
      System::Log::verbose(place, "script given up: %s", failure.what());
    else
      System::Log::warn(place, "script exception: %s", failure.what());
    return false;
  } catch (...) {
    System::Log::warn(place, "script exception: %s", "unknown exception");
    return false;
  }
}

void nothing(ScriptPluginInstance&) {}

}  // namespace

Effect::OwnedImage ScriptEffectHost::inputVideo(Effect::ScriptEffect& effect,
                                                Effect::EffectContext& context) {
  Effect::OwnedImage result;
  runScript(kInputPlace, effect, context, nothing,
            [&](ScriptPluginInstance& instance) { result = instance.takeObjectImage(); });
  return result;
}

Effect::OwnedImage ScriptEffectHost::filterVideo(Effect::ScriptEffect& effect,
                                                 Effect::EffectContext& context,
                                                 Effect::OwnedImage image) {
  Effect::OwnedImage result;
  const bool edit = dynamic_cast<Effect::ScriptEdit*>(&effect) != nullptr;
  runScript(
      edit ? Effect::ScriptEdit::kPlace : kFilterPlace, effect, context,
      [&](ScriptPluginInstance& instance) { instance.setObjectImage(std::move(image)); },
      [&](ScriptPluginInstance& instance) { result = instance.takeObjectImage(); });
  return result;
}

void ScriptEffectHost::preInputVideo(Effect::ScriptEffect& effect,
                                     Effect::EffectContext& context) {
  if (dynamic_cast<Effect::SceneChangeScript*>(&effect)) {
    Effect::SceneChange::prepareBeforeFrame(context);
    return;
  }
  runScript(kCameraPlace, effect, context, nothing, nothing);
}

void ScriptEffectHost::controlVideo(Effect::ScriptEffect& effect,
                                    Effect::EffectContext& context) {
  if (!context.preInputData) {
    System::Log::warn(kSceneChangePlace, "no before frame buffer");
    return;
  }
  Media::RenderBuffer* before = Effect::SceneChange::beforeFrame(context);
  if (!before) {
    System::Log::warn(kSceneChangePlace, "invalid before frame buffer");
    return;
  }
  const float progress = Effect::sceneChangeProgress(context.frame, context.objectFrames.start,
                                                     context.objectFrames.end);
  // The passage is drawn with no handles of its own in the preview.
  context.anchorList = nullptr;
  runScript(
      kSceneChangePlace, effect, context,
      [&](ScriptPluginInstance& instance) {
        instance.setObjectImage(Effect::adoptBuffer(before->createResourceBuffer(true)));
        instance.sceneChangeProgress = progress;
      },
      nothing);
}

std::string ScriptEffectHost::runTextBlock(Effect::ScriptEffect& effect,
                                           Effect::EffectContext* context,
                                           const std::string& script) {
  const std::shared_ptr<ScriptPlugin> engine = engineOf(effect);
  // While the text is only measured there is no frame: the block sees an empty context.
  Effect::EffectContext measuring;
  const std::unique_ptr<ScriptPluginInstance> instance =
      engine->createEffectInstance(effect, context ? *context : measuring);
  // The block is part of the text, which came with the project.
  instance->projectCode = true;
  instance->executeEffect(script);
  return instance->scriptText;
}

}  // namespace Plugin
