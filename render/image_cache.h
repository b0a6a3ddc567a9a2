#pragma once
// Decoded pictures for the objects of a scene: still images, frames of movie files and frames
// of other scenes used as a picture source.
//
// An input effect asks for a picture ahead of time in its pre-input step (preload) and takes
// it in its input step (get), which waits when the decode or render is still under way.
// Files are decoded on the cache's own thread; a scene's frame is rendered by the video
// render worker and stored from its thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "render/cache_keys.h"
#include "system/config.h"
#include "system/preload_cache.h"

namespace Media {
class ImageBuffer;
}
namespace Plugin {
class InputService;
}

namespace Cache {

class ImageCache {
 public:
  using Store = System::PreLoadCache<ImageCacheKey, Media::ImageBuffer, SourceKeyHash>;

  // Loads [Cache] ImageCacheSize (megabytes, default 768) and listens for scene changes,
  // which drop that scene's rendered frames.
  explicit ImageCache(Plugin::InputService& inputs);
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // Frame 0 of a file (a still image's picture); waits for the decode.
  std::shared_ptr<Media::ImageBuffer> getImage(const std::string& path);
  void preloadImage(const std::string& path);
  // The frame of a movie file or of a scene source at a time in seconds: a file's frame is
  // clamped into its frames; a scene's frame is taken when cached or being rendered.
  std::shared_ptr<Media::ImageBuffer> getFrameImage(const std::string& name, double time);
  // The same for a caller with room for pictures of at most `room` pixels (a script's run):
  // what is decoded for it is decoded within that room on the cache's thread, as the caller
  // decodes what it opens itself within a Media::DecodeRoom it holds, and `refused` tells
  // whether a picture was refused for being larger. A picture cached or being decoded for
  // another user is given whatever its size: the caller checks it; but a still picture the
  // objects hold reduced (Plugin::ImageFileReader) is read again at its own size within the
  // room, for the caller alone. A file the caller's room
  // refuses is not opened for the others, and nothing is cached of it: a later user without
  // the room's bound decodes it afresh (one that waited for this very decode meanwhile gets
  // nothing this time).
  std::shared_ptr<Media::ImageBuffer> getImage(const std::string& path, uint64_t room,
                                               bool& refused);
  std::shared_ptr<Media::ImageBuffer> getFrameImage(const std::string& name, double time,
                                                    uint64_t room, bool& refused);
  // Starts decoding the file's frame, or rendering the scene's frame, in the background; a
  // file's next frame follows it.
  void preloadFrameImage(const std::string& name, double time);

  // While one is alive, the frames of movie files and of scene sources that are decoded or
  // rendered are kept as one-pass values: an export reads each frame once, and filling the
  // cache with them would take up to its whole size for nothing and push out the preview's
  // pictures. Still images (read on every frame) and what was cached before stay as they are.
  // May outlive the cache.
  class OnePassReading {
   public:
    explicit OnePassReading(ImageCache& cache);
    ~OnePassReading();
    OnePassReading(const OnePassReading&) = delete;
    OnePassReading& operator=(const OnePassReading&) = delete;

   private:
    std::shared_ptr<std::atomic<int>> readers_;
  };
  // The one-pass frames kept at most, in bytes (the two newest are kept whatever their size:
  // a frame decoded ahead and the one being read).
  static constexpr uint64_t kOnePassBytes = uint64_t{32} << 20;
  static constexpr std::size_t kOnePassNewest = 2;
  // The movie frames decoded ahead of the one preloaded, outside a one-pass reading.
  static constexpr int32_t kFramesAhead = 3;

  // Whether a one-pass reading is alive.
  bool onePassReading() const { return readers_->load() > 0; }

  // Drops the rendered frames of a scene (its settings or contents changed).
  void forgetScene(int sceneId);
  int32_t imageCacheSize() const { return imageCacheSize_; }
  // Megabytes; applied at once.
  void setImageCacheSize(int32_t megabytes);
  void stop() { store_.stop(); }
  Store& store() { return store_; }

 private:
  // `onePass`: the frame is stored as a one-pass value. With `room`, the frame is decoded
  // within its pixels and `refused` set when it was refused for them.
  struct LoadRoom {
    uint64_t pixels;
    std::shared_ptr<std::atomic<bool>> refused;
  };
  Store::Loader frameLoader(const ImageCacheKey& key, bool onePass = false,
                            std::optional<LoadRoom> room = std::nullopt);
  // The frame of a file at a time (clamped to the file's frames) and the file's last frame,
  // or nothing when the file does not open.
  struct FileFrame {
    int32_t frame;
    int32_t last;
  };
  std::optional<FileFrame> fileFrame(const std::string& path, double time);
  // `picture`, or when it is a reduced copy, the picture read at its own size within the
  // room on this thread, uncached (nothing when the room refuses it).
  std::shared_ptr<Media::ImageBuffer> withinRoomAtOwnSize(const ImageCacheKey& key,
                                                          std::shared_ptr<Media::ImageBuffer> picture,
                                                          uint64_t room, bool& refused);

  Plugin::InputService& inputs_;
  int32_t imageCacheSize_ = 768;
  System::Config::Section config_{"Cache"};
  System::Config::Int sizeParameter_{config_, "ImageCacheSize", &imageCacheSize_, 768};
  std::unique_ptr<System::Config::Binding> binding_;
  // The number of one-pass readings alive, shared with them.
  std::shared_ptr<std::atomic<int>> readers_ = std::make_shared<std::atomic<int>>(0);
  Store store_;
};

// Rounds rate x time / scale to the nearest frame, halves away from zero, inside int32.
int32_t frameAtTime(int64_t rate, int64_t scale, double time);

}  // namespace Cache
