#include "media/image/image_service.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "gpu/image/image_buffer.h"
#include "media/image/decode_room.h"
#include "media/image/file_bytes.h"
#include "media/image/imaging_codes.h"
#include "media/image/pixel_layout.h"
#include "media/image/still_image_encode.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/log.h"

namespace Media {
namespace {

// A stream whose bytes collect in memory: the encoders write one picture into it.
class PictureBytesStream {
 public:
  PictureBytesStream() : file_(::open_memstream(&bytes_, &size_)) {}
  ~PictureBytesStream() {
    if (file_) std::fclose(file_);
    std::free(bytes_);
  }
  PictureBytesStream(const PictureBytesStream&) = delete;
  PictureBytesStream& operator=(const PictureBytesStream&) = delete;

  std::FILE* file() const { return file_; }
  // Ends the writing; false when the last bytes could not be kept. The bytes stay.
  bool close() {
    const int result = std::fclose(file_);
    file_ = nullptr;
    return result == 0;
  }
  const char* data() const { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// The largest file worth reading: an uncompressed picture at the pixel limit with 16-bit
// channels and alpha, and room for its headers.
uint64_t maxFileBytes(const ImageLimits& limits) {
  return limits.maxPixels * 8 + (uint64_t{64} << 20);
}

// The limits of one decode: the service's, within the room the caller holds on this thread.
ImageLimits limitsWithinRoom(const ImageLimits& limits) {
  ImageLimits within = limits;
  within.maxPixels = std::min(limits.maxPixels, DecodeRoom::pixels());
  return within;
}

}  // namespace

ImageService::ImageService(ImageLimits limits) : limits_(limits) {}

ImageService& ImageService::Get() {
  ImageService* service = instance();
  if (!service) throw System::makeException("Media::ImageService::Get", "ImageService not created.");
  return *service;
}

std::shared_ptr<ImageBuffer> ImageService::loadFromFile(const std::string& path,
                                                      uint64_t reducedPixels) const {
  constexpr const char* kPlace = "Media::ImageService::loadFromFile";
  constexpr const char* kOpenCall = "factory->CreateDecoderFromFilename";
  ImageLimits limits = limitsWithinRoom(limits_);
  limits.reducedPixels = reducedPixels;
  const std::vector<uint8_t> bytes = readFileBytes(path, maxFileBytes(limits), kOpenCall, kPlace);
  return decodeStillImage({bytes, limits, kPlace, kOpenCall, path});
}

std::shared_ptr<ImageBuffer> ImageService::loadFromMemory(std::span<const uint8_t> bytes) const {
  const ImageLimits limits = limitsWithinRoom(limits_);
  return decodeStillImage({bytes, limits, "Media::ImageService::loadFromMemory",
                           "factory->CreateDecoderFromStream", "(memory)"});
}

void ImageService::saveToFile(const std::string& path, const uint8_t* pixels, uint32_t width,
                              uint32_t height, uint32_t pitch, const FormatGuid& sourceFormat,
                              FormatGuid& pixelFormatRequest,
                              const std::optional<EncoderOption>& option) const {
  constexpr const char* kPlace = "Media::ImageService::saveToFile";
  // The picture is written beside the target under a temporary name and takes the target's
  // name only when whole: a failure leaves an earlier file of that name as it was.
  // Listed: the picture may go anywhere, and what a kill leaves is removed at the next start.
  std::optional<System::SafeFileWriter> target;
  try {
    target.emplace(path, System::SafeFileWriter::Temporary::Listed);
  } catch (const System::Exception& error) {
    throw System::PathFailure(System::kFileNotWritten, path, error.code());
  }

  const StillEncoder* encoder = findEncoder(pixelFormatRequest);
  if (!encoder)
    throw System::makeHresultException("factory->CreateEncoder", kPlace,
                                       ImagingCode::kComponentNotFound);
  float quality = kDefaultJpegQuality;
  if (option) {
    if (!encoder->takesQuality || option->name != "ImageQuality")
      throw System::makeHresultException("frame->Initialize", kPlace,
                                         ImagingCode::kPropertyNotFound);
    if (!(option->value >= 0.0f && option->value <= 1.0f))
      throw System::makeHresultException("frame->Initialize", kPlace,
                                         ImagingCode::kInvalidArgument);
    quality = option->value;
  }
  if (width == 0 || height == 0 || width > limits_.maxSide || height > limits_.maxSide ||
      uint64_t{width} * height > limits_.maxPixels)
    throw System::makeHresultException("frame->SetSize", kPlace,
                                       ImagingCode::kImageSizeOutOfRange);

  const PixelLayout* from = findPixelLayout(sourceFormat);
  // The request held the container; from here on it holds the layout that is written.
  pixelFormatRequest = from && from->hasAlpha() ? encoder->alphaChoice : encoder->opaqueChoice;
  const PixelLayout* to = findPixelLayout(pixelFormatRequest);

  if (!pixels || (from && pitch < uint64_t{width} * from->bytesPerPixel))
    throw System::makeHresultException("factory->CreateBitmapFromMemory", kPlace,
                                       ImagingCode::kInvalidArgument);
  if (!from || !to) throw System::makeException(kPlace, "IWICFormatConverter can not convert.");

  const std::size_t stride = std::size_t{width} * to->bytesPerPixel;
  std::vector<uint8_t> converted(stride * height);
  for (uint32_t y = 0; y < height; ++y)
    convertPixelRow(*from, pixels + std::size_t{y} * pitch, *to, converted.data() + y * stride,
                    width);

  PictureBytesStream stream;
  if (!stream.file()) throw System::makeLastErrorException("stream->InitializeFromFilename", kPlace);
  const std::string reason =
      encoder->write(stream.file(), {converted.data(), width, height, stride, *to}, quality);
  const bool closed = stream.close();
  if (!reason.empty()) {
    System::Log::warn(kPlace, "%s\n%s", reason.c_str(), path.c_str());
    throw System::makeHresultException("frame->WriteSource", kPlace, ImagingCode::kStreamWrite);
  }
  if (!closed) throw System::makeLastErrorException("encoder->Commit", kPlace);
  try {
    target->write(stream.data(), stream.size());
    target->commit(System::SafeFileWriter::Commit::Written);
  } catch (const System::Exception& error) {
    throw System::PathFailure(System::kFileNotWritten, path, error.code());
  }
}

}  // namespace Media
