#include "gpu/image/image_buffer_pool.h"

#include <mutex>
#include <utility>
#include <vector>

#include "gpu/image/image_buffer.h"
#include "system/band_helpers.h"
#include "system/page_block.h"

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
    if (image.get() == spare) spare = nullptr;
    return image;
  }

  // Keeps the returned block, freeing the oldest kept blocks when it would go beyond the
  // limit: after a change of frame size the blocks of the old size would otherwise fill the
  // pool for good, unused, while every block of the new size was freed. A block larger than
  // the whole limit is freed at once. A block that comes back takes the place of one of its
  // size made ahead and not taken: once its user gives images back, the pool holds no more
  // than it would have without making any ahead. `madeAhead` marks the block as such.
  void give(ImageBuffer* returned, bool madeAhead = false) noexcept {
    std::unique_ptr<ImageBuffer> image(returned);
    const uint64_t capacity = image->pixels.capacity();
    if (capacity == 0 || capacity > byteLimit) return;
    std::vector<std::unique_ptr<ImageBuffer>> freed;  // released after the lock
    std::lock_guard lock(mutex);
    try {
      freed.reserve(kept.size() + 1);
      if (!madeAhead && spare && spare->pixels.capacity() == capacity) removeKept(spare, freed);
      while (byteLimit - keptBytes < capacity) removeKept(kept.front().get(), freed);
      kept.push_back(std::move(image));
      keptBytes += capacity;
      if (madeAhead) spare = kept.back().get();
    } catch (...) {
      // No room to note it: the image is freed like any other, the kept ones stay.
    }
  }

  // Moves a kept block to `freed`, which has room for it.
  void removeKept(const ImageBuffer* block, std::vector<std::unique_ptr<ImageBuffer>>& freed) {
    for (auto it = kept.begin(); it != kept.end(); ++it)
      if (it->get() == block) {
        keptBytes -= block->pixels.capacity();
        if (block == spare) spare = nullptr;
        freed.push_back(std::move(*it));
        kept.erase(it);
        return;
      }
  }

  // Whether a block of `bytes` may be made ahead: none is being made, and it fits beside
  // what is kept. True marks one as being made.
  bool startSpare(uint64_t bytes) {
    std::lock_guard lock(mutex);
    if (makingSpare || bytes > byteLimit || keptBytes > byteLimit - bytes) return false;
    makingSpare = true;
    return true;
  }
  void endSpare() noexcept {
    std::lock_guard lock(mutex);
    makingSpare = false;
  }

  // Makes an image like the one a take had to make new, on a helper thread, and keeps it,
  // so that the next take of that size finds its memory written: a reader that keeps its
  // frames (a movie in the picture cache) needs new memory for every frame, and filling in
  // a frame's pages then costs about as much as converting it. Small images are cheap to
  // make and are not made ahead.
  static void makeSpare(const std::shared_ptr<Shelf>& shelf, const ImageBuffer& like) {
    const uint64_t bytes = like.pixels.capacity();
    if (bytes < System::kPageBlockMinimum || !shelf->startSpare(bytes)) return;
    const bool posted = System::runInBackground(
        [shelf, format = like.format, width = like.width, height = like.height,
         pitch = like.pitch] {
          struct Done {
            Shelf& shelf;
            ~Done() { shelf.endSpare(); }
          } done{*shelf};
          auto image = std::make_unique<ImageBuffer>();
          image->format = format;
          image->allocate(width, height, pitch);
          shelf->give(image.release(), true);
        });
    if (!posted) shelf->endSpare();
  }

  const uint64_t byteLimit;
  mutable std::mutex mutex;
  std::vector<std::unique_ptr<ImageBuffer>> kept;  // oldest first
  uint64_t keptBytes = 0;
  bool makingSpare = false;
  const ImageBuffer* spare = nullptr;  // the kept block made ahead and not taken since
};

ImageBufferPool::ImageBufferPool(uint64_t byteLimit)
    : shelf_(std::make_shared<Shelf>(byteLimit)) {}

ImageBufferPool::~ImageBufferPool() = default;

std::shared_ptr<ImageBuffer> ImageBufferPool::take(int32_t format, uint32_t width,
                                                   uint32_t height, uint32_t pitch) {
  if (pitch == 0) pitch = ImageBuffer::getDefaultPitchSize(format, width);
  std::unique_ptr<ImageBuffer> image =
      shelf_->takeFitting(static_cast<uint64_t>(height) * pitch);
  const bool made = !image;
  if (made) image = std::make_unique<ImageBuffer>();
  image->format = format;
  image->allocate(width, height, pitch);
  if (made) Shelf::makeSpare(shelf_, *image);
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
    shelf_->spare = nullptr;
  }
}

uint64_t ImageBufferPool::keptBytes() const {
  std::lock_guard lock(shelf_->mutex);
  return shelf_->keptBytes;
}

}  // namespace Media
