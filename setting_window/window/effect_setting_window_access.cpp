/*
 * Gathers the setting window's answers to the effects behind one object by forwarding each call.
 * Rows, hover actions and the preview's handles go to three members, and choose() goes to the menu
 * given at construction. It adds no checks or state of its own, so the results for a missing
 * window, scene or row are those of the member that answers.
 */
#include "setting_window/window/effect_setting_window_access.h"

#include <utility>

namespace Component {

EffectSettingWindowAccess::EffectSettingWindowAccess(Effect::SettingWindowAccess& choiceMenu)
    : choiceMenu_(choiceMenu) {}

// The kind is passed along, but the row factory picks the row from the item alone.
std::shared_ptr<EffectItemBaseControl> EffectSettingWindowAccess::createControl(
    Effect::ControlKind kind, Window::WindowControlContainer& parent, EffectSetting& block,
    Effect::EffectItem& item) {
  return rows_.createControl(kind, parent, block, item);
}

// False when the block has no row for the item, for example while it is folded; the action is then
// dropped.
bool EffectSettingWindowAccess::setHoverAction(EffectSetting& block,
                                               const Effect::EffectItem& item,
                                               std::function<void()> action) {
  return hover_.setHoverAction(block, item, std::move(action));
}

std::optional<std::size_t> EffectSettingWindowAccess::choose(
    const std::vector<std::string>& entries) {
  return choiceMenu_.choose(entries);
}

bool EffectSettingWindowAccess::isFocusObject(const Edit::Scene* scene,
                                              const Edit::Object& object) const {
  return anchors_.isFocusObject(scene, object);
}

bool EffectSettingWindowAccess::isLayerLocked(const Edit::Scene* scene, int layerIndex) const {
  return anchors_.isLayerLocked(scene, layerIndex);
}

// Turns a plain reference into the chain's shared pointer, or null when the effect is not in this
// object's chain.
std::shared_ptr<Effect::EffectBase> EffectSettingWindowAccess::findEffectEntry(
    const Edit::Object& object, const Effect::EffectBase& effect) const {
  return anchors_.findEffectEntry(object, effect);
}

std::shared_ptr<Effect::EffectBase> EffectSettingWindowAccess::getFirstEffect(
    const Edit::Object& object) const {
  return anchors_.getFirstEffect(object);
}

bool EffectSettingWindowAccess::isClippingObject(const Edit::Object& object) const {
  return anchors_.isClippingObject(object);
}

Effect::AnchorSettings EffectSettingWindowAccess::getSettings() const {
  return anchors_.getSettings();
}

int EffectSettingWindowAccess::getSettingPointIndex() const {
  return anchors_.getSettingPointIndex();
}

bool EffectSettingWindowAccess::settingShowsSectionEnd() const {
  return anchors_.settingShowsSectionEnd();
}

// Moves the edit cursor itself, while setSettingFrame only changes the section the setting window
// shows.
void EffectSettingWindowAccess::setCursorFrame(int frame) { anchors_.setCursorFrame(frame); }

void EffectSettingWindowAccess::setSettingFrame(int frame) { anchors_.setSettingFrame(frame); }

void EffectSettingWindowAccess::toggleVisibleClippingObject() {
  anchors_.toggleVisibleClippingObject();
}

void EffectSettingWindowAccess::showRefusedCursor() { anchors_.showRefusedCursor(); }

}  // namespace Component
