#pragma once
// One opened container and one decoder for one of its streams: the frames of that stream in
// presentation order, seeks, and the stream's times in 100-nanosecond units counted from the
// start of the whole presentation (so that video and audio of one file share one clock).
//
// Every other stream is discarded at the demuxer, so a video decoder and an audio decoder on
// the same path read independently of each other. Not thread-safe: one user at a time.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "media/ffmpeg/ffmpeg_handles.h"

namespace Media::Ffmpeg {

// 100-nanosecond units per second, the unit of every time below.
inline constexpr int64_t kTimeUnits = 10'000'000;

class StreamDecoder {
 public:
  // Opens the file (only as a local file, whatever its name looks like) and reads its
  // stream information, decoding no frame larger than `maxPixels`. Failures throw.
  StreamDecoder(const std::string& path, int64_t maxPixels, std::string_view place);

  // The first stream of the type, or -1. Cover pictures of audio files are no video.
  int findStream(AVMediaType type) const;
  // Opens the decoder of the stream and discards all other streams. `maxPixels` bounds the
  // frames the decoder accepts (0: no bound of our own). Without `frameThreads`, frames are
  // decoded one at a time, on the calling thread: a frame thread holds a frame of its own,
  // with the tables of its size. Failures throw.
  void openDecoder(int streamIndex, int64_t maxPixels, std::string_view place,
                   bool frameThreads = true);

  // Opens the open stream's decoder afresh, as openDecoder did: after a refusal for the
  // bound, a decoder's state may lack what it refused (or keep a format it could not set).
  // Failures throw.
  void reopenDecoder(std::string_view place);

  AVStream* stream() const { return stream_; }
  AVCodecContext* codec() const { return codec_.get(); }
  // The presentation's duration, or -1 when the container knows none.
  int64_t containerDuration() const;
  // Where the open stream ends on the presentation clock, or -1 when unknown.
  int64_t streamEnd() const;
  // Whether the container guessed its duration (from the bit rate or from the timestamps it
  // found near the end) instead of storing it. Containers without an index (MPEG program
  // and transport streams) guess short when their last packets carry no timestamp.
  bool durationIsEstimated() const;
  // Decodes from `time` to the end of the stream (at most `maxFrames` frames) and returns
  // the time of the latest frame (one without a timestamp lies `frameLength` after the one
  // before it), or INT64_MIN when none decodes. Leaves the decoder at the end: seek before
  // reading again.
  int64_t latestFrameTime(int64_t time, int64_t frameLength, int maxFrames, AVFrame* scratch,
                          std::string_view place);

  // Bounds the pictures a video decoder makes from now on to `pixels` (the decodes of one
  // caller, who may have less room than the stream's first frames showed: a stream can grow
  // in the middle) and forgets any refusal before. A picture larger is refused before its
  // pixels, or the tables of its size, are allocated: the decoder asks for its format and
  // its buffers through callbacks of ours, which FFmpeg's frame threads call from the thread
  // that sends the packet (they take no max_pixels set after the open).
  //
  // `bytes` bounds what the decoder's pictures alive at once take (those it refers to, those
  // it hands out and the one it decodes): a buffer that would take them past it is refused
  // as a picture too large is. A stream's frames may take up to six bytes a pixel each, and
  // a decoder may refer to sixteen of them.
  void boundFrames(int64_t pixels, int64_t bytes = INT64_MAX);
  // Whether a picture was refused for the bound since it was set.
  bool refusedFrame() const { return bound_->refused.load(); }
  // The bytes of the decoder's pictures alive now, wherever they are held.
  int64_t frameBytes() const { return bound_->live.load(); }

  // Decodes the next frame into `frame`. False at the end of the stream, and once a picture
  // was refused for the bound; packets the decoder refuses are skipped, as a player would.
  bool receiveFrame(AVFrame* frame);
  // The frame's time on the presentation clock, or INT64_MIN when it carries none.
  int64_t frameTime(const AVFrame* frame) const;

  // Positions the demuxer at a key frame at or before `time` (at the first one when there is
  // none before) and empties the decoder. Failures throw with `place`.
  void seek(int64_t time, std::string_view place);
  // Whether the container's index has a key frame at or before `time` that the demuxer has
  // not reached yet: seeking there skips decoding everything up to it.
  bool keyFrameAhead(int64_t time) const;
  // Where the open stream's lost frames begin on the presentation clock: the earliest
  // decoding time of the packets the container's index puts (wholly or in part) past the
  // file's end, as in a file cut short whose index is stored before its data. INT64_MAX
  // when the index puts none there (a whole file, or a container whose index does not say).
  // Packets are decoded in that order and shown no earlier, so every frame shown before it
  // is whole; a frame or two shown after it may be too.
  int64_t lostFrom() const;

 private:
  int64_t toStreamTime(int64_t time) const;
  static bool refuses(const AVCodecContext* codec, int width, int height);
  static int boundedBuffer(AVCodecContext* codec, AVFrame* frame, int flags);
  static AVPixelFormat boundedFormat(AVCodecContext* codec, const AVPixelFormat* formats);
  // Whether the packet read is a JPEG of more scans than any decode is given (logged once).
  bool hasTooManyScans();

  // The bound the decoder's callbacks read (through the context's opaque pointer, which
  // FFmpeg copies into the context of each of its frame threads), and the bytes of the
  // pictures alive, which each picture's buffers count down when they are let go (after
  // the decoder, too).
  struct FrameBound : std::enable_shared_from_this<FrameBound> {
    std::atomic<int64_t> pixels{0};
    std::atomic<int64_t> bytes{INT64_MAX};
    std::atomic<int64_t> live{0};
    std::atomic<bool> refused{false};
  };
  // Counts the buffers of a picture just made against the bound: each is handed out in a
  // wrapper that counts it down when it is let go. An error (the buffers let go) when they
  // do not fit.
  static int countBuffers(FrameBound& bound, AVFrame* frame);

  // What the container's reader may open: the file itself, once, through the descriptor
  // the decoder checked (FormatContext's opaque pointer; it lives as long as the context).
  struct OpenGuard {
    std::string url;       // the name the reader was given
    std::string opened;    // the checked descriptor's name
    bool used = false;
    int (*defaultOpen)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) =
        nullptr;
  };
  static int openOnlyTheFile(AVFormatContext* format, AVIOContext** io, const char* url,
                             int flags, AVDictionary** options);

  std::unique_ptr<OpenGuard> openGuard_;
  FormatContext format_;
  CodecContext codec_;
  Packet packet_;
  AVStream* stream_ = nullptr;
  int64_t origin_ = 0;              // the presentation's start, in the container's units
  int64_t fileSize_ = 0;            // of the file as it was opened
  int64_t lastDts_ = AV_NOPTS_VALUE;  // of the last packet given to the decoder
  int64_t decoderMaxPixels_ = 0;      // as the decoder was opened with
  bool frameThreads_ = true;          // likewise
  bool draining_ = false;
  bool scansLogged_ = false;
  std::shared_ptr<FrameBound> bound_ = std::make_shared<FrameBound>();
};

}  // namespace Media::Ffmpeg
