#include "render/image_cache.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "edit/scene.h"
#include "gpu/image/image_buffer.h"
#include "media/image/decode_room.h"
#include "media/input/input_file.h"
#include "media/input/input_service.h"
#include "render/render_service.h"
#include "system/setting_service.h"

namespace Cache {
namespace {

constexpr uint64_t kImageCacheMegabyte = uint64_t{1} << 20;
constexpr int32_t kImageCacheQueueLimit = 8;

uint64_t weightOf(const Media::ImageBuffer& image) {
  return static_cast<uint64_t>(image.pitch) * image.height;
}

}  // namespace

int32_t frameAtTime(int64_t rate, int64_t scale, double time) {
  if (scale == 0 || !std::isfinite(time)) return 0;
  const double frame = std::round(static_cast<double>(rate) * time / static_cast<double>(scale));
  if (frame >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (frame <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(frame);
}

ImageCache::ImageCache(Plugin::InputService& inputs) : inputs_(inputs) {
  binding_ = std::make_unique<System::Config::Binding>(config_, Setting::ParameterIni::instance());
  binding_->load();
  store_.setLimit(static_cast<uint64_t>(std::max(imageCacheSize_, 0)) * kImageCacheMegabyte);
  store_.setQueueLimit(kImageCacheQueueLimit);
  store_.setOnePassLimit(kOnePassBytes, kOnePassNewest);
}

ImageCache::OnePassReading::OnePassReading(ImageCache& cache) : readers_(cache.readers_) {
  ++*readers_;
}

ImageCache::OnePassReading::~OnePassReading() { --*readers_; }

ImageCache::~ImageCache() {
  store_.stop();
  binding_.reset();  // saves [Cache]
}

void ImageCache::setImageCacheSize(int32_t megabytes) {
  imageCacheSize_ = megabytes;
  store_.setLimit(static_cast<uint64_t>(std::max(megabytes, 0)) * kImageCacheMegabyte);
}

void ImageCache::forgetScene(int sceneId) {
  const std::string name = getSceneFileName(sceneId);
  store_.removeIf([&](const ImageCacheKey& key) { return key.name == name; });
}

ImageCache::Store::Loader ImageCache::frameLoader(const ImageCacheKey& key, bool onePass,
                                                  std::optional<LoadRoom> room) {
  return [this, key, onePass, room] {
    // The room is held on this thread while the file opens and the frame decodes; a frame
    // it refused is not cached, nor handed to anyone.
    std::optional<Media::DecodeRoom> bound;
    if (room) bound.emplace(room->pixels);
    const auto refused = [&] {
      if (!bound || !bound->refused()) return false;
      room->refused->store(true);
      return true;
    };
    auto file = inputs_.getInputFile(key.name, 1);
    if (refused() || !file) return;
    std::shared_ptr<Media::ImageBuffer> picture;
    try {
      picture = file->readVideo(key.number);
    } catch (...) {
      // A decoder's refusal throws: it is the caller's answer, not a failure to log.
      if (refused()) return;
      throw;
    }
    if (refused() || !picture) return;
    const uint64_t weight = weightOf(*picture);
    store_.store(key, std::move(picture), weight, onePass);
  };
}

std::optional<ImageCache::FileFrame> ImageCache::fileFrame(const std::string& path,
                                                           double time) {
  auto file = inputs_.getInputFile(path, 1);
  if (!file) return std::nullopt;
  const auto& description = file->description();
  const int32_t last = description.frameCount - 1;
  int32_t frame = frameAtTime(static_cast<uint32_t>(description.rate),
                              static_cast<uint32_t>(description.scale), time);
  if (last < frame)
    frame = last;
  else if (frame < 0)
    frame = 0;
  return FileFrame{std::max(frame, 0), last};
}

std::shared_ptr<Media::ImageBuffer> ImageCache::getImage(const std::string& path) {
  ImageCacheKey key{path, 0};
  return store_.get(key, frameLoader(key));
}

std::shared_ptr<Media::ImageBuffer> ImageCache::getImage(const std::string& path, uint64_t room,
                                                         bool& refused) {
  ImageCacheKey key{path, 0};
  auto flag = std::make_shared<std::atomic<bool>>(false);
  auto picture = store_.get(key, frameLoader(key, false, LoadRoom{room, flag}));
  refused = flag->load();
  return withinRoomAtOwnSize(key, std::move(picture), room, refused);
}

std::shared_ptr<Media::ImageBuffer> ImageCache::withinRoomAtOwnSize(
    const ImageCacheKey& key, std::shared_ptr<Media::ImageBuffer> picture, uint64_t room,
    bool& refused) {
  if (!picture || !picture->reduced()) return picture;
  // The objects' copy, reduced: a caller with a room of its own reads the picture at its own
  // size within that room, for itself alone (the cache keeps the objects' copy).
  const Media::DecodeRoom bound(room);
  picture.reset();
  try {
    if (auto file = inputs_.getInputFile(key.name, 1); file && !bound.refused())
      picture = file->readVideo(key.number);
  } catch (const std::exception&) {
    // A refusal is the caller's answer; anything else is in the log already.
    picture.reset();
  }
  refused = refused || bound.refused();
  if (refused || (picture && picture->reduced())) return nullptr;
  return picture;
}

void ImageCache::preloadImage(const std::string& path) {
  ImageCacheKey key{path, 0};
  store_.request(key, frameLoader(key));
}

std::shared_ptr<Media::ImageBuffer> ImageCache::getFrameImage(const std::string& name,
                                                              double time) {
  if (isSceneFileName(name)) {
    auto scene = getSceneFromFileName(name);
    if (!scene) return {};
    // Only what is cached or being rendered: a get never starts a render of its own.
    return store_.get({name, frameAtTime(scene->rate, scene->scale, time)}, {});
  }
  const auto frame = fileFrame(name, time);
  if (!frame) return {};
  ImageCacheKey key{name, frame->frame};
  return store_.get(key, frameLoader(key, onePassReading()));
}

std::shared_ptr<Media::ImageBuffer> ImageCache::getFrameImage(const std::string& name,
                                                              double time, uint64_t room,
                                                              bool& refused) {
  refused = false;
  if (isSceneFileName(name)) return getFrameImage(name, time);
  // The file opens on this thread, within the caller's own room.
  const auto frame = fileFrame(name, time);
  if (!frame) return {};
  ImageCacheKey key{name, frame->frame};
  auto flag = std::make_shared<std::atomic<bool>>(false);
  auto picture = store_.get(key, frameLoader(key, onePassReading(), LoadRoom{room, flag}));
  refused = flag->load();
  return withinRoomAtOwnSize(key, std::move(picture), room, refused);
}

void ImageCache::preloadFrameImage(const std::string& name, double time) {
  if (isSceneFileName(name)) {
    auto scene = getSceneFromFileName(name);
    if (!scene) return;
    ImageCacheKey key{name, frameAtTime(scene->rate, scene->scale, time)};
    bool reserved = false;
    if (store_.reserve(key, reserved) || !reserved) return;
    Render::RenderService* render = Render::RenderService::instance();
    if (!render) {
      store_.abandon(key);
      return;
    }
    // The render hands over the frame, or nothing when it failed; either way the key's
    // waiters wake.
    const bool onePass = onePassReading();
    try {
      render->video().renderFrameImage(
          *scene, key.number,
          [this, key, onePass](std::shared_ptr<Media::ImageBuffer> picture) {
            if (!picture) {
              store_.abandon(key);
              return;
            }
            const uint64_t weight = weightOf(*picture);
            store_.store(key, std::move(picture), weight, onePass);
          });
    } catch (...) {
      store_.abandon(key);
      throw;
    }
    return;
  }
  const auto frame = fileFrame(name, time);
  if (!frame) return;
  ImageCacheKey key{name, frame->frame};
  const bool onePass = onePassReading();
  store_.request(key, frameLoader(key, onePass));
  // Frames are mostly asked for in order (playback, export): the next ones are decoded, from
  // where the decoder stands, while this one is drawn. Several ahead keep the loader and the
  // decoder's threads busy while a draw takes longer than a decode; with one ahead, each
  // stage waited for the other on every frame. A one-pass reading keeps only a few frames
  // (kOnePassBytes), so it reads one ahead: more could push out the frame about to be read.
  const int32_t last =
      frame->frame + std::min<int32_t>(onePass ? 1 : kFramesAhead, frame->last - frame->frame);
  for (int32_t next = frame->frame + 1; next <= last; ++next) {
    ImageCacheKey ahead{name, next};
    store_.request(ahead, frameLoader(ahead, onePass));
  }
}

}  // namespace Cache
