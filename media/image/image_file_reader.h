#pragma once
// The built-in reader of still pictures: every format the image service decodes (PNG, JPEG,
// BMP, GIF, TIFF and WebP), under each extension such files are commonly named with; the
// service picks the decoder from the content. A picture is a one-frame video; the file keeps
// only its path and decodes the picture anew on every read (the image cache keeps the
// result).
//
// A picture of more than a 4K frame's pixels (Media::kMostGrownPicturePixels) is read
// reduced to that many, as it is decoded, and marked with its own size, at which the
// objects draw it: a 16384 x 16384 picture would otherwise be held at 1 GB a copy in the
// decode, the cache and the graphics device. A caller that holds a Media::DecodeRoom (a
// script's run, whose memory is bounded) reads it at its own size within its room.
#include <memory>
#include <string>

#include "media/input/input_file.h"
#include "media/input/input_plugin.h"

namespace Plugin {

class ImageFileReader : public InputPlugin {
 public:
  class InputImageFile : public InputFile {
   public:
    explicit InputImageFile(std::string path) : path_(std::move(path)) {}
    // The picture, whatever the frame number; reduced as above outside a room. Throws the
    // image service's error.
    std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override;
    const std::string& path() const { return path_; }

   private:
    friend class ImageFileReader;
    std::string path_;
  };

  ImageFileReader();

  // Decodes the picture once (reduced, as above) to learn its size, its own. A file that
  // does not decode throws the image service's error.
  std::shared_ptr<InputFile> openFile(const std::string& path) override;
};

}  // namespace Plugin
