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
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>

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
  std::unordered_set<int> sceneKeys;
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
  // callback runs on the request thread; a withdrawn or given-up request calls nothing; a
  // failed one calls `failed` (when given) instead.
  void requestRenderingFrame(int key, int frame, FrameCallback callback,
                             FailureCallback failed = {});
  // How long the preview's frame in progress is still waited for when the user asks for
  // another one: the frames of an ordinary scene are done well within it, so that dragging
  // the cursor over them shows frames as it goes, while a frame that a script holds up (for
  // up to its whole time budget) gives way to the one the user wants now.
  static constexpr std::chrono::milliseconds kMovedOnAfter{200};
  // The requests of the preview and the player, which the preview may give up.
  AbandonableRequests& previewRequests() { return previewRequests_; }
  // The same, the frame drawn into a buffer that the receiver keeps and may read on any
  // thread: handed over on the request thread as soon as it is drawn, so that the next
  // request is drawn while the receiver reads this one (an export packs and reads back one
  // frame while the next is drawn). The buffer comes back for a later frame when its last
  // holder drops it.
  void requestKeptFrame(int key, int frame, KeptFrameCallback callback,
                        FailureCallback failed = {});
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

  Worker::WorkerThread& requestThread() { return requestThread_; }
  Worker::WorkerThread& objectThread() { return *objectThread_; }

  // Stops both threads (the running tasks finish; queued ones are dropped).
  void stop();

 private:
  void renderRequest(const AbandonableRequests::Scope& request, int key, int frame,
                     const FrameCallback& callback, const FailureCallback& failed);
  // Walks the scene's frame into `target` and waits for the object thread's drawing; the
  // failure of a drawing task, if one failed. Its drawing is given up when `cancel` (null:
  // never) is raised.
  std::exception_ptr drawFrame(int frame, Media::RenderBuffer& target,
                               Anchor::AnchorList* anchors,
                               std::shared_ptr<AbandonableRequests::Cancel> cancel = nullptr);
  struct KeptFrames;
  struct ReadbackImages;
  // The frame of the last request, kept for the next one when its kind is still the
  // device's, else a new one (request thread only).
  std::unique_ptr<Media::RenderBuffer> takeSpareFrame();
  // Keeps a delivered frame for the next request when nothing else holds its texture.
  void parkSpareFrame(std::unique_ptr<Media::RenderBuffer> frame);

  Worker::WorkerThread requestThread_{"RenderVideoWorker"};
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
  std::unique_ptr<Worker::WorkerThread> objectThread_;
  float clippingMaskColor_[4] = {};
  Effect::OwnedImage spare_;
  // A frame-sized texture made and zeroed by the driver for every request costs more than
  // clearing the last one again.
  std::unique_ptr<Media::RenderBuffer> spareFrame_;
  // The buffers of kept frames that came back, shared with the buffers' deleters.
  std::shared_ptr<KeptFrames> keptFrames_;
  // The read-backs' conversion target (request thread only) and their images given back.
  std::unique_ptr<Media::ReadbackTarget> readbackTarget_;
  std::shared_ptr<ReadbackImages> readbackImages_;
  // The failure record of the request whose pass is being walked (request thread only).
  std::shared_ptr<RequestFailure> currentFailure_;
  // The cancel of that request, when the preview may give it up (request thread only).
  std::shared_ptr<AbandonableRequests::Cancel> currentCancel_;
  AbandonableRequests previewRequests_;
};

}  // namespace Render
