#include "render/render_video_worker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "edit/edit_service.h"
#include "edit/scene.h"
#include "edit/update_section.h"
#include "gpu/direct3d_service.h"
#include "gpu/image/image_buffer.h"
#include "gpu/readback_image.h"
#include "gpu/render_buffer.h"
#include "gpu/resource_buffer.h"
#include "render/pending_clear.h"
#include "render/request_failure.h"
#include "render/worker_task_support.h"
#include "render/resource_cache.h"
#include "render/scene_render_pass.h"
#include "system/crash_keep.h"
#include "system/event_service.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/object_run_budget.h"
#include "system/setting_service.h"
#include "system/setting_keys.h"

namespace Render {
namespace {

constexpr int kRenderVideoWorkerObjectQueueBound = 10;
constexpr int kRenderVideoWorkerPreviewKey = 1;
constexpr int kNoLayerLimit = 2147483647;
// How often the watch thread looks at a lane whose request may be held.
constexpr std::chrono::milliseconds kLaneLook{250};

std::unique_ptr<Media::RenderBuffer> makeFrameBuffer() {
  Media::Direct3DService& direct3D = Media::Direct3DService::Get();
  return std::make_unique<Media::RenderBuffer>(direct3D.pixelFormat,
                                               direct3D.defaultSampleDescription);
}

// Whether a frame of an earlier request still has the device's kind of frame.
bool fitsDevice(const Media::RenderBuffer& frame) {
  const Media::Direct3DService& direct3D = Media::Direct3DService::Get();
  return frame.format() == direct3D.pixelFormat &&
         frame.sampleDescription().count == direct3D.defaultSampleDescription.count &&
         frame.sampleDescription().quality == direct3D.defaultSampleDescription.quality;
}

// Readies a delivered frame for another request; false, with the failure logged, when it
// cannot be (the frame was delivered already: only its reuse is lost).
bool readyForNextFrame(Media::RenderBuffer& frame, const char* place) {
  try {
    frame.prepareNextFrame();
    return true;
  } catch (const std::exception& exception) {
    System::Log::error(place, "[RenderVideoWorker] frame not kept.\n%s", exception.what());
    return false;
  }
}

// A pass over the scene's frame into the target with the cache: every layer, no handles, no
// frame offset, a top-level pass.
ScenePassInput passInput(Edit::Scene& scene, int frame, Media::RenderBuffer* target,
                         std::shared_ptr<ResourceCache> cache) {
  ScenePassInput input;
  input.scene = &scene;
  input.frame = frame;
  input.target = target;
  input.cache = std::move(cache);
  input.layerLimit = kNoLayerLimit;
  return input;
}

// Whether a pass went without a part that failed for a passing reason (a script whose engine
// a run stuck in a call held), wherever that failure was met and caught: counted on the walk's
// thread from the count's start to endWalk, and on the object thread from the task that
// countPassParts posts to the one that calls endObjects.
struct PassParts {
  const uint64_t walkStart = System::ObjectRunBudget::partsWentWithout();
  uint64_t objectStart = 0;
  std::atomic<bool> walkWentWithout{false};
  std::atomic<bool> objectsWentWithout{false};
  // Why the last part each thread went without could not be made, for the user; written
  // before the flag above it is raised, read once both counts have ended.
  std::string walkWhy;
  std::string objectsWhy;

