/*
 * Forwards the anchor control's questions and actions to the edit, undo and mouse services. The
 * edit and undo services are looked up on each call, so one that is absent or appears later needs
 * no special handling by the caller. For a drag, the press point must be set before beginDrag.
 * Effects are recorded only while an undo step is recording, so beginUndoStep comes before
 * recordEffect and commitUndoStep after it.
 */
#include "main_window/preview/anchor_service_host.h"

#include "edit/edit_service.h"
#include "edit/layer.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "edit/undo_service.h"
#include "effect/setting_window_access.h"
#include "main_window/layer_display_name.h"
#include "ui/mouse_selection_input.h"
#include "ui/window_mouse.h"

namespace Anchor {

namespace {

Edit::EditService* edit() { return Edit::EditService::instance(); }

// The returned pointer does not own the scene; callers use it within one call and do not store it.
// It is null without a service or a current scene.
Edit::Scene* scene() {
  Edit::EditService* service = edit();
  return service ? service->currentScene().get() : nullptr;
}

}  // namespace

bool AnchorServiceHost::singleClickFocusesObject() const {
  return edit() && edit()->settings.singleClickFocusAnchorObject != 0;
}

bool AnchorServiceHost::clickSelectsGroup() const {
  return edit() && edit()->settings.clickAnchorObjectSelectGroup != 0;
}

bool AnchorServiceHost::hoverHidesOtherAnchors() const {
  return edit() && edit()->settings.mouseHoverHideOtherAnchor != 0;
}

const Edit::Object* AnchorServiceHost::focusObject() const {
  const Edit::Scene* current = scene();
  return current ? current->focusObject.get() : nullptr;
}

bool AnchorServiceHost::isSelected(const Edit::Object& object) const { return object.selected; }

bool AnchorServiceHost::selectionEmpty() const {
  const Edit::Scene* current = scene();
  // No scene counts as an empty selection, so the answer is true, not false.
  return !current || current->selection.empty();
}

void AnchorServiceHost::setFocusObject(const std::shared_ptr<Edit::Object>& object) {
  if (edit()) edit()->setFocusObject(object);
}

void AnchorServiceHost::clickSelectObject(const std::shared_ptr<Edit::Object>& object,
                                          bool withGroup) {
  if (edit()) edit()->clickSelectObject(Window::inputTargetOf(&target_), object, withGroup);
}

void AnchorServiceHost::clickOutsideSelection() {
  if (edit()) edit()->clickOutsideSelection(Window::inputTargetOf(&target_));
}

int AnchorServiceHost::sceneWidth() const {
  const Edit::Scene* current = scene();
  // A size of 0 means that there is no scene, so it must not be used as a divisor unchecked.
  return current ? current->width : 0;
}

int AnchorServiceHost::sceneHeight() const {
  const Edit::Scene* current = scene();
  return current ? current->height : 0;
}

std::shared_ptr<Effect::EffectBase> AnchorServiceHost::firstEffect(
    const Edit::Object& object) const {
  return Effect::settingWindowAccess().getFirstEffect(object);
}

std::string AnchorServiceHost::layerName(const Edit::Object& object) const {
  if (const Edit::Scene* current = scene()) return Component::layerDisplayName(*current, object.layer);
  // Without a scene the name comes from the layer number and an empty second argument.
  return Component::layerDisplayName(object.layer, {});
}

void AnchorServiceHost::beginDrag(bool dragCursor) {
  if (!target_.mouseService) return;
  // The drag starts from the stored press point, not from where the pointer is now; before the
  // first setPressPoint that is (0, 0).
  target_.mouseService->beginDrag(pressX_, pressY_,
                                  dragCursor ? Window::MouseCursor::SizeAll
                                             : Window::MouseCursor::Arrow);
}

void AnchorServiceHost::beginUndoStep() {
  if (auto* undo = Undo::UndoService::instance()) undo->beginStep();
}

void AnchorServiceHost::recordEffect(const std::shared_ptr<Effect::EffectBase>& effect) {
  auto* undo = Undo::UndoService::instance();
  // A null effect or a call outside a recording step is ignored.
  if (undo && undo->isRecording() && effect) undo->pushEffectUpdate(effect);
}

void AnchorServiceHost::commitUndoStep() {
  auto* undo = Undo::UndoService::instance();
  if (undo && undo->isRecording()) undo->commit();
}

void AnchorServiceHost::runDragStep(const std::function<void()>& step) {
  // The step still runs without an edit service, only without the update scope around it.
  if (!edit()) {
    step();
    return;
  }
  Edit::UpdateSection section = edit()->beginUpdate();
  // The flags are set before the step, so they already hold while it makes its changes.
  section.updateEffectSetting = true;
  section.updateColorSetting = true;
  section.notifyObject = true;
  step();
  // Closed only after the step, so that the step's changes fall inside the section.
  section.close();
}

}  // namespace Anchor
