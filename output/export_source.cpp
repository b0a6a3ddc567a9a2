#include "output/export_source.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "edit/edit_service.h"
#include "edit/scene.h"
#include "gpu/render_buffer.h"
#include "render/cache_service.h"
#include "render/render_service.h"
#include "system/exception.h"
#include "system/hand_over.h"
#include "system/object_run_budget.h"

namespace Plugin {
namespace {

// The request key of an export's frames: never withdrawn like the preview's (the clipboard's
// copies share it); the export's own stop gives its frames up through their cancel.
constexpr int kExportKey = 3;

Render::RenderService& renderService(const char* place) {
  Render::RenderService* service = Render::RenderService::instance();
  if (!service) throw System::makeException(place, "RenderService not created.");
  return *service;
}

// Renders one frame or one frame's sound on a render worker and waits for it. Frames are
// asked for up to three ahead, never past the export's last frame: while this thread packs
// and reads back frame N, the worker draws the next ones. Each frame in flight holds a frame
// buffer (16 MB at 1080p). Once the read-back of a frame no longer waited for the worker's
// uploads, the two took about as long a frame (4 ms at 1080p) and each waited for the other
// whenever one of them was slow: three ahead made the benchmark's export 5 % faster than two,
// for 16 MB more at its peak (380-387 MB).
class RenderExportSource final : public ExportSource {
 public:
  RenderExportSource() {
    if (Cache::CacheService* caches = Cache::CacheService::instance())
      onePass_.emplace(caches->image());
  }

  std::shared_ptr<Media::ImageBuffer> renderVideo(int frame, int format,
                                                  bool straightAlpha) override {
    constexpr const char* kPlace = "Plugin::OutputFile::getVideoFrame";
    Render::RenderVideoWorker& worker = renderService(kPlace).video();
    const int64_t ahead = std::min<int64_t>(int64_t{frame} + kFramesAhead, lastFrame_);
    request(worker, frame);
    for (int64_t next = int64_t{frame} + 1; next <= ahead; ++next)
      request(worker, static_cast<int>(next));
    const std::shared_ptr<KeptFrame> kept = frames_->wait(frame);
    if (!kept->done)
      throw ExportStopped("frame " + std::to_string(frame) +
                          " given up : the export was stopped.");
    if (kept->failure) std::rethrow_exception(kept->failure);
    // Nothing at all: the worker dropped the request (it was stopped).
    if (!kept->frame)
      throw System::makeFormattedException(kPlace, "failed to render frame.", "frame = %d",
                                           frame);
    return kept->frame->createImageBuffer(format, straightAlpha);
  }

  void renderAudio(int frame, Media::RawAudioBuffer& out) override {
    constexpr const char* kPlace = "Plugin::OutputFile::getAudioFrame";
    Render::RenderAudioWorker& worker = renderService(kPlace).audio();
    auto result = std::make_shared<Result<bool>>();
    worker.requestRenderingAudio(
        kExportKey, frame,
        [result, &out](int, Media::AudioBuffer& audio) {
          try {
            audio.convertTo(out);
            result->value = std::make_shared<bool>(true);
          } catch (...) {
            result->failure = std::current_exception();
          }
        },
        [result](int, std::exception_ptr failure) { result->failure = std::move(failure); });
    worker.requestThread().waitAllTasks();
    result->take(kPlace, frame);
  }

  void setLastFrame(int frame) override { lastFrame_ = frame; }

  void giveUp() override {
    cancel_->raise();
    frames_->giveUp();
  }

  void flush() override {
    Render::RenderService* service = Render::RenderService::instance();
    if (!service) return;
    service->video().waitAllRequests();
    service->audio().requestThread().waitAllTasks();
  }

 private:
  static constexpr int kFramesAhead = 3;
  // Set before the export's thread starts; no frame past it is drawn ahead.
  int lastFrame_ = std::numeric_limits<int>::max();

