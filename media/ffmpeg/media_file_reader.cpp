#include "media/ffmpeg/media_file_reader.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "gpu/image/image_buffer.h"
#include "media/audio/audio_buffer.h"
#include "media/ffmpeg/media_source_reader.h"
#include "media/image/decode_room.h"

namespace Plugin {

// The reader of one file for callers with a room, and the registry of every file's, through
// which closeRoomReaders reaches them without holding up the files' own work.
struct MediaFileReader::InputMediaFile::RoomVideo {
  std::mutex mutex;
  std::unique_ptr<Media::MediaSourceReader> reader;
  std::atomic<uint64_t> lastRead{0};  // readCount at this reader's last read
  bool failed = false;
};

namespace {

std::atomic<uint64_t> readCount{0};

std::mutex roomVideosMutex;
std::vector<std::weak_ptr<MediaFileReader::InputMediaFile::RoomVideo>> roomVideos;

void registerRoomVideo(const std::shared_ptr<MediaFileReader::InputMediaFile::RoomVideo>& room) {
  std::lock_guard lock(roomVideosMutex);
  std::erase_if(roomVideos, [](const auto& entry) { return entry.expired(); });
  roomVideos.push_back(room);
}

}  // namespace

bool MediaFileReader::closeRoomReaders(int64_t keptBytes, std::size_t keptCount) {
  std::vector<std::weak_ptr<InputMediaFile::RoomVideo>> rooms;
  {
    std::lock_guard lock(roomVideosMutex);
    rooms.swap(roomVideos);
  }
  struct Held {
    std::shared_ptr<InputMediaFile::RoomVideo> room;
    std::unique_lock<std::mutex> lock;
    uint64_t lastRead;
    std::unique_ptr<Media::MediaSourceReader> closed;  // closed after the locks are let go
  };
  std::vector<Held> held;
  try {
    held.reserve(rooms.size());
  } catch (const std::bad_alloc&) {
    // Without memory to sort them, every reader is left for the next close.
    for (const auto& entry : rooms) {
      const auto room = entry.lock();
      if (!room) continue;
      try {
        registerRoomVideo(room);
      } catch (const std::bad_alloc&) {
      }
    }
    return false;
  }
  for (const auto& entry : rooms) {
    if (auto room = entry.lock()) {
      std::unique_lock lock(room->mutex, std::try_to_lock);
      const uint64_t lastRead = room->lastRead.load(std::memory_order_relaxed);
      held.push_back({std::move(room), std::move(lock), lastRead, nullptr});
    }
  }
  // The most recently read first: of the small readers, those stay open.
  std::sort(held.begin(), held.end(),
            [](const Held& a, const Held& b) { return a.lastRead > b.lastRead; });
  std::size_t kept = 0;
  bool closedAny = false;
  for (auto& entry : held) {
    auto& room = *entry.room;
    // A reader in use (another caller's read, which may decode for long) is left for the
    // next close: the end of a caller's work never waits for another's. So are the few
    // most recently read small ones, which the caller's next work may read on from where
    // they stand. (Without memory to list one again, it stays open until its file closes.)
    const bool keep = !entry.lock || (room.reader && kept < keptCount &&
                                      room.reader->pictureBytes() < keptBytes);
    if (keep) {
      if (entry.lock) ++kept;
      try {
        registerRoomVideo(entry.room);
      } catch (const std::bad_alloc&) {
      }
      continue;
    }
    closedAny = closedAny || room.reader;
    entry.closed = std::move(room.reader);
  }
  for (auto& entry : held)
    if (entry.lock) entry.lock.unlock();
  return closedAny;
}

MediaFileReader::MediaFileReader()
    : InputPlugin("Media Foundation file reader",
                  {{"Mp4File (*.mp4)", "*.mp4"},
                   {"MpgFile (*.mpg)", "*.mpg"},
                   {"WavFile (*.wav)", "*.wav"},
                   {"Mp3File (*.mp3)", "*.mp3"}},
                  "", kReaderVideo | kReaderAudio) {}

std::shared_ptr<InputFile> MediaFileReader::openFile(const std::string& path) {
  auto file = std::make_shared<InputMediaFile>();
  if (!file->open(path)) return {};
  return file;
}

MediaFileReader::InputMediaFile::InputMediaFile() : roomVideo_(std::make_shared<RoomVideo>()) {}
MediaFileReader::InputMediaFile::~InputMediaFile() = default;

bool MediaFileReader::InputMediaFile::open(const std::string& path) {
  path_ = path;
  auto reader = std::make_unique<Media::MediaSourceReader>();
  if (!reader->open(path)) return false;
  if (reader->hasVideo() && reader->selectVideoStream()) {
    const auto& info = reader->videoInfo();
    description_.kinds |= kKindVideo;
    description_.frameCount = info.frameCount;
    description_.rate = info.rate;
    description_.scale = info.scale;
    description_.pixelFormat = info.pixelFormat;
    description_.width = info.width;
    description_.height = info.height;
    description_.videoCutShort = info.cutShort;
    video_ = std::move(reader);
    // Audio decodes through a demuxer of its own, so that both can read at once.
    reader = std::make_unique<Media::MediaSourceReader>();
    if (!reader->open(path)) return false;
  }
  // Frames too large for the opener's room (Media::DecodeRoom) open nothing: the file, shared
  // once open, must not become a sound file for every user.
  if (Media::DecodeRoom::refusedSoFar()) return false;
  if (video_ && Media::DecodeRoom::pixels() != Media::DecodeRoom::kUnbounded) {
    video_.reset();
    videoClosed_ = true;
  }
  if (reader->hasAudio() && reader->selectAudioStream()) {
    const auto& info = reader->audioInfo();
    description_.kinds |= kKindAudio;
    description_.audioSampleCount = info.sampleCount;
    description_.audioFormatTag = info.formatTag;
    description_.bitsPerSample = info.bitsPerSample;
    description_.channels = info.channels;
    description_.samplingRate = info.samplingRate;
    audio_ = std::move(reader);
  }
  return true;
}

Media::MediaSourceReader* MediaFileReader::InputMediaFile::sharedVideo() {
  std::lock_guard lock(videoOpen_);
  if (videoClosed_) {
    // Opened once, as at the file's open; a failure stays (logged by the reader).
    videoClosed_ = false;
    auto reader = std::make_unique<Media::MediaSourceReader>();
    if (reader->open(path_) && reader->selectVideoStream()) video_ = std::move(reader);
  }
  return video_.get();
}

std::shared_ptr<Media::ImageBuffer> MediaFileReader::InputMediaFile::readVideo(int32_t frame) {
  if (!description_.hasVideo()) return nullptr;
  if (Media::DecodeRoom::pixels() == Media::DecodeRoom::kUnbounded) {
    Media::MediaSourceReader* shared = sharedVideo();
    return shared ? shared->readVideo(frame) : nullptr;
  }
  RoomVideo* room = roomVideo_.get();
  std::lock_guard lock(room->mutex);
  if (!room->reader && !room->failed) {
    auto reader = std::make_unique<Media::MediaSourceReader>(false);
    // Opened within this caller's room: one it refuses is opened again by the next.
    if (reader->open(path_) && reader->selectVideoStream()) {
      room->reader = std::move(reader);
      registerRoomVideo(roomVideo_);
    } else if (!Media::DecodeRoom::refusedSoFar()) {
      room->failed = true;
    }
  }
  if (!room->reader) return nullptr;
  room->lastRead.store(++readCount, std::memory_order_relaxed);
  return room->reader->readVideo(frame);
}

std::shared_ptr<Media::AudioBlockBuffer> MediaFileReader::InputMediaFile::readAudio(
    int32_t block) {
  return audio_ ? audio_->readAudio(block) : nullptr;
}

}  // namespace Plugin
