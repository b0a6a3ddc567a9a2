#include "media/avi/video_decompressor.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <exception>

#include "media/avi/avi_riff.h"
#include "media/ffmpeg/ffmpeg_handles.h"
#include "media/image/decode_room.h"
#include "media/image/jpeg_scans.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace Media {

using Ffmpeg::library;

namespace {

// Pictures whose samples are luma and chroma can go out as YUY2 without a colour conversion;
// RGB, palette, Bayer and alpha-carrying pictures go out as 32-bit RGB.
bool isYuvPicture(int format) {
  const AVPixFmtDescriptor* descriptor =
      library().av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  if (!descriptor) return false;
  constexpr uint64_t kNotYuv = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL |
                               AV_PIX_FMT_FLAG_BAYER | AV_PIX_FMT_FLAG_ALPHA |
                               AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_FLOAT;
  return (descriptor->flags & kNotYuv) == 0;
}

constexpr const char* kConvertPlace = "Media::VideoDecompressor::convertPicture";
constexpr std::size_t kConverterOverrun = 64;

// The largest picture the decoder may make for the caller: within the file format's bound
// and the room of the caller decoding (Media::DecodeRoom), whatever the header says.
int64_t pictureBound() {
  return static_cast<int64_t>(std::min<uint64_t>(
      static_cast<uint64_t>(Plugin::AviRiff::kMaxFramePixels), DecodeRoom::pixels()));
}

uint32_t dibStride(int32_t width, uint16_t bitCount) {
  return (static_cast<uint32_t>(width) * bitCount / 8 + 3) & ~3u;
}

}  // namespace

VideoDecompressor::VideoDecompressor() = default;
VideoDecompressor::~VideoDecompressor() = default;

bool VideoDecompressor::open(std::span<const uint8_t> sourceFormat, uint32_t handler,
                             std::span<const uint8_t> probe) {
  close();
  if (sourceFormat.size() < Plugin::AviRiff::BitmapFormat::kSize) return false;
  sourceFormat_.assign(sourceFormat.begin(), sourceFormat.end());
  const auto format = Plugin::AviRiff::BitmapFormat::parse(sourceFormat_.data());
  const int64_t rows = std::llabs(static_cast<int64_t>(format.height));
  if (format.width <= 0 || format.width > Plugin::AviRiff::kMaxFrameSide || rows == 0 ||
      rows > Plugin::AviRiff::kMaxFrameSide ||
      format.width * rows > Plugin::AviRiff::kMaxFramePixels)
    return false;
  width_ = format.width;
  height_ = static_cast<int32_t>(rows);
  packet_.reset(library().av_packet_alloc());
  picture_.reset(library().av_frame_alloc());
  shown_.reset(library().av_frame_alloc());
  later_.reset(library().av_frame_alloc());
  if (!packet_ || !picture_ || !shown_ || !later_) return false;
  if (!openDecoder(handler) && !openDecoder(format.compression)) return false;
  if (!probeFormat(probe)) {
    close();
    return false;
  }
  if (setOutput(Plugin::AviRiff::kYuy2, 16) || setOutput(0, 32) || setOutput(0, 24)) return true;
  close();
  return false;
}

bool VideoDecompressor::openDecoder(uint32_t code) {
  if (code == 0) return false;
  const AVCodecTag* const tables[] = {library().avformat_get_riff_video_tags(), nullptr};
  const AVCodecID id = library().av_codec_get_id(tables, code);
  if (id == AV_CODEC_ID_NONE) return false;
  const AVCodec* codec = library().avcodec_find_decoder(id);
  if (!codec) return false;
  Ffmpeg::prepareLibrary();
  CodecHandles::CodecContext context(library().avcodec_alloc_context3(codec));
  if (!context) return false;
  const auto format = Plugin::AviRiff::BitmapFormat::parse(sourceFormat_.data());
  context->width = width_;
  context->height = height_;
  context->codec_tag = format.compression;
  context->bits_per_coded_sample = format.bitCount;
  // One thread: the decoder holds back no more pictures than the stream's reordering needs,
  // which the numbering of the pictures by chunk position relies on.
  context->thread_count = 1;
  context->max_pixels = pictureBound();
  const std::size_t header = Plugin::AviRiff::BitmapFormat::kSize;
  if (!CodecHandles::setExtradata(*context, sourceFormat_.data() + header,
                                  sourceFormat_.size() - header))
    return false;
  if (library().avcodec_open2(context.get(), codec, nullptr) < 0) return false;
  context_ = std::move(context);
  decoderCode_ = code;
  return true;
}