  // A frame asked for: the drawn frame or the failure, once the worker is done with it.
  struct KeptFrame {
    bool done = false;
    std::shared_ptr<Media::RenderBuffer> frame;
    std::exception_ptr failure;
  };
  // The frames asked for and not yet taken, shared with the worker's callbacks. A request
  // finishes the very entry it was made for: an entry dropped and asked for again is a new
  // one, which an older request of the same frame can no longer touch.
  class Frames {
   public:
    // The new entry, or null when the frame is asked for already.
    std::shared_ptr<KeptFrame> add(int frame) {
      std::lock_guard lock(mutex_);
      auto [entry, added] = frames_.emplace(frame, std::make_shared<KeptFrame>());
      return added ? entry->second : nullptr;
    }
    void finish(KeptFrame& kept, std::shared_ptr<Media::RenderBuffer> drawn,
                std::exception_ptr failure) {
      {
        std::lock_guard lock(mutex_);
        if (kept.done) return;
        kept.done = true;
        kept.frame = std::move(drawn);
        kept.failure = std::move(failure);
      }
      arrived_.notify_all();
    }
    // The frame's entry once done (not done when the export was stopped first); frames asked
    // for before it and never taken are dropped. The frame may show what this thread drew
    // last (a picture it changed): that is handed to the other threads first, or the frame's
    // drawing would wait for it in vain.
    std::shared_ptr<KeptFrame> wait(int frame) {
      System::handOver();
      std::unique_lock lock(mutex_);
      const auto found = frames_.find(frame);
      if (found == frames_.end()) return std::make_shared<KeptFrame>();
      const std::shared_ptr<KeptFrame> kept = found->second;
      arrived_.wait(lock, [&] { return kept->done || givenUp_; });
      if (!kept->done) return std::make_shared<KeptFrame>();
      frames_.erase(frames_.begin(), frames_.upper_bound(frame));
      return kept;
    }
    // Ends every wait, now and later, for a frame not yet done.
    void giveUp() {
      {
        std::lock_guard lock(mutex_);
        givenUp_ = true;
      }
      arrived_.notify_all();
    }

   private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::map<int, std::shared_ptr<KeptFrame>> frames_;
    bool givenUp_ = false;
  };
  // Finishes its entry with nothing if neither callback did (the request was dropped), so
  // that the wait for it ends.
  struct Delivery {
    Delivery(std::shared_ptr<Frames> frames, std::shared_ptr<KeptFrame> kept)
        : frames(std::move(frames)), kept(std::move(kept)) {}
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;
    ~Delivery() { frames->finish(*kept, nullptr, nullptr); }
    std::shared_ptr<Frames> frames;
    std::shared_ptr<KeptFrame> kept;
  };

  void request(Render::RenderVideoWorker& worker, int frame) {
    if (cancel_->raised()) return;
    std::shared_ptr<KeptFrame> kept = frames_->add(frame);
    if (!kept) return;
    auto delivery = std::make_shared<Delivery>(frames_, std::move(kept));
    worker.requestKeptFrame(
        kExportKey, frame,
        [delivery](int, std::shared_ptr<Media::RenderBuffer> buffer) {
          delivery->frames->finish(*delivery->kept, std::move(buffer), nullptr);
        },
        [delivery](int, std::exception_ptr failure) {
          delivery->frames->finish(*delivery->kept, nullptr, std::move(failure));
        },
        cancel_);
  }

  std::shared_ptr<Frames> frames_ = std::make_shared<Frames>();
  // Raised by the export's stop: every frame of this source is given up, whole.
  const std::shared_ptr<System::ObjectRunBudget::Cancel> cancel_ =
      std::make_shared<System::ObjectRunBudget::Cancel>(
          System::ObjectRunBudget::Cancel::Kind::GivenUpWhole);
  // The export reads each movie frame once: the picture cache keeps them only briefly.
  std::optional<Cache::ImageCache::OnePassReading> onePass_;

  // Filled on the worker; read after the wait for the worker, which orders the two.
  template <class Value>
  struct Result {
    std::shared_ptr<Value> value;
    std::exception_ptr failure;

    std::shared_ptr<Value> take(const char* place, int frame) {
      if (failure) std::rethrow_exception(failure);
      // Nothing at all: the worker dropped the request (it was stopped).
      if (!value)
        throw System::makeFormattedException(place, "failed to render frame.", "frame = %d",
                                             frame);
      return value;
    }
  };
};

}  // namespace

ExportScene currentExportScene() {
  ExportScene facts;
  Edit::EditService* edit = Edit::EditService::instance();
  if (!edit) return facts;
  const std::shared_ptr<Edit::Scene>& scene = edit->currentScene();
  if (!scene) return facts;
  facts.width = scene->width;
  facts.height = scene->height;
  facts.rate = scene->rate;
  facts.scale = scene->scale;
  facts.audioRate = scene->audioRate;
  facts.lastFrame = scene->lastFrame();
  facts.cursorFrame = scene->cursorFrame;
  facts.selectedFrameStart = scene->selectedFrameStart;
  facts.selectedFrameEnd = scene->selectedFrameEnd;
  return facts;
}

std::shared_ptr<ExportSource> makeRenderExportSource() {
  return std::make_shared<RenderExportSource>();
}

}  // namespace Plugin
