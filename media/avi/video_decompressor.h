#pragma once
// Decodes one compressed video stream of an AVI file into device-independent bitmap frames.
//
// The stream's FourCC (its handler code, else the format's compression code) picks a
// libavcodec decoder through the RIFF tag table. The decoded pictures are converted into one
// output format fixed at open: YUY2 when the decoder delivers YUV pictures, else 32-bit RGB.
// RGB rows are stored bottom-up and YUY2 rows top-down, as bitmaps lay them out, so that the
// reader copies decoded and uncompressed frames the same way.
//
// The picture shown last stays in the output buffer: a dropped frame (a chunk of size 0)
// shows the picture before it.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "media/avi/codec_handles.h"
#include "media/ffmpeg/frame_converter.h"
#include "media/input/read_buffers.h"

namespace Media {

class VideoDecompressor {
 public:
  VideoDecompressor();
  ~VideoDecompressor();
  VideoDecompressor(const VideoDecompressor&) = delete;
  VideoDecompressor& operator=(const VideoDecompressor&) = delete;

  // Opens a decoder for the stored format (a BITMAPINFOHEADER of at least 40 bytes and the
  // codec's set-up bytes after it). `probe` is the stream's first frame: decoders that learn
  // their picture format only from the data decode it once to fix the output. False when no
  // decoder fits or none can be opened.
  bool open(std::span<const uint8_t> sourceFormat, uint32_t handler, std::span<const uint8_t> probe);
  // Fixes the output header for a compression code (the FourCC "YUY2" or 0 for RGB) and a bit
  // count (0: the source's). False when the decoder cannot deliver that output.
  bool setOutput(uint32_t compression, uint16_t bits);
  // Decoding goes in runs: a run starts at a key chunk and passes the chunks after it in the
  // file's order. A decoder of pictures stored out of display order (B-frames) lets a
  // picture out only after the stored chunks that follow it, and the last ones at the end
  // of the stream; the pictures come out in display order. Each is numbered with the frame
  // it shows: the one after the picture before, or later, when the position of the stored
  // chunk as many stored chunks back as the decoder's delay says so (a dropped chunk, or a
  // picture the decoder could not make, leaves its frame to the picture before it). Dropped
  // chunks send nothing, so they do not count towards the delay: a picture held back when
  // only dropped chunks follow keeps its own frame.
  //
  // Starts a run at the key chunk at `position`, opening the decoder again when it was
  // given back. False when it cannot be opened.
  bool startRun(int32_t position);
  // Whether a run holds the decoder's state (not given back, reset or failed since).
  bool running() const { return running_ && context_ != nullptr; }
  int32_t runStart() const { return runStart_; }
  // The position of the chunk to pass next.
  int32_t nextPosition() const { return nextPosition_; }
  // Passes the chunk at nextPosition(). `data` must have AV_INPUT_BUFFER_PADDING_SIZE
  // readable bytes after `size`; a chunk of size 0 (a dropped frame) sends nothing. False
  // when the decoder rejects the chunk.
  bool pass(const uint8_t* data, uint32_t size, bool notKey);
  // Tells the decoder that the stream ends: it lets out what it held back, as if the end
  // came right after the last stored chunk sent.
  void endStream();
  // Takes the pictures the decoder has let out, up to the first one of a frame after
  // `target`, which waits for a later read. False when the decoder failed.
  bool collect(int32_t target);
  // Whether passing more chunks (or the end) may still let out a picture of a frame at or
  // before `target` that is later than shownFrame().
  bool mayReach(int32_t target) const;
  // The frame of the last picture taken at or before the target of collect (-1: none).
  int32_t shownFrame() const { return shownFrame_; }
  // Converts the picture of shownFrame() into the output buffer (once for each picture).
  bool showPicture();
  // Whether the stored chunk holds a picture decoding can start at: decoded on its own, it
  // gives a key (intra) picture. Ends the run. For a stream whose index cannot be trusted
  // to name its key frames.
  bool isKeyChunk(const uint8_t* data, uint32_t size);
  // Whether every picture of the stream stands alone, so that every chunk is a key frame.
  bool intraOnly() const;
  // Ends the run: the decoder forgets its reference pictures and the pictures it let out.
  void reset();
  // Gives back what decoding holds (the decoder with its pictures and their pools, the
  // pictures let out, the conversion's buffers), keeping what the open learnt: the next run
  // opens the decoder again. For a file read by a caller whose next read may come long
  // after or never.
  // Whether it held anything.
  bool release();
  void close();

  bool isOpen() const { return context_ != nullptr || released_; }
  const BitmapInfoHeader& outputFormat() const { return output_; }
  const uint8_t* outputData() const { return outputBuffer_.data(); }
  uint64_t outputSize() const { return outputBuffer_.size(); }

 private:
  bool openDecoder(uint32_t code);
  // Opens the decoder that release closed, for the picture format the open learnt.
  bool reopen();
  bool probeFormat(std::span<const uint8_t> probe);
  // Whether the chunk is a JPEG of more scans than any decode is given (logged once).
  bool tooManyScans(const uint8_t* data, std::size_t size);
  // The frames the decoder holds back before it lets a picture out.
  int32_t delay() const;
  // The position of the stored chunk sent `back` stored chunks before the last one (0: the
  // last one), counting the end of the stream as one; INT32_MIN when the run sent fewer or
  // the ring no longer holds it (the pictures are then numbered one after another).
  int32_t sentBack(int32_t back) const;
  void dropPictures();
  bool convertPicture(const AVFrame& picture);

  std::vector<uint8_t> sourceFormat_;
  int32_t width_ = 0;
  int32_t height_ = 0;  // rows of the output (the stored height may be negative)
  BitmapInfoHeader output_;
  std::vector<uint8_t> outputBuffer_;
  CodecHandles::CodecContext context_;
  CodecHandles::Packet packet_;
  CodecHandles::Frame picture_;  // the picture being received
  // Pictures are converted with a bicubic filter at their own size too: 4:2:0 chroma rows
  // are interpolated rather than repeated.
  Ffmpeg::FrameConverter converter_{SWS_BICUBIC};
  uint32_t decoderCode_ = 0;  // the code openDecoder took
  AVPixelFormat sourceFormatProbed_ = AV_PIX_FMT_NONE;
  bool yuvSource_ = false;
  // The run.
  bool running_ = false;
  int32_t runStart_ = 0;
  int32_t nextPosition_ = 0;
  // The positions of the last stored chunks sent (and of the end of the stream, right after
  // them), a ring of more than any decoder's delay, and how many the run sent.
  static constexpr int32_t kSentKept = 64;
  std::array<int32_t, kSentKept> sent_{};
  int64_t sentCount_ = 0;
  bool ended_ = false;
  bool mayHaveOutput_ = false;  // a send since the decoder last had nothing to let out
  int32_t lastFrame_ = -1;      // the frame of the last picture let out
  int32_t delay_ = 0;           // the most frames the decoder has held back
  CodecHandles::Frame shown_;
  int32_t shownFrame_ = -1;
  bool shownConverted_ = false;
  CodecHandles::Frame later_;
  int32_t laterFrame_ = -1;
  bool released_ = false;
  bool scansLogged_ = false;
};

}  // namespace Media
