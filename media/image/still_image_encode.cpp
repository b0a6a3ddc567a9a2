/*
 * Encodes one picture into an already open C stream as PNG or JPEG, through a constant table
 * searched by container. Each table entry pairs the pixel layouts it expects with a write function
 * of one common signature, so a caller needs no knowledge of the library behind it. Both write
 * functions return an empty string on success and a reason on failure, and leave the stream open.
 */
#include "media/image/still_image_encode.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "media/image/pixel_layout.h"

namespace Media {
namespace {

std::string writePng(std::FILE* file, const EncoderPicture& picture, float) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  // The smaller offset comes first in memory, so blue at 0 and red at 2 means BGR order.
  const bool bgr = picture.layout.blue < picture.layout.red;
  image.format = picture.layout.hasAlpha() ? (bgr ? PNG_FORMAT_BGRA : PNG_FORMAT_RGBA)
                                           : (bgr ? PNG_FORMAT_BGR : PNG_FORMAT_RGB);
  // The row stride of the simplified interface counts components, one byte each here.
  const int written = png_image_write_to_stdio(&image, file, 0, picture.pixels,
                                               static_cast<png_int_32>(picture.stride), nullptr);
  std::string reason = written ? std::string() : std::string(image.message);
  png_image_free(&image);
  // The stream's error flag is consulted only when libpng reported success, so libpng's own reason
  // takes precedence.
  if (reason.empty() && std::ferror(file)) reason = "the file could not be written";
  return reason;
}

struct StillImageEncodeTurboJpegDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
struct TurboJpegBufferDeleter {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

std::string writeJpeg(std::FILE* file, const EncoderPicture& picture, float quality) {
  std::unique_ptr<void, StillImageEncodeTurboJpegDeleter> handle(tjInitCompress());
  if (!handle) return tjGetErrorStr2(nullptr);
  const bool bgr = picture.layout.blue < picture.layout.red;
  // Quality 0..1 maps onto the library's 1..100.
  const int level = std::clamp(static_cast<int>(std::lround(quality * 100.0f)), 1, 100);
  // Starting from null makes TurboJPEG allocate the output itself, which is why it must be
  // released with tjFree.
  unsigned char* output = nullptr;
  unsigned long outputSize = 0;
  const int result = tjCompress2(handle.get(), picture.pixels, static_cast<int>(picture.width),
                                 static_cast<int>(picture.stride),
                                 static_cast<int>(picture.height), bgr ? TJPF_BGR : TJPF_RGB,
                                 &output, &outputSize, TJSAMP_420, level, 0);
  // Ownership is taken before the result is checked, so a buffer left by a failed call is released
  // too.
  std::unique_ptr<unsigned char, TurboJpegBufferDeleter> encoded(output);
  if (result != 0) return tjGetErrorStr2(handle.get());
  if (std::fwrite(encoded.get(), 1, outputSize, file) != outputSize)
    return "the file could not be written";
  return {};
}

// JPEG cannot store alpha, so both of its choices are the 24-bit layout.
const StillEncoder kEncoders[] = {
    {ImageFormat::kContainerPng, ImageFormat::kPixel24bppBgr,
     ImageFormat::kPixel32bppBgra, false, writePng},
    {ImageFormat::kContainerJpeg, ImageFormat::kPixel24bppBgr,
     ImageFormat::kPixel24bppBgr, true, writeJpeg},
};

}  // namespace

// The result points into the constant table: it stays valid and must not be freed.
const StillEncoder* findEncoder(const FormatGuid& container) {
  for (const auto& encoder : kEncoders)
    if (encoder.container == container) return &encoder;
  return nullptr;
}

}  // namespace Media
