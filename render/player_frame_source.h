#pragma once
// Where the preview player has its frames rendered: the video render worker (request key
// 2), or a test's stand-in that renders on a clock of its own.
//
// The player paces its requests by how long a frame takes: each source keeps the times of
// its last frames on the player's clock, from the moment the renderer could start a frame
// (its request posted, the frame before it handed over) to the moment the frame, read
// back, was handed over.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Media {
class RenderBuffer;
}

namespace Render {

class PlayerClock;
class RenderVideoWorker;

// The seconds of a renderer's last few frames. Any thread.
class RenderTimes {
 public:
  // A typical frame is the median of this many, the lower one of an even count: the first
  // frame of a playback (a seek, shaders built on first use), or a frame the machine held
  // up, does not make the renders look slower than they are.
  static constexpr std::size_t kKept = 5;
  // Before this many frames the time is not known.
  static constexpr std::size_t kNeeded = 2;

  void add(double seconds);
  // The median of the frames kept (the lower one of an even count); 0 while fewer than
  // kNeeded frames were drawn.
  double typical() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::array<double, kKept> seconds_{};
  std::size_t count_ = 0;  // frames added since the last clear
};

class PlayerFrameSource {
 public:
  // The frame number and its picture, valid during the call only; on the rendering thread.
  using Rendered = std::function<void(int, Media::RenderBuffer&)>;

  virtual ~PlayerFrameSource() = default;
  // Posts the render of a frame behind those waiting. `rendered` runs once the picture is
  // drawn; a request that fails or is withdrawn destroys its callable without a call.
  virtual void request(int frame, Rendered rendered) = 0;
  // Drops the requests that have not begun.
  virtual void withdrawWaiting() = 0;
  // Drops the requests that have not begun and waits for the one being drawn, at most
  // `limit`: false when it is still drawn then (it reaches nobody that stopped meanwhile).
  virtual bool finish(std::chrono::milliseconds limit) = 0;
  // Requests (of any requester) waiting behind the one being drawn.
  virtual std::size_t waitingCount() = 0;
  // Seconds a frame takes, the typical of the last few; 0 while not known.
  virtual double secondsPerFrame() = 0;
  // Forgets the frame times: a new playback measures its own scene.
  virtual void forgetTimes() = 0;
  // The clock the frame times are taken on: the player's (a source of its own may keep
  // its own time and ignore it).
  virtual void useClock(std::shared_ptr<PlayerClock>) {}
};

// The video render worker's request thread, under the player's request key.
class VideoWorkerFrameSource : public PlayerFrameSource {
 public:
  VideoWorkerFrameSource(RenderVideoWorker& video, int key, std::shared_ptr<PlayerClock> clock);
  void request(int frame, Rendered rendered) override;
  void withdrawWaiting() override;
  bool finish(std::chrono::milliseconds limit) override;
  std::size_t waitingCount() override;
  double secondsPerFrame() override { return timing_->times.typical(); }
  void forgetTimes() override { timing_->times.clear(); }
  void useClock(std::shared_ptr<PlayerClock> clock) override { clock_ = std::move(clock); }

 private:
  // Shared with the request closures, which may outlive the source in a stopped worker.
  struct Timing {
    RenderTimes times;
    // When the last frame was handed over, in clock ticks (request thread only).
    int64_t lastHandedOver = 0;
  };

  RenderVideoWorker& video_;
  int key_;
  std::shared_ptr<PlayerClock> clock_;
  std::shared_ptr<Timing> timing_ = std::make_shared<Timing>();
};

}  // namespace Render
