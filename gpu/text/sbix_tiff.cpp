/*
 * Decodes a TIFF picture held in memory into a Cairo surface. libtiff reaches the bytes through
 * callbacks over a small cursor, which keep reads inside the data and offer neither writing nor
 * mapping. The decoder checks size and format before it takes pixel memory, has libtiff convert
 * the picture to RGBA, then reorders each pixel for Cairo. When libtiff or Cairo reports a
 * failure, the result is null.
 */
#include "gpu/text/sbix_tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Media {
namespace {

// The bytes the library reads, as a file it may seek in.
struct MemoryFile {
  // Only a view: the caller's bytes must stay alive while the picture is decoded.
  std::string_view data;
  uint64_t position = 0;
};

tmsize_t readMemory(thandle_t handle, void* buffer, tmsize_t size) {
  auto& file = *static_cast<MemoryFile*>(handle);
  // A seek may have left the position past the end, so this test also keeps the subtraction below
  // from wrapping.
  if (size <= 0 || file.position >= file.data.size()) return 0;
  // At position 90 of 100 bytes, a request for 32 gives 10.
  const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(size),
                                            file.data.size() - file.position);
  std::memcpy(buffer, file.data.data() + file.position, count);
  file.position += count;
  return static_cast<tmsize_t>(count);
}
tmsize_t writeNothing(thandle_t, void*, tmsize_t) { return 0; }
toff_t seekMemory(thandle_t handle, toff_t offset, int whence) {
  auto& file = *static_cast<MemoryFile*>(handle);
  // SEEK_SET keeps this base of 0.
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = file.position;
  if (whence == SEEK_END) base = file.data.size();
  // A position past the end is allowed (reads there give nothing); a wrap is not.
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  file.position = base + offset;
  return file.position;
}
int closeNothing(thandle_t) { return 0; }
toff_t sizeOfMemory(thandle_t handle) { return static_cast<MemoryFile*>(handle)->data.size(); }
// Returning 0 tells libtiff there is no mapping, so it uses the read callback.
int mapNothing(thandle_t, void**, toff_t*) { return 0; }
void unmapNothing(thandle_t, void*, toff_t) {}

// A nonzero result marks the message as handled, so libtiff does not pass it on to its global
// handlers.
int swallow(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
struct TiffDeleter {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

}  // namespace

CairoSurfacePtr decodeTiffPicture(std::string_view data) {
  if (data.empty()) return nullptr;
  const std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), swallow, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), swallow, nullptr);
  // No single buffer of the library beyond a full-size picture of four bytes a pixel.
  TIFFOpenOptionsSetMaxSingleMemAlloc(
      options.get(), tmsize_t{kMaxGlyphPictureSide} * kMaxGlyphPictureSide * 4);
  // The callbacks hold this object's address, and TIFFClose may still use it. Declared before the
  // handle, it is destroyed after it.
  MemoryFile file{data};
  // "m": no memory mapping; the bytes already lie in memory.
  const std::unique_ptr<TIFF, TiffDeleter> tiff(
      TIFFClientOpenExt("glyph", "rm", &file, readMemory, writeNothing, seekMemory, closeNothing,
                        sizeOfMemory, mapNothing, unmapNothing, options.get()));
  if (!tiff) return nullptr;
  uint32_t width = 0, height = 0;
  // These limits cap the raster below at 4096 * 4096 * 4 bytes, which is 64 MiB.
  if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0 ||
      width > kMaxGlyphPictureSide || height > kMaxGlyphPictureSide)
    return nullptr;
  // libtiff expects a message buffer of 1024 bytes here.
  char message[1024] = {};
  if (!TIFFRGBAImageOK(tiff.get(), message)) return nullptr;
  // Packed R, G, B, A from the low byte up, alpha already multiplied in, top row first.
  std::vector<uint32_t> raster(std::size_t{width} * height);
  if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT,
                                 0))
    return nullptr;
  CairoSurfacePtr surface(cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  unsigned char* pixels = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (uint32_t row = 0; row < height; ++row) {
    // The stride is in bytes and may exceed the row's pixels, so it is added before the cast.
    auto* out = reinterpret_cast<uint32_t*>(pixels + std::size_t{row} * stride);
    const uint32_t* in = raster.data() + std::size_t{row} * width;
    for (uint32_t column = 0; column < width; ++column) {
      const uint32_t abgr = in[column];
      // Only red and blue change places: 0x80102030 becomes 0x80302010. Cairo wants premultiplied
      // alpha as well, so the values need no arithmetic.
      out[column] = TIFFGetA(abgr) << 24 | TIFFGetR(abgr) << 16 | TIFFGetG(abgr) << 8 |
                    TIFFGetB(abgr);
    }
  }
  // Cairo must be told of pixels written behind its back, just as the flush had to come before
  // them.
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

}  // namespace Media
