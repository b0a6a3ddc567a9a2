#pragma once

// Owning handles for the FFmpeg objects the readers keep, so that every context, frame and
// packet is released on every path, exceptions included.
#include <cstddef>
#include <memory>
#include <string_view>

#include "media/ffmpeg/ffmpeg_library.h"
#include "system/exception.h"

namespace Media::Ffmpeg {

struct FormatContextDeleter {
  void operator()(AVFormatContext* context) const { library().avformat_close_input(&context); }
};
struct CodecContextDeleter {
  void operator()(AVCodecContext* context) const { library().avcodec_free_context(&context); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { library().av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { library().av_packet_free(&packet); }
};
struct ScaleContextDeleter {
  void operator()(SwsContext* context) const { library().sws_freeContext(context); }
};
struct ResampleContextDeleter {
  void operator()(SwrContext* context) const { library().swr_free(&context); }
};

using FormatContext = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using ScaleContext = std::unique_ptr<SwsContext, ScaleContextDeleter>;
using ResampleContext = std::unique_ptr<SwrContext, ResampleContextDeleter>;

// A new frame or packet; an allocation failure throws the out-of-memory error.
Frame makeFrame(std::string_view place);
Packet makePacket(std::string_view place);

// The failure of an FFmpeg call as the program's error: the call's name, the place and a
// code that carries the errno behind the FFmpeg error when there is one.
System::Exception makeError(std::string_view call, std::string_view place, int error);

// The largest block FFmpeg may allocate at once: a picture of 16384 x 16384 pixels of four
// bytes (the largest still image decoded through it) with its row padding; every video frame
// the readers accept (at most 2^26 pixels of at most eight bytes) is smaller. Without it a
// demuxer allocates and clears whatever size a forged header names, up to 2 GB for a file of
// a hundred bytes (a RIFF INFO tag, for one).
inline constexpr std::size_t kLargestLibraryBlock = (std::size_t{1} << 30) + (std::size_t{1} << 20);

// Loads FFmpeg (ffmpeg_library.h) if it is not yet loaded, prepared for files from anywhere:
// its own warnings and errors go to the program's log instead of the terminal, and no single
// allocation goes above kLargestLibraryBlock. Throws when it cannot be loaded.
inline void prepareLibrary() { library(); }

}  // namespace Media::Ffmpeg
