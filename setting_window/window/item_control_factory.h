#pragma once
// The rows of the effects' items, made for the object setting window's blocks, and what an
// effect may do to the rows of its block: the rows' part of Effect::SettingWindowAccess.
// Component::EffectSettingWindowAccess passes that part to these; a test may install either
// alone.
#include "effect/effect_item.h"
#include "effect/setting_window_access.h"

namespace Component {

class SettingItemControlFactory : public Effect::SettingWindowAccess {
 public:
  std::shared_ptr<EffectItemBaseControl> createControl(Effect::ControlKind kind,
                                                       Window::WindowControlContainer& parent,
                                                       EffectSetting& block,
                                                       Effect::EffectItem& item) override;
};

class SettingBlockRowAccess : public Effect::SettingWindowAccess {
 public:
  bool setHoverAction(EffectSetting& block, const Effect::EffectItem& item,
                      std::function<void()> action) override;
};

}  // namespace Component
