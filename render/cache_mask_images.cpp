/*
 * Answers image requests from the picture cache or the render's named buffers, handing out each
 * result as an owned GPU image. Pictures from the cache are uploaded anew on each request, while a
 * named buffer is duplicated on the GPU. A missing cache, picture or buffer gives an empty image,
 * and preloading without a cache does nothing.
 */
#include "render/cache_mask_images.h"

#include "gpu/image/image_buffer.h"
#include "gpu/resource_buffer.h"
#include "gpu/texture_copy.h"
#include "render/cache_service.h"
#include "render/resource_cache.h"

namespace Render {
namespace {

Effect::OwnedImage upload(const std::shared_ptr<Media::ImageBuffer>& picture) {
  if (!picture) return {};
  auto image = Media::ResourceBuffer::createFromImageBuffer(picture.get());
  return image ? Effect::adoptBuffer(std::move(image)) : Effect::OwnedImage();
}

}  // namespace

void CacheMaskImages::preloadImage(const std::string& path) {
  if (auto* caches = Cache::CacheService::instance()) caches->image().preloadImage(path);
}

void CacheMaskImages::preloadSceneFrame(int32_t sceneId, double seconds) {
  if (auto* caches = Cache::CacheService::instance())
    caches->image().preloadFrameImage(Cache::getSceneFileName(sceneId), seconds);
}

Effect::OwnedImage CacheMaskImages::fileImage(const std::string& path) {
  auto* caches = Cache::CacheService::instance();
  return caches ? upload(caches->image().getImage(path)) : Effect::OwnedImage();
}

Effect::OwnedImage CacheMaskImages::sceneFrameImage(int32_t sceneId, double seconds) {
  auto* caches = Cache::CacheService::instance();
  if (!caches) return {};
  return upload(caches->image().getFrameImage(Cache::getSceneFileName(sceneId), seconds));
}

Effect::OwnedImage CacheMaskImages::namedBuffer(ResourceCache& cache, const std::string& name) {
  auto found = cache.find(name);
  // An entry without a texture has nothing to copy and counts as not found.
  if (!found || !found->texture()) return {};
  // The caller gets a buffer of its own with the same size and format, so drawing into it leaves
  // the named one unchanged.
  auto copy = Media::ResourceBuffer::createBuffer(found->width(), found->height(), found->format());
  if (!copy->texture() ||
      !Media::copyTexture(*copy->texture(), *found->texture(), "Render::CacheMaskImages::namedBuffer"))
    return {};
  return Effect::adoptBuffer(std::move(copy));
}

}  // namespace Render
