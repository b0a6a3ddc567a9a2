#pragma once
// What the preview's handles ask of the edit model and of the object setting window: the
// scene's focus object and locked layers, the effect's shared entry in its object's chain,
// the anchor settings of the edit service, the point the setting window edits, and the edits
// a handle asks for (cursor frame, the setting window's frame, the clipping-view switch) or
// refuses (the "not allowed" mouse cursor): the handles' part of Effect::SettingWindowAccess.
// Component::EffectSettingWindowAccess passes that part to it; a test may install it alone.
#include "effect/setting_window_access.h"

namespace Component {

class SettingAnchorEditAccess : public Effect::SettingWindowAccess {
 public:
  bool isFocusObject(const Edit::Scene* scene, const Edit::Object& object) const override;
  bool isLayerLocked(const Edit::Scene* scene, int layerIndex) const override;
  std::shared_ptr<Effect::EffectBase> findEffectEntry(
      const Edit::Object& object, const Effect::EffectBase& effect) const override;
  std::shared_ptr<Effect::EffectBase> getFirstEffect(const Edit::Object& object) const override;
  bool isClippingObject(const Edit::Object& object) const override;
  // The edit service's settings; the defaults while it does not exist.
  Effect::AnchorSettings getSettings() const override;
  // The setting window's current point; 0 while the window does not exist.
  int getSettingPointIndex() const override;
  // Whether the window shows two values per section; false while it does not exist.
  bool settingShowsSectionEnd() const override;

  void setCursorFrame(int frame) override;
  void setSettingFrame(int frame) override;
  void toggleVisibleClippingObject() override;
  void showRefusedCursor() override;
};

}  // namespace Component
