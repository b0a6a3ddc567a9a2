#pragma once
// "スクリプト制御": runs the script written in its own text item on the picture.
// A script effect without a script file or header: its script is the text of "スクリプト".
// That text is saved in the project, so the scripting host runs it confined.
#include <memory>

#include "effect/effect_item_text.h"
#include "effect/script_effect.h"

namespace Effect {

class ScriptEdit : public ScriptEffect {
 public:
  static constexpr const char* kName = "スクリプト制御";
  static constexpr const char* kPlace = "Effect::ScriptEdit::filterVideo";

  ScriptEdit();
  std::shared_ptr<EffectBase> create() const override;
  // An empty record under the effect's name; the host runs it on the default engine.
  void createResource() override;
  // The host runs the text on the picture and hands on what the script leaves.
  OwnedImage filterVideo(EffectContext& context, OwnedImage image) override;

  EffectItemText script;
};

}  // namespace Effect
