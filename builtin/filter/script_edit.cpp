/*
 * Hands the picture and the effect itself, which carries the script text as an item, to the script
 * host.
 */
#include "builtin/filter/script_edit.h"

#include <utility>

#include "effect/script_host.h"

namespace Effect {

ScriptEdit::ScriptEdit()
    : ScriptEffect(kName, EffectType::Filter, MediaType::Video, ""),
      script(items, "スクリプト", "") {
  label = "アニメーション効果";
}

std::shared_ptr<EffectBase> ScriptEdit::create() const { return std::make_shared<ScriptEdit>(); }

void ScriptEdit::createResource() {
  // Must run first, since the next line writes through the record.
  ScriptEffect::createResource();
  record()->name = kName;
}

OwnedImage ScriptEdit::filterVideo(EffectContext& context, OwnedImage image) {
  return scriptHost().filterVideo(*this, context, std::move(image));
}

}  // namespace Effect
