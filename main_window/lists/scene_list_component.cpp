/*
 * Fills a docked window with one row per scene and turns dropped files into new scenes. Each scene
 * change event discards the rows and builds them again from the project, so nothing may hold on to
 * a row across a scene change. Dragging a file over the window and dropping it are separate steps:
 * the first decides whether the file is accepted, the second chooses the way to import it.
 */
#include "main_window/lists/scene_list_component.h"

#include <algorithm>

#include "edit/edit_command_length.h"
#include "edit/scene.h"
#include "effect/effect_service.h"
#include "main_window/lists/scene_button_control.h"
#include "system/file.h"
#include "ui/controls/control_paint.h"
#include "ui/default_layout.h"
#include "ui/menu_popup.h"

namespace Component {

SceneListComponent::SceneListComponent()
    : ListToolWindow(kTitle, kSection, Window::DefaultLayout::kSceneList) {
  acceptsContextMenu = true;
  acceptsDrop = true;
  if (eventService)
    eventService->sceneChanged().add([alive = lifetime(), this](int) {
      // The token is tested before the window is used, as the listener can be called after the
      // window has gone.
      if (!alive.expired()) rebuildRows();
    });
}

void SceneListComponent::appendSceneRow(Control::ListItemControl& target,
                                        std::shared_ptr<Edit::Scene> scene) {
  target.items.push_back(std::make_unique<SceneButtonControl>(*this, target, std::move(scene)));
}

void SceneListComponent::rebuildRows() {
  list.clearItems();
  if (editService)
    for (const std::shared_ptr<Edit::Scene>& scene : editService->project.getSortedScenes())
      appendSceneRow(list, scene);
  // A stable sort keeps scenes with equal keys in the order the project gave them: keys 2, 0, 2
  // become 0, 2, 2 with the first 2 still ahead of the other.
  std::stable_sort(list.items.begin(), list.items.end(),
                   [](const std::unique_ptr<Control::ListItemBase>& a,
                      const std::unique_ptr<Control::ListItemBase>& b) {
                     return a->getSortKey() < b->getSortKey();
                   });
  relayoutRows();
}

void SceneListComponent::buildContextMenu(Window::BaseMenu& menu) {
  // The handler captures nothing and looks the service up when it is chosen, so it does not depend
  // on this window.
  menu.insertItem("シーンを新規作成", [] {
    if (Edit::EditService* edit = Edit::EditService::instance()) edit->createSceneLikeCurrent();
  });
  menu.insertSeparator();
  createPopupMenu(menu);
}

void SceneListComponent::procContextMenu(int32_t, int32_t) {
  Window::PopupMenu menu;
  buildContextMenu(menu);
  menu.show();
}

bool SceneListComponent::acceptsSceneFile(const std::string& path) {
  // Legacy files are recognised by extension before the effect service is asked, so they are
  // accepted even without one.
  if (System::FileName::getExtension(path) == kLegacyObjectExtension) return true;
  const Effect::EffectService* effects = Effect::EffectService::instance();
  return effects && effects->isObjectFile(path);
}

bool SceneListComponent::procDragOver(int32_t, int32_t, Window::DropData& data) {
  // Only the first file counts: a drop makes one scene.
  if (data.files.empty() || !acceptsSceneFile(data.files.front())) return false;
  Control::showToolTipAtCursor(kDropTip);
  return true;
}

// Legacy files need their own importer; any other file goes through the general command. The
// result tells whether there was a file to take, not whether a scene was made.
bool SceneListComponent::procDrop(int32_t, int32_t, Window::DropData& data) {
  if (data.files.empty()) return false;
  const std::string path = data.files.front();
  if (System::FileName::getExtension(path) == kLegacyObjectExtension) {
    if (editService) editService->importSceneFromKvo(path);
  } else {
    Edit::EditCommand::createSceneFromFile(path);
  }
  return true;
}

}  // namespace Component
