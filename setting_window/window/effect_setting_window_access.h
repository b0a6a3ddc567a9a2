#pragma once
// The object setting window's whole answer to the effects (Effect::SettingWindowAccess),
// installed once by the program: the rows go to Component::SettingItemControlFactory, the
// hover actions to Component::SettingBlockRowAccess, the preview's handles to
// Component::SettingAnchorEditAccess, and a row's preset menu passes through to the choice
// menu it is given (the program's Window::PopupChoiceMenu).
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effect/setting_window_access.h"
#include "setting_window/window/item_control_factory.h"
#include "setting_window/window/setting_anchor_edit_access.h"

namespace Component {

class EffectSettingWindowAccess : public Effect::SettingWindowAccess {
 public:
  // `choiceMenu` answers choose() and must outlive the access.
  explicit EffectSettingWindowAccess(Effect::SettingWindowAccess& choiceMenu);

  std::shared_ptr<EffectItemBaseControl> createControl(Effect::ControlKind kind,
                                                       Window::WindowControlContainer& parent,
                                                       EffectSetting& block,
                                                       Effect::EffectItem& item) override;
  bool setHoverAction(EffectSetting& block, const Effect::EffectItem& item,
                      std::function<void()> action) override;
  std::optional<std::size_t> choose(const std::vector<std::string>& entries) override;

  bool isFocusObject(const Edit::Scene* scene, const Edit::Object& object) const override;
  bool isLayerLocked(const Edit::Scene* scene, int layerIndex) const override;
  std::shared_ptr<Effect::EffectBase> findEffectEntry(
      const Edit::Object& object, const Effect::EffectBase& effect) const override;
  std::shared_ptr<Effect::EffectBase> getFirstEffect(const Edit::Object& object) const override;
  bool isClippingObject(const Edit::Object& object) const override;
  Effect::AnchorSettings getSettings() const override;
  int getSettingPointIndex() const override;
  bool settingShowsSectionEnd() const override;
  void setCursorFrame(int frame) override;
  void setSettingFrame(int frame) override;
  void toggleVisibleClippingObject() override;
  void showRefusedCursor() override;

 private:
  SettingItemControlFactory rows_;
  SettingBlockRowAccess hover_;
  SettingAnchorEditAccess anchors_;
  Effect::SettingWindowAccess& choiceMenu_;
};

}  // namespace Component
