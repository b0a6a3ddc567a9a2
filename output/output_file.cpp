/*
 * Supplies one export with frames and sound, and holds its range, stop state, first error and
 * progress. For a frame request, readAhead clamps the number, hands the caches a loader for that
 * frame and the next few, then waits for the one asked for. A loader renders through the source
 * and stores the result, or logs the error and stores nothing, so the waiting call comes back
 * empty. The require variants turn that into an exception. getAudioSamples joins per-frame blocks
 * into one run. Stopping and finishing contend for one atomic, and the first to change it settles
 * the outcome.
 */
#include "output/output_file.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "output/output_service.h"
#include "system/exception.h"
#include "system/text.h"

namespace Plugin {
namespace {

constexpr uint32_t kBlockAlignPcm16 = 4;
constexpr uint32_t kBlockAlignFloat32 = 8;

// The first sample of frame `frame`: llround(audio rate x frame x scale / rate), halves away
// from zero, so consecutive frames' blocks join without gaps or overlaps.
int64_t frameStartSample(const ExportScene& scene, int64_t frame) {
  // At 48000 Hz and 30000/1001 frames a second, frame 1 starts at 1601.6, rounded to 1602, and
  // frame 2 at 3203.2, rounded to 3203. Block lengths therefore vary (1602, then 1601) and must be
  // taken as the difference of two starts, never as a fixed number.
  return std::llround(static_cast<double>(scene.audioRate) * static_cast<double>(frame) *
                      static_cast<double>(scene.scale) / static_cast<double>(scene.rate));
}

void setAudioFormat(Media::RawAudioBuffer& buffer, int32_t formatTag) {
  buffer.formatTag = formatTag;
  buffer.bitsPerSample = formatTag == kAudioPcm16 ? 16 : 32;
  buffer.channels = 2;
  buffer.sampleCount = 0;
}

ExportCaches& serviceCaches() {
  OutputService* service = OutputService::instance();
  if (!service)
    throw System::makeException("Plugin::OutputFile::OutputFile", "OutputService not created.");
  return service->caches();
}

}  // namespace

// A steady clock does not jump when the system time is set, so differences stay valid. A single
// reading says nothing about the time of day.
uint64_t monotonicMilliseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

OutputFile::OutputFile(std::string path, bool notify)
    : OutputFile(std::move(path), notify, currentExportScene(), makeRenderExportSource(),
                 serviceCaches()) {}

OutputFile::OutputFile(std::string path, bool notify, const ExportScene& scene,
                       std::shared_ptr<ExportSource> source, ExportCaches& caches)
    : path_(std::move(path)),
      scene_(scene),
      source_(std::move(source)),
      caches_(caches),
      notify_(notify) {
  // Checked before the shared caches are touched and before any division: frameStartSample divides
  // by the rate, getAudioSamples by scale times audio rate.
  if (scene_.rate <= 0 || scene_.scale <= 0 || scene_.audioRate <= 0 || scene_.lastFrame < 0)
    throw System::makeFormattedException("Plugin::OutputFile::OutputFile", "invalid scene.",
                                         "rate = %d, scale = %d, audio rate = %d, last = %d",
                                         scene_.rate, scene_.scale, scene_.audioRate,
                                         scene_.lastFrame);
  // Cache keys are bare frame numbers, so entries left by an earlier export would pass for frames
  // of this one. The range comes next, because the source's last frame is derived from it.
  resetCaches();
  computeRange();
  source_->setLastFrame(lastExportFrame());
}

OutputFile::~OutputFile() {
  // The loaders refer to this file: none may run after it.
  try {
    caches_.clear();
  } catch (...) {
    // Waiting failed (the cache threads were stopped): nothing runs any more.
  }
}

// The claimed mark is no Abort value. It reads as None, so a writer that has claimed its target
// does not see itself as stopped.
OutputFile::Abort OutputFile::abortKind() const {
  const uint8_t state = abort_.load();
  return state == kTargetClaimed ? Abort::None : static_cast<Abort>(state);
}

void OutputFile::setAbort(Abort how) {
  if (how == Abort::None) return;
  // The exchange succeeds only from None, so a second stop, or one after the claim, changes
  // nothing and does not call giveUp.
  auto none = static_cast<uint8_t>(Abort::None);
  // The frames in flight reach no file: they are given up rather than waited for.
  if (abort_.compare_exchange_strong(none, static_cast<uint8_t>(how))) source_->giveUp();
}

bool OutputFile::claimTarget() {
  auto none = static_cast<uint8_t>(Abort::None);
  if (abort_.compare_exchange_strong(none, kTargetClaimed)) return true;
  // A failed exchange has put the actual state into `none`. KeepWritten and an earlier claim both
  // return true, since the file may take its place; Drop alone returns false.
  return none != static_cast<uint8_t>(Abort::Drop);
}

void OutputFile::resetCaches() {
  caches_.clear();
  caches_.image.setLimit(static_cast<uint64_t>(videoDepth_));
  caches_.audio.setLimit(static_cast<uint64_t>(audioDepth_));
}

// The selection counts only when both ends are set (not negative). With last frame 99, a selection
// of 10 to 19 gives start 10 and count 10, 50 to 200 is cut to 50 to 99 and gives 50, and 20 to 10
// gives 0.
void OutputFile::computeRange() {
  const int32_t last = scene_.lastFrame;
  startFrame_ = 0;
  frameCount_ = last + 1;
  if (scene_.selectedFrameStart >= 0 && scene_.selectedFrameEnd >= 0) {
    startFrame_ = std::clamp(scene_.selectedFrameStart, 0, last);
    const int32_t end = std::clamp(scene_.selectedFrameEnd, 0, last);
    // A range whose end lies before its start exports nothing rather than a negative count.
    frameCount_ = std::max(0, end - startFrame_ + 1);
  }
  startSample_ = frameStartSample(scene_, startFrame_);
  // Measured from sample 0, so the length depends on the frame count alone and not on where the
  // range starts.
  sampleCount_ = frameStartSample(scene_, frameCount_);
}

// The depth is both the cache's limit and, halved, the reach of readAhead: 4 asks for two frames
// beyond the current one, 1 for none.
void OutputFile::setVideoBufferSize(int depth) {
  videoDepth_ = std::clamp(depth, 1, kMaxReadAhead);
  caches_.image.setLimit(static_cast<uint64_t>(videoDepth_));
}

void OutputFile::setAudioBufferSize(int depth) {
  audioDepth_ = std::clamp(depth, 1, kMaxReadAhead);
  caches_.audio.setLimit(static_cast<uint64_t>(audioDepth_));
}

void OutputFile::recordFailure(std::exception_ptr failure) {
  // Loaders may fail while the writer reads the error, hence the lock. The first error is kept;
  // later ones appear in the log alone.
  std::lock_guard lock(failureMutex_);
  if (!failure_) failure_ = std::move(failure);
}

std::exception_ptr OutputFile::failure() const {
  std::lock_guard lock(failureMutex_);
  return failure_;
}

// The frame clamped to the scene: the frames up to half the depth beyond it, but none past
// the export's last frame (they would be rendered and never written), are asked for in the
// background, then the frame itself is waited for.
template <class Cache, class MakeLoader>
auto OutputFile::readAhead(Cache& cache, int frame, int depth, const MakeLoader& makeLoader) {
  const int32_t last = scene_.lastFrame;
  const int first = std::clamp(frame, 0, last);
  // With depth 4 and an export ending at frame 19, frame 10 requests 10 to 12 and frame 18
  // requests 18 and 19. The outer max keeps a frame past the export's end, say 25, requested by
  // itself.
  const int end = std::max(first, std::min({first + depth / 2, last, lastExportFrame()}));
  for (int key = first; key <= end; ++key) cache.request(key, makeLoader(key));
  return cache.get(first, makeLoader(first));
}

std::shared_ptr<Media::ImageBuffer> OutputFile::getVideoFrame(int frame, int format,
                                                              bool straightAlpha) {
  // Calling this with a key yields the job for that frame. The job holds a plain pointer to this
  // object, which is why the destructor empties the caches.
  auto loader = [this, format, straightAlpha](int key) {
    return [this, key, format, straightAlpha] {
      try {
        caches_.image.store(key, source_->renderVideo(key, format, straightAlpha), 1);
      } catch (const std::exception& exception) {
        // A frame given up by the export's stop is no failure: the writer ends before it.
        if (isAborted()) {
          // Nothing is recorded here, so failure() stays null after a mere stop. The stop is
          // tested when the exception arrives, so a genuine render error after it is treated the
          // same way.
          System::Log::info("Plugin::OutputFile::getVideoFrame",
                            "frame [%d] not made : the export was stopped.", key);
          return;
        }
        System::Log::error("Plugin::OutputFile::getVideoFrame",
                           "failed to render frame. [%d]\n%s", key, exception.what());
        recordFailure(std::current_exception());
      }
    };
  };
  return readAhead(caches_.image, frame, videoDepth_, loader);
}

std::shared_ptr<Media::RawAudioBuffer> OutputFile::getAudioFrame(int frame, int formatTag) {
  auto loader = [this, formatTag](int key) {
    return [this, key, formatTag] {
      try {
        auto block = std::make_shared<Media::RawAudioBuffer>();
        // The source learns the wanted format from the block itself, so this has to come before
        // renderAudio.
        setAudioFormat(*block, formatTag);
        source_->renderAudio(key, *block);
        caches_.audio.store(key, std::move(block), 1);
      } catch (const std::exception& exception) {
        System::Log::error("Plugin::OutputFile::getAudioFrame",
                           "failed to render audio. [%d]\n%s", key, exception.what());
        recordFailure(std::current_exception());
      }
    };
  };
  return readAhead(caches_.audio, frame, audioDepth_, loader);
}

void OutputFile::throwFailure(const char* place, int frame) const {
  // The error rethrown is the first one recorded, which may belong to another frame, such as one
  // read ahead. The general exception remains for cases that recorded none, such as a dropped
  // export. The local variable hides the method's name, hence `this->`.
  if (std::exception_ptr failure = this->failure()) std::rethrow_exception(failure);
  throw System::makeFormattedException(place, "failed to render frame.", "frame = %d", frame);
}

std::shared_ptr<Media::ImageBuffer> OutputFile::requireVideoFrame(int frame, int format,
                                                                  bool straightAlpha) {
  auto image = getVideoFrame(frame, format, straightAlpha);
  // After KeepWritten the result can be null and the caller must test for it. After Drop the
  // missing frame throws.
  if (!image && abortKind() != Abort::KeepWritten)
    throwFailure("Plugin::OutputFile::getVideoFrame", frame);
  return image;
}

std::shared_ptr<Media::RawAudioBuffer> OutputFile::requireAudioFrame(int frame, int formatTag) {
  auto block = getAudioFrame(frame, formatTag);
  if (!block) throwFailure("Plugin::OutputFile::getAudioFrame", frame);
  return block;
}

void OutputFile::getAudioSamples(Media::RawAudioBuffer& out, int64_t start, uint32_t count,
                                 int32_t formatTag) {
  setAudioFormat(out, formatTag);
  const uint32_t blockAlign = formatTag == kAudioPcm16 ? kBlockAlignPcm16 : kBlockAlignFloat32;
  // The count comes from a plug-in: never more than the scene holds from `start` on.
  const int64_t sceneEnd = frameStartSample(scene_, static_cast<int64_t>(scene_.lastFrame) + 1);
  // A start past the scene's end leaves 0 samples; a negative start adds its distance, since that
  // stretch is delivered as silence.
  const int64_t available = std::max<int64_t>(0, sceneEnd - start);
  const uint32_t wanted = static_cast<uint32_t>(std::min<int64_t>(count, available));
  out.data.allocMemory(static_cast<uint64_t>(wanted) * blockAlign);
  if (wanted > 0) std::memset(out.data.data(), 0, static_cast<size_t>(wanted) * blockAlign);

  // Samples before the scene's start are silence: the run begins with them, then joins
  // frame 0 (rather than walking every frame for an offset that never becomes valid).
  const uint32_t lead =
      start < 0 ? static_cast<uint32_t>(std::min<int64_t>(-start, wanted)) : 0;
  const int64_t denominator = static_cast<int64_t>(scene_.scale) * scene_.audioRate;
  // Rounding down may pick the frame before the right one. At 48000 Hz and 30000/1001, sample 3203
  // gives frame 1, though frame 2 starts there.
  int64_t i = start >= 0 ? start * scene_.rate / denominator : 0;
  uint32_t copied = lead;
  while (copied < wanted) {
    if (i > scene_.lastFrame) break;
    auto block = getAudioFrame(static_cast<int>(i), formatTag);
    // A frame whose sound cannot be had ends the run: what follows would not join.
    if (!block) break;
    // Position of the next wanted sample inside this block. With start -100 the lead is 100, so
    // frame 0 is read from offset 100 - 100 - 0 = 0.
    const int64_t offset = copied + start - frameStartSample(scene_, i);
    // In the example of sample 3203, frame 1's block holds 1601 samples and the offset is 1601, so
    // nothing is copied and the loop moves on to frame 2 at offset 0.
    if (offset >= 0 && block->sampleCount > offset) {
      const uint32_t n = static_cast<uint32_t>(
          std::min<int64_t>(block->sampleCount - offset, wanted - copied));
      std::memcpy(out.data.data() + static_cast<uint64_t>(copied) * blockAlign,
                  block->data.data() + static_cast<uint64_t>(offset) * blockAlign,
                  static_cast<size_t>(n) * blockAlign);
      copied += n;
    }
    ++i;
  }
  // The size shrinks to what was really filled, leading silence included, so the caller recognises
  // a short run by its sample count.
  out.sampleCount = static_cast<int32_t>(copied);
  out.data.allocMemory(static_cast<uint64_t>(copied) * blockAlign);
}

float OutputFile::progressFraction() const {
  const uint32_t total = progress_.total.load();
  return total == 0 ? 0.0f
                    : static_cast<float>(progress_.position.load()) / static_cast<float>(total);
}

std::string OutputFile::progressText(uint64_t nowTick) const {
  const uint32_t position = progress_.position.load();
  const uint32_t total = progress_.total.load();
  const uint64_t elapsed = nowTick - progress_.startTick;
  const float fraction = progressFraction();
  std::string text = System::formatFixed(fraction * 100.0, 2) + "% (" + std::to_string(position) + "/" +
                     std::to_string(total) + ")";
  // The minimum position also keeps the divisions below away from zero. At 150 of 600 frames after
  // 30000 ms, 450 x 30000 / 150000 gives 90 seconds left, and the rate is 5 fps.
  if (elapsed >= 15000 && position >= 15) {
    // Signed arithmetic: a position beyond the total gives a negative time instead of wrapping to
    // a huge one.
    const double remaining = static_cast<double>(static_cast<int64_t>(total) - position) *
                             static_cast<double>(elapsed) / (position * 1000.0);
    const float fps = static_cast<float>(position * 1000.0 / static_cast<double>(elapsed));
    text += " | RemainingTime " + System::formatTimeSeconds(remaining) + " (" + System::formatFixed(fps, 2) +
            "fps)";
  }
  return text;
}

}  // namespace Plugin
