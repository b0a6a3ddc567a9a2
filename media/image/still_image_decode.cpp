/*
 * Picks a decoder by the leading bytes of an image and holds the size checks and failure paths the
 * decoders share. decodeStillImage hands the source to the PNG, JPEG or FFmpeg decoder; the first
 * two come back with the size from the header, to makeDecodedImage or makeTargetImage, before they
 * read pixels. Refusals go through failDecode or failConversion, which log the reason and then
 * throw, so no caller has to test for a failed result.
 */
#include "media/image/still_image_decode.h"

#include <cstring>
#include <string>

#include "gpu/image/image_buffer.h"
#include "gpu/pixel_format.h"
#include "media/image/decode_room.h"
#include "media/image/imaging_codes.h"
#include "media/image/reduced_picture.h"
#include "system/exception.h"
#include "system/log.h"

namespace Media {
namespace {

// The library's own words go to the log: the error text only names the step.
void logReason(const DecodeSource& source, std::string_view reason) {
  // A string_view need not end in a zero byte, so each text is passed with its length.
  System::Log::warn(source.place, "%.*s\n%.*s", static_cast<int>(reason.size()), reason.data(),
                    static_cast<int>(source.name.size()), source.name.data());
}

}  // namespace

void failDecode(const DecodeSource& source, const char* call, int32_t code,
                std::string_view reason) {
  logReason(source, reason);
  throw System::makeHresultException(call, source.place, code);
}

void failConversion(const DecodeSource& source, std::string_view reason) {
  logReason(source, reason);
  throw System::makeException(source.place, "IWICFormatConverter can not convert.");
}

std::shared_ptr<ImageBuffer> makeDecodedImage(const DecodeSource& source, uint64_t width,
                                              uint64_t height, SizeCheck check) {
  const ImageLimits& limits = source.limits;
  // A picture larger than the caller's room is noted as such (the caller tells it from a
  // file that does not decode).
  if (width > 0 && height > 0 && width <= limits.maxSide && height <= limits.maxSide)
    DecodeRoom::fits(width * height);
  // The sides are tested before the product: each then fits in 32 bits, so the 64-bit
  // multiplication cannot wrap and slip under maxPixels.
  if (width == 0 || height == 0 || width > limits.maxSide || height > limits.maxSide ||
      width * height > limits.maxPixels) {
    const std::string reason = "picture of " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels refused";
    failDecode(source, DecodeStep::kSize, ImagingCode::kImageSizeOutOfRange, reason);
  }
  // For callers that allocate a smaller image themselves once the full size has passed.
  if (check == SizeCheck::Only) return nullptr;
  return ImageBuffer::makeShared(DxgiFormat::R8G8B8A8_UNORM, static_cast<uint32_t>(width),
                                 static_cast<uint32_t>(height));
}

std::shared_ptr<ImageBuffer> makeTargetImage(const DecodeSource& source, uint64_t width,
                                             uint64_t height) {
  // Throws unless both sides are within maxSide, a 32-bit value, so the casts below lose nothing.
  makeDecodedImage(source, width, height, SizeCheck::Only);
  const auto w = static_cast<uint32_t>(width);
  const auto h = static_cast<uint32_t>(height);
  const PictureSize size = reducedSize(w, h, source.limits.reducedPixels);
  auto image = ImageBuffer::makeShared(DxgiFormat::R8G8B8A8_UNORM, size.width, size.height);
  markReduced(*image, w, h);
  return image;
}

std::shared_ptr<ImageBuffer> decodeStillImage(const DecodeSource& source) {
  const StillFormat format = detectStillFormat(source.bytes);
  switch (format) {
    case StillFormat::Png:
      return decodePng(source);
    case StillFormat::Jpeg:
      return decodeJpeg(source);
    case StillFormat::Bmp:
    case StillFormat::Gif:
    case StillFormat::Tiff:
    case StillFormat::WebP:
      return decodeWithFfmpeg(source, format);
    case StillFormat::Unknown:
      break;
  }
  // Only an unknown format leaves the switch; failDecode does not return, so no image is needed
  // here.
  failDecode(source, source.openCall, ImagingCode::kComponentNotFound,
             source.bytes.empty() ? "empty file" : "no decoder knows this content");
}

}  // namespace Media
