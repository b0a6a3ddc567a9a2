#include "gpu/image/image_buffer_pool.h"

#include <mutex>
#include <vector>

#include "gpu/image/image_buffer.h"

namespace Media {

// The kept images, shared with the deleters of the images handed out.
struct ImageBufferPool::Shelf {
  explicit Shelf(uint64_t limit) : byteLimit(limit) {}

  // The kept image with the smallest block of at least `bytes`, or null.
  std::unique_ptr<ImageBuffer> takeFitting(uint64_t bytes) {
    std::lock_guard lock(mutex);
    std::size_t best = kept.size();
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const uint64_t capacity = kept[i]->pixels.capacity();
      if (capacity >= bytes && (best == kept.size() || capacity < kept[best]->pixels.capacity()))
        best = i;
    }
    if (best == kept.size()) return nullptr;
    std::unique_ptr<ImageBuffer> image = std::move(kept[best]);
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(best));
    keptBytes -= image->pixels.capacity();
    return image;
  }

  // Keeps the returned block, freeing the oldest kept blocks when it would go beyond the
  // limit: after a change of frame size the blocks of the old size would otherwise fill the
  // pool for good, unused, while every block of the new size was freed. A block larger than
  // the whole limit is freed at once.
  void give(ImageBuffer* returned) noexcept {
    std::unique_ptr<ImageBuffer> image(returned);
    const uint64_t capacity = image->pixels.capacity();
    if (capacity == 0 || capacity > byteLimit) return;
    std::vector<std::unique_ptr<ImageBuffer>> freed;  // released after the lock
    std::lock_guard lock(mutex);
    try {
      std::size_t oldest = 0;
      uint64_t room = byteLimit - keptBytes;
      while (room < capacity) room += kept[oldest++]->pixels.capacity();
      freed.reserve(oldest);
      kept.reserve(kept.size() - oldest + 1);
      for (std::size_t i = 0; i < oldest; ++i) freed.push_back(std::move(kept[i]));
      kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(oldest));
      keptBytes = byteLimit - room + capacity;
      kept.push_back(std::move(image));
    } catch (...) {
      // No room to note it: the image is freed like any other, the kept ones stay.
    }
  }

  const uint64_t byteLimit;
  mutable std::mutex mutex;
  std::vector<std::unique_ptr<ImageBuffer>> kept;  // oldest first
  uint64_t keptBytes = 0;
};

ImageBufferPool::ImageBufferPool(uint64_t byteLimit)
    : shelf_(std::make_shared<Shelf>(byteLimit)) {}

ImageBufferPool::~ImageBufferPool() = default;

std::shared_ptr<ImageBuffer> ImageBufferPool::take(int32_t format, uint32_t width,
                                                   uint32_t height, uint32_t pitch) {
  if (pitch == 0) pitch = ImageBuffer::getDefaultPitchSize(format, width);
  std::unique_ptr<ImageBuffer> image =
      shelf_->takeFitting(static_cast<uint64_t>(height) * pitch);
  if (!image) image = std::make_unique<ImageBuffer>();
  image->format = format;
  image->allocate(width, height, pitch);
  return std::shared_ptr<ImageBuffer>(image.release(), [shelf = shelf_](ImageBuffer* returned) {
    shelf->give(returned);
  });
}

void ImageBufferPool::freeKept() {
  std::vector<std::unique_ptr<ImageBuffer>> freed;
  {
    std::lock_guard lock(shelf_->mutex);
    freed.swap(shelf_->kept);
    shelf_->keptBytes = 0;
  }
}

uint64_t ImageBufferPool::keptBytes() const {
  std::lock_guard lock(shelf_->mutex);
  return shelf_->keptBytes;
}

}  // namespace Media
