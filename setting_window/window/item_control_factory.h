#pragma once
// The rows of the effects' items, made for the object setting window's blocks, and what an
// effect may do to the rows of its block: what the effect framework asks through
// Effect::ItemControlFactory and Effect::SettingBlockAccess. The program installs both.
#include "effect/effect_item.h"
#include "effect/setting_block_access.h"

namespace Component {

class SettingItemControlFactory : public Effect::ItemControlFactory {
 public:
  std::shared_ptr<EffectItemBaseControl> createControl(Effect::ControlKind kind,
                                                       Window::WindowControlContainer& parent,
                                                       EffectSetting& block,
                                                       Effect::EffectItem& item) override;
};

class SettingBlockRowAccess : public Effect::SettingBlockAccess {
 public:
  bool setHoverAction(EffectSetting& block, const Effect::EffectItem& item,
                      std::function<void()> action) override;
};

}  // namespace Component
