#pragma once
// A frame held as an 8-bit RGBA image in main memory for the preview and the player.
//
// setImage converts the frame to 8 bits on the GPU, reads it back and replaces the image
// under the mutex; readers take the same mutex while they use the pixels. fillImage does
// the same for an image that nobody reads yet, through a conversion target kept from one
// frame to the next and without a staging copy: the frames a player reads one after the
// other.
#include <memory>
#include <mutex>

#include "gpu/image/image_buffer.h"

namespace Media {

class RenderBuffer;

// The 8-bit target frames are converted into before they are read back, kept by one thread
// from one frame to the next while their size stays.
class ReadbackTarget {
 public:
  ReadbackTarget();
  ~ReadbackTarget();
  ReadbackTarget(const ReadbackTarget&) = delete;
  ReadbackTarget& operator=(const ReadbackTarget&) = delete;
  // The target for a frame of this size; the last one when its size was the same.
  RenderBuffer& fit(int32_t width, int32_t height);

 private:
  std::unique_ptr<RenderBuffer> converted_;
};

class ReadbackImage {
 public:
  ReadbackImage();
  ReadbackImage(const ReadbackImage&) = delete;
  ReadbackImage& operator=(const ReadbackImage&) = delete;

  void setImage(RenderBuffer& frame);
  // setImage for an image that no other thread holds yet: the pixels are read straight
  // into the image, which keeps its memory from earlier frames, under the mutex.
  void fillImage(RenderBuffer& frame, ReadbackTarget& target);

  // Runs `reader` with the image under the mutex.
  template <class Reader>
  void read(Reader&& reader) const {
    std::lock_guard lock(mutex_);
    reader(static_cast<const ImageBuffer&>(image_));
  }

  std::mutex& mutex() const { return mutex_; }
  // Only while holding mutex().
  const ImageBuffer& image() const { return image_; }

 private:
  ImageBuffer image_;
  mutable std::mutex mutex_;
};

}  // namespace Media