  void endWalk() {
    if (System::ObjectRunBudget::partsWentWithout() == walkStart) return;
    walkWhy = System::ObjectRunBudget::lastPartWentWithout();
    walkWentWithout = true;
  }
  void endObjects() {
    if (System::ObjectRunBudget::partsWentWithout() == objectStart) return;
    objectsWhy = System::ObjectRunBudget::lastPartWentWithout();
    objectsWentWithout = true;
  }
  bool wentWithout() const { return walkWentWithout || objectsWentWithout; }
  const std::string& why() const { return objectsWentWithout ? objectsWhy : walkWhy; }
};

// Starts the count for a pass about to be walked on this thread.
std::shared_ptr<PassParts> countPassParts(RenderVideoWorker& worker) {
  auto parts = std::make_shared<PassParts>();
  worker.postObjectTask(
      [parts] { parts->objectStart = System::ObjectRunBudget::partsWentWithout(); }, true);
  return parts;
}

const Setting::SettingService& settingService() {
  const Setting::SettingService* settings = Setting::SettingService::instance();
  if (!settings)
    throw System::makeException("Render::RenderVideoWorker::RenderVideoWorker",
                                "SettingService not created.");
  return *settings;
}

}  // namespace

// Objects given back by their last holders, for later requests: a frame buffer kept for a
// holder, an image read back for the player. The deleters share the pool, so an object
// dropped after the worker is gone is simply freed.
template <class T>
struct GivenBack {
  static constexpr std::size_t kMostKept = 4;
  std::mutex mutex;
  std::vector<std::unique_ptr<T>> objects;

  // The last object given back, or null.
  std::unique_ptr<T> take() {
    std::lock_guard lock(mutex);
    if (objects.empty()) return {};
    std::unique_ptr<T> object = std::move(objects.back());
    objects.pop_back();
    return object;
  }

  // `object` for its holders; when the last one drops it, it comes back to `pool` while the
  // pool is there, has room and `ready` readies it for another use.
  template <class Ready>
  static std::shared_ptr<T> share(const std::shared_ptr<GivenBack>& pool,
                                  std::unique_ptr<T> object, Ready ready) {
    std::weak_ptr<GivenBack> weak = pool;
    return std::shared_ptr<T>(object.release(), [weak, ready](T* released) {
      std::unique_ptr<T> owned(released);
      const std::shared_ptr<GivenBack> given = weak.lock();
      if (!given || !ready(*owned)) return;
      std::lock_guard lock(given->mutex);
      if (given->objects.size() < kMostKept) given->objects.push_back(std::move(owned));
    });
  }
};

// The buffers of kept frames.
struct RenderVideoWorker::KeptFrames : GivenBack<Media::RenderBuffer> {};

// The player's read-back images: each keeps its 8 MB of a 1080p frame instead of the
// allocator handing out and clearing new pages.
struct RenderVideoWorker::ReadbackImages : GivenBack<Media::ReadbackImage> {};

// A request thread and the object thread it draws on, with what each keeps from one request
// to the next. Each thread knows its lane (threadLane), so that the calls a pass makes reach
// the lane that walks it.
struct RenderVideoWorker::Lane {
  explicit Lane(RenderVideoWorker& owner);
  ~Lane();
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;

  RenderVideoWorker& worker;
  Worker::WorkerThread requestThread{"RenderVideoWorker"};
  std::unique_ptr<Worker::WorkerThread> objectThread;
  // The request thread's: the failure record and the cancel of the request whose pass is
  // walked, the scene keys of that pass, the last frame (a frame-sized texture made and
  // zeroed by the driver for every request costs more than clearing the last one again) and
  // the read-backs' conversion target.
  std::shared_ptr<RequestFailure> currentFailure;
  std::shared_ptr<AbandonableRequests::Cancel> currentCancel;
  std::unordered_set<int> sceneKeys;
  std::unique_ptr<Media::RenderBuffer> spareFrame;
  std::unique_ptr<Media::ReadbackTarget> readbackTarget;
  // The object thread's: the last drawn object's image.
  Effect::OwnedImage spare;
  // The threads' marks of being held (Direct3DService::threadHeldMark), raised when the lane
  // is set aside: the lane that serves then does not wait for what they have not published.
  std::shared_ptr<std::atomic<bool>> requestHeld;
  std::shared_ptr<std::atomic<bool>> objectHeld;
  // Under the worker's lanesMutex_: whether a request is in progress, and its cancel when it
  // may be given up, and its frame.
  bool busy = false;
  std::shared_ptr<AbandonableRequests::Cancel> inProgress;
  int frame = -1;

