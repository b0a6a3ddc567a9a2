// The script movements: their headers, and the run of their script for each value.
#include <exception>
#include <memory>

#include "effect/script_movement.h"
#include "script/movement_header_reader.h"
#include "script/script_effect_host.h"
#include "script/script_plugin_instance.h"
#include "script/script_service.h"
#include "system/log.h"
#include "system/object_run_budget.h"

namespace Plugin {

void ScriptEffectHost::makeScriptParams(Effect::ScriptMovement& movement, std::string* label,
                                        const char* engine) {
  readMovementHeader(movement, label, engine);
}

// Each call builds an instance, runs the script once and destroys it. The caller gets 0.0 for a
// failed run, which it can't tell from a script that returned 0; only the log shows the
// difference. An exception not derived from std::exception still passes through, unless it is the
// type caught first.
double ScriptEffectHost::getValue(const Effect::ScriptMovement& movement,
                                  const Effect::EffectItemNumber& track,
                                  const Effect::SectionPosition& position,
                                  const Effect::EffectContext& context) {
  try {
    const Effect::ScriptRecord& record = movement.record;
    // An engine held by the record wins over the lookup by name. The shared pointer is a copy, so
    // the engine outlives the instance, which is declared later and destroyed first.
    const std::shared_ptr<ScriptPlugin> engine =
        record.engine ? record.engine
                      : ScriptService::findEngine(
                            record.engineName.empty() ? nullptr : record.engineName.c_str());
    const std::unique_ptr<ScriptPluginInstance> instance =
        engine->createMovementInstance(movement, track, position, context);
    return instance->executeMovement(record.text);
  } catch (const System::ObjectRunBudget::HeldElsewhere& failure) {
    // As an effect's run (script_effect_runs.cpp): an exported frame fails.
    if (System::ObjectRunBudget::failsWhole()) throw;
    // Reached only when failsWhole() is false: this one value becomes 0.0 and the caller carries
    // on.
    System::Log::warn("Effect::ScriptMovement::getValue", "script exception: %s", failure.what());
    return 0.0;
  } catch (const std::exception& failure) {
    // The error's text is the script's.
    System::Log::warn("Effect::ScriptMovement::getValue", "script exception: %s", failure.what());
    return 0.0;
  }
}

}  // namespace Plugin