bool VideoDecompressor::reopen() {
  if (!released_) return context_ != nullptr;
  if (!openDecoder(decoderCode_)) return false;
  if (context_->pix_fmt == AV_PIX_FMT_NONE) context_->pix_fmt = sourceFormatProbed_;
  released_ = false;
  return true;
}

bool VideoDecompressor::probeFormat(std::span<const uint8_t> probe) {
  if (context_->pix_fmt == AV_PIX_FMT_NONE && !probe.empty() && probe.size() <= INT_MAX) {
    if (tooManyScans(probe.data(), probe.size())) return false;
    std::vector<uint8_t> padded(probe.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::copy(probe.begin(), probe.end(), padded.begin());
    int format = AV_PIX_FMT_NONE;
    context_->max_pixels = pictureBound();
    packet_->data = padded.data();
    packet_->size = static_cast<int>(probe.size());
    packet_->flags = AV_PKT_FLAG_KEY;
    const int sent = library().avcodec_send_packet(context_.get(), packet_.get());
    packet_->data = nullptr;
    packet_->size = 0;
    if (sent >= 0) {
      while (library().avcodec_receive_frame(context_.get(), picture_.get()) >= 0) {
        format = picture_->format;
        library().av_frame_unref(picture_.get());
      }
    }
    delay_ = std::max(delay_, context_->has_b_frames);
    reset();
    if (format != AV_PIX_FMT_NONE) context_->pix_fmt = static_cast<AVPixelFormat>(format);
  }
  if (context_->pix_fmt == AV_PIX_FMT_NONE) return false;
  sourceFormatProbed_ = context_->pix_fmt;
  yuvSource_ = isYuvPicture(context_->pix_fmt);
  return true;
}

bool VideoDecompressor::setOutput(uint32_t compression, uint16_t bits) {
  if (!context_) return false;
  const auto source = Plugin::AviRiff::BitmapFormat::parse(sourceFormat_.data());
  const uint16_t bitCount = bits != 0 ? bits : source.bitCount;
  const bool yuy2 = compression == Plugin::AviRiff::kYuy2 && bitCount == 16 && yuvSource_;
  const bool rgb = compression == 0 && (bitCount == 32 || bitCount == 24);
  if (!yuy2 && !rgb) return false;
  output_ = BitmapInfoHeader{};
  output_.width = width_;
  output_.height = height_;
  output_.planes = 1;
  output_.bitCount = bitCount;
  output_.compression = compression;
  output_.sizeImage = static_cast<uint32_t>(height_) * dibStride(width_, bitCount);
  return true;
}

bool VideoDecompressor::tooManyScans(const uint8_t* data, std::size_t size) {
  // FFmpeg's Motion JPEG decoder has no limit on a progressive frame's scans, each one a
  // pass over the whole picture: the chunk's are counted before it is sent.
  return context_->codec_id == AV_CODEC_ID_MJPEG &&
         refuseJpegFrameScans({data, size}, scansLogged_, "Media::VideoDecompressor");
}

bool VideoDecompressor::startRun(int32_t position) {
  if (output_.bitCount == 0 || !reopen()) return false;
  library().avcodec_flush_buffers(context_.get());
  dropPictures();
  running_ = true;
  runStart_ = position;
  nextPosition_ = position;
  sentCount_ = 0;
  ended_ = false;
  mayHaveOutput_ = false;
  lastFrame_ = position - 1;
  return true;
}

bool VideoDecompressor::pass(const uint8_t* data, uint32_t size, bool notKey) {
  if (!running() || ended_) return false;
  const int32_t position = nextPosition_++;
  if (size == 0) return true;
  if (size > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE || tooManyScans(data, size)) return false;
  // The room is the decoding caller's, which may be another than the opener's.
  context_->max_pixels = pictureBound();
  packet_->data = const_cast<uint8_t*>(data);  // libavcodec copies a packet it does not own
  packet_->size = static_cast<int>(size);
  packet_->flags = notKey ? 0 : AV_PKT_FLAG_KEY;
  const int sent = library().avcodec_send_packet(context_.get(), packet_.get());
  packet_->data = nullptr;
  packet_->size = 0;
  if (sent < 0) return false;
  sent_[static_cast<std::size_t>(sentCount_++ % kSentKept)] = position;
  mayHaveOutput_ = true;
  delay_ = std::max(delay_, context_->has_b_frames);
  return true;
}

void VideoDecompressor::endStream() {
  if (!running() || ended_) return;
  // Nothing more comes after a failed drain either: what the decoder let out is all.
  library().avcodec_send_packet(context_.get(), nullptr);
  ended_ = true;
  // Dropped chunks after the last stored one do not move its pictures later.
  const int32_t last = sentBack(0);
  sent_[static_cast<std::size_t>(sentCount_++ % kSentKept)] =
      last == INT32_MIN ? runStart_ : last + 1;
  mayHaveOutput_ = true;
}

int32_t VideoDecompressor::sentBack(int32_t back) const {
  if (back < 0 || back >= std::min<int64_t>(sentCount_, kSentKept)) return INT32_MIN;
  return sent_[static_cast<std::size_t>((sentCount_ - 1 - back) % kSentKept)];
}

int32_t VideoDecompressor::delay() const {
  return context_ ? std::max(delay_, context_->has_b_frames) : delay_;
}

bool VideoDecompressor::collect(int32_t target) {
  if (!running()) return false;
  if (laterFrame_ >= 0) {
    if (laterFrame_ > target) return true;
    std::swap(shown_, later_);
    library().av_frame_unref(later_.get());
    shownFrame_ = laterFrame_;
    shownConverted_ = false;
    laterFrame_ = -1;
  }
  while (mayHaveOutput_) {
    const int received = library().avcodec_receive_frame(context_.get(), picture_.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
      mayHaveOutput_ = false;
      break;
    }
    if (received < 0) {
      mayHaveOutput_ = false;
      return false;
    }
    // Pictures come out one for each stored chunk once the decoder's delay is filled: the
    // one let out after the chunk at position p shows the frame of the stored chunk `delay`
    // stored chunks before p (p - delay without dropped chunks between), unless the pictures
    // before it already reached that frame.
    const int32_t frame = std::max(lastFrame_ + 1, sentBack(delay()));
    lastFrame_ = frame;
    if (frame <= target) {
      std::swap(shown_, picture_);
      shownFrame_ = frame;
      shownConverted_ = false;
      library().av_frame_unref(picture_.get());
    } else {
      std::swap(later_, picture_);
      laterFrame_ = frame;
      break;
    }
  }
  return true;
}

bool VideoDecompressor::mayReach(int32_t target) const {
  if (!running() || laterFrame_ >= 0 || lastFrame_ >= target || ended_) return false;
  // The next stored chunk sent moves the chunk `delay` stored chunks back to the one now
  // delay - 1 back; without a delay it is the next chunk itself.
  const int32_t next = delay() > 0 ? sentBack(delay() - 1) : nextPosition_;
  return std::max(lastFrame_ + 1, next) <= target;
}

bool VideoDecompressor::showPicture() {
  if (shownFrame_ < 0 || !shown_) return false;
  if (shownConverted_) return true;
  // libswscale's vector routines may write past the last row of a narrow picture (up to 52
  // bytes seen): room for them after the image.
  const std::size_t held = std::size_t{output_.sizeImage} + kConverterOverrun;
  if (outputBuffer_.size() < held) outputBuffer_.resize(held);
  shownConverted_ = convertPicture(*shown_);
  return shownConverted_;
}

void VideoDecompressor::dropPictures() {
  if (picture_) library().av_frame_unref(picture_.get());
  if (shown_) library().av_frame_unref(shown_.get());
  if (later_) library().av_frame_unref(later_.get());
  shownFrame_ = -1;
  laterFrame_ = -1;
  shownConverted_ = false;
  running_ = false;
}

bool VideoDecompressor::convertPicture(const AVFrame& picture) {
  if (picture.width <= 0 || picture.height <= 0 || picture.format < 0) return false;
  // A picture larger than the header said is converted only within the caller's room.
  if (!DecodeRoom::fits(static_cast<uint64_t>(picture.width) * static_cast<uint64_t>(picture.height)))
    return false;
  const bool yuy2 = output_.compression == Plugin::AviRiff::kYuy2;
  const AVPixelFormat target =
      yuy2 ? AV_PIX_FMT_YUYV422 : (output_.bitCount == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24);
  const int stride = static_cast<int>(dibStride(width_, output_.bitCount));
  uint8_t* pixels = outputBuffer_.data();
  int pitch = stride;
  if (!yuy2) {
    // Bitmap RGB rows run bottom-up: start at the last row and step backwards.
    pixels = outputBuffer_.data() + static_cast<std::size_t>(height_ - 1) * stride;
    pitch = -stride;
  }
  // A picture of another size than the header's is scaled to it: the description's size
  // does not change after the open.
  try {
    converter_.convert(&picture, pixels, pitch, width_, height_, target, kConvertPlace);
  } catch (const std::exception&) {
    return false;  // logged when the error was made
  }
  return true;
}

bool VideoDecompressor::isKeyChunk(const uint8_t* data, uint32_t size) {
  if (size == 0 || !reopen()) return false;
  reset();
  if (size > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE || tooManyScans(data, size)) return false;
  context_->max_pixels = pictureBound();
  packet_->data = const_cast<uint8_t*>(data);  // libavcodec copies a packet it does not own
  packet_->size = static_cast<int>(size);
  packet_->flags = AV_PKT_FLAG_KEY;
  const int sent = library().avcodec_send_packet(context_.get(), packet_.get());
  packet_->data = nullptr;
  packet_->size = 0;
  bool key = false;
  // The end of the stream right after it lets out what the decoder holds back.
  if (sent >= 0 && library().avcodec_send_packet(context_.get(), nullptr) >= 0) {
    while (library().avcodec_receive_frame(context_.get(), picture_.get()) >= 0) {
      key = key || picture_->key_frame != 0 || picture_->pict_type == AV_PICTURE_TYPE_I;
      library().av_frame_unref(picture_.get());
    }
  }
  reset();
  return key;
}

bool VideoDecompressor::intraOnly() const {
  return context_ && context_->codec_descriptor &&
         (context_->codec_descriptor->props & AV_CODEC_PROP_INTRA_ONLY) != 0;
}

void VideoDecompressor::reset() {
  if (context_) library().avcodec_flush_buffers(context_.get());
  dropPictures();
}

bool VideoDecompressor::release() {
  if (!context_) return false;
  dropPictures();
  context_.reset();
  std::vector<uint8_t>().swap(outputBuffer_);
  converter_ = Ffmpeg::FrameConverter{SWS_BICUBIC};
  released_ = true;
  return true;
}

void VideoDecompressor::close() {
  released_ = false;
  dropPictures();
  context_.reset();
  picture_.reset();
  shown_.reset();
  later_.reset();
  packet_.reset();
  yuvSource_ = false;
  output_ = BitmapInfoHeader{};
}

}  // namespace Media
