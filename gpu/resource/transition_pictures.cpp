#include "gpu/resource/transition_pictures.h"

#include <atomic>

#include "gpu/image/image_buffer.h"
#include "gpu/image/png_file.h"

namespace Resource {
namespace {

std::atomic<TransitionPictures*> installedPictures{nullptr};

}  // namespace

std::shared_ptr<const Media::ImageBuffer> TransitionPictures::getImage(const std::string& path) {
  return Media::readPngFile(path);
}

TransitionPictures& transitionPictures() {
  static TransitionPictures decoding;
  TransitionPictures* installed = installedPictures.load();
  return installed ? *installed : decoding;
}

void setTransitionPictures(TransitionPictures* pictures) { installedPictures.store(pictures); }

}  // namespace Resource
