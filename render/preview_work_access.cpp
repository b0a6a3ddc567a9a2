#include "render/preview_work_access.h"

#include "render/render_service.h"

namespace Render {

void PreviewWorkAccess::hold() {
  if (RenderService* render = RenderService::instance()) {
    render->video().previewRequests().hold();
    render->audio().previewRequests().hold();
  }
}

void PreviewWorkAccess::release() {
  if (RenderService* render = RenderService::instance()) {
    // The notice reaches the preview through the UI thread's queue, after the edit.
    if (render->video().previewRequests().release()) render->video().askPreviewAgain();
    render->audio().previewRequests().release();
  }
}

}  // namespace Render
