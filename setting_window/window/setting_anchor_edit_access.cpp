/*
 * Answers the questions of the preview's handles from the scene, the object, the edit service and
 * the setting window, and passes their edits on. It holds no state: the services and the window
 * are looked up at each call, and while one does not exist a query gives a default and an edit
 * does nothing.
 */
#include "setting_window/window/setting_anchor_edit_access.h"

#include "edit/edit_command_view.h"
#include "edit/edit_service.h"
#include "edit/edit_settings.h"
#include "edit/object.h"
#include "edit/render_switches.h"
#include "edit/scene.h"
#include "setting_window/window/setting_component.h"
#include "ui/window_mouse.h"

namespace Component {

bool SettingAnchorEditAccess::isFocusObject(const Edit::Scene* scene,
                                            const Edit::Object& object) const {
  // Compares identity with the focus object; without a scene nothing has the focus.
  return scene && scene->focusObject.is(&object);
}

bool SettingAnchorEditAccess::isLayerLocked(const Edit::Scene* scene, int layerIndex) const {
  if (!scene) return false;
  // Outside the table the lookup gives the shared empty slot, an unlocked layer.
  const std::shared_ptr<Edit::Layer>& layer = scene->getLayerObjects(layerIndex).layer;
  return layer && layer->locked;
}

// Matches by address, so a copy of an effect with equal values is not found. The result shares
// ownership, which keeps the effect alive for the caller even if it leaves the chain.
std::shared_ptr<Effect::EffectBase> SettingAnchorEditAccess::findEffectEntry(
    const Edit::Object& object, const Effect::EffectBase& effect) const {
  for (const auto& entry : object.effects)
    if (entry.get() == &effect) return entry;
  return nullptr;
}

std::shared_ptr<Effect::EffectBase> SettingAnchorEditAccess::getFirstEffect(
    const Edit::Object& object) const {
  // An object may have an empty chain, where front() would be undefined.
  return object.effects.empty() ? nullptr : object.effects.front();
}

bool SettingAnchorEditAccess::isClippingObject(const Edit::Object& object) const {
  return object.clipping != 0;
}

Effect::AnchorSettings SettingAnchorEditAccess::getSettings() const {
  const Edit::EditService* edit = Edit::EditService::instance();
  if (!edit) return {};
  // Read on the render workers while the preview's option menu may change them.
  return {edit->sharedSetting(&Edit::EditSettings::anchorObjectMoveSnap) != 0,
          edit->sharedSetting(&Edit::EditSettings::displayObjectMovePoint) != 0,
          edit->sharedSetting(&Edit::EditSettings::displayObjectCenterAnchor) != 0};
}

int SettingAnchorEditAccess::getSettingPointIndex() const {
  const SettingComponent* window = SettingComponent::instance();
  // Reads the published copy rather than the window's `section`, which belongs to the window's own
  // updates.
  return window ? window->publishedCurrentSection() : 0;
}

bool SettingAnchorEditAccess::settingShowsSectionEnd() const {
  const SettingComponent* window = SettingComponent::instance();
  // Mode 2 is the one where sectionAtFrame keeps the displayed section apart from the nearest
  // point.
  return window && window->options().sectionViewMode == 2;
}

void SettingAnchorEditAccess::setCursorFrame(int frame) {
  if (Edit::EditService* edit = Edit::EditService::instance()) edit->setCursorFrame(frame);
}

void SettingAnchorEditAccess::setSettingFrame(int frame) {
  if (SettingComponent* window = SettingComponent::instance()) window->setFrame(frame);
}

void SettingAnchorEditAccess::toggleVisibleClippingObject() {
  // Sets the opposite of the current switch, so two calls restore the view.
  Edit::EditCommand::setVisibleClippingObjectView(!Edit::renderSwitches().isVisibleClippingObject());
}

void SettingAnchorEditAccess::showRefusedCursor() {
  if (Window::WindowMouseService* mice = Window::WindowMouseService::instance())
    mice->setCursor(Window::MouseCursor::No);
}

}  // namespace Component
