#include "media/image/image_file_reader.h"

#include "gpu/image/image_buffer.h"
#include "gpu/pixel_format.h"
#include "media/image/decode_room.h"
#include "media/image/image_service.h"
#include "media/image/still_image_size.h"

namespace Plugin {

ImageFileReader::ImageFileReader()
    : InputPlugin("WIC image file reader",
                  {{"PngFile (*.png)", "*.png"},
                   {"JpegFile (*.jpg;*.jpeg;*.jpe)", "*.jpg;*.jpeg;*.jpe"},
                   {"BmpFile (*.bmp)", "*.bmp"},
                   {"GifFile (*.gif)", "*.gif"},
                   {"TiffFile (*.tif;*.tiff)", "*.tif;*.tiff"},
                   {"WebpFile (*.webp)", "*.webp"}},
                  "", kReaderVideo | kReaderImage) {}

namespace {

// The pixels a picture is read within outside a room.
constexpr uint64_t kMostPicturePixels = Media::kMostGrownPicturePixels;

}  // namespace

std::shared_ptr<InputFile> ImageFileReader::openFile(const std::string& path) {
  auto file = std::make_shared<InputImageFile>(path);
  MediaDescription& description = file->description_;
  description.kinds = kKindVideo;
  description.frameCount = 1;
  description.rate = 1;
  description.scale = 1;
  description.pixelFormat = Media::DxgiFormat::R8G8B8A8_UNORM;
  // Only the size is kept. A picture past the bound takes it from its header: even reduced,
  // decoding it costs seconds (a BMP of 16000 x 16000: half a minute and gigabytes), and
  // reading it for its frame decodes it again. A smaller one, or a header that does not say,
  // is decoded (reduced), which tells a file no decoder takes at once.
  const Media::StillHeader header = Media::readStillHeader(path);
  const Media::ImageLimits limits;
  // A side past the decoders' bound is refused by the decoder, from its header. The headers
  // of TIFF and WebP name the largest of their pictures, not always the one decoded.
  const bool exact = header.format == Media::StillFormat::Png ||
                     header.format == Media::StillFormat::Jpeg ||
                     header.format == Media::StillFormat::Bmp ||
                     header.format == Media::StillFormat::Gif;
  if (exact && header.sized() &&
      uint64_t{header.width} * header.height > kMostPicturePixels &&
      header.width <= limits.maxSide && header.height <= limits.maxSide) {
    description.width = static_cast<int32_t>(header.width);
    description.height = static_cast<int32_t>(header.height);
    return file;
  }
  const auto image = Media::ImageService::Get().loadFromFile(path, kMostPicturePixels);
  if (!image) return nullptr;
  description.pixelFormat = image->format;
  description.width = static_cast<int32_t>(image->reduced() ? image->shownWidth : image->width);
  description.height =
      static_cast<int32_t>(image->reduced() ? image->shownHeight : image->height);
  return file;
}

std::shared_ptr<Media::ImageBuffer> ImageFileReader::InputImageFile::readVideo(int32_t) {
  const bool inRoom = Media::DecodeRoom::pixels() != Media::DecodeRoom::kUnbounded;
  return Media::ImageService::Get().loadFromFile(path_, inRoom ? 0 : kMostPicturePixels);
}

}  // namespace Plugin
