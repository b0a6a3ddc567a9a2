#pragma once
// The video half of the render service: the two threads on which every picture is composed.
//
// "RenderVideoWorker" takes frame requests under request keys (1 the preview's cursor frame,
// 2 the player, 3 export and the clipboard copies) and walks the scene for each (the scene
// render pass); "RenderObjectWorkerVideo" runs the per-object drawing the walk posts, in
// posting order, at most 10 tasks behind. All GPU drawing of a frame happens on the object
// thread, on that thread's own GL context; the request thread waits for it before it hands
// the frame over, so the frame's buffers are never touched by two threads at once.
//
// A failure inside a render task is logged and reported to the requester; it never ends the
// program. The preview's and the player's requests can be given up while they are made
// (abandonable_request.h): the user edits, or moves on to another frame.
//
// The two threads form a lane. A request given up ends within moments (its script runs end
// at their next look at their clock), but a call that nothing interrupts (an installed
// script's foreign-function call looping in C) holds its thread for as long as it lasts. So
// when the request in progress is still held kHeldAfter after it was given up and other
// requests wait, the lane is set aside and a new one takes the waiting requests: the frames
// the user asks for are drawn, and the held lane ends once its call returns (its frame
// reaches nobody). At most kMostHeldLanes lanes are held at once (each keeps a processor);
// with that many, requests wait for the lane in progress again.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <unordered_set>
#include <vector>

#include "edit/render_switches.h"
#include "effect/owned_buffer.h"
#include "render/abandonable_request.h"
#include "system/config.h"
#include "system/worker_thread.h"

namespace Anchor {
class AnchorList;
}
namespace Edit {
class Scene;
}
namespace Media {
class ImageBuffer;
class ReadbackImage;
class ReadbackTarget;
class RenderBuffer;
class ResourceBuffer;
}  // namespace Media

namespace Render {

class RequestFailure;
class ResourceCache;

// A result handed out before it is finished; effects keep it in their pre-input slot.
class PreInputBuffer {
 public:
  virtual ~PreInputBuffer() = default;
};

// The scene keys a worker's running pass tree is rendering (the recursion check).
class RenderWorkerBase {
 public:
  // The set of the pass tree the calling thread walks.
  virtual std::unordered_set<int>& sceneKeys() { return sceneKeys_; }

 protected:
  ~RenderWorkerBase() = default;

 private:
  std::unordered_set<int> sceneKeys_;
};

// The "Render.video" settings. The UI thread writes them, workers read copies.
struct VideoSettings {
  float gridStep = 200.0f;
  int32_t cameraGrid = 1;
  float cameraGridStep = 200.0f;
  float cameraGridRange = 10000.0f;
  int32_t visibleClippingObject = 1;
  int32_t cameraFreeView = 0;
};

class RenderVideoWorker : public RenderWorkerBase, public Edit::RenderSwitches {
 public:
  struct RenderingBuffer : PreInputBuffer {
    RenderingBuffer();
    ~RenderingBuffer() override;
    std::unique_ptr<Media::RenderBuffer> buffer;
  };
  // The frame number, the frame (valid during the call only) and the handles collected for
  // a key-1 frame (null otherwise, or when no preview collects handles).
  using FrameCallback = std::function<void(int, Media::RenderBuffer&, Anchor::AnchorList*)>;
  using FailureCallback = std::function<void(int, std::exception_ptr)>;
  // The frame number of a request given up (by an edit, or the user who moved on).
  using GivenUpCallback = std::function<void(int)>;
  // The frame number and the frame, the receiver's to keep.
  using KeptFrameCallback = std::function<void(int, std::shared_ptr<Media::RenderBuffer>)>;

  // Reads [Config] TemporaryImageCacheSize (system.conf) and [Color] ClippingObjectMask
  // (style.conf), both required, and loads "Render.video".
  RenderVideoWorker();
  ~RenderVideoWorker();
  RenderVideoWorker(const RenderVideoWorker&) = delete;
  RenderVideoWorker& operator=(const RenderVideoWorker&) = delete;

