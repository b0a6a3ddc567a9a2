/*
 * Routes what effects ask of the setting window to one installed object, or to a headless instance
 * of the base class whose answers are neutral. The installed pointer is stored without ownership,
 * so the object must stay alive until it is replaced. Hover requests take the same route and turn
 * into an edit event only when the row runs its action.
 */
#include "effect/setting_window_access.h"

#include <atomic>
#include <utility>

#include "effect/effect_base.h"
#include "effect/effect_event_param.h"

namespace Effect {

namespace {
SettingWindowAccess headlessSettingWindowAccess;
// Read on the render workers too (the anchors' questions).
std::atomic<SettingWindowAccess*> installedSettingWindowAccess{nullptr};
}  // namespace

std::shared_ptr<Component::EffectItemBaseControl> SettingWindowAccess::createControl(
    ControlKind, Window::WindowControlContainer&, Component::EffectSetting&, EffectItem&) {
  return nullptr;
}

bool SettingWindowAccess::setHoverAction(Component::EffectSetting&, const EffectItem&,
                                         std::function<void()>) {
  return false;
}

// No value is distinct from index 0, which would mean that the first entry was chosen.
std::optional<std::size_t> SettingWindowAccess::choose(const std::vector<std::string>&) {
  return std::nullopt;
}

bool SettingWindowAccess::isFocusObject(const Edit::Scene*, const Edit::Object&) const {
  return false;
}

bool SettingWindowAccess::isLayerLocked(const Edit::Scene*, int) const { return false; }

std::shared_ptr<EffectBase> SettingWindowAccess::findEffectEntry(const Edit::Object&,
                                                                 const EffectBase&) const {
  return nullptr;
}

std::shared_ptr<EffectBase> SettingWindowAccess::getFirstEffect(const Edit::Object&) const {
  return nullptr;
}

bool SettingWindowAccess::isClippingObject(const Edit::Object&) const { return false; }

// The empty braces keep the member initialisers of AnchorSettings: snapping and movement points
// are on, centre anchors off.
AnchorSettings SettingWindowAccess::getSettings() const { return {}; }

int SettingWindowAccess::getSettingPointIndex() const { return 0; }

bool SettingWindowAccess::settingShowsSectionEnd() const { return false; }

void SettingWindowAccess::setCursorFrame(int) {}

void SettingWindowAccess::setSettingFrame(int) {}

void SettingWindowAccess::toggleVisibleClippingObject() {}

void SettingWindowAccess::showRefusedCursor() {}

void setSettingWindowAccess(SettingWindowAccess* access) {
  installedSettingWindowAccess.store(access);
}

SettingWindowAccess& settingWindowAccess() {
  // Loaded once into a local, so the null test and the dereference use the same pointer even if
  // another thread stores a new one in between.
  SettingWindowAccess* access = installedSettingWindowAccess.load();
  return access ? *access : headlessSettingWindowAccess;
}

// With the headless default, setHoverAction discards the action and returns false, so editEvent is
// never called.
bool requestInfoOnHover(Component::EffectSetting& block, EffectBase& effect,
                        const EffectItem& item) {
  // The block holds the effect for as long as its rows live, so the row may keep a plain
  // reference to it.
  return settingWindowAccess().setHoverAction(block, item, [&effect] {
    EffectEventParam event;
    event.kind = EffectEventParam::ShowInfo;
    effect.editEvent(event);
  });
}

}  // namespace Effect
