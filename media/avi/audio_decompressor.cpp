/*
 * Decodes a compressed audio stream to interleaved 16-bit PCM at the requested rate and channel
 * count. Source bytes gather in source_; decode cuts them into packets, with a parser where the
 * codec has one and by block size otherwise. sendPacket drains the decoder after each packet, and
 * appendSamples resamples every frame into decoded_, from which takeDecoded hands bytes out. A
 * successful open must come first; after a jump in the stream, reset drops what is buffered but
 * keeps the codec open.
 */
#include "media/avi/audio_decompressor.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "media/avi/avi_riff.h"
#include "system/exception.h"
#include "media/ffmpeg/ffmpeg_handles.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace Media {

using Ffmpeg::library;

namespace {

constexpr const char* kDecodePlace = "Media::AudioDecompressor::decode";
// Largest packet handed to a decoder without a parser: whole blocks up to this many bytes.
constexpr std::size_t kPacketBytes = 64 * 1024;
// Decoded bytes kept waiting at most: this many seconds of output. A stream whose packets
// claim to decode to more is cut there instead of growing the buffer without bound.
constexpr int64_t kDecodedSeconds = 16;

}  // namespace

AudioDecompressor::AudioDecompressor() = default;
AudioDecompressor::~AudioDecompressor() = default;