  // Posts a frame request; a key-1 request first withdraws the key-1 requests still
  // waiting, and gives up the key-1 request in progress once it has run kMovedOnAfter. The
  // callback runs on the request thread; a withdrawn request calls nothing, a given-up one
  // only `givenUp` (when given); a failed one calls `failed` (when given) instead.
  void requestRenderingFrame(int key, int frame, FrameCallback callback,
                             FailureCallback failed = {}, GivenUpCallback givenUp = {});
  // How long the preview's frame in progress is still waited for when the user asks for
  // another one: the frames of an ordinary scene are done well within it, so that dragging
  // the cursor over them shows frames as it goes, while a frame that a script holds up (for
  // up to its whole time budget) gives way to the one the user wants now.
  static constexpr std::chrono::milliseconds kMovedOnAfter{200};
  // The requests of the preview and the player, which the preview may give up.
  AbandonableRequests& previewRequests() { return previewRequests_; }
  // How long a request given up may go on holding its lane while others wait: a script run
  // given up ends within a look at its clock, a state it discards closes within a second.
  static constexpr std::chrono::milliseconds kHeldAfter{2000};
  static constexpr std::size_t kMostHeldLanes = 3;
  // The frame notice (list 6, through EventCommandType::FrameNotice3) that has the preview
  // ask for the frame under the cursor again: lanes set aside have ended (the frames drawn
  // meanwhile went without the objects of the held call's engine), or an edit gave up the
  // preview's frame (an edit that changes nothing shown, as the timeline's new layer rows,
  // asks for none, and the previous frame would stay on screen).
  static constexpr int kAskAgainNotice = 3;
  // Posts that notice (any thread).
  void askPreviewAgain();
  // For the notice, on the UI thread: whether the preview is to ask again, once for the
  // notices posted until it does; false when it asked for a frame since they were posted.
  bool takeAskAgain() { return askAgain_.exchange(false); }
  // The same, the frame drawn into a buffer that the receiver keeps and may read on any
  // thread: handed over on the request thread as soon as it is drawn, so that the next
  // request is drawn while the receiver reads this one (an export packs and reads back one
  // frame while the next is drawn). The buffer comes back for a later frame when its last
  // holder drops it.
  //
  // `cancel` (null: never) gives the request up as a whole (a Cancel of kind GivenUpWhole:
  // the export's frames, which the user's stop gives up): until it is raised the frame is
  // drawn whole as without one; once raised, a request not yet begun draws nothing, the one
  // drawn ends at its scripts' next look at their clock and its lane may be set aside as a
  // preview's, and neither calls anything.
  void requestKeptFrame(int key, int frame, KeptFrameCallback callback,
                        FailureCallback failed = {},
                        std::shared_ptr<AbandonableRequests::Cancel> cancel = nullptr);
  // A drawn frame read back as an 8-bit image, on the request thread (inside a frame
  // callback): converted through a target the worker keeps from frame to frame, into an
  // image of the worker's small pool. The image is the caller's for as long as any holder
  // keeps it, on any thread; it goes back to the pool when the last one drops it.
  std::shared_ptr<Media::ReadbackImage> readBackFrame(Media::RenderBuffer& frame);
  // From inside a pass: the frame of a scene as a sub-scene pass up to `lastLayer`; its
  // picture is complete for every object task posted after this call.
  std::shared_ptr<RenderingBuffer> renderFrameBuffer(Edit::Scene& scene, int frame,
                                                     int frameOffset, int lastLayer);
  // From inside a pass: the frame of a scene read back, handed to `callback` on the object
  // thread; `callback` gets nothing when the frame could not be made, and runs exactly once.
  void renderFrameImage(Edit::Scene& scene, int frame,
                        std::function<void(std::shared_ptr<Media::ImageBuffer>)> callback);

  // Posts drawing work of the running pass to the object thread. A task that throws is
  // logged and fails the request it belongs to. The frame's held-back clear is done before
  // the task runs, unless `mayTakeClear`: the task then settles it itself before it touches
  // a frame, or hands it to its draw (pending_clear.h).
  void postObjectTask(std::function<void()> task, bool mayTakeClear = false);

  // The last drawn object's image, which the next object may reuse (object thread only).
  Effect::OwnedImage takeSpareImage();
  void parkSpareImage(Effect::OwnedImage image);
  void releaseSpareImage();

  VideoSettings settings() const;
  // The preview's view switches (the edit commands set them through Edit::RenderSwitches).
  void setCameraGrid(bool on) override;
  void setCameraFreeView(bool on) override;
  void setVisibleClippingObject(bool on) override;
  bool isCameraFreeView() const override;
  bool isVisibleClippingObject() const override;
  // The camera-control grid: the distance between its lines and how far it reaches.
  void setCameraGridSpacing(float step, float range);
  // The clipping mask colour, premultiplied.
  const float* clippingMaskColor() const { return clippingMaskColor_; }
  int32_t temporaryImageCacheSize() const { return temporaryImageCacheSize_; }

  // Where key-1 frames collect their handles (the preview installs it; none by default).
  void setAnchorList(Anchor::AnchorList* anchors) { anchors_ = anchors; }

