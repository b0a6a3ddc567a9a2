#include "render/picture_copy.h"

#include <cstddef>
#include <cstdint>
#include <exception>

#include "edit/edit_service.h"
#include "gpu/image/image_buffer.h"
#include "gpu/render_buffer.h"
#include "render/render_service.h"
#include "system/clipboard.h"
#include "system/dialog.h"

namespace Render {

void copyFrameToClipboard(int frame, bool withAlpha) {
  auto* render = RenderService::instance();
  auto* edit = Edit::EditService::instance();
  if (!render || !edit || !edit->currentScene()) return;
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
      });
}

}  // namespace Render
