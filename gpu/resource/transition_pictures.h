#pragma once
// The decoded pictures of the PNG wipes.
//
// The image cache lives above the drawing layer, so the layer reaches it through this one
// interface, installed by the program's entry point once the cache exists. Without it each
// call decodes the file again.
#include <memory>
#include <string>

namespace Media {
class ImageBuffer;
}

namespace Resource {

class TransitionPictures {
 public:
  virtual ~TransitionPictures() = default;
  // The picture of the PNG file at `path`, or none when it cannot be decoded.
  virtual std::shared_ptr<const Media::ImageBuffer> getImage(const std::string& path);
};

// The installed source, or the default that decodes the file.
TransitionPictures& transitionPictures();
void setTransitionPictures(TransitionPictures* pictures);

}  // namespace Resource
