// Images in memory turned into bitmaps that 2-D drawing can paint.
#include <cstring>

#include "gpu/com_resource.h"
#include "gpu/draw2d/draw_resource.h"
#include "gpu/hresult.h"
#include "gpu/image/image_buffer.h"
#include "system/exception.h"

namespace Media {
namespace {

constexpr int32_t kFormatR8G8B8A8 = 28;

// R, G, B, A bytes to the drawing layer's premultiplied B, G, R, A.
void convertRow(const uint8_t* source, uint8_t* target, uint32_t width, bool premultiply) {
  for (uint32_t x = 0; x < width; ++x, source += 4, target += 4) {
    const uint32_t alpha = source[3];
    const auto scale = [&](uint8_t value) {
      return premultiply ? static_cast<uint8_t>((value * alpha + 127) / 255) : value;
    };
    target[0] = scale(source[2]);
    target[1] = scale(source[1]);
    target[2] = scale(source[0]);
    target[3] = static_cast<uint8_t>(alpha);
  }
}

}  // namespace

bool ImageBuffer::readable() const {
  return format == kFormatR8G8B8A8 && width != 0 && height != 0 && pitch >= width * 4 &&
         usedSize() >= static_cast<uint64_t>(height) * pitch;
}

std::unique_ptr<ComResource<Bitmap>> ImageBuffer::createRenderTargetBitmap(
    AlphaMode alphaMode) const {
  constexpr const char* kPlace = "Media::ImageBuffer::createRenderTargetBitmap";
  if (!readable())
    throw System::makeHresultException("target->CreateBitmap", kPlace, Hresult::kInvalidArgument);
  auto bitmap = std::make_unique<Bitmap>(width, height);
  writeIntoBitmap(*bitmap, alphaMode);
  auto resource = std::make_unique<ComResource<Bitmap>>();
  resource->adopt(std::move(bitmap));
  return resource;
}

bool ImageBuffer::writeIntoBitmap(Bitmap& target, AlphaMode alphaMode) const {
  if (!readable() || target.width() != width || target.height() != height) return false;
  // Straight to the bitmap's memory: no copy of the frame in between.
  target.writeRows([&](uint32_t y, uint8_t* out) {
    convertRow(row(y), out, width, alphaMode == AlphaMode::Straight);
  });
  return true;
}

}  // namespace Media
