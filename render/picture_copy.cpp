#include "render/picture_copy.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "edit/edit_service.h"
#include "edit/edit_ui.h"
#include "gpu/image/image_buffer.h"
#include "gpu/render_buffer.h"
#include "render/render_service.h"
#include "system/clipboard.h"
#include "system/dialog.h"
#include "system/event_service.h"
#include "system/log.h"

namespace Render {

static_assert(AbandonableRequests::abandonable(kCopyRequestKey));

namespace {

// Whether the footer tells of a copy given up (UI thread): the next copy takes the words back.
bool toldGivenUp = false;

}  // namespace

void copyFrameToClipboard(int frame, bool withAlpha) {
  auto* render = RenderService::instance();
  auto* edit = Edit::EditService::instance();
  if (!render || !edit || !edit->currentScene()) return;
  if (std::exchange(toldGivenUp, false)) Edit::editUi().setStatusText("");
  const int32_t format = withAlpha ? System::ClipboardImage::kFormatBgra
                                   : System::ClipboardImage::kFormatBgrx;
  render->video().requestRenderingFrame(
      kCopyRequestKey, frame, [format](int, Media::RenderBuffer& rendered, Anchor::AnchorList*) {
        // Runs on the render thread: only the clipboard itself needs the UI thread, which
        // borrows the image until sendImage returns.
        const auto image = rendered.createImageBuffer(format, true);
        if (!image) return;
        System::ClipboardImage picture;
        picture.width = static_cast<int32_t>(image->width);
        picture.height = static_cast<int32_t>(image->height);
        picture.rowPitch = static_cast<int32_t>(image->pitch);
        picture.pixelFormat = static_cast<uint32_t>(format);
        picture.pixels = {image->data(), static_cast<std::size_t>(image->usedSize())};
        System::Clipboard::sendImage(picture);
      },
      [](int, std::exception_ptr failure) {
        // The clipboard keeps what it held; the user learns why nothing was copied.
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& exception) {
          Dialog::postException(exception);
        }
      },
      [](int givenUpFrame) {
        // An edit gave the copy up rather than wait for it. The clipboard keeps what it held;
        // the footer says so (no box: the user only has to copy again).
        System::Log::info("Render::copyFrameToClipboard",
                          "the copy of frame %d to the clipboard was given up for an edit",
                          givenUpFrame);
        Event::EventService::postCommand(Event::EventCommandType::HandBack,
                                         Event::Callable([] {
                                           toldGivenUp = true;
                                           Edit::editUi().setStatusText(kCopyGivenUpText);
                                         }));
      });
}

}  // namespace Render
