/*
 * Joins the preview picture and the player bar in one window and keeps the frame on show up to
 * date. Event handlers ask the video worker for the cursor's frame; the worker's callback stores
 * the image and the handle list and posts a notice, and deliverFrame then takes both over for
 * display. While the scene plays no frame is requested here, and the pictures come from the movie
 * player instead. The callback shares the pending list with deliverFrame under a mutex, and the
 * destructor has to stop the requests before the members go.
 */
#include "main_window/preview/preview_edit_component.h"

#include "edit/scene.h"
#include "render/movie_player.h"
#include "render/render_service.h"
#include "render/render_video_worker.h"
#include "system/setting_service.h"
#include "ui/default_layout.h"
#include "ui/window_service.h"
#include "system/setting_keys.h"

namespace Component {

namespace {

int32_t readPlayerControlHeight() {
  const Setting::SettingService* settings = Setting::SettingService::instance();
  // With no settings the height is 0 and the picture gets the whole window; with 30 it gets the
  // window's height less 30 and the bar the last 30 pixels.
  if (!settings) return 0;
  return settings->layout.findValue(Setting::Keys::Layout::PlayerControlHeight).toInt(0);
}

Render::MoviePlayer* player() {
  Render::RenderService* render = Render::RenderService::instance();
  return render ? &render->player() : nullptr;
}

}  // namespace

Render::RenderVideoWorker* PreviewEditComponent::videoWorker() {
  Render::RenderService* render = Render::RenderService::instance();
  return render ? &render->video() : nullptr;
}

PreviewEditComponent::PreviewEditComponent()
    : WindowClientRenderTarget(kTitle, kSection, Window::DefaultLayout::kPreview),
      playerControlHeight(readPlayerControlHeight()),
      container(Window::WindowControlContainer::filling(rect, kContainerPriority)),
      preview(container, 0, 0, 0, -playerControlHeight, displayZoom),
      playerBar(container, 0, -playerControlHeight, 0, playerControlHeight, preview) {
  acceptsContextMenu = true;
  acceptsWheel = true;
  acceptsDrop = true;
  binding = std::make_unique<System::Config::Binding>(config, Setting::ParameterIni::instance());
  binding->load();
  if (Render::RenderVideoWorker* video = videoWorker()) video->setAnchorList(&collecting);
  if (!eventService) return;
  // The destructor does not take the handlers out of the event lists, so each one holds this weak
  // pointer and does nothing once alive_ has been reset.
  std::weak_ptr<int> alive = alive_;
  eventService->cursorFrameChanged().add([alive, this](int frame) {
    if (!alive.expired()) requestFrame(frame);
  });
  eventService->focusObjectChanged().add([alive, this](const Event::ObjectReference&) {
    if (!alive.expired()) requestCursorFrame();
  });
  eventService->settingFrameChanged().add([alive, this](int) {
    if (!alive.expired()) requestCursorFrame();
  });
  eventService->sceneChanged().add([alive, this](int) {
    if (!alive.expired()) requestCursorFrame();
  });
  eventService->editDataChanged().add([alive, this](const Event::ObjectReference&) {
    if (!alive.expired()) requestCursorFrame();
  });
  eventService->selectionChanged().add([alive, this] {
    if (!alive.expired()) Control::repaint(preview.video);
  });
  eventService->frameNotice().add([alive, this](int kind, int frame) {
    if (!alive.expired()) deliverFrame(kind, frame);
  });
}

PreviewEditComponent::~PreviewEditComponent() {
  alive_.reset();
  if (Render::RenderVideoWorker* video = videoWorker()) {
    // A render still running fills the list and calls back into this window.
    video->setAnchorList(nullptr);
    // Cancel first, then wait: the request's callback holds a plain this and does not check
    // alive_, so none may run after the members are destroyed.
    video->cancelRequests(kRequestKey);
    video->waitAllRequests();
  }
}

void PreviewEditComponent::requestCursorFrame() {
  if (!editService || !editService->currentScene()) return;
  requestFrame(editService->currentScene()->cursorFrame);
}

void PreviewEditComponent::requestFrame(int32_t frame) {
  if (isHidden() || !editService) return;
  const std::shared_ptr<Edit::Scene>& scene = editService->currentScene();
  if (!scene || scene->playing) return;
  Render::RenderVideoWorker* video = videoWorker();
  if (!video) return;
  video->requestRenderingFrame(
      kRequestKey, frame,
      [this](int rendered, Media::RenderBuffer& buffer, Anchor::AnchorList* anchors) {
        onFrameRendered(rendered, buffer, anchors);
      });
}

void PreviewEditComponent::onFrameRendered(int frame, Media::RenderBuffer& buffer,
                                           Anchor::AnchorList* anchors) {
  frameImage.setImage(buffer);
  {
    std::lock_guard lock(pendingMutex);
    // The emptied list is swapped in for the next render to fill. When no list came back, pending
    // stays empty, and the flag set below still lets deliverFrame clear the old handles.
    pending.clear();
    // Only this window installs a list, so a list handed back is the collecting one.
    if (anchors == &collecting) std::swap(pending, collecting);
    pendingArrived = true;
  }
  // Posted last, when image and list are both stored, since the notice may be handled as soon as
  // it is posted.
  Event::EventService::postCommand(Event::EventCommandType::RenderedFrame, frame);
}

void PreviewEditComponent::deliverFrame(int kind, int) {
  if (isHidden()) return;
  if (kind == kPreviewFrame) {
    frameImage.read([this](const Media::ImageBuffer& image) { preview.setPicture(image); });
    {
      std::lock_guard lock(pendingMutex);
      // Two renders can finish before the first notice is handled. The first then takes the newest
      // list, and the second must not replace it with the emptied pending one.
      if (pendingArrived) {
        Anchor::PreviewAnchorList arrived;
        std::swap(arrived, pending);
        pendingArrived = false;
        preview.video.anchors.setAnchors(std::move(arrived));
      }
    }
  } else if (kind == Render::RenderVideoWorker::kAskAgainNotice) {
    // The frame on screen was drawn without the objects of an engine that a call held, or
    // the frame asked for was given up by an edit: it is asked for again, unless a frame was
    // asked for since.
    Render::RenderVideoWorker* video = videoWorker();
    if (video && video->takeAskAgain()) requestCursorFrame();
  } else if (kind == kPlayerFrame) {
    const Edit::Scene* scene = editService ? editService->currentScene().get() : nullptr;
    Render::MoviePlayer* moviePlayer = player();
    // A player frame can arrive after playback has stopped; it is dropped so that it does not
    // cover the cursor's frame.
    if (!scene || !scene->playing || !moviePlayer) return;
    const Render::MoviePlayer::FrameEntry* shown = moviePlayer->presentedFrame();
    if (!shown || !shown->image) return;
    shown->image->read([this](const Media::ImageBuffer& image) { preview.setPicture(image); });
    preview.video.anchors.setAnchors({});
  } else {
    return;
  }
  preview.video.layoutAnchors();
  Control::repaint(preview.video);
}

void PreviewEditComponent::procMouseWheel(int32_t, int32_t, int32_t delta) {
  if (!editService || !editService->currentScene()) return;
  Edit::Scene& scene = *editService->currentScene();
  // The cursor is stored before the event fires, because handlers may read it from the scene. This
  // window's own handler asks for the new frame, so nothing is requested here.
  scene.cursorFrame = wheelFrame(scene.cursorFrame, delta, scene.lastFrame());
  if (eventService) eventService->cursorFrameChanged().fire(scene.cursorFrame);
}

void PreviewEditComponent::procPaint() {
  if (isHidden() || !drawing.renderTarget || rect.width <= 0 || rect.height <= 0) return;
  Media::RenderTarget::DrawScope scope(*drawing.renderTarget, rect.x, rect.y,
                                       rect.x + rect.width, rect.y + rect.height, true);
  preview.procPaint();
  playerBar.procPaint();
}

void PreviewEditComponent::procMove() { container.updateLayout(); }

}  // namespace Component
