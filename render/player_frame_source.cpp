/*
 * Has the player's frames rendered by the video worker and measures how long they take. Each
 * request's closure hands the picture over, then adds the elapsed time to a small ring it shares
 * with the source. The median of that ring is what the player reads back.
 */
#include "render/player_frame_source.h"

#include <algorithm>

#include "render/player_clock.h"
#include "render/render_video_worker.h"

namespace Render {

void RenderTimes::add(double seconds) {
  std::lock_guard lock(mutex_);
  // The oldest time is overwritten: with five slots, the sixth time lands in slot 0.
  seconds_[count_ % kKept] = std::max(seconds, 0.0);
  ++count_;
}

double RenderTimes::typical() const {
  // Sorting works on a copy, which leaves the ring's order intact and keeps the lock short.
  std::array<double, kKept> kept{};
  std::size_t count = 0;
  {
    std::lock_guard lock(mutex_);
    if (count_ < kNeeded) return 0.0;
    count = std::min(count_, kKept);
    std::copy_n(seconds_.begin(), count, kept.begin());
  }
  // Four times give index 1, five give index 2.
  const auto middle = kept.begin() + static_cast<std::ptrdiff_t>((count - 1) / 2);
  std::nth_element(kept.begin(), middle, kept.begin() + static_cast<std::ptrdiff_t>(count));
  return *middle;
}

void RenderTimes::clear() {
  std::lock_guard lock(mutex_);
  count_ = 0;
}

VideoWorkerFrameSource::VideoWorkerFrameSource(RenderVideoWorker& video, int key,
                                               std::shared_ptr<PlayerClock> clock)
    : video_(video), key_(key), clock_(std::move(clock)) {}

void VideoWorkerFrameSource::request(int frame, Rendered rendered) {
  const int64_t posted = clock_->counter();
  video_.requestRenderingFrame(
      key_, frame,
      [timing = timing_, clock = clock_, posted, rendered = std::move(rendered)](
          int number, Media::RenderBuffer& buffer, Anchor::AnchorList*) {
        // The renderer could begin this frame when it was posted or when the one before it
        // was handed over, whichever came later.
        const int64_t begun = std::max(posted, timing->lastHandedOver);
        rendered(number, buffer);
        timing->lastHandedOver = clock->counter();
        // Posted at tick 100, previous frame handed over at 250, this one at 400: 150 ticks count,
        // not 300.
        timing->times.add(static_cast<double>(timing->lastHandedOver - begun) /
                          static_cast<double>(std::max<int64_t>(clock->frequency(), 1)));
      },
      [timing = timing_, clock = clock_](int, std::exception_ptr) {
        // A failed frame adds no time, but the next one could not begin before it ended.
        timing->lastHandedOver = clock->counter();
      });
}

void VideoWorkerFrameSource::withdrawWaiting() { video_.cancelRequests(key_); }

bool VideoWorkerFrameSource::finish(std::chrono::milliseconds limit) {
  video_.cancelRequests(key_);
  return video_.waitAllRequestsFor(limit);
}

std::size_t VideoWorkerFrameSource::waitingCount() {
  return video_.waitingRequestCount();
}

}  // namespace Render
