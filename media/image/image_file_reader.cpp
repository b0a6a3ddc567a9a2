#include "media/image/image_file_reader.h"

#include "gpu/image/image_buffer.h"
#include "gpu/pixel_format.h"
#include "media/image/decode_room.h"
#include "media/image/image_service.h"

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
  // Only the size is kept: the picture is never decoded whole for it.
  const auto image = Media::ImageService::Get().loadFromFile(path, kMostPicturePixels);
  if (!image) return nullptr;
  MediaDescription& description = file->description_;
  description.kinds = kKindVideo;
  description.frameCount = 1;
  description.rate = 1;
  description.scale = 1;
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
