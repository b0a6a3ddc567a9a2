/*
 * Works out focus moves, cursor moves and the show/hide state for the Edit menu, and empties the
 * caches on request. The search functions take a const scene and only return an object; the void
 * actions fetch the current scene, call them and apply the result through the edit service.
 * Without a scene each scene action returns before touching anything.
 */
#include "menu/edit_menu_actions.h"

#include <algorithm>
#include <vector>

#include "edit/edit_command_flag.h"
#include "edit/edit_service.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "effect/effect_base.h"
#include "effect/effect_service.h"
#include "media/input/input_service.h"
#include "render/cache_service.h"

namespace Menu::EditMenuActions {
namespace {

// Both ends belong to the object: one spanning 10 to 20 covers frame 20, and its neighbour
// starting at 21 does not.
bool covers(const Edit::Object& object, int frame) {
  return object.start <= frame && frame <= object.end;
}

// The objects that still stand on the layer, in start order.
std::vector<std::shared_ptr<Edit::Object>> objectsOn(const Edit::Scene& scene, int layer) {
  std::vector<std::shared_ptr<Edit::Object>> objects;
  // Skips null entries and objects whose own layer number differs from the list they are in.
  // Nothing is sorted here, so the start order is that of the scene's list.
  for (const auto& object : scene.getLayerObjects(layer).objects)
    if (object && object->layer == layer) objects.push_back(object);
  return objects;
}

Edit::Scene* currentScene() {
  auto* edit = Edit::EditService::instance();
  return edit && edit->currentScene() ? edit->currentScene().get() : nullptr;
}

// Focuses the object and moves the cursor to its start.
void focusAndMove(const std::shared_ptr<Edit::Object>& object) {
  // Null is the normal result of a search without a neighbour, and then focus and cursor both
  // stay. The service is not tested, as the callers got their scene from it.
  if (!object) return;
  auto* edit = Edit::EditService::instance();
  edit->setFocusObject(object);
  edit->setCursorFrame(object->start);
}

}  // namespace

std::shared_ptr<Edit::Object> objectAtCursor(const Edit::Scene& scene) {
  const int layers = scene.lastUsedLayer() + 1;
  const int frame = scene.cursorFrame;
  const auto& focus = scene.focusObject;
  const int begin = focus && focus->layer >= 0 && covers(*focus, frame) ? focus->layer + 1 : 0;
  // With layers 0 to 3 in use and the focus on layer 2 covering the cursor, begin is 3 and the
  // visit order is 3, 0, 1, 2. The focus's own layer comes last, so a lone object is found again.
  // If no layer is used and the count is 0, the loop does not run and the modulo is never reached.
  for (int step = 0; step < layers; ++step) {
    const int layer = (begin + step) % layers;
    for (const auto& object : objectsOn(scene, layer))
      if (covers(*object, frame)) return object;
  }
  return nullptr;
}

std::shared_ptr<Edit::Object> nextOnLayer(const Edit::Scene& scene) {
  const auto& focus = scene.focusObject;
  if (!focus || focus->layer < 0) return nullptr;
  // Comparing ends excludes the focus itself: with a focus of 10 to 20, an object of 21 to 30
  // passes because 30 >= 21.
  for (const auto& object : objectsOn(scene, focus->layer))
    if (object->end >= focus->end + 1) return object;
  return nullptr;
}

std::shared_ptr<Edit::Object> previousOnLayer(const Edit::Scene& scene) {
  const auto& focus = scene.focusObject;
  if (!focus || focus->layer < 0) return nullptr;
  const auto objects = objectsOn(scene, focus->layer);
  // Finds the first object that starts no earlier than the focus, normally the focus itself; the
  // one before it is the answer. With starts 0, 30 and 60 and the focus at 60, the result starts
  // at 30.
  const auto found = std::find_if(objects.begin(), objects.end(), [&](const auto& object) {
    return object->start >= focus->start;
  });
  // Covers an empty layer as well as a focus that is first, as std::prev must not step before
  // begin.
  if (found == objects.begin()) return nullptr;
  return *std::prev(found);
}

// Sets the focus only; the cursor stays put, so that the next press searches at the same frame.
void focusAtCursor() {
  const Edit::Scene* scene = currentScene();
  if (!scene) return;
  if (auto object = objectAtCursor(*scene)) Edit::EditService::instance()->setFocusObject(object);
}

void focusNextOnLayer() {
  if (const Edit::Scene* scene = currentScene()) focusAndMove(nextOnLayer(*scene));
}

void focusPreviousOnLayer() {
  if (const Edit::Scene* scene = currentScene()) focusAndMove(previousOnLayer(*scene));
}

void toggleVisibility() {
  const Edit::Scene* scene = currentScene();
  if (!scene) return;
  const auto targets = scene->targetObjects();
  if (targets.empty()) return;
  // An object without effects shows nothing to switch: it counts as switched on.
  const auto& first = targets.front()->effects;
  // The flag doubles as the new state: if the first target is off, all are switched on. Targets
  // that are off, on, on all end up on.
  const bool firstSwitchedOff = !first.empty() && first.front()->disable;
  Edit::EditCommand::setEnableObject(targets, firstSwitchedOff);
}

void moveToRangeStart() {
  const Edit::Scene* scene = currentScene();
  if (!scene) return;
  const bool ranged = scene->selectedFrameStart >= 0 && scene->selectedFrameEnd >= 0;
  Edit::EditService::instance()->setCursorFrame(ranged ? scene->selectedFrameStart : 0);
}

void moveToRangeEnd() {
  const Edit::Scene* scene = currentScene();
  if (!scene) return;
  const bool ranged = scene->selectedFrameStart >= 0 && scene->selectedFrameEnd >= 0;
  const int last = scene->lastFrame();
  // With a range ending at 500 and a last frame of 300 the cursor goes to 300. The max below
  // handles a negative last frame.
  const int frame = ranged ? std::min(scene->selectedFrameEnd, last) : last;
  Edit::EditService::instance()->setCursorFrame(std::max(frame, 0));
}

void discardCaches() {
  auto* edit = Edit::EditService::instance();
  if (!edit) return;
  // The scope stops playback and keeps the renderers away while the caches are emptied;
  // closing it has the setting windows and the preview read everything anew.
  auto scope = edit->beginUpdate();
  // The flags tell the closing scope what to refresh, so they must be set before close().
  scope.rebuildEffectSetting = true;
  scope.updateTimeSetting = true;
  scope.updateColorSetting = true;
  scope.updateTextSetting = true;
  scope.notifyObject = true;
  // Each service may be absent and is then skipped; the scope is closed in either case.
  if (auto* caches = Cache::CacheService::instance()) {
    caches->image().store().clear();
    caches->audio().store().clear();
  }
  if (auto* inputs = Plugin::InputService::instance()) inputs->clearFileCache();
  if (auto* effects = Effect::EffectService::instance()) effects->loadScripts();
  scope.close();
}

}  // namespace Menu::EditMenuActions