  static thread_local Lane* threadLane;
};

thread_local RenderVideoWorker::Lane* RenderVideoWorker::Lane::threadLane = nullptr;

RenderVideoWorker::Lane::Lane(RenderVideoWorker& owner)
    : worker(owner),
      objectThread(std::make_unique<Worker::WorkerThread>("RenderObjectWorkerVideo")),
      readbackTarget(std::make_unique<Media::ReadbackTarget>()) {
  objectThread->queueBound().setMax(kRenderVideoWorkerObjectQueueBound);
  requestThread.addTask(0, [this] {
    threadLane = this;
    const std::lock_guard lock(worker.lanesMutex_);
    requestHeld = Media::Direct3DService::threadHeldMark();
  });
  objectThread->addTask(0, [this] {
    threadLane = this;
    const std::lock_guard lock(worker.lanesMutex_);
    objectHeld = Media::Direct3DService::threadHeldMark();
  });
}

RenderVideoWorker::Lane::~Lane() {
  // What holds the device's memory goes on the thread that made it, while that still runs (a
  // lane set aside ends on the watch thread); a stopped thread drops the task, and it goes here.
  const auto onOwnThread = [](Worker::WorkerThread& thread, Worker::TaskFunction release) {
    try {
      thread.addTask(0, std::move(release));
      thread.waitAllTasks();
    } catch (const std::exception& exception) {
      System::Log::error("Render::RenderVideoWorker::Lane", "[%s] exception.\n%s",
                         thread.name().c_str(), exception.what());
    }
  };
  onOwnThread(requestThread, [this] {
    spareFrame.reset();
    readbackTarget.reset();
  });
  requestThread.stop();
  onOwnThread(*objectThread, [this] { spare.reset(); });
  objectThread->stop();
}

// Marks its lane busy with a request while it lives.
class RenderVideoWorker::LaneBusy {
 public:
  LaneBusy(RenderVideoWorker& worker, int frame,
           std::shared_ptr<AbandonableRequests::Cancel> cancel)
      : worker_(worker), lane_(worker.lane()) {
    {
      const std::lock_guard lock(worker_.lanesMutex_);
      lane_.busy = true;
      lane_.inProgress = std::move(cancel);
      lane_.frame = frame;
    }
    if (lane_.inProgress) worker_.lanesChanged_.notify_all();
  }
  ~LaneBusy() {
    {
      const std::lock_guard lock(worker_.lanesMutex_);
      lane_.busy = false;
      lane_.inProgress.reset();
    }
    worker_.lanesChanged_.notify_all();
  }
  LaneBusy(const LaneBusy&) = delete;
  LaneBusy& operator=(const LaneBusy&) = delete;

