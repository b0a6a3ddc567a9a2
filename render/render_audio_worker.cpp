#include "render/render_audio_worker.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "edit/edit_service.h"
#include "edit/scene.h"
#include "edit/update_section.h"
#include "media/audio/audio_buffer.h"
#include "render/audio_pass.h"
#include "render/audio_timing.h"
#include "render/request_failure.h"
#include "render/worker_task_support.h"
#include "system/exception.h"
#include "system/log.h"

namespace Render {
namespace {

constexpr int kObjectQueueBound = 10;
constexpr int kPreviewKey = 1;
constexpr int kExportKey = 3;
constexpr const char* kBlockPlace = "Render::RenderAudioWorker::createSceneAudioBlock";

using BlockDelivery = OnceDelivery<Media::AudioBlockBuffer>;

// A silent stereo block of `samples` samples.
std::shared_ptr<Media::AudioBlockBuffer> silentBlock(int32_t samples) {
  Media::RawAudioBlockBuffer raw;
  raw.formatTag = 3;
  raw.bitsPerSample = 32;
  raw.channels = 2;
  raw.samplingRate = std::max(samples, 0);
  raw.allocateSecond();
  return std::make_shared<Media::AudioBlockBuffer>(raw);
}

}  // namespace

RenderAudioWorker::RenderingBuffer::RenderingBuffer()
    : audio(std::make_unique<Media::AudioBuffer>()) {}
RenderAudioWorker::RenderingBuffer::~RenderingBuffer() = default;

RenderAudioWorker::RenderAudioWorker() {
  objectThread_ = std::make_unique<Worker::WorkerThread>("RenderObjectWorkerAudio");
  objectThread_->queueBound().setMax(kObjectQueueBound);
}

RenderAudioWorker::~RenderAudioWorker() { stop(); }

void RenderAudioWorker::stop() {
  // The preview's work in progress is given up at once, and whatever of it begins later: a
  // drawing that looks at its request (an SVG figure's, a script's run) ends now instead of
  // holding the end (the threads' stop waits for their tasks). Never let go: the worker ends.
  previewRequests_.hold();
  requestThread_.stop();
  if (objectThread_) objectThread_->stop();
}

void RenderAudioWorker::postObjectTask(std::function<void()> task) {
  std::shared_ptr<RequestFailure> failure = currentFailure_;
  // The object's work is done for whoever the pass works for: when that is a script's run
  // (its obj.getaudio), the records it writes are the run's, within the run's bound.
  objectThread_->addTask(0, [task = std::move(task), failure = std::move(failure),
                             cancel = currentCancel_,
                             records = System::Log::CausedRecords::Carried()] {
    const System::Log::CausedRecords::Adopted adopted(records);
    runRecordingFailure(task, failure.get(), "Render::RenderAudioWorker::postObjectTask",
                        "RenderObjectWorkerAudio", cancel.get());
  });
}

void RenderAudioWorker::requestRenderingAudio(int key, int frame, AudioCallback callback,
                                              FailureCallback failed) {
  if (key == kPreviewKey) requestThread_.cancelTask(kPreviewKey);
  requestThread_.addTask(key, [this, key, frame, callback = std::move(callback),
                               failed = std::move(failed)] {
    const AbandonableRequests::Scope request(previewRequests_, key);
    try {
      renderRequest(request, frame, callback, failed);
    } catch (const std::exception& exception) {
      if (request.abandoned()) {
        System::Log::verbose("Render::RenderAudioWorker::requestRenderingAudio",
                             "audio of frame [%d] given up.\n%s", frame, exception.what());
        return;
      }
      System::Log::error("Render::RenderAudioWorker::requestRenderingAudio",
                         "[RenderAudioWorker] exception.\n%s", exception.what());
      if (failed) failed(frame, std::current_exception());
    }
  });
}

void RenderAudioWorker::renderRequest(const AbandonableRequests::Scope& request, int frame,
                                      const AudioCallback& callback,
                                      const FailureCallback& failed) {
  // Sound given up (before it began, or while it was mixed) reaches nobody.
  const auto givenUp = [&] {
    if (!request.abandoned()) return false;
    System::Log::verbose("Render::RenderAudioWorker::requestRenderingAudio",
                         "audio of frame [%d] given up", frame);
    return true;
  };
  if (givenUp()) return;
  Media::AudioBuffer buffer;
  currentFailure_ = std::make_shared<RequestFailure>();
  const std::shared_ptr<RequestFailure> failure = currentFailure_;
  {
    const AbandonableRequests::Walked walked(currentCancel_, request.cancel());
    Edit::EditService* edit = Edit::EditService::instance();
    if (!edit)
      throw System::makeException("Render::RenderAudioWorker::requestRenderingAudio",
                                  "EditService not created.");
    const Edit::ReadSection read = edit->beginRead();
    const System::ObjectRunBudget::Cancellable cancellable(currentCancel_.get());
    sceneKeys().clear();
    if (read.scene) {
      WaitForTasks wait{*objectThread_};
      AudioPass(*this, *read.scene, frame, &buffer).run();
    }
  }
  currentFailure_.reset();
  if (givenUp()) return;
  if (const std::exception_ptr mixingFailure = failure->get()) {
    if (failed) failed(frame, mixingFailure);
    return;
  }
  callback(frame, buffer);
}

std::shared_ptr<RenderAudioWorker::RenderingBuffer> RenderAudioWorker::renderingBuffer(
    Edit::Scene& scene, int frame) {
  auto buffer = std::make_shared<RenderingBuffer>();
  postBufferPass(buffer, [this, scene = &scene, frame, audio = buffer->audio.get()] {
    renderFramePass(*scene, frame, *audio);
  });
  // The caller's read scope keeps the scene readable while the pass reads it: releasing the
  // handle waits for the pass, so a caller that gives up early (an exception in its walk)
  // still holds its scope until the pass is done with the scene.
  return std::shared_ptr<RenderingBuffer>(buffer.get(), [buffer](RenderingBuffer*) mutable {
    buffer->done.wait();
    buffer.reset();
  });
}

std::shared_ptr<RenderAudioWorker::RenderingBuffer> RenderAudioWorker::detachedRenderingBuffer(
    int sceneId, int frame) {
  auto buffer = std::make_shared<RenderingBuffer>();
  // The asker is a script's run: the records of the pass (and of its object tasks, which
  // carry them on) count against that run's bound, however often it asks.
  postBufferPass(buffer, [this, sceneId, frame, audio = buffer->audio.get(),
                          records = System::Log::CausedRecords::Carried()] {
    const System::Log::CausedRecords::Adopted adopted(records);
    Edit::EditService* edit = Edit::EditService::instance();
    if (!edit) return;
    const Edit::ReadSection read = edit->beginRead();
    const std::shared_ptr<Edit::Scene> found = edit->getScene(sceneId);
    if (found) renderFramePass(*found, frame, *audio);
  });
  return buffer;
}

void RenderAudioWorker::postBufferPass(const std::shared_ptr<RenderingBuffer>& buffer,
                                       std::function<void()> pass) {
  // `done` is set however the task ends: run, failed, or dropped by a stopping thread.
  std::shared_ptr<void> setDone(nullptr, [buffer](void*) { buffer->done.set(); });
  requestThread_.addTask(kExportKey, [buffer, setDone, pass = std::move(pass)] {
    struct SetWhenDone {
      Sync::Event& event;
      ~SetWhenDone() { event.set(); }
    } done{buffer->done};
    pass();
  });
}

void RenderAudioWorker::renderFramePass(Edit::Scene& scene, int frame, Media::AudioBuffer& audio) {
  sceneKeys().clear();
  WaitForTasks wait{*objectThread_};
  AudioPass(*this, scene, frame, &audio).run();
}

void RenderAudioWorker::createSceneAudioBlock(Edit::Scene& scene, int block,
                                              BlockCallback callback, BlockClaim claim) {
  if (Worker::WorkerThread::current() == &requestThread_) {
    if (claim && !claim()) return;
    renderSceneBlock(scene, block, std::move(callback));
    return;
  }
  // From another thread (the video walk): the passes run here, where the key set lives. The
  // asker does not wait for the block, so its read scope may be gone by then: the passes
  // take one of their own, find the scene again under it and finish their object tasks
  // inside it. A scene deleted meanwhile gives no block.
  // The records of its passes are those of whoever asked (a script's run, through a cache's
  // loader it waits for), within that run's bound.
  auto delivery = std::make_shared<BlockDelivery>(std::move(callback));
  requestThread_.addTask(kExportKey, [this, sceneId = scene.id, block, delivery,
                                       claim = std::move(claim),
                                       records = System::Log::CausedRecords::Carried()] {
    const System::Log::CausedRecords::Adopted adopted(records);
    if (claim && !claim()) {
      delivery->withdraw();
      return;
    }
    Edit::EditService* edit = Edit::EditService::instance();
    if (!edit) return;
    const Edit::ReadSection read = edit->beginRead();
    const std::shared_ptr<Edit::Scene> found = edit->getScene(sceneId);
    if (!found) return;
    WaitForTasks wait{*objectThread_};
    renderSceneBlock(*found, block, [delivery](std::shared_ptr<Media::AudioBlockBuffer> made) {
      if (made) delivery->deliver(std::move(made));
    });
  });
}

void RenderAudioWorker::renderSceneBlock(Edit::Scene& scene, int block, BlockCallback callback) {
  auto delivery = std::make_shared<BlockDelivery>(std::move(callback));
  const int32_t rate = scene.audioRate;
  auto made = silentBlock(rate);
  // The passes' tasks write into the frame buffer through a plain pointer: the block's last
  // task holds it on every path, a failed walk included, so that it lives until every task
  // already posted has run. That task hands the block on only when the walk went through; a
  // failed walk leaves the delivery to end as given up, here, when the failure unwinds.
  auto frameBuffer = std::make_shared<Media::AudioBuffer>();
  std::exception_ptr failure;
  try {
    fillSceneBlock(scene, block, made, frameBuffer);
  } catch (...) {
    failure = std::current_exception();
  }
  std::shared_ptr<BlockDelivery> handOn = failure ? nullptr : delivery;
  postObjectTask([made, frameBuffer, handOn] {
    if (handOn) handOn->deliver(made);
  });
  if (failure) std::rethrow_exception(failure);
}

void RenderAudioWorker::fillSceneBlock(Edit::Scene& scene, int block,
                                       const std::shared_ptr<Media::AudioBlockBuffer>& made,
                                       const std::shared_ptr<Media::AudioBuffer>& frameBuffer) {
  const int32_t rate = scene.audioRate;
  if (rate > 0 && scene.rate > 0 && scene.scale > 0 && block >= 0) {
    const int64_t blockStart = int64_t{block} * rate;
    int64_t frame = blockStart * scene.rate / (int64_t{scene.scale} * rate);
    int64_t filled = 0;
    const int64_t lastFrame = scene.lastFrame();
    while (filled < rate && frame <= lastFrame) {
      AudioPass(*this, scene, static_cast<int>(frame), frameBuffer.get()).run();
      const FrameAudioRange range = frameAudioRange(scene, frame, 0);
      const int64_t offset = blockStart + filled - range.sceneSample;
      const int64_t count = range.sampleCount;
      if (static_cast<uint64_t>(offset) > static_cast<uint64_t>(count)) {
        System::Log::error(kBlockPlace, "invalid rendering sample position.");
        break;
      }
      postObjectTask([made, frameBuffer, filled, offset, count, rate] {
        if (frameBuffer->sampleCount() != count) {
          System::Log::error(kBlockPlace, "invalid rendering sample num.");
          return;
        }
        if (offset >= count) return;
        const int64_t n = std::min<int64_t>(rate - filled, count - offset);
        for (int channel : {0, 1})
          std::memcpy(made->getChannelData(channel) + filled,
                      frameBuffer->getChannelData(channel) + offset,
                      static_cast<std::size_t>(n) * sizeof(float));
      });
      filled += count - offset;
      ++frame;
    }
  }
}

}  // namespace Render
