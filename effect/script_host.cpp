/*
 * Keeps one process-wide pointer to the installed host and supplies the fallback body of each
 * hook. Callers reach a host through scriptHost(), which reads the pointer anew on each call, so a
 * reference kept across setScriptHost still names the earlier host. The pointer owns nothing, so
 * an installed host has to outlive its use.
 */
#include "effect/script_host.h"

#include <atomic>
#include <utility>

#include "effect/script_effect.h"
#include "effect/script_header_texts.h"
#include "effect/script_movement.h"

namespace Effect {

namespace {

std::atomic<ScriptHost*> installedHostScriptHost{nullptr};

// What every host does with the header lines the registry itself shows: the label and
// the information text. The engine is remembered by name for the host that binds it.
void takeHeaderTexts(ScriptRecord& record, std::string* label, const char* engine) {
  ScriptHeaderTexts texts = readScriptHeaderTexts(record.text);
  // A script without a label line leaves the caller's text alone, for example a sub-folder name
  // set beforehand. A label line with no text still counts as present and empties it.
  if (label && texts.label) *label = std::move(*texts.label);
  if (texts.information) record.information = std::move(*texts.information);
  // A std::string must not be assigned a null pointer, so a null engine is stored as the empty
  // name.
  record.engineName = engine ? engine : "";
}

}  // namespace

void ScriptHost::makeScriptParams(ScriptEffect& prototype, std::string* label,
                                  const char* engine) {
  if (prototype.record()) takeHeaderTexts(*prototype.record(), label, engine);
}

void ScriptHost::makeScriptParams(ScriptMovement& movement, std::string* label,
                                  const char* engine) {
  takeHeaderTexts(movement.record, label, engine);
}

void ScriptHost::shareItems(ScriptEffect&, const ScriptEffect&) {}

OwnedImage ScriptHost::inputVideo(ScriptEffect&, EffectContext&) { return {}; }

OwnedImage ScriptHost::filterVideo(ScriptEffect&, EffectContext&, OwnedImage image) {
  return image;
}

void ScriptHost::preInputVideo(ScriptEffect&, EffectContext&) {}

void ScriptHost::controlVideo(ScriptEffect&, EffectContext&) {}

double ScriptHost::getValue(const ScriptMovement&, const EffectItemNumber&,
                            const SectionPosition&, const EffectContext&) {
  return 0;
}

std::string ScriptHost::runTextBlock(ScriptEffect&, EffectContext*, const std::string&) {
  return {};
}

void setScriptHost(ScriptHost* host) { installedHostScriptHost.store(host); }

ScriptHost& scriptHost() {
  // Built on the first call, so it is ready even for a caller that runs during static
  // initialisation.
  static ScriptHost headless;
  ScriptHost* host = installedHostScriptHost.load();
  return host ? *host : headless;
}

}  // namespace Effect
