#include "render/player_frame_source.h"

#include <algorithm>

#include "render/render_video_worker.h"

namespace Render {

void RenderTimes::add(double seconds) {
  std::lock_guard lock(mutex_);
  seconds_[count_ % kKept] = std::max(seconds, 0.0);
  ++count_;
}

double RenderTimes::typical() const {
  std::array<double, kKept> kept{};
  std::size_t count = 0;
  {
    std::lock_guard lock(mutex_);
    if (count_ < kNeeded) return 0.0;
    count = std::min(count_, kKept);
    std::copy_n(seconds_.begin(), count, kept.begin());
  }
  const auto middle = kept.begin() + static_cast<std::ptrdiff_t>((count - 1) / 2);
  std::nth_element(kept.begin(), middle, kept.begin() + static_cast<std::ptrdiff_t>(count));
  return *middle;
}

void RenderTimes::clear() {
  std::lock_guard lock(mutex_);
  count_ = 0;
}

VideoWorkerFrameSource::VideoWorkerFrameSource(RenderVideoWorker& video, int key)
    : video_(video), key_(key) {}

void VideoWorkerFrameSource::request(int frame, Rendered rendered) {
  const Clock::time_point posted = Clock::now();
  video_.requestRenderingFrame(
      key_, frame,
      [timing = timing_, posted, rendered = std::move(rendered)](
          int number, Media::RenderBuffer& buffer, Anchor::AnchorList*) {
        // The renderer could begin this frame when it was posted or when the one before it
        // was handed over, whichever came later.
        const Clock::time_point begun = std::max(posted, timing->lastHandedOver);
        rendered(number, buffer);
        timing->lastHandedOver = Clock::now();
        timing->times.add(std::chrono::duration<double>(timing->lastHandedOver - begun).count());
      },
      [timing = timing_](int, std::exception_ptr) { timing->lastHandedOver = Clock::now(); });
}

void VideoWorkerFrameSource::withdrawWaiting() { video_.requestThread().cancelTask(key_); }

void VideoWorkerFrameSource::finish() {
  video_.requestThread().cancelTask(key_);
  video_.requestThread().waitAllTasks();
}

std::size_t VideoWorkerFrameSource::waitingCount() {
  return video_.requestThread().waitingTaskCount();
}

}  // namespace Render