// The codec context is built in a local and stored only once avcodec_open2 succeeds. A failed open
// therefore leaves context_ null, and decode then does nothing.
bool AudioDecompressor::open(std::span<const uint8_t> sourceFormat, const PcmFormat& output) {
  close();
  using Plugin::AviRiff::WaveFormat;
  if (sourceFormat.size() < WaveFormat::kMinimumSize) return false;
  if (output.channels <= 0 || output.samplingRate <= 0) return false;
  const auto format = WaveFormat::parse(sourceFormat.data());
  // av_codec_get_id expects a list of tag tables ended by a null pointer.
  const AVCodecTag* const tables[] = {library().avformat_get_riff_audio_tags(), nullptr};
  const AVCodecID id = library().av_codec_get_id(tables, format.formatTag);
  if (id == AV_CODEC_ID_NONE) return false;
  const AVCodec* codec = library().avcodec_find_decoder(id);
  if (!codec) return false;
  Ffmpeg::prepareLibrary();
  CodecHandles::CodecContext context(library().avcodec_alloc_context3(codec));
  packet_.reset(library().av_packet_alloc());
  frame_.reset(library().av_frame_alloc());
  if (!context || !packet_ || !frame_) return false;
  context->codec_tag = format.formatTag;
  context->sample_rate = static_cast<int>(format.samplesPerSec);
  library().av_channel_layout_default(&context->ch_layout, format.channels);
  context->block_align = format.blockAlign;
  // Bytes per second become bits per second, widened to 64 bits before the multiplication.
  context->bit_rate = int64_t{format.avgBytesPerSec} * 8;
  context->bits_per_coded_sample = format.bitsPerSample;
  context->thread_count = 1;
  if (sourceFormat.size() > WaveFormat::kExtendedSize) {
    // The size of the codec's extra data is stored at offset 16. It is capped at the bytes that
    // really follow the header, so an overlong declaration cannot read past the span.
    const std::size_t declared = Plugin::AviRiff::readU16(sourceFormat.data() + 16);
    const std::size_t extra =
        std::min(declared, sourceFormat.size() - WaveFormat::kExtendedSize);
    if (!CodecHandles::setExtradata(*context, sourceFormat.data() + WaveFormat::kExtendedSize,
                                    extra))
      return false;
  }
  if (library().avcodec_open2(context.get(), codec, nullptr) < 0) return false;
  context_ = std::move(context);
  // av_parser_init returns null for a codec that has no parser; decode takes its whole-block path
  // in that case.
  parser_.reset(library().av_parser_init(id));
  output_ = output;
  blockAlign_ = format.blockAlign;
  // Room for source data is two seconds at the output's byte rate: 352800 bytes when that rate is
  // 176400. The padding lies beyond this capacity, so decode can zero it even when the buffer is
  // full.
  sourceCapacity_ = static_cast<std::size_t>(2 * output.averageBytesPerSecond());
  source_.assign(sourceCapacity_ + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  sourceFill_ = 0;
  decodedLimit_ = static_cast<std::size_t>(kDecodedSeconds * output.averageBytesPerSecond());
  decoded_.clear();
  decodedStart_ = 0;
  return true;
}

void AudioDecompressor::insertSourceData(const uint8_t* data, std::size_t count) {
  std::memcpy(reserveSourceData(count), data, count);
  commitSourceData(count);
}

// Returns the place after the bytes already waiting; they count only once commitSourceData is
// called. The check subtracts from the capacity instead of adding to the fill, so a huge count
// cannot wrap around, but it relies on the fill never exceeding the capacity. After close the
// capacity is 0 and a non-zero count throws.
uint8_t* AudioDecompressor::reserveSourceData(std::size_t count) {
  if (count > sourceCapacity_ - sourceFill_)
    throw System::makeException("Media::AudioDecompressor::insertSourceData",
                                "not enough source buffer.");
  return source_.data() + sourceFill_;
}

void AudioDecompressor::decode() {
  if (!context_) return;
  // The parser and the decoders read a little past the end of what they are given.
  std::memset(source_.data() + sourceFill_, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  std::size_t consumed = 0;
  if (parser_) {
    while (consumed < sourceFill_) {
      uint8_t* packet = nullptr;
      int packetSize = 0;
      const int available = static_cast<int>(std::min<std::size_t>(sourceFill_ - consumed, INT_MAX));
      const int used = library().av_parser_parse2(parser_.get(), context_.get(), &packet,
                                                  &packetSize, source_.data() + consumed,
                                                  available, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      if (used < 0) break;
      // The parser keeps the part of a frame it has seen so far, so consumed bytes may leave
      // source_ even when no packet came out.
      consumed += static_cast<std::size_t>(used);
      if (packetSize > 0) sendPacket(packet, packetSize);
      // Without progress in either input or output, another turn would repeat forever.
      if (used == 0 && packetSize == 0) break;
    }
  } else {
    // Only whole blocks: a block cut at the end of a chunk waits for the rest.
    const std::size_t usable =
        blockAlign_ > 0 ? sourceFill_ / blockAlign_ * blockAlign_ : sourceFill_;
    // The largest multiple of the block size within 64 KiB, but at least one block. With blocks of
    // 2304 bytes that is 28 x 2304 = 64512; of 5000 waiting bytes, 4608 are usable and 392 stay.
    const std::size_t step =
        blockAlign_ > 0 ? std::max<std::size_t>(kPacketBytes / blockAlign_, 1) * blockAlign_
                        : kPacketBytes;
    while (consumed < usable) {
      const std::size_t size = std::min(usable - consumed, step);
      sendPacket(source_.data() + consumed, static_cast<int>(size));
      consumed += size;
    }
  }
  // The unconsumed tail moves to the front for the next insert; the two ranges may overlap, hence
  // memmove.
  std::memmove(source_.data(), source_.data() + consumed, sourceFill_ - consumed);
  sourceFill_ -= consumed;
}

void AudioDecompressor::sendPacket(const uint8_t* data, int size) {
  packet_->data = const_cast<uint8_t*>(data);  // libavcodec copies a packet it does not own
  packet_->size = size;
  const int sent = library().avcodec_send_packet(context_.get(), packet_.get());
  // packet_ only borrows bytes of source_ or the parser, so it must not keep pointing at them once
  // the call is over.
  packet_->data = nullptr;
  packet_->size = 0;
  // A damaged frame, or a false start found by the parser after a jump into the middle of
  // the stream, is left out: the decoder picks up again at the next good frame.
  if (sent == AVERROR_INVALIDDATA) return;
  if (sent < 0)
    throw System::makeFormattedException(kDecodePlace, "avcodec_send_packet failed.",
                                         "AVERROR = %d", sent);
  // One packet may yield several frames or none. Reading until EAGAIN leaves the decoder ready for
  // the next packet; otherwise a later send could return EAGAIN, which is thrown as an error
  // above.
  for (;;) {
    const int received = library().avcodec_receive_frame(context_.get(), frame_.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
    if (received == AVERROR_INVALIDDATA) continue;
    if (received < 0)
      throw System::makeFormattedException(kDecodePlace, "avcodec_receive_frame failed.",
                                           "AVERROR = %d", received);
    appendSamples(*frame_);
    library().av_frame_unref(frame_.get());
  }
}

void AudioDecompressor::appendSamples(const AVFrame& frame) {
  const int channels = frame.ch_layout.nb_channels;
  if (frame.nb_samples <= 0 || channels <= 0 || frame.sample_rate <= 0) return;
  // The resampler is built from what the decoder actually delivers, not from the stream header,
  // and rebuilt whenever sample format, rate or channel count changes.
  if (!resample_ || frame.format != resampleFormat_ || frame.sample_rate != resampleRate_ ||
      channels != resampleChannels_) {
    resample_.reset();
    AVChannelLayout inputLayout{};
    AVChannelLayout outputLayout{};
    library().av_channel_layout_default(&inputLayout, channels);
    library().av_channel_layout_default(&outputLayout, output_.channels);
    SwrContext* created = nullptr;
    const int made = library().swr_alloc_set_opts2(
        &created, &outputLayout, AV_SAMPLE_FMT_S16, output_.samplingRate, &inputLayout,
        static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    // Ownership is taken before the result is checked, so a resampler that fails to initialise is
    // freed. The layouts are released on success and failure alike.
    resample_.reset(created);
    library().av_channel_layout_uninit(&inputLayout);
    library().av_channel_layout_uninit(&outputLayout);
    if (made < 0 || !resample_ || library().swr_init(resample_.get()) < 0) {
      resample_.reset();
      throw System::makeFormattedException(kDecodePlace, "swr_init failed.",
                                           "format = %d, rate = %d, ch = %d", frame.format,
                                           frame.sample_rate, channels);
    }
    resampleFormat_ = frame.format;
    resampleRate_ = frame.sample_rate;
    resampleChannels_ = channels;
  }
  // An upper bound in samples per channel, including those the resampler still holds from earlier
  // frames.
  const int capacity = library().swr_get_out_samples(resample_.get(), frame.nb_samples);
  if (capacity <= 0) return;
  const std::size_t frameBytes = static_cast<std::size_t>(output_.blockAlign());
  // Taken bytes are dropped before more are added, so the buffer holds only what waits.
  if (decodedStart_ > 0) {
    decoded_.erase(decoded_.begin(), decoded_.begin() + static_cast<std::ptrdiff_t>(decodedStart_));
    decodedStart_ = 0;
  }
  const std::size_t wanted = static_cast<std::size_t>(capacity) * frameBytes;
  // A frame that might pass the limit is skipped whole, before the resampler sees its samples.
  if (decoded_.size() + wanted > decodedLimit_) return;
  const std::size_t before = decoded_.size();
  decoded_.resize(before + wanted);
  uint8_t* target = decoded_.data() + before;
  const int converted = library().swr_convert(resample_.get(), &target, capacity,
                                              const_cast<const uint8_t**>(frame.extended_data),
                                              frame.nb_samples);
  // Trims the reserved room to what was written; a failed conversion counts as 0. With 4-byte
  // output frames, a capacity of 1200 and 1152 converted, 4608 of the 4800 bytes remain.
  decoded_.resize(before + static_cast<std::size_t>(std::max(converted, 0)) * frameBytes);
}

// May return less than asked for, down to 0. Taking bytes only advances decodedStart_; the storage
// is compacted by the next appendSamples, or cleared here once everything is taken.
std::size_t AudioDecompressor::takeDecoded(uint8_t* target, std::size_t count) {
  const std::size_t taken = std::min(count, pendingBytes());
  if (taken > 0) std::memcpy(target, decoded_.data() + decodedStart_, taken);
  decodedStart_ += taken;
  if (decodedStart_ == decoded_.size()) {
    decoded_.clear();
    decodedStart_ = 0;
  }
  return taken;
}

void AudioDecompressor::reset() {
  sourceFill_ = 0;
  decoded_.clear();
  decodedStart_ = 0;
  if (context_) library().avcodec_flush_buffers(context_.get());
  // The parser is replaced to lose its partial frame. context_ can be read here because open sets
  // it before the parser and close clears both.
  if (parser_) parser_.reset(library().av_parser_init(context_->codec_id));
  if (resample_) library().swr_init(resample_.get());  // drops the samples it still holds
}

// Returns to the unopened state and may be called repeatedly; open starts with it. The output
// format, block size and decoded limit keep old values until the next successful open.
void AudioDecompressor::close() {
  resample_.reset();
  parser_.reset();
  context_.reset();
  frame_.reset();
  packet_.reset();
  source_.clear();
  source_.shrink_to_fit();
  sourceFill_ = 0;
  sourceCapacity_ = 0;
  decoded_.clear();
  decodedStart_ = 0;
  // No valid sample format is -1, so these values match no real frame.
  resampleFormat_ = -1;
  resampleRate_ = 0;
  resampleChannels_ = 0;
}

}  // namespace Media
