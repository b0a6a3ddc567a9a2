#pragma once
// The sound half of the render service: the sound of one video frame of a scene, mixed from
// every object that sounds there through its audio filters and output into one stereo float
// buffer.
//
// "RenderAudioWorker" takes requests under the request keys of the video worker (1 the
// preview, 2 the player, 3 export) and walks the scene's layers (the audio pass);
// "RenderObjectWorkerAudio" makes each object's samples, filters and mixes them, in posting
// order, at most 10 tasks behind. Every pass runs on "RenderAudioWorker", so its set of
// scene keys (the recursion check) has one thread.
//
// A failure inside a task is logged and reported to the requester; it never ends the program.
// The preview's and the player's requests can be given up while they are made, as the video
// worker's (abandonable_request.h).
#include <exception>
#include <functional>
#include <memory>

#include "render/render_video_worker.h"
#include "system/sync_event.h"
#include "system/worker_thread.h"

namespace Edit {
class Scene;
}
namespace Media {
class AudioBuffer;
class AudioBlockBuffer;
}  // namespace Media

namespace Render {

class RequestFailure;

class RenderAudioWorker : public RenderWorkerBase {
 public:
  using AudioCallback = std::function<void(int, Media::AudioBuffer&)>;
  using FailureCallback = std::function<void(int, std::exception_ptr)>;
  using BlockCallback = std::function<void(std::shared_ptr<Media::AudioBlockBuffer>)>;
  // Whether a block is still to be made, asked on the request thread just before it is.
  using BlockClaim = std::function<bool()>;

  // The sound of a frame rendered for a synchronous reader: the reader waits on `done`
  // before it reads `audio`.
  struct RenderingBuffer : PreInputBuffer {
    RenderingBuffer();
    ~RenderingBuffer() override;
    std::unique_ptr<Media::AudioBuffer> audio;
    Sync::Event done;
  };

  RenderAudioWorker();
  ~RenderAudioWorker();
  RenderAudioWorker(const RenderAudioWorker&) = delete;
  RenderAudioWorker& operator=(const RenderAudioWorker&) = delete;

  // Posts the sound of the current scene's frame; a key-1 request withdraws the key-1
  // requests still waiting. The callback runs on the request thread with the frame's sound
  // (valid during the call only); a failed request calls `failed` (when given) instead, a
  // request given up calls nothing.
  void requestRenderingAudio(int key, int frame, AudioCallback callback,
                             FailureCallback failed = {});
  // Posts the sound of the scene's frame into a shared buffer and returns at once. The caller
  // keeps the scene readable (its read scope) until it has released the buffer; releasing it
  // waits until the pass is done with the scene.
  std::shared_ptr<RenderingBuffer> renderingBuffer(Edit::Scene& scene, int frame);
  // The same for a reader that may stop waiting before the pass is done (a script run, which
  // may hold an engine lock the pass needs): the pass takes a read scope of its own and finds
  // the scene again by its id under it, so releasing the handle never waits. A scene gone by
  // then leaves the buffer empty; `done` is set however the task ends.
  std::shared_ptr<RenderingBuffer> detachedRenderingBuffer(int sceneId, int frame);
  // One second (audio-rate samples) of a scene's sound, handed to `callback` on the object
  // thread; the callback runs exactly once, with nothing when the block could not be made.
  // From a pass on the request thread it renders at once; from another thread it is posted
  // to the request thread, which reads the scene (found again by its id) in a read scope of
  // its own.
  // `claim`, when given, runs on the request thread first: when it says no, nothing is made
  // and the callback never runs. A cache reserves the block there, on the thread that makes
  // it: a reservation taken on another thread would be made good only by a task queued
  // behind the audio request that runs now, and that request, asking for the same block,
  // would wait for it for ever.
  void createSceneAudioBlock(Edit::Scene& scene, int block, BlockCallback callback,
                             BlockClaim claim = {});

  // Posts work of the running pass to the object thread. A task that throws is logged and
  // fails the request it belongs to.
  void postObjectTask(std::function<void()> task);

  Worker::WorkerThread& requestThread() { return requestThread_; }
  Worker::WorkerThread& objectThread() { return *objectThread_; }
  // The requests of the preview and the player, which the preview may give up.
  AbandonableRequests& previewRequests() { return previewRequests_; }
  // Stops both threads (the running tasks finish; queued ones are dropped).
  void stop();

 private:
  void renderRequest(const AbandonableRequests::Scope& request, int frame,
                     const AudioCallback& callback, const FailureCallback& failed);
  void renderSceneBlock(Edit::Scene& scene, int block, BlockCallback callback);
  // Posts `pass` to the request thread for a frame's buffer; `done` is set however the task
  // ends (run, failed, or dropped by a stopping thread).
  void postBufferPass(const std::shared_ptr<RenderingBuffer>& buffer, std::function<void()> pass);
  // The audio pass of one frame into `audio`, its object tasks finished before it returns.
  void renderFramePass(Edit::Scene& scene, int frame, Media::AudioBuffer& audio);
  // Walks the frames of the block and posts the copies of their sound into `made`.
  void fillSceneBlock(Edit::Scene& scene, int block,
                      const std::shared_ptr<Media::AudioBlockBuffer>& made,
                      const std::shared_ptr<Media::AudioBuffer>& frameBuffer);

  Worker::WorkerThread requestThread_{"RenderAudioWorker"};
  std::unique_ptr<Worker::WorkerThread> objectThread_;
  // The failure record of the request whose pass is being walked (request thread only).
  std::shared_ptr<RequestFailure> currentFailure_;
  // The cancel of that request, when the preview may give it up (request thread only).
  std::shared_ptr<AbandonableRequests::Cancel> currentCancel_;
  AbandonableRequests previewRequests_;
};

}  // namespace Render