  // The requests waiting and in progress, through the lane that serves them now (a lane set
  // aside hands its waiting requests over, so these follow them).
  // Withdraws the waiting requests of `key`.
  void cancelRequests(int key);
  // Returns when every request posted before has been made or dropped; the same for at most
  // `limit`, false when one still waits or is made then.
  void waitAllRequests();
  bool waitAllRequestsFor(std::chrono::milliseconds limit);
  std::size_t waitingRequestCount();
  // The lanes set aside and still held by a request given up.
  std::size_t heldLaneCount();

  // The request thread of the lane that serves requests now; a lane set aside later moves
  // its queue on, so work that must follow it uses the calls above.
  Worker::WorkerThread& requestThread();
  // The object thread of the calling thread's lane (of the lane that serves now, from any
  // other thread).
  Worker::WorkerThread& objectThread();

  // Stops both threads of every lane (the running tasks finish; queued ones are dropped).
  void stop();

  std::unordered_set<int>& sceneKeys() override;

 private:
  void renderRequest(const AbandonableRequests::Scope& request, int key, int frame,
                     const FrameCallback& callback, const FailureCallback& failed,
                     const GivenUpCallback& givenUp);
  // Walks the scene's frame into `target` and waits for the object thread's drawing; the
  // failure of a drawing task, if one failed. Its drawing is given up when `cancel` (null:
  // never) is raised. A frame drawn `whole` fails when a part of it could not be made.
  std::exception_ptr drawFrame(int frame, Media::RenderBuffer& target,
                               Anchor::AnchorList* anchors,
                               std::shared_ptr<AbandonableRequests::Cancel> cancel = nullptr,
                               bool whole = true);
  struct KeptFrames;
  struct ReadbackImages;
  struct Lane;
  class LaneBusy;
  // The calling thread's lane, else the one that serves requests now.
  Lane& lane();
  std::shared_ptr<Lane> servingLane();
  // waitAllRequests (no limit) and waitAllRequestsFor.
  bool waitRequests(std::optional<std::chrono::milliseconds> limit);
  // Posts a request's task to the lane that serves now.
  void postRequest(int key, Worker::TaskFunction task);
  // Sets the serving lane aside when its request was given up kHeldAfter ago and requests
  // wait; ends the lanes set aside whose request is over. Runs on the watch thread.
  void watchLanes(std::stop_token stop);
  // Under lanesMutex_: whether the serving lane is held so.
  bool servingLaneHeld(std::chrono::steady_clock::time_point now);
  // The frame of the last request, kept for the next one when its kind is still the
  // device's, else a new one (request thread only).
  std::unique_ptr<Media::RenderBuffer> takeSpareFrame();
  // Keeps a delivered frame for the next request when nothing else holds its texture.
  void parkSpareFrame(std::unique_ptr<Media::RenderBuffer> frame);

  int32_t temporaryImageCacheSize_ = 0;
  mutable std::mutex settingsMutex_;
  VideoSettings settings_;
  System::Config::Section config_{"Render.video"};
  System::Config::Float gridStepParameter_{config_, "GridStep", &settings_.gridStep, 200.0f};
  System::Config::Int cameraGridParameter_{config_, "CameraGrid", &settings_.cameraGrid, 1};
  System::Config::Float cameraGridStepParameter_{config_, "CameraGridStep",
                                                 &settings_.cameraGridStep, 200.0f};
  System::Config::Float cameraGridRangeParameter_{config_, "CameraGridRange",
                                                  &settings_.cameraGridRange, 10000.0f};
  System::Config::Int visibleClippingParameter_{config_, "VisibleClippingObject",
                                                &settings_.visibleClippingObject, 1};
  System::Config::Int cameraFreeViewParameter_{config_, "CameraFreeView",
                                               &settings_.cameraFreeView, 0};
  std::unique_ptr<System::Config::Binding> binding_;
  Anchor::AnchorList* anchors_ = nullptr;
  float clippingMaskColor_[4] = {};
  // The buffers of kept frames that came back, shared with the buffers' deleters.
  std::shared_ptr<KeptFrames> keptFrames_;
  // The read-backs' images given back.
  std::shared_ptr<ReadbackImages> readbackImages_;
  AbandonableRequests previewRequests_;
  // The preview is to ask for its frame again (askPreviewAgain), until it asks for one.
  std::atomic<bool> askAgain_{false};
  // The lane that serves requests and those set aside; the watch thread's wake-up.
  std::mutex lanesMutex_;
  std::condition_variable_any lanesChanged_;
  std::shared_ptr<Lane> serving_;
  std::vector<std::shared_ptr<Lane>> setAside_;
  std::jthread watch_;
};

}  // namespace Render
