#include "media/avi/avi_file_input.h"

#include <algorithm>
#include <cstring>

#include "gpu/image/image_buffer.h"
#include "media/audio/audio_buffer.h"
#include "media/avi/avi_file_parse.h"
#include "media/avi/avi_frame_copy.h"
#include "media/avi/avi_riff.h"
#include "media/image/decode_room.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/worker_thread.h"

namespace Plugin {

using namespace AviRiff;

namespace {

constexpr const char* kOpenPlace = "Plugin::AviFileInput::open";

// The decoders that read for callers with a room since the last release; guarded by the
// shared video read buffer's mutex, as the decoders are.
std::vector<std::weak_ptr<Media::VideoDecompressor>>& roomDecoders() {
  static std::vector<std::weak_ptr<Media::VideoDecompressor>> decoders;
  return decoders;
}

}  // namespace

bool AviFileInput::releaseRoomDecoders() {
  auto& shared = Media::inputReadBuffers().video;
  std::unique_lock lock(shared.mutex, std::try_to_lock);
  if (!lock) return false;
  std::vector<std::weak_ptr<Media::VideoDecompressor>> listed;
  listed.swap(roomDecoders());
  bool releasedAny = false;
  for (const auto& entry : listed) {
    if (const auto decoder = entry.lock()) releasedAny = decoder->release() || releasedAny;
  }
  return releasedAny;
}

AviFileInput::AviFileInput() = default;
AviFileInput::~AviFileInput() = default;

void AviFileInput::open(const std::string& path) {
  path_ = path;
  FileParse(*this).open(path);
  setUpVideo();
  setUpAudio();
  if (!description_.hasVideo()) videoFile_.close();
  if (description_.hasAudio()) audioFile_.open(path, System::File::Read);
}

void AviFileInput::setUpVideo() {
  if (!description_.hasVideo()) return;
  if (description_.frameCount == 0) {
    description_.kinds &= ~kKindVideo;
    return;
  }
  videoFile_.open(path_, System::File::Read);
  const bool raw = isUncompressedRgb(videoHandler_) || sameFourCC(videoHandler_, kYuy2) ||
                   sameFourCC(videoHandler_, kRu64) || sameFourCC(videoHandler_, kRf64);
  if (raw) {
    if (!setUpRawVideo()) description_.kinds &= ~kKindVideo;
    return;
  }
  const auto probe = readProbeFrame();
  auto decompressor = std::make_shared<Media::VideoDecompressor>();
  if (!decompressor->open(videoFormat_, videoHandler_, probe)) {
    System::Log::info(kOpenPlace, "no video decoder for the stream.");
    description_.kinds &= ~kKindVideo;
    return;
  }
  videoOutput_ = decompressor->outputFormat();
  // An index that marks every stored chunk key is only believed for a codec whose pictures
  // all stand alone.
  int32_t stored = 0;
  const bool allKey = std::all_of(videoIndex_.begin(), videoIndex_.end(), [&](const auto& entry) {
    stored += entry.size != 0 ? 1 : 0;
    return entry.size == 0 || entry.notKey == 0;
  });
  keysUnsure_ = allKey && stored > 1 && !decompressor->intraOnly();
  if (videoOutput_.compression == kYuy2)
    description_.pixelFormat = PixelFormat::kYuy2;
  else if (videoOutput_.bitCount == 32)
    description_.pixelFormat = PixelFormat::kBgra;
  else if (videoOutput_.bitCount == 24)
    description_.pixelFormat = PixelFormat::kBgrx;
  else
    description_.kinds &= ~kKindVideo;
  videoDecompressor_ = std::move(decompressor);
}

// Frames that need no decoder are copied from the chunk as they are stored.
bool AviFileInput::setUpRawVideo() {
  const auto format = BitmapFormat::parse(videoFormat_.data());
  videoOutput_ = Media::BitmapInfoHeader{};
  videoOutput_.width = format.width;
  videoOutput_.height = videoTopDown_ ? -description_.height : description_.height;
  videoOutput_.planes = 1;
  videoOutput_.bitCount = format.bitCount;
  videoOutput_.compression = videoHandler_;
  videoOutput_.sizeImage = static_cast<uint32_t>(AviFrameCopy::frameBytes(videoOutput_));
  if (isUncompressedRgb(videoHandler_) && format.bitCount == 32)
    description_.pixelFormat = PixelFormat::kBgra;
  else if (isUncompressedRgb(videoHandler_) && format.bitCount == 24)
    description_.pixelFormat = PixelFormat::kBgrx;
  else if (sameFourCC(videoHandler_, kYuy2) && format.bitCount == 16)
    description_.pixelFormat = PixelFormat::kYuy2;
  else if (sameFourCC(videoHandler_, kRu64) && format.bitCount == 64)
    description_.pixelFormat = PixelFormat::kRgba64Unorm;
  else if (sameFourCC(videoHandler_, kRf64) && format.bitCount == 64)
    description_.pixelFormat = PixelFormat::kRgba64Float;
  else
    return false;
  return true;
}

// The stream's first stored frame: decoders that learn their picture format from the data
// decode it once at the open.
std::vector<uint8_t> AviFileInput::readProbeFrame() {
  for (const auto& entry : videoIndex_) {
    if (entry.size == 0) continue;
    std::vector<uint8_t> bytes(entry.size);
    videoFile_.seek(static_cast<uint64_t>(entry.offset));
    videoFile_.readBlock(bytes.data(), bytes.size());
    return bytes;
  }
  return {};
}

void AviFileInput::setUpAudio() {
  if (!description_.hasAudio()) return;
  if (description_.audioSampleCount == 0) {
    description_.kinds &= ~kKindAudio;
    return;
  }
  const auto format = WaveFormat::parse(audioFormat_.data());
  int32_t tag = format.formatTag;
  int32_t bits = format.bitsPerSample;
  if (tag != kAudioTagPcm && tag != kAudioTagFloat) {
    Media::PcmFormat output;
    output.channels = format.channels;
    output.samplingRate = static_cast<int32_t>(format.samplesPerSec);
    auto decompressor = std::make_unique<Media::AudioDecompressor>();
    if (!decompressor->open(audioFormat_, output)) {
      System::Log::info(kOpenPlace, "no audio decoder for the stream.");
      description_.kinds &= ~kKindAudio;
      return;
    }
    audioDecompressor_ = std::move(decompressor);
    tag = kAudioTagPcm;
    bits = 16;
    // The header counts the stream's own units (dwRate / dwScale of them a second); the
    // description counts sample frames of the decoded output.
    const auto units = static_cast<unsigned __int128>(description_.audioSampleCount);
    description_.audioSampleCount = static_cast<int64_t>(
        units * streamScale_ * static_cast<uint32_t>(description_.samplingRate) / streamRate_);
    // Less than one output sample is no audio.
    if (description_.audioSampleCount == 0) {
      audioDecompressor_.reset();
      description_.kinds &= ~kKindAudio;
      return;
    }
  }
  if (!((tag == kAudioTagPcm && bits == 16) || (tag == kAudioTagFloat && bits == 32))) {
    audioDecompressor_.reset();
    description_.kinds &= ~kKindAudio;
    return;
  }
  description_.audioFormatTag = tag;
  description_.bitsPerSample = bits;
}

void AviFileInput::readChunk(System::File& file, int64_t offset, uint32_t size,
                             System::AlignedBuffer& buffer) {
  file.seek(static_cast<uint64_t>(offset));
  file.readBlock(buffer.data(), size);
}

std::shared_ptr<Media::ImageBuffer> AviFileInput::readVideo(int32_t frame) {
  if (!videoFile_.isOpen()) return {};
  // A reader with less room than the stream's frames (Media::DecodeRoom) reads none.
  if (!Media::DecodeRoom::fits(static_cast<uint64_t>(std::max(description_.width, 0)) *
                               static_cast<uint64_t>(std::max(description_.height, 0))))
    return {};
  const int32_t target = std::clamp(frame, 0, description_.frameCount - 1);
  // A frame the cut file lost, or one whose chunk the index puts outside the file, fails:
  // its object must not show black or another frame as if it were right.
  if (target >= wholeFrames_ || videoIndex_[static_cast<std::size_t>(target)].missing != 0)
    throwMissing(target, target);
  auto& shared = Media::inputReadBuffers().video;
  std::lock_guard lock(shared.mutex);
  auto image = Media::ImageBuffer::makeShared(description_.pixelFormat,
                                              static_cast<uint32_t>(description_.width),
                                              static_cast<uint32_t>(description_.height));
  if (videoDecompressor_) {
    if (Media::DecodeRoom::pixels() != Media::DecodeRoom::kUnbounded) listForRelease();
    decodeFrames(target, *image);
  } else {
    readRawFrame(target, *image);
  }
  return image;
}

// Lists the file's decoder for releaseRoomDecoders; the caller holds the shared video read
// buffer's mutex.
void AviFileInput::listForRelease() {
  auto& listed = roomDecoders();
  const bool present = std::any_of(listed.begin(), listed.end(), [&](const auto& entry) {
    return !entry.owner_before(videoDecompressor_) && !videoDecompressor_.owner_before(entry);
  });
  if (present) return;
  std::erase_if(listed, [](const auto& entry) { return entry.expired(); });
  listed.push_back(videoDecompressor_);
}

void AviFileInput::throwMissing(int32_t target, int32_t frame) const {
  if (frame >= wholeFrames_)
    throw System::makeFormattedException(
        "Plugin::AviFileInput::readVideo", "the video frame is missing: the file is cut short.",
        "file = %s, frame = %d, frames in the file = %d", path_.c_str(), target, wholeFrames_);
  throw System::makeFormattedException(
      "Plugin::AviFileInput::readVideo",
      "the video frame is missing: the file's index puts it outside the file.",
      "file = %s, frame = %d, missing frame = %d", path_.c_str(), target, frame);
}

void AviFileInput::readRawFrame(int32_t target, Media::ImageBuffer& image) {
  // Every stored frame stands alone; a dropped frame (size 0) shows the one before it,
  // unless that one is missing.
  int32_t stored = target;
  while (stored > 0 && videoIndex_[static_cast<std::size_t>(stored)].size == 0) {
    if (videoIndex_[static_cast<std::size_t>(stored)].missing != 0) throwMissing(target, stored);
    --stored;
  }
  if (videoIndex_[static_cast<std::size_t>(stored)].missing != 0) throwMissing(target, stored);
  const auto& entry = videoIndex_[static_cast<std::size_t>(stored)];
  // A chunk shorter than a whole frame leaves the rest of the frame black, and a stream
  // whose first frames are dropped shows black until its first stored frame.
  const uint64_t frameBytes = AviFrameCopy::frameBytes(videoOutput_);
  auto& buffer = Media::inputReadBuffers().video.data;
  buffer.allocMemory(std::max<uint64_t>(entry.size, frameBytes));
  if (entry.size != 0) readChunk(videoFile_, entry.offset, entry.size, buffer);
  AviFrameCopy::padWithBlack(videoOutput_, buffer.data(), entry.size);
  AviFrameCopy::copyFromDib(videoOutput_, buffer.data(), image);
}

// The key frame a read of `frame` starts at when it cannot go on from the decoder's run
// (dropped frames do not count as one).
int32_t AviFileInput::keyFrameAtOrBefore(int32_t frame) const {
  while (frame > 0 && (videoIndex_[static_cast<std::size_t>(frame)].notKey != 0 ||
                       videoIndex_[static_cast<std::size_t>(frame)].size == 0))
    --frame;
  return frame;
}

// With an index that cannot be trusted, reading on never passes this many chunks to reach
// a frame: a jump further than that starts at the key frame found before the frame.
constexpr int32_t kUnsureReadOn = 250;

int32_t AviFileInput::startFrameAtOrBefore(int32_t frame, int32_t target, ReadWork& work) {
  auto& decompressor = *videoDecompressor_;
  for (frame = keyFrameAtOrBefore(frame); keysUnsure_ && frame > 0;
       frame = keyFrameAtOrBefore(frame - 1)) {
    auto& entry = videoIndex_[static_cast<std::size_t>(frame)];
    if (entry.keyChecked != 0) break;
    checkReadGoesOn(target, work.tested, work);
    readVideoChunk(frame, work.tested);
    if (decompressor.isKeyChunk(Media::inputReadBuffers().video.data.data(), entry.size)) {
      entry.keyChecked = 1;
      break;
    }
    entry.notKey = 1;
  }
  return frame;
}

int32_t AviFileInput::groupStart(int32_t frame) const {
  if (!keysUnsure_) return keyFrameAtOrBefore(frame);
  while (frame > 0 && videoIndex_[static_cast<std::size_t>(frame)].keyChecked == 0) --frame;
  return frame;
}

void AviFileInput::decodeFrames(int32_t target, Media::ImageBuffer& image) {
  auto& decompressor = *videoDecompressor_;
  bool failed = false;
  ReadWork work;
  try {
    // Reading on goes on with the decoder's run while the target is not behind the picture
    // it shows and no key frame lies between the chunks passed and the target; any other
    // frame starts a run at the key frame at or before it. Where the index cannot name the
    // key frames, a run goes on over a short way.
    const bool ahead = decompressor.running() &&
                       (decompressor.shownFrame() >= 0 ? decompressor.shownFrame() <= target
                                                       : decompressor.runStart() <= target);
    bool goOn = false;
    if (ahead && keysUnsure_)
      goOn = target - decompressor.nextPosition() < kUnsureReadOn;
    else if (ahead)
      goOn = keyFrameAtOrBefore(target) <= decompressor.nextPosition();
    if (!goOn && !decompressor.startRun(startFrameAtOrBefore(target, target, work)))
      failed = true;
    if (!failed) runDecoderTo(target, work, failed);
    // A run that starts at the key frame before the target may not give the target its own
    // picture. A picture stored after its key frame but shown before it is predicted from the
    // pictures before the key frame (an open group of pictures): the decoder drops it, and
    // lets out only later frames. Some decoders also drop the B-pictures of the first group
    // of pictures of a run (MPEG-4 part 2 coded interlaced: its direct prediction needs the
    // timing of the references before the key frame). The run starts again at the key frame
    // before.
    const int32_t start = decompressor.runStart();
    const int32_t shown = decompressor.shownFrame();
    const bool ownMissing =
        shown < 0 || (shown < target && videoIndex_[static_cast<std::size_t>(target)].size != 0 &&
                      start >= groupStart(target));
    if (!failed && ownMissing && start > 0) {
      if (!decompressor.startRun(startFrameAtOrBefore(start - 1, target, work)))
        failed = true;
      else
        runDecoderTo(target, work, failed);
    }
  } catch (...) {
    // A read stopped between two chunks leaves the run where it was: the next read goes on
    // from there, so that reading on reaches a frame too far for one read.
    if (!work.stopped) decompressor.reset();
    throw;
  }
  // The frame asked for must show a picture, its own when a chunk that could hold it was
  // rejected, or the read fails; a chunk on the way that fails leaves the frames after it to
  // the decoder's concealment.
  if (decompressor.shownFrame() < 0 || (failed && decompressor.shownFrame() != target) ||
      !decompressor.showPicture()) {
    decompressor.reset();
    throw System::makeFormattedException("Media::VideoDecompressor::decode",
                                         "failed to decode video frame.", "frame = %d", target);
  }
  AviFrameCopy::copyFromDib(decompressor.outputFormat(), decompressor.outputData(), image);
}

void AviFileInput::readVideoChunk(int32_t position, Spent& spent) {
  const auto& entry = videoIndex_[static_cast<std::size_t>(position)];
  if (entry.size == 0) return;
  auto& buffer = Media::inputReadBuffers().video.data;
  // The decoder may read a little past the chunk: that padding is zeroed.
  buffer.allocMemory(uint64_t{entry.size} + AV_INPUT_BUFFER_PADDING_SIZE);
  readChunk(videoFile_, entry.offset, entry.size, buffer);
  std::memset(buffer.data() + entry.size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  ++spent.chunks;
  spent.bytes += entry.size;
}

// Passes chunks to the decoder's run until the picture of `target` is known: the last one
// let out at or before it, once no later chunk can let out another. `failed` is set when a
// chunk from the target's on is rejected.
void AviFileInput::runDecoderTo(int32_t target, ReadWork& work, bool& failed) {
  auto& decompressor = *videoDecompressor_;
  auto& buffer = Media::inputReadBuffers().video.data;
  const auto chunks = static_cast<int32_t>(videoIndex_.size());
  int32_t sent = -1;
  for (;;) {
    if (!decompressor.collect(target) && sent >= target) failed = true;
    if (!decompressor.mayReach(target)) return;
    const int32_t position = decompressor.nextPosition();
    if (position >= chunks) {
      decompressor.endStream();
      continue;
    }
    checkReadGoesOn(target, work.decoded, work);
    const auto& entry = videoIndex_[static_cast<std::size_t>(position)];
    // The target's picture is made from the chunks up to it: one missing among them leaves
    // it wrong. One after it is passed as a dropped frame.
    if (entry.missing != 0 && position <= target) throwMissing(target, position);
    readVideoChunk(position, work.decoded);
    if (!decompressor.pass(buffer.data(), entry.size, entry.notKey != 0) && position >= target)
      failed = true;
    if (entry.size != 0) sent = position;
  }
}

void AviFileInput::checkReadGoesOn(int32_t target, const Spent& spent, ReadWork& work) const {
  // The caches' loader threads are stopped at the program's end, which waits for the read.
  const Worker::WorkerThread* worker = Worker::WorkerThread::current();
  if (worker && !worker->isRunning()) {
    work.stopped = true;
    throw System::makeFormattedException(
        "Plugin::AviFileInput::readVideo", "the read of the video frame was stopped.",
        "the reading thread ends. file = %s, frame = %d", path_.c_str(), target);
  }
  if (spent.chunks >= readBound_.chunks || spent.bytes >= readBound_.bytes) {
    work.stopped = true;
    throw System::makeFormattedException(
        "Plugin::AviFileInput::readVideo", "the video frame lies too far after its key frame.",
        "file = %s, frame = %d: more than %d chunks or %llu bytes to decode",
        path_.c_str(), target, readBound_.chunks,
        static_cast<unsigned long long>(readBound_.bytes));
  }
}

std::shared_ptr<Media::AudioBlockBuffer> AviFileInput::readAudio(int32_t block) {
  if (!audioFile_.isOpen()) return {};
  block = std::max(block, 0);
  auto& shared = Media::inputReadBuffers().audio;
  std::lock_guard lock(shared.mutex);
  auto& raw = shared.startBlock(description_);
  try {
    fillAudioBlock(block, raw.data.data(), raw.data.size());
  } catch (...) {
    // The decoder's state no longer follows any block: the next read places itself anew.
    lastAudioBlock_ = -256;
    throw;
  }
  return std::make_shared<Media::AudioBlockBuffer>(raw);
}

uint64_t AviFileInput::fillAudioBlock(int32_t block, uint8_t* target, uint64_t size) {
  uint64_t filled = 0;
  uint64_t offsetInEntry = 0;
  if (audioDecompressor_ && block == lastAudioBlock_ + 1) {
    // The next second of a sequential read: the decoded bytes left over come first.
    filled = audioDecompressor_->takeDecoded(target, size);
  } else {
    // Byte position of the block in the stream; a position past the end reads nothing.
    const auto position = static_cast<unsigned __int128>(streamRate_ / streamScale_) *
                          blockAlign_ * static_cast<uint32_t>(block);
    const auto after =
        std::partition_point(audioIndex_.begin(), audioIndex_.end(), [&](const auto& entry) {
          return static_cast<unsigned __int128>(entry.position) < position;
        });
    nextAudioEntry_ = static_cast<std::size_t>(std::max<std::ptrdiff_t>(after - audioIndex_.begin() - 1, 0));
    if (!audioIndex_.empty()) {
      const auto start = static_cast<unsigned __int128>(audioIndex_[nextAudioEntry_].position);
      const auto inside = position > start ? position - start : 0;
      offsetInEntry = inside > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(inside);
    }
    if (audioDecompressor_) audioDecompressor_->reset();
  }
  lastAudioBlock_ = block;
  while (filled < size && nextAudioEntry_ < audioIndex_.size()) {
    const auto& entry = audioIndex_[nextAudioEntry_++];
    const uint64_t skip = offsetInEntry;
    offsetInEntry = 0;
    if (skip >= entry.size) continue;
    const uint64_t available = entry.size - skip;
    audioFile_.seek(static_cast<uint64_t>(entry.offset) + skip);
    if (!audioDecompressor_) {
      const uint64_t count = std::min(size - filled, available);
      audioFile_.readBlock(target + filled, count);
      filled += count;
    } else {
      audioFile_.readBlock(audioDecompressor_->reserveSourceData(available), available);
      audioDecompressor_->commitSourceData(available);
      audioDecompressor_->decode();
      filled += audioDecompressor_->takeDecoded(target + filled, size - filled);
    }
  }
  return filled;
}

}  // namespace Plugin
