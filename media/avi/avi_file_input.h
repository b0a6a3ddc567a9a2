#pragma once
// One opened AVI file (OpenDML files larger than one RIFF part included). The open walks the
// RIFF structure, keeps the last video and the last audio stream, and builds an index of
// their chunks from the file's own index ("idx1", or the OpenDML standard indexes), or from a
// scan of "movi" when it has none. Reads seek straight to the indexed chunks.
//
// Uncompressed RGB, YUY2 and the 64-bit formats pass straight through, as do 16-bit PCM and
// 32-bit float audio; other streams are decoded through libavcodec (video_decompressor.h,
// audio_decompressor.h).
//
// All reads of all files are serialised through the shared read buffers' mutexes
// (media/input/read_buffers.h), which also guard each file's decoder state. Video and audio
// of one file read through separate handles and decoders, so they can run at the same time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/avi/audio_decompressor.h"
#include "media/avi/video_decompressor.h"
#include "media/input/input_file.h"
#include "media/input/read_buffers.h"
#include "system/file.h"

namespace Plugin {

class AviFileInput : public InputFile {
 public:
  AviFileInput();
  ~AviFileInput() override;

  // Opens and indexes the file. Throws when it is not an AVI file the reader can walk (the
  // exceptions are logged when they are built); a file without usable streams opens with no
  // kind flag set.
  void open(const std::string& path);

  // The frame clamped into 0 .. frame count - 1; empty without video. A chunk the decoder
  // rejects throws "failed to decode video frame.". A read decodes from the key frame
  // before the frame (or from where the last read left the decoder) within a bound of its
  // own (ReadBound): a frame further than that from where decoding can start throws, as
  // does a read on a worker thread asked to stop (the program's end), which ends between
  // two chunks.
  std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override;

  // The most one read of a compressed stream passes to the decoder: stored chunks, and
  // their bytes. Real files put a key frame every few hundred chunks at most (encoders'
  // defaults are 250 to 300, ten seconds at 25 or 30 frames a second); a file whose index
  // names one chunk again and again, or none as key, would otherwise make one read decode
  // for minutes. 3000 chunks are two minutes at 25 frames a second, and seconds of decoding
  // for a picture of 1280 x 720; 2 GiB are 3000 chunks of 700 KB (a 4K stream at 170
  // Mbit/s). Where the index cannot name the key frames, the search for the key frame
  // decodes up to as many chunks again, each on its own, under a bound of the same size.
  struct ReadBound {
    int32_t chunks = 3000;
    uint64_t bytes = uint64_t{2} << 30;
  };
  void setReadBound(ReadBound bound) { readBound_ = bound; }
  // One second of audio from block x sampling rate; empty without audio.
  std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t block) override;

  // Gives back what the video decoders of the files read by callers with a room
  // (Media::DecodeRoom: a script's run) hold: each keeps its decoder, pictures and buffers
  // (a 4000 x 4000 16-bit stream's take 250 MB) until this, and opens them again on its next
  // read. For the end of such a caller's work, whose next reads may come long after or
  // never, so that what stays does not grow with the number of files read. A decoder in use
  // (every read of the reader goes one at a time) is left for the next call. Whether any
  // was given back.
  static bool releaseRoomDecoders();

  class FileParse;

 private:
  struct VideoIndexEntry {
    int64_t offset;  // absolute file position of the chunk's data
    uint32_t size;
    uint8_t notKey;  // 1 when the frame is not a key frame
    // 1 once the decoder found the chunk a key frame, where the index cannot be trusted.
    uint8_t keyChecked = 0;
    // 1 when the index puts the chunk (or part of it) outside the file (its size is then 0):
    // the frame is missing, and so is every frame that needs it.
    uint8_t missing = 0;
  };
  struct AudioIndexEntry {
    int64_t position;  // bytes of the stream before this chunk
    int64_t offset;
    uint32_t size;
  };

  void setUpVideo();
  void setUpAudio();
  bool setUpRawVideo();
  std::vector<uint8_t> readProbeFrame();
  void readRawFrame(int32_t target, Media::ImageBuffer& image);
  int32_t keyFrameAtOrBefore(int32_t frame) const;
  // Chunks read and their bytes, held against the read's bound.
  struct Spent {
    int32_t chunks = 0;
    uint64_t bytes = 0;
  };
  // What one read has done so far, and whether it was stopped between two chunks (its bound
  // reached, or its thread asked to stop). The chunks passed to the decoder's run and those
  // decoded on their own to find a key frame (an index that cannot be trusted) are each held
  // against the bound apart: the search reads every chunk back to the key frame and the run
  // reads them again, and counted together they halved the distance a jump reaches.
  struct ReadWork {
    Spent decoded;
    Spent tested;
    bool stopped = false;
  };
  // The key frame a run for `target` may start at, at or before `frame`: where the index
  // cannot be trusted, each chunk it marks key is decoded on its own until one gives a key
  // picture (the others are marked not key from then on).
  // The first frame of the group of pictures `frame` lies in, as far as known: the key frame
  // at or before it (where the index cannot be trusted, the last one the decoder found).
  int32_t groupStart(int32_t frame) const;
  int32_t startFrameAtOrBefore(int32_t frame, int32_t target, ReadWork& work);
  // Reads the chunk at `position` into the shared video read buffer with the decoder's
  // padding zeroed after it, counting it to `spent`.
  void readVideoChunk(int32_t position, Spent& spent);
  void decodeFrames(int32_t target, Media::ImageBuffer& image);
  void runDecoderTo(int32_t target, ReadWork& work, bool& failed);
  // Throws when the read has done all the work it may, or is to stop (marking the work
  // stopped).
  void checkReadGoesOn(int32_t target, const Spent& spent, ReadWork& work) const;
  void listForRelease();
  uint64_t fillAudioBlock(int32_t block, uint8_t* target, uint64_t size);
  void readChunk(System::File& file, int64_t offset, uint32_t size, System::AlignedBuffer& buffer);
  // Throws the failure of a read of `target` that needs the missing frame `frame`.
  [[noreturn]] void throwMissing(int32_t target, int32_t frame) const;

  std::string path_;
  System::File videoFile_;
  System::File audioFile_;
  std::vector<VideoIndexEntry> videoIndex_;
  std::vector<AudioIndexEntry> audioIndex_;

  std::vector<uint8_t> videoFormat_;  // the stored BITMAPINFOHEADER and what follows it
  uint32_t videoHandler_ = 0;
  bool videoTopDown_ = false;  // uncompressed RGB stored with a negative height

  std::vector<uint8_t> audioFormat_;  // the stored WAVEFORMATEX and what follows it
  uint32_t streamRate_ = 0;
  uint32_t streamScale_ = 0;
  uint32_t blockAlign_ = 0;
  int64_t audioTotal_ = 0;  // indexed stream bytes / block align

  Media::BitmapInfoHeader videoOutput_;
  // Shared with the list of decoders that releaseRoomDecoders reaches.
  std::shared_ptr<Media::VideoDecompressor> videoDecompressor_;
  std::unique_ptr<Media::AudioDecompressor> audioDecompressor_;
  // The index marks every chunk of a stream with predicted pictures as a key frame (some
  // muxers write it so): the key frames are found by decoding.
  bool keysUnsure_ = false;

  ReadBound readBound_;
  // In a file cut short, the frames from this one on are missing (the index holds only the
  // whole frames before it); otherwise the frame count. Frames before it may be missing
  // too: those whose index entry is marked so.
  int32_t wholeFrames_ = 0;

  int32_t lastAudioBlock_ = -256;
  std::size_t nextAudioEntry_ = 0;
};

}  // namespace Plugin
