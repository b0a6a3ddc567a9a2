#pragma once
// Laying a picture drawn in main memory over a rectangle of a GPU image, for 2-D drawing
// (draw2d/resource_surface.h).
#include <cstdint>
#include <memory>

namespace Media {

class GpuTexture;
class ResourceBuffer;

// While one lives on a thread, the pictures laid over images there (overlayPicture) are
// uploaded into one texture of `width` x `height` that stays for the next, where each fits
// it, instead of a texture made and let go for each: a figure drawn in bands of a megapixel
// made a picture for every band, and the driver held those let go until the work queued
// with them was done (25 MB beside a figure of 4000 pixels a side). Scopes nest; the inner
// one serves until it ends.
class OverlayPictureScope {
 public:
  OverlayPictureScope(uint32_t width, uint32_t height);
  ~OverlayPictureScope();
  OverlayPictureScope(const OverlayPictureScope&) = delete;
  OverlayPictureScope& operator=(const OverlayPictureScope&) = delete;

 private:
  friend void overlayPicture(ResourceBuffer&, uint32_t, uint32_t, uint32_t, uint32_t,
                             const uint8_t*, uint64_t);
  uint32_t width_;
  uint32_t height_;
  std::shared_ptr<GpuTexture> picture_;
  OverlayPictureScope* saved_;
};

// Uploads `width` x `height` premultiplied BGRA pixels (rows `stride` bytes apart) and draws
// them with the premultiplied "over" blend at (x, y) of the buffer's image; a mask takes the
// picture's coverage. Failures throw at "Media::RenderTargetDirect3D::clearTarget".
void overlayPicture(ResourceBuffer& buffer, uint32_t x, uint32_t y, uint32_t width,
                    uint32_t height, const uint8_t* pixels, uint64_t stride);

}  // namespace Media
