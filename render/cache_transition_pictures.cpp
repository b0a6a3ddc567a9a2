/*
 * Serves transition pictures from the shared picture cache and falls back to the base class when
 * there is no cache service.
 */
#include "render/cache_transition_pictures.h"

#include "gpu/image/image_buffer.h"
#include "render/cache_service.h"

namespace Render {

std::shared_ptr<const Media::ImageBuffer> CacheTransitionPictures::getImage(
    const std::string& path) {
  Cache::CacheService* caches = Cache::CacheService::instance();
  if (!caches) return TransitionPictures::getImage(path);
  return caches->image().getImage(path);
}

}  // namespace Render
