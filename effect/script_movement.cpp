/*
 * Fills the record of a script movement and hands header reading and evaluation to the current
 * script host, passing the movement itself so that the host can reach the record.
 */
#include "effect/script_movement.h"

#include <utility>

#include "effect/script_host.h"

namespace Effect {

ScriptMovement::ScriptMovement(std::string name) : MovementBase(std::move(name), -1) {
  ignoreMidpoints = OfferedOff;
}

double ScriptMovement::getValue(const EffectItemNumber& track, const SectionPosition& position,
                                const EffectContext& context) const {
  return scriptHost().getValue(*this, track, position, context);
}

void ScriptMovement::loadScript(ScriptEntry& entry, std::string directory, std::string* label,
                                const char* engine) {
  record.name = std::move(entry.name);
  record.text = std::move(entry.text);
  record.directory = std::move(directory);
  record.path = std::move(entry.path);
  record.firstLine = entry.firstLine;
  // Copied from the record because entry.name has already been moved from.
  name = record.name;
  // Comes last because the host reads the header from record.text and may overwrite record fields
  // set above.
  makeScriptParams(label, engine);
}

void ScriptMovement::makeScriptParams(std::string* label, const char* engine) {
  scriptHost().makeScriptParams(*this, label, engine);
}

void ScriptMovement::replaceScriptText(ScriptEntry& entry) {
  record.text = std::move(entry.text);
  record.compiled.reset();
}

}  // namespace Effect
