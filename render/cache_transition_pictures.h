#pragma once
// The PNG wipes' pictures, from the picture cache: a wipe drawn on every frame of a
// transition decodes its file once.
#include "gpu/resource/transition_pictures.h"

namespace Render {

class CacheTransitionPictures : public Resource::TransitionPictures {
 public:
  // The cached picture; while no cache exists, the file decoded.
  std::shared_ptr<const Media::ImageBuffer> getImage(const std::string& path) override;
};

}  // namespace Render
