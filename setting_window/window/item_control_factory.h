#pragma once
// The rows of the effects' items, made for the object setting window's blocks: what the
// effect framework asks through Effect::ItemControlFactory. The program installs one.
#include "effect/effect_item.h"

namespace Component {

class SettingItemControlFactory : public Effect::ItemControlFactory {
 public:
  std::shared_ptr<EffectItemBaseControl> createControl(Effect::ControlKind kind,
                                                       Window::WindowControlContainer& parent,
                                                       EffectSetting& block,
                                                       Effect::EffectItem& item) override;
};

}  // namespace Component
