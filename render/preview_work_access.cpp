#include "render/preview_work_access.h"

#include "edit/edit_service.h"
#include "edit/scene.h"
#include "render/render_service.h"

namespace Render {

namespace {

// The scene the edit works on: the current one, which the preview's work in progress draws
// (UI thread, where the current scene changes).
int editedScene() {
  const Edit::EditService* edit = Edit::EditService::instance();
  return edit && edit->currentScene() ? edit->currentScene()->id : -1;
}

}  // namespace

void PreviewWorkAccess::hold() {
  if (RenderService* render = RenderService::instance()) {
    const int scene = editedScene();
    render->video().previewRequests().hold(scene);
    render->audio().previewRequests().hold(scene);
  }
}

void PreviewWorkAccess::release() {
  if (RenderService* render = RenderService::instance()) {
    // The notice reaches the preview through the UI thread's queue, after the edit.
    if (render->video().previewRequests().release()) render->video().askPreviewAgain();
    render->audio().previewRequests().release();
  }
}

bool PreviewWorkAccess::knownSlow() {
  RenderService* render = RenderService::instance();
  if (!render) return false;
  const int scene = editedScene();
  return render->video().previewRequests().knownSlow(scene) ||
         render->audio().previewRequests().knownSlow(scene);
}

bool PreviewWorkAccess::overdue() {
  RenderService* render = RenderService::instance();
  return render && render->video().previewRequests().overdue();
}

}  // namespace Render
