// JPEG through TurboJPEG: the header gives the size (checked before anything is allocated),
// then the picture is decoded straight into the image as R, G, B, A (A = 255), at a smaller
// size where it is past what a decode holds. CMYK and YCCK files, which TurboJPEG cannot
// turn into RGB, go to FFmpeg's decoder instead.
#include <turbojpeg.h>

#include <memory>
#include <string_view>

#include "gpu/image/image_buffer.h"
#include "gpu/pixel_format.h"
#include "media/image/imaging_codes.h"
#include "media/image/reduced_picture.h"
#include "media/image/still_image_decode.h"

namespace Media {
namespace {

struct TurboJpegDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboJpegHandle = std::unique_ptr<void, TurboJpegDeleter>;

// A cut-off file still decodes (the missing part grey) with only a warning; a picture that
// is not all there is refused instead. Other warnings (stray bytes between segments, which
// some cameras write) leave a whole picture and are accepted.
bool isTruncation(std::string_view warning) {
  return warning.find("Premature end") != std::string_view::npos ||
         warning.find("premature end") != std::string_view::npos;
}

// Whether the picture is past the pixels a decode holds.
bool reducedPixels(const DecodeSource& source, int width, int height) {
  const uint64_t most = source.limits.reducedPixels;
  return most != 0 && static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > most;
}

// A picture past the pixels a decode holds is decoded smaller by TurboJPEG itself (its
// scaling factors, down to an eighth a side), straight into the smaller image: the largest
// factor whose picture fits. The picture is checked at its full size first.
std::shared_ptr<ImageBuffer> makeScaledImage(const DecodeSource& source, int width, int height) {
  makeDecodedImage(source, static_cast<uint64_t>(width), static_cast<uint64_t>(height),
                   SizeCheck::Only);
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  int bestWidth = 0, bestHeight = 0;
  for (int i = 0; factors && i < count; ++i) {
    const int w = TJSCALED(width, factors[i]);
    const int h = TJSCALED(height, factors[i]);
    if (w > width || h > height) continue;
    if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > source.limits.reducedPixels) continue;
    if (static_cast<uint64_t>(w) * h > static_cast<uint64_t>(bestWidth) * bestHeight) {
      bestWidth = w;
      bestHeight = h;
    }
  }
  if (bestWidth <= 0 || bestHeight <= 0)
    failDecode(source, DecodeStep::kSize, ImagingCode::kImageSizeOutOfRange,
               "no smaller size to decode the picture at");
  auto image = ImageBuffer::makeShared(DxgiFormat::R8G8B8A8_UNORM,
                                       static_cast<uint32_t>(bestWidth),
                                       static_cast<uint32_t>(bestHeight));
  markReduced(*image, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  return image;
}

}  // namespace

std::shared_ptr<ImageBuffer> decodeJpeg(const DecodeSource& source) {
  TurboJpegHandle handle(tjInitDecompress());
  if (!handle) failDecode(source, source.openCall, ImagingCode::kOutOfMemory, tjGetErrorStr2(nullptr));
  const auto* data = source.bytes.data();
  const auto size = static_cast<unsigned long>(source.bytes.size());

  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling,
                          &colorspace) != 0)
    failDecode(source, source.openCall, ImagingCode::kBadHeader, tjGetErrorStr2(handle.get()));
  if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK)
    return decodeWithFfmpeg(source, StillFormat::Jpeg);
  // A file that ends before its frame header parses with a size of 0.
  if (width <= 0 || height <= 0)
    failDecode(source, source.openCall, ImagingCode::kBadHeader, "no frame header");

  auto image = reducedPixels(source, width, height) ? makeScaledImage(source, width, height)
                                                    : makeDecodedImage(source, width, height);
  // A progressive file may hold any number of scans, each one a pass over the whole
  // picture: more than TurboJPEG's limit of 500 is refused rather than decoded for minutes.
  const int flags = TJFLAG_LIMITSCANS;
  if (tjDecompress2(handle.get(), data, size, image->data(), static_cast<int>(image->width),
                    static_cast<int>(image->pitch), static_cast<int>(image->height), TJPF_RGBA,
                    flags) != 0) {
    const std::string_view message = tjGetErrorStr2(handle.get());
    if (tjGetErrorCode(handle.get()) != TJERR_WARNING || isTruncation(message))
      failDecode(source, DecodeStep::kPixels, ImagingCode::kBadImage, message);
  }
  return image;
}

}  // namespace Media
