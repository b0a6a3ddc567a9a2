#include "media/ffmpeg/stream_decoder.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "media/image/decode_room.h"
#include "media/image/jpeg_scans.h"
#include "system/exception.h"
#include "system/file.h"

namespace Media::Ffmpeg {

namespace {

constexpr AVRational kTimeBase{1, static_cast<int>(kTimeUnits)};
// Times further than this from zero (a thousand days) come only from damaged files; they are
// treated as unknown so that no sum of two times can overflow.
constexpr int64_t kLargestTime = 1000LL * 24 * 3600 * kTimeUnits;
// A decoder that refuses this many packets in a row is given up: the rest of the stream is
// treated as its end.
constexpr int kMaxRefusedPackets = 10'000;
// Frames from this size up are decoded by several threads.
constexpr int64_t kThreadedPixels = 320 * 240;

bool isKnown(int64_t time) {
  return time != AV_NOPTS_VALUE && time > -kLargestTime && time < kLargestTime;
}

// A time of the stream's units in 100-ns units, or AV_NOPTS_VALUE when it is out of range.
int64_t toUnits(int64_t value, AVRational base) {
  if (value == AV_NOPTS_VALUE || base.num <= 0 || base.den <= 0) return AV_NOPTS_VALUE;
  const int64_t units = library().av_rescale_q(value, base, kTimeBase);
  return isKnown(units) ? units : AV_NOPTS_VALUE;
}

}  // namespace

// A bounded video decoder's callbacks: a picture larger than the bound its context carries
// is refused, and the refusal noted there. FFmpeg asks for the format when a stream (re)starts
// at a size, before it allocates the tables of that size, and for each picture's buffer
// before its pixels.
bool StreamDecoder::refuses(const AVCodecContext* codec, int width, int height) {
  auto* bound = static_cast<FrameBound*>(codec->opaque);
  if (!bound) return false;
  const int64_t pixels = int64_t{std::max(width, 0)} * std::max(height, 0);
  if (pixels <= bound->pixels.load()) return false;
  bound->refused.store(true);
  return true;
}

int StreamDecoder::boundedBuffer(AVCodecContext* codec, AVFrame* frame, int flags) {
  if (refuses(codec, std::max(frame->width, codec->coded_width),
              std::max(frame->height, codec->coded_height)))
    return AVERROR(EINVAL);
  const int made = library().avcodec_default_get_buffer2(codec, frame, flags);
  auto* bound = static_cast<FrameBound*>(codec->opaque);
  if (made < 0 || !bound) return made;
  return countBuffers(*bound, frame);
}

namespace {

// A picture buffer of the decoder's pool, handed out in a wrapper that counts it.
struct CountedBuffer {
  std::shared_ptr<std::atomic<int64_t>> live;
  AVBufferRef* inner = nullptr;
  int64_t bytes = 0;
};

void releaseCounted(void* opaque, uint8_t*) {
  const std::unique_ptr<CountedBuffer> counted(static_cast<CountedBuffer*>(opaque));
  counted->live->fetch_sub(counted->bytes);
  library().av_buffer_unref(&counted->inner);
}

}  // namespace

int StreamDecoder::countBuffers(FrameBound& bound, AVFrame* frame) {
  int64_t bytes = 0;
  for (const AVBufferRef* buffer : frame->buf)
    if (buffer) bytes += static_cast<int64_t>(buffer->size);
  if (bound.live.fetch_add(bytes) + bytes > bound.bytes.load()) {
    bound.live.fetch_sub(bytes);
    bound.refused.store(true);
    for (AVBufferRef*& buffer : frame->buf) library().av_buffer_unref(&buffer);
    for (uint8_t*& plane : frame->data) plane = nullptr;
    return AVERROR(ENOMEM);
  }
  // The count lives as long as the last buffer: pictures may outlive the decoder.
  const std::shared_ptr<std::atomic<int64_t>> live(bound.shared_from_this(), &bound.live);
  for (AVBufferRef*& buffer : frame->buf) {
    if (!buffer) continue;
    // FFmpeg calls this from C: nothing may be thrown through it.
    std::unique_ptr<CountedBuffer> counted(new (std::nothrow) CountedBuffer{
        live, buffer, static_cast<int64_t>(buffer->size)});
    if (!counted) {
      live->fetch_sub(static_cast<int64_t>(buffer->size));
      continue;
    }
    AVBufferRef* wrapper = library().av_buffer_create(buffer->data, buffer->size, releaseCounted,
                                                      counted.get(), 0);
    if (!wrapper) {
      // Left as it came (uncounted) when the wrapper cannot be made.
      live->fetch_sub(counted->bytes);
      continue;
    }
    static_cast<void>(counted.release());  // now the wrapper's
    buffer = wrapper;
  }
  return 0;
}

namespace {

// The containers a file may be read as: every one FFmpeg has but those that read other files
// a file names, each in a reader of its own (a concat list, a playlist, a manifest, a
// script), which the open guard does not see: they could name pipes, or the list itself
// again without end. Made once.
const std::string& readableFormats() {
  static const std::string formats = [] {
    static constexpr std::string_view kListing[] = {"concat", "hls", "dash", "imf",
                                                    "avisynth", "vapoursynth",
                                                    "webm_dash_manifest"};
    std::string list;
    void* place = nullptr;
    while (const AVInputFormat* format = library().av_demuxer_iterate(&place)) {
      if (!format->name) continue;
      const std::string_view name(format->name);
      if (std::find(std::begin(kListing), std::end(kListing), name) != std::end(kListing))
        continue;
      if (!list.empty()) list += ',';
      list += name;
    }
    return list;
  }();
  return formats;
}

}  // namespace

int StreamDecoder::openOnlyTheFile(AVFormatContext* format, AVIOContext** io, const char* url,
                                   int flags, AVDictionary** options) {
  // A list of files (a concat list, a playlist) opens the files it names through here: they
  // could be pipes, or the list itself again without end, each open taking a descriptor and
  // memory. Only the file itself is read, once.
  auto* guard = static_cast<OpenGuard*>(format->opaque);
  if (!guard || guard->used || !guard->defaultOpen || !url || guard->url != url)
    return AVERROR(EPERM);
  guard->used = true;
  return guard->defaultOpen(format, io, guard->opened.c_str(), flags, options);
}

AVPixelFormat StreamDecoder::boundedFormat(AVCodecContext* codec, const AVPixelFormat* formats) {
  if (refuses(codec, std::max(codec->width, codec->coded_width),
              std::max(codec->height, codec->coded_height)))
    return AV_PIX_FMT_NONE;
  return library().avcodec_default_get_format(codec, formats);
}

StreamDecoder::StreamDecoder(const std::string& path, int64_t maxPixels, std::string_view place) {
  prepareLibrary();
  packet_ = makePacket(place);
  // Only a regular file: FFmpeg's open of a pipe nothing writes waits for a writer for ever.
  // The file is opened here without waiting and checked, and the reader reads that very
  // file through the descriptor's name, whatever the path names by then.
  // (System::File's open for reading does both, and closes the descriptor on every path.)
  System::File checked;
  checked.open(path, System::File::Read);
  fileSize_ = static_cast<int64_t>(std::min<uint64_t>(checked.size(), INT64_MAX));
  openGuard_ = std::make_unique<OpenGuard>();
  openGuard_->url = "file:" + path;
  openGuard_->opened = "file:/proc/self/fd/" + std::to_string(checked.descriptor());
  AVFormatContext* opened = library().avformat_alloc_context();
  if (!opened) throw makeError("avformat_alloc_context", place, AVERROR(ENOMEM));
  openGuard_->defaultOpen = opened->io_open;
  opened->io_open = openOnlyTheFile;
  opened->opaque = openGuard_.get();
  AVDictionary* options = nullptr;
  // Only local files: a name such as "http://..." or "concat:..." is a file name here.
  library().av_dict_set(&options, "protocol_whitelist", "file", 0);
  library().av_dict_set(&options, "format_whitelist", readableFormats().c_str(), 0);
  // The context is freed by a failed open.
  const int result =
      library().avformat_open_input(&opened, openGuard_->url.c_str(), nullptr, &options);
  library().av_dict_free(&options);
  checked.close();
  if (result < 0) throw makeError("avformat_open_input", place, result);
  format_.reset(opened);
  // Reading the stream information decodes a few frames with decoders of its own: they get
  // the same bound on the frame size as ours, so a forged header cannot make them allocate
  // frames of gigabytes.
  const unsigned streams = format_->nb_streams;
  std::vector<AVDictionary*> streamOptions(streams, nullptr);
  for (AVDictionary*& entry : streamOptions)
    library().av_dict_set_int(&entry, "max_pixels", maxPixels, 0);
  const int found = library().avformat_find_stream_info(format_.get(), streamOptions.data());
  for (AVDictionary*& entry : streamOptions) library().av_dict_free(&entry);
  if (found < 0) throw makeError("avformat_find_stream_info", place, found);
  const int64_t start = toUnits(format_->start_time, AVRational{1, AV_TIME_BASE});
  origin_ = start == AV_NOPTS_VALUE ? 0 : start;
}

int StreamDecoder::findStream(AVMediaType type) const {
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVStream* candidate = format_->streams[i];
    if (candidate->codecpar->codec_type != type) continue;
    if (candidate->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
    return static_cast<int>(i);
  }
  return -1;
}

void StreamDecoder::openDecoder(int streamIndex, int64_t maxPixels, std::string_view place,
                                bool frameThreads) {
  if (streamIndex < 0 || static_cast<unsigned>(streamIndex) >= format_->nb_streams)
    throw makeError("av_find_best_stream", place, AVERROR_STREAM_NOT_FOUND);
  stream_ = format_->streams[streamIndex];
  decoderMaxPixels_ = maxPixels;
  frameThreads_ = frameThreads;
  const AVCodec* decoder = library().avcodec_find_decoder(stream_->codecpar->codec_id);
  if (!decoder) throw makeError("avcodec_find_decoder", place, AVERROR_DECODER_NOT_FOUND);
  codec_.reset(library().avcodec_alloc_context3(decoder));
  if (!codec_) throw makeError("avcodec_alloc_context3", place, AVERROR(ENOMEM));
  const int copied = library().avcodec_parameters_to_context(codec_.get(), stream_->codecpar);
  if (copied < 0) throw makeError("avcodec_parameters_to_context", place, copied);
  codec_->pkt_timebase = stream_->time_base;
  // Every core for frames large enough to gain from it (frame threads first, as they scale
  // best for long GOPs); small frames decode faster on the calling thread alone. A decoder
  // without frame threads (a reader of a caller with a room, of which several may stay open)
  // decodes on the calling thread: slice threads would hold a thread and its buffers each.
  const int64_t pixels = int64_t{codec_->width} * codec_->height;
  codec_->thread_count = frameThreads && pixels >= kThreadedPixels ? 0 : 1;
  codec_->thread_type = frameThreads ? FF_THREAD_FRAME | FF_THREAD_SLICE : FF_THREAD_SLICE;
  if (maxPixels > 0) codec_->max_pixels = maxPixels;
  if (codec_->codec_type == AVMEDIA_TYPE_VIDEO) {
    bound_->pixels.store(maxPixels > 0 ? maxPixels : INT64_MAX);
    bound_->refused.store(false);
    codec_->opaque = bound_.get();
    codec_->get_buffer2 = boundedBuffer;
    codec_->get_format = boundedFormat;
  }
  const int opened = library().avcodec_open2(codec_.get(), decoder, nullptr);
  if (opened < 0) throw makeError("avcodec_open2", place, opened);
  for (unsigned i = 0; i < format_->nb_streams; ++i)
    format_->streams[i]->discard =
        static_cast<int>(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

void StreamDecoder::reopenDecoder(std::string_view place) {
  if (!stream_) return;
  codec_.reset();
  openDecoder(stream_->index, decoderMaxPixels_, place, frameThreads_);
  draining_ = false;
  lastDts_ = AV_NOPTS_VALUE;
}

int64_t StreamDecoder::containerDuration() const {
  const int64_t duration = toUnits(format_->duration, AVRational{1, AV_TIME_BASE});
  return duration != AV_NOPTS_VALUE && duration > 0 ? duration : -1;
}

int64_t StreamDecoder::streamEnd() const {
  if (stream_) {
    const int64_t length = toUnits(stream_->duration, stream_->time_base);
    if (length != AV_NOPTS_VALUE && length > 0) {
      const int64_t start = toUnits(stream_->start_time, stream_->time_base);
      const int64_t end = (start == AV_NOPTS_VALUE ? origin_ : start) + length - origin_;
      if (end > 0 && isKnown(end)) return end;
    }
  }
  return containerDuration();
}

bool StreamDecoder::durationIsEstimated() const {
  return format_->duration_estimation_method != AVFMT_DURATION_FROM_STREAM;
}

int64_t StreamDecoder::latestFrameTime(int64_t time, int64_t frameLength, int maxFrames,
                                       AVFrame* scratch, std::string_view place) {
  seek(time, place);
  int64_t latest = INT64_MIN;
  for (int i = 0; i < maxFrames && receiveFrame(scratch); ++i) {
    const int64_t stamped = frameTime(scratch);
    // A frame without a timestamp follows the one before it.
    latest = stamped != INT64_MIN        ? std::max(latest, stamped)
             : latest != INT64_MIN ? latest + frameLength
                                   : latest;
  }
  library().av_frame_unref(scratch);
  return latest;
}

void StreamDecoder::boundFrames(int64_t pixels, int64_t bytes) {
  bound_->pixels.store(pixels);
  bound_->bytes.store(bytes);
  bound_->refused.store(false);
  // Frames decoded on the calling thread alone also meet FFmpeg's own check of the size,
  // which some decoders make before they allocate anything of it.
  if (codec_ && codec_->codec_type == AVMEDIA_TYPE_VIDEO) codec_->max_pixels = pixels;
}

bool StreamDecoder::receiveFrame(AVFrame* frame) {
  int refused = 0;
  for (;;) {
    // A picture refused for the bound (or for the caller's room, by FFmpeg's own check of
    // max_pixels) ends this caller's reading: what follows it in the stream depends on it.
    if (bound_->refused.load() || DecodeRoom::refusedSoFar()) return false;
    const int received = library().avcodec_receive_frame(codec_.get(), frame);
    if (received == 0) return true;
    if (received == AVERROR_EOF) return false;
    if (received != AVERROR(EAGAIN)) {
      // A damaged frame: the decoder goes on with the next one.
      if (++refused > kMaxRefusedPackets) return false;
      continue;
    }
    if (draining_) return false;
    const int read = library().av_read_frame(format_.get(), packet_.get());
    if (read < 0) {
      // The end of the file (or an unreadable rest): let the decoder hand out what it holds.
      draining_ = true;
      library().avcodec_send_packet(codec_.get(), nullptr);
      continue;
    }
    if (packet_->stream_index != stream_->index) {
      library().av_packet_unref(packet_.get());
      continue;
    }
    if (packet_->dts != AV_NOPTS_VALUE) lastDts_ = packet_->dts;
    if (hasTooManyScans()) {
      // Refused like a damaged packet: its frame is missing, the stream goes on.
      library().av_packet_unref(packet_.get());
      if (++refused > kMaxRefusedPackets) return false;
      continue;
    }
    const int sent = library().avcodec_send_packet(codec_.get(), packet_.get());
    library().av_packet_unref(packet_.get());
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
      if (++refused > kMaxRefusedPackets) return false;
    } else {
      refused = 0;
    }
  }
}

bool StreamDecoder::hasTooManyScans() {
  // FFmpeg's Motion JPEG decoder has no limit on a progressive frame's scans, each one a
  // pass over the whole picture: the packet's are counted before it is sent.
  if (codec_->codec_id != AV_CODEC_ID_MJPEG || packet_->size <= 0) return false;
  return refuseJpegFrameScans({packet_->data, static_cast<std::size_t>(packet_->size)},
                              scansLogged_, "Media::Ffmpeg::StreamDecoder");
}

int64_t StreamDecoder::frameTime(const AVFrame* frame) const {
  const int64_t time = toUnits(frame->best_effort_timestamp, stream_->time_base);
  return time == AV_NOPTS_VALUE ? INT64_MIN : time - origin_;
}

int64_t StreamDecoder::toStreamTime(int64_t time) const {
  return library().av_rescale_q(time + origin_, kTimeBase, stream_->time_base);
}

void StreamDecoder::seek(int64_t time, std::string_view place) {
  if (!isKnown(time) || time < 0) time = 0;
  // The start is asked for as a time well before it: containers that search their key frames
  // by timestamp (MPEG program streams) can miss the very first one when asked for exactly
  // its time, and nothing lies before the start anyway.
  const int64_t target = toStreamTime(time == 0 ? -kTimeUnits : time);
  int status = library().av_seek_frame(format_.get(), stream_->index, target, AVSEEK_FLAG_BACKWARD);
  // No key frame before the target (a stream that starts after the presentation does):
  // the first one after it.
  if (status < 0) status = library().av_seek_frame(format_.get(), stream_->index, target, 0);
  if (status < 0) throw makeError("av_seek_frame", place, status);
  library().avcodec_flush_buffers(codec_.get());
  draining_ = false;
  lastDts_ = AV_NOPTS_VALUE;
}

bool StreamDecoder::keyFrameAhead(int64_t time) const {
  if (lastDts_ == AV_NOPTS_VALUE || !isKnown(time)) return false;
  const int entry =
      library().av_index_search_timestamp(stream_, toStreamTime(time), AVSEEK_FLAG_BACKWARD);
  if (entry < 0) return false;
  const AVIndexEntry* key = library().avformat_index_get_entry(stream_, entry);
  return key && key->timestamp > lastDts_;
}

int64_t StreamDecoder::lostFrom() const {
  if (!stream_) return INT64_MAX;
  int64_t lost = INT64_MAX;
  const int entries = library().avformat_index_get_entries_count(stream_);
  for (int i = 0; i < entries; ++i) {
    const AVIndexEntry* entry = library().avformat_index_get_entry(stream_, i);
    // Entries without a position (or of a container that keeps none) say nothing.
    if (!entry || entry->pos < 0) continue;
    const bool past = entry->pos >= fileSize_ || entry->size > fileSize_ - entry->pos;
    if (!past) continue;
    const int64_t time = toUnits(entry->timestamp, stream_->time_base);
    // A lost packet without a usable time: the whole stream is in doubt.
    lost = std::min(lost, time == AV_NOPTS_VALUE ? INT64_MIN : time - origin_);
  }
  return lost;
}

}  // namespace Media::Ffmpeg