 private:
  RenderVideoWorker& worker_;
  Lane& lane_;
};

RenderVideoWorker::RenderingBuffer::RenderingBuffer() : buffer(makeFrameBuffer()) {}
RenderVideoWorker::RenderingBuffer::~RenderingBuffer() = default;

RenderVideoWorker::RenderVideoWorker()
    : keptFrames_(std::make_shared<KeptFrames>()),
      readbackImages_(std::make_shared<ReadbackImages>()) {
  const Setting::SettingService& settings = settingService();
  temporaryImageCacheSize_ =
      settings.system.store
          .findValue(settings.system.config.name(), Setting::Keys::Config::TemporaryImageCacheSize)
          .toInt();
  binding_ = std::make_unique<System::Config::Binding>(config_,
                                                       Setting::ParameterIni::instance());
  binding_->load();
  const auto mask =
      settings.style.findValue(settings.color.name(), Setting::Keys::Color::ClippingObjectMask)
          .toRGBA();
  clippingMaskColor_[0] = mask[0] * mask[3];
  clippingMaskColor_[1] = mask[1] * mask[3];
  clippingMaskColor_[2] = mask[2] * mask[3];
  clippingMaskColor_[3] = mask[3];
  serving_ = std::make_shared<Lane>(*this);
  watch_ = std::jthread([this](std::stop_token stop) {
    System::CrashKeep::installThreadStack();
    watchLanes(stop);
  });
}

RenderVideoWorker::~RenderVideoWorker() {
  stop();
  serving_.reset();
  setAside_.clear();
  binding_.reset();  // writes "Render.video" back
}

void RenderVideoWorker::stop() {
  // The preview's work in progress is given up at once, and whatever of it begins later: a
  // drawing that looks at its request (an SVG figure's, a script's run) ends now instead of
  // holding the end (the threads' stop waits for their tasks). Never let go: the worker ends.
  previewRequests_.hold();
  if (watch_.joinable()) {
    watch_.request_stop();
    watch_.join();
  }
  std::vector<std::shared_ptr<Lane>> lanes;
  {
    const std::lock_guard lock(lanesMutex_);
    lanes.push_back(serving_);
    lanes.insert(lanes.end(), setAside_.begin(), setAside_.end());
  }
  // The serving lane first: a lane set aside may still be held, and its stop waits for it.
  for (const std::shared_ptr<Lane>& lane : lanes) {
    lane->requestThread.stop();
    lane->objectThread->stop();
  }
}

RenderVideoWorker::Lane& RenderVideoWorker::lane() {
  if (Lane::threadLane && &Lane::threadLane->worker == this) return *Lane::threadLane;
  const std::lock_guard lock(lanesMutex_);
  return *serving_;
}

std::shared_ptr<RenderVideoWorker::Lane> RenderVideoWorker::servingLane() {
  const std::lock_guard lock(lanesMutex_);
  return serving_;
}

Worker::WorkerThread& RenderVideoWorker::requestThread() { return servingLane()->requestThread; }

Worker::WorkerThread& RenderVideoWorker::objectThread() { return *lane().objectThread; }

std::unordered_set<int>& RenderVideoWorker::sceneKeys() { return lane().sceneKeys; }

void RenderVideoWorker::postRequest(int key, Worker::TaskFunction task) {
  // Under the lanes' lock: a lane set aside meanwhile has handed its queue over already.
  const std::lock_guard lock(lanesMutex_);
  serving_->requestThread.addTask(key, std::move(task));
}

void RenderVideoWorker::cancelRequests(int key) {
  // The tasks withdrawn go outside the lanes' lock; should the lane be set aside meanwhile,
  // the requests it handed over are withdrawn from the next one.
  for (;;) {
    const std::shared_ptr<Lane> lane = servingLane();
    lane->requestThread.cancelTask(key);
    if (servingLane() == lane) return;
  }
}

void RenderVideoWorker::waitAllRequests() { waitRequests(std::nullopt); }

bool RenderVideoWorker::waitAllRequestsFor(std::chrono::milliseconds limit) {
  return waitRequests(limit);
}

bool RenderVideoWorker::waitRequests(std::optional<std::chrono::milliseconds> limit) {
  const auto end = std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
  // Should the lane be set aside meanwhile, the requests it handed over are waited for on the
  // next one.
  for (;;) {
    const std::shared_ptr<Lane> lane = servingLane();
    if (!limit) {
      lane->requestThread.waitAllTasks();
    } else {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (!lane->requestThread.waitAllTasksFor(std::max(left, std::chrono::milliseconds(0))))
        return false;
    }
    if (servingLane() == lane) return true;
  }
}

std::size_t RenderVideoWorker::waitingRequestCount() {
  return servingLane()->requestThread.waitingTaskCount();
}

std::size_t RenderVideoWorker::heldLaneCount() {
  const std::lock_guard lock(lanesMutex_);
  return setAside_.size();
}

bool RenderVideoWorker::servingLaneHeld(std::chrono::steady_clock::time_point now) {
  if (!serving_->inProgress) return false;
  const auto since = serving_->inProgress->raisedSince();
  return since && now - *since >= kHeldAfter &&
         serving_->requestThread.waitingTaskCount() > 0;
}

void RenderVideoWorker::watchLanes(std::stop_token stop) {
  constexpr const char* kPlace = "Render::RenderVideoWorker::watchLanes";
  bool toldFull = false;
  std::unique_lock lock(lanesMutex_);
  while (!stop.stop_requested()) {
    // Idle until a request that may be given up is in progress or a lane is set aside.
    if (serving_->inProgress || !setAside_.empty())
      lanesChanged_.wait_for(lock, stop, kLaneLook, [] { return false; });
    else
      lanesChanged_.wait(lock, stop,
                         [this] { return serving_->inProgress || !setAside_.empty(); });
    if (stop.stop_requested()) break;

    // A lane set aside ends once its request is over (its threads are idle then).
    std::vector<std::shared_ptr<Lane>> ended;
    std::erase_if(setAside_, [&ended](const std::shared_ptr<Lane>& lane) {
      if (lane->busy) return false;
      ended.push_back(lane);
      return true;
    });
    if (!ended.empty()) {
      lock.unlock();
      System::Log::info(kPlace, "[RenderVideoWorker] %zu lane(s) set aside ended.",
                        ended.size());
      ended.clear();
      askPreviewAgain();
      lock.lock();
      toldFull = false;
      continue;
    }

    if (!servingLaneHeld(std::chrono::steady_clock::now())) continue;
    if (setAside_.size() >= kMostHeldLanes) {
      if (!toldFull)
        System::Log::warn(kPlace,
                          "[RenderVideoWorker] video frame [%d] is held after it was given up, "
                          "and %zu lanes set aside are still held: requests wait for it.",
                          serving_->frame, setAside_.size());
      toldFull = true;
      continue;
    }
    std::shared_ptr<Lane> next;
    try {
      next = std::make_shared<Lane>(*this);
    } catch (const std::exception& exception) {
      System::Log::error(kPlace, "[RenderVideoWorker] no new lane.\n%s", exception.what());
      continue;
    }
    const std::shared_ptr<Lane> held = std::exchange(serving_, next);
    held->requestThread.moveQueuedTasksTo(next->requestThread);
    for (const auto* mark : {&held->requestHeld, &held->objectHeld})
      if (*mark) (*mark)->store(true, std::memory_order_release);
    setAside_.push_back(held);
    System::Log::warn(kPlace,
                      "[RenderVideoWorker] video frame [%d] is still held %lld ms after it was "
                      "given up (a call its work cannot leave); the requests after it are "
                      "drawn on new threads.",
                      held->frame, static_cast<long long>(kHeldAfter.count()));
  }
}

VideoSettings RenderVideoWorker::settings() const {
  std::lock_guard lock(settingsMutex_);
  return settings_;
}

void RenderVideoWorker::setCameraGrid(bool on) {
  std::lock_guard lock(settingsMutex_);
  settings_.cameraGrid = on ? 1 : 0;
}

void RenderVideoWorker::setCameraFreeView(bool on) {
  std::lock_guard lock(settingsMutex_);
  settings_.cameraFreeView = on ? 1 : 0;
}

void RenderVideoWorker::setVisibleClippingObject(bool on) {
  std::lock_guard lock(settingsMutex_);
  settings_.visibleClippingObject = on ? 1 : 0;
}

void RenderVideoWorker::setCameraGridSpacing(float step, float range) {
  std::lock_guard lock(settingsMutex_);
  settings_.cameraGridStep = step;
  settings_.cameraGridRange = range;
}

bool RenderVideoWorker::isCameraFreeView() const { return settings().cameraFreeView != 0; }

bool RenderVideoWorker::isVisibleClippingObject() const {
  return settings().visibleClippingObject != 0;
}

void RenderVideoWorker::requestRenderingFrame(int key, int frame, FrameCallback callback,
                                              FailureCallback failed, GivenUpCallback givenUp) {
  if (key == kRenderVideoWorkerPreviewKey) {
    askAgain_ = false;
    cancelRequests(kRenderVideoWorkerPreviewKey);
    // The same frame asked for again (a repaint, the window shown) lets the one under way
    // finish: giving it up would start it anew each time, and it might never be shown.
    previewRequests_.abandon(kRenderVideoWorkerPreviewKey, kMovedOnAfter, frame);
  }
  postRequest(key, [this, key, frame, callback = std::move(callback), failed = std::move(failed),
                    givenUp = std::move(givenUp)] {
    const AbandonableRequests::Scope request(previewRequests_, key, frame);
    const LaneBusy busy(*this, frame, request.cancel());
    try {
      renderRequest(request, key, frame, callback, failed, givenUp);
    } catch (const std::exception& exception) {
      if (request.abandoned()) {
        System::Log::verbose("Render::RenderVideoWorker::requestRenderingFrame",
                             "video frame [%d] given up.\n%s", frame, exception.what());
        if (givenUp) givenUp(frame);
        return;
      }
      // A frame that cannot be made is the requester's news, not the program's end.
      System::Log::error("Render::RenderVideoWorker::requestRenderingFrame",
                         "[RenderVideoWorker] exception.\n%s", exception.what());
      if (failed) failed(frame, std::current_exception());
    }
  });
}

void RenderVideoWorker::askPreviewAgain() {
  askAgain_ = true;
  Event::EventService::postCommand(Event::EventCommandType::FrameNotice3, 0);
}

std::exception_ptr RenderVideoWorker::drawFrame(int frame, Media::RenderBuffer& target,
                                                Anchor::AnchorList* anchors,
                                                std::shared_ptr<AbandonableRequests::Cancel> cancel,
                                                bool whole) {
  Lane& walking = lane();
  auto cache = std::make_shared<ResourceCache>(temporaryImageCacheSize_);
  walking.currentFailure = std::make_shared<RequestFailure>();
  const std::shared_ptr<RequestFailure> failure = walking.currentFailure;
  // Work whose picture leaves the program (an exported frame, a copy) fails when a part of it
  // could not be made for a passing reason (PassParts).
  std::shared_ptr<PassParts> parts;
  {
    const AbandonableRequests::Walked walked(walking.currentCancel, std::move(cancel));
    Edit::EditService* edit = Edit::EditService::instance();
    if (!edit)
      throw System::makeException("Render::RenderVideoWorker::requestRenderingFrame",
                                  "EditService not created.");
    const Edit::ReadSection read = edit->beginRead();
    // What the walk itself runs of scripts is given up with the frame too.
    const System::ObjectRunBudget::Cancellable cancellable(walking.currentCancel.get());
    walking.sceneKeys.clear();
    if (read.scene) {
      ScenePassInput input = passInput(*read.scene, frame, &target, cache);
      input.anchors = anchors;
      WaitForTasks wait{*walking.objectThread};
      if (whole) parts = countPassParts(*this);
      ScenePass(*this, input).run();
      if (whole) {
        parts->endWalk();
        postObjectTask([parts] { parts->endObjects(); }, true);
      }
    }
  }
  walking.currentFailure.reset();
  if (const std::exception_ptr failed = failure->get()) return failed;
  if (parts && parts->wentWithout()) {
    // The box names the script that could not be run and the run that held its engine: the
    // note of the failure met (its text without its headline and place, where it has them).
    std::string_view why(parts->why());
    why = why.substr(0, why.find("\n\n[Place]"));
    constexpr std::string_view kNote = "[Note]\n";
    if (const std::size_t note = why.find(kNote); note != std::string_view::npos)
      why.remove_prefix(note + kNote.size());
    return std::make_exception_ptr(System::makeException(
        "Render::RenderVideoWorker::drawFrame",
        "the frame could not be drawn whole: a script's engine was held by a run stuck in a "
        "call.",
        why));
  }
  return nullptr;
}

void RenderVideoWorker::renderRequest(const AbandonableRequests::Scope& request, int key,
                                      int frame, const FrameCallback& callback,
                                      const FailureCallback& failed,
                                      const GivenUpCallback& givenUp) {
  const auto start = std::chrono::steady_clock::now();
  const auto sinceStart = [&start] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  // A frame given up (before it began, or while it was drawn) reaches nobody: what the user
  // did instead asks for the frame it wants. Its requester hears of it when it asked to.
  const auto abandoned = [&] {
    if (!request.abandoned()) return false;
    System::Log::verbose("Render::RenderVideoWorker::requestRenderingFrame",
                         "video frame [%d] given up after %1.3lf ms", frame, sinceStart());
    if (givenUp) givenUp(frame);
    return true;
  };
  if (abandoned()) return;
  std::unique_ptr<Media::RenderBuffer> target = takeSpareFrame();
  Anchor::AnchorList* anchors = key == kRenderVideoWorkerPreviewKey ? anchors_ : nullptr;
  const std::exception_ptr drawingFailure = drawFrame(frame, *target, anchors, request.cancel(),
                                                      AbandonableRequests::drawnWhole(key));
  if (abandoned()) return;
  if (drawingFailure) {
    if (failed) failed(frame, drawingFailure);
    return;
  }
  callback(frame, *target, anchors);
  parkSpareFrame(std::move(target));
  System::Log::verbose("Render::RenderVideoWorker::requestRenderingFrame",
                       "rendered video frame [%d] %1.3lf ms", frame, sinceStart());
}

void RenderVideoWorker::requestKeptFrame(int key, int frame, KeptFrameCallback callback,
                                         FailureCallback failed,
                                         std::shared_ptr<AbandonableRequests::Cancel> cancel) {
  postRequest(key, [this, frame, callback = std::move(callback), failed = std::move(failed),
                    cancel = std::move(cancel)] {
    // Given up before it began (an export stopped with frames asked ahead): nothing is drawn.
    const auto givenUp = [&cancel, frame](const char* when) {
      if (!cancel || !cancel->raised()) return false;
      System::Log::verbose("Render::RenderVideoWorker::requestKeptFrame",
                           "video frame [%d] given up %s.", frame, when);
      return true;
    };
    if (givenUp("before it began")) return;
    const LaneBusy busy(*this, frame, cancel);
    try {
      std::unique_ptr<Media::RenderBuffer> target = keptFrames_->take();
      if (!target || !fitsDevice(*target)) target = makeFrameBuffer();
      const std::exception_ptr drawingFailure = drawFrame(frame, *target, nullptr, cancel);
      if (givenUp("while it was drawn")) return;
      if (drawingFailure) {
        if (failed) failed(frame, drawingFailure);
        return;
      }
      // The holder's reads come before the object thread's next writes.
      std::shared_ptr<Media::RenderBuffer> kept =
          KeptFrames::share(keptFrames_, std::move(target), [](Media::RenderBuffer& buffer) {
            return readyForNextFrame(buffer, "Render::RenderVideoWorker::requestKeptFrame");
          });
      callback(frame, std::move(kept));
    } catch (const std::exception& exception) {
      if (givenUp("while it was drawn")) return;
      System::Log::error("Render::RenderVideoWorker::requestKeptFrame",
                         "[RenderVideoWorker] exception.\n%s", exception.what());
      if (failed) failed(frame, std::current_exception());
    }
  });
}

std::shared_ptr<Media::ReadbackImage> RenderVideoWorker::readBackFrame(Media::RenderBuffer& frame) {
  std::unique_ptr<Media::ReadbackImage> image = readbackImages_->take();
  if (!image) image = std::make_unique<Media::ReadbackImage>();
  image->fillImage(frame, *lane().readbackTarget);
  return ReadbackImages::share(readbackImages_, std::move(image),
                               [](Media::ReadbackImage&) { return true; });
}

std::unique_ptr<Media::RenderBuffer> RenderVideoWorker::takeSpareFrame() {
  std::unique_ptr<Media::RenderBuffer> frame = std::move(lane().spareFrame);
  if (frame && fitsDevice(*frame)) return frame;
  return makeFrameBuffer();
}

void RenderVideoWorker::parkSpareFrame(std::unique_ptr<Media::RenderBuffer> frame) {
  if (!frame->holdsTextureAlone()) return;
  // The next pass clears the frame on the object thread, after the reads made here.
  if (!readyForNextFrame(*frame, "Render::RenderVideoWorker::requestRenderingFrame")) return;
  lane().spareFrame = std::move(frame);
}

std::shared_ptr<RenderVideoWorker::RenderingBuffer> RenderVideoWorker::renderFrameBuffer(
    Edit::Scene& scene, int frame, int frameOffset, int lastLayer) {
  auto buffer = std::make_shared<RenderingBuffer>();
  ScenePassInput input = passInput(scene, frame, buffer->buffer.get(),
                                   std::make_shared<ResourceCache>(temporaryImageCacheSize_));
  // The sub-pass's last task holds the buffer, however its walk ends.
  input.targetOwner = buffer;
  input.frameOffset = frameOffset;
  input.layerLimit = lastLayer;
  input.subScene = true;
  ScenePass(*this, input).run();
  return buffer;
}

void RenderVideoWorker::renderFrameImage(
    Edit::Scene& scene, int frame,
    std::function<void(std::shared_ptr<Media::ImageBuffer>)> callback) {
  // The callback runs exactly once: with the picture, or with nothing when the pass or the
  // read-back failed or the object thread stopped before it.
  auto delivery = std::make_shared<OnceDelivery<Media::ImageBuffer>>(std::move(callback));
  std::shared_ptr<Media::RenderBuffer> buffer = makeFrameBuffer();
  ScenePassInput input = passInput(scene, frame, buffer.get(),
                                   std::make_shared<ResourceCache>(temporaryImageCacheSize_));
  // The pass's last task holds the buffer, however its walk ends.
  input.targetOwner = buffer;
  // A picture drawn without a part that failed for a passing reason (PassParts) is not handed
  // on: the receiver keeps it (the frame cache), and would show it so after the call ended.
  const std::shared_ptr<PassParts> parts = countPassParts(*this);
  ScenePass(*this, input).run();
  parts->endWalk();
  postObjectTask([buffer, delivery, parts] {
    parts->endObjects();
    if (parts->wentWithout()) {
      System::Log::info("Render::RenderVideoWorker::renderFrameImage",
                        "[RenderVideoWorker] a scene's frame drawn without a part is not kept.");
      return;  // the receiver gets nothing, as for a failed pass
    }
    delivery->deliver(buffer->readBack());
  });
}

void RenderVideoWorker::postObjectTask(std::function<void()> task, bool mayTakeClear) {
  // The task of a frame given up is still posted, to be dropped there: what it holds (the
  // frame's buffers, a read-back's receiver) goes on the object thread, as it would otherwise.
  Lane& walking = lane();
  std::shared_ptr<RequestFailure> failure = walking.currentFailure;
  walking.objectThread->addTask(0, [task = std::move(task), failure = std::move(failure),
                                    cancel = walking.currentCancel, mayTakeClear] {
    runRecordingFailure(
        [&task, mayTakeClear] {
          if (!mayTakeClear) PendingClear::settle();
          task();
        },
        failure.get(), "Render::RenderVideoWorker::postObjectTask", "RenderObjectWorkerVideo",
        cancel.get(),
        // The clear held back for the frame is done all the same: the frame given up goes
        // once its tasks are done, and the next frame's first task would clear it then.
        &PendingClear::settle);
  });
}

Effect::OwnedImage RenderVideoWorker::takeSpareImage() { return std::move(lane().spare); }

void RenderVideoWorker::parkSpareImage(Effect::OwnedImage image) {
  lane().spare = std::move(image);
}

void RenderVideoWorker::releaseSpareImage() { lane().spare.reset(); }

}  // namespace Render
