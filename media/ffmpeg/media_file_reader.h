#pragma once
// The built-in reader of the common containers (MP4, MPEG, WAV, MP3 and whatever else the
// user assigns to it), decoded through FFmpeg. An opened file keeps one stream reader for
// video and a second one for audio, so that the image cache and the audio cache can read the
// same file at the same time.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "media/input/input_file.h"
#include "media/input/input_plugin.h"

namespace Media {
class MediaSourceReader;
}

namespace Plugin {

class MediaFileReader : public InputPlugin {
 public:
  class InputMediaFile : public InputFile {
   public:
    InputMediaFile();
    ~InputMediaFile() override;

    // Opens the path: the first video stream through one reader, the first audio stream
    // through a second one. False when the path cannot be opened at all.
    bool open(const std::string& path);

    // A caller with a room of its own (Media::DecodeRoom: a script's run) reads through a
    // video reader of its own, opened within its room on its first read, which decodes one
    // frame at a time: the shared reader's frame threads would hold a frame each (a read of
    // one 4000 x 4000 frame took 420 MB on 8 cores, 110 MB on one thread), far past what
    // the room counts for the frame read. It stays open for the caller's next reads until
    // closeRoomReaders.
    std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override;
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t block) override;

    struct RoomVideo;

   private:
    // The shared video reader; opened on the first read without a room when the file was
    // opened within one.
    Media::MediaSourceReader* sharedVideo();

    std::string path_;
    // A file a caller with a room opened (a script's run names a movie) keeps no shared
    // reader until a caller without one reads it: the open-file cache keeps every file
    // opened, and a shared reader holds its frame threads and their tables from its open.
    std::mutex videoOpen_;
    bool videoClosed_ = false;  // video_ was closed after the open
    std::unique_ptr<Media::MediaSourceReader> video_;
    std::unique_ptr<Media::MediaSourceReader> audio_;
    const std::shared_ptr<RoomVideo> roomVideo_;  // for callers with a room
  };

  MediaFileReader();

  // The opened file, or empty when FFmpeg cannot open the path (the reason is logged). A
  // file with neither stream is returned as it is; the input service refuses it.
  std::shared_ptr<InputFile> openFile(const std::string& path) override;

  // Closes the video readers that callers with a room opened for themselves, in every open
  // file, but the `keptCount` most recently read of those whose pictures take less than
  // `keptBytes` (and a reader in use, left for the next close): what they held, the
  // decoder's frames and their pools, a frame for the next read, goes with them. For the
  // end of a caller's work (a script's run), whose next reads may come long after or never,
  // so that what stays open does not grow with the number of files read; a reader is opened
  // again on the next read within a room (from the key frame before the frame asked for).
  // Whether any was closed.
  static bool closeRoomReaders(int64_t keptBytes = 0, std::size_t keptCount = 0);
};

}  // namespace Plugin
