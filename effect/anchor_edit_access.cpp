/*
 * Gives anchor effects something to ask when no edit model is installed, and keeps the single
 * program-wide slot for the installed one. The base methods are the fallback: a query answers
 * false, zero, null or default settings, and an edit returns without doing anything. The getter
 * returns a reference to one or the other, so its result needs no null check.
 */
#include "effect/anchor_edit_access.h"

#include <atomic>

namespace Effect {

namespace {
AnchorEditAccess headlessAnchorEditAccess;
// Not owned: an installed object must stay alive until it is replaced or removed.
std::atomic<AnchorEditAccess*> installedAnchorEditAccess{nullptr};
}  // namespace

bool AnchorEditAccess::isFocusObject(const Edit::Scene*, const Edit::Object&) const {
  return false;
}

bool AnchorEditAccess::isLayerLocked(const Edit::Scene*, int) const { return false; }

std::shared_ptr<EffectBase> AnchorEditAccess::findEffectEntry(const Edit::Object&,
                                                              const EffectBase&) const {
  return nullptr;
}

std::shared_ptr<EffectBase> AnchorEditAccess::getFirstEffect(const Edit::Object&) const {
  return nullptr;
}

bool AnchorEditAccess::isClippingObject(const Edit::Object&) const { return false; }

AnchorSettings AnchorEditAccess::getSettings() const { return {}; }

int AnchorEditAccess::getSettingPointIndex() const { return 0; }

bool AnchorEditAccess::settingShowsSectionEnd() const { return false; }

void AnchorEditAccess::setCursorFrame(int) {}

void AnchorEditAccess::setSettingFrame(int) {}

void AnchorEditAccess::toggleVisibleClippingObject() {}

void AnchorEditAccess::showRefusedCursor() {}

void setAnchorEditAccess(AnchorEditAccess* access) { installedAnchorEditAccess.store(access); }

AnchorEditAccess& anchorEditAccess() {
  // Loaded once, so the test and the dereference see the same pointer even if the slot changes in
  // between.
  AnchorEditAccess* access = installedAnchorEditAccess.load();
  return access ? *access : headlessAnchorEditAccess;
}

}  // namespace Effect
