#pragma once

// FFmpeg's libraries, loaded when the first movie, sound or codec needs them rather than when
// the program starts. Together they bring about 140 shared libraries (network protocols,
// encoders, their own dependencies): loading them costs a start about 0.05 s and 16 MB of
// resident memory, which a project without media never needs.
//
// The program calls FFmpeg only through the table below. The first call to library() loads
// libavformat, libswscale and libswresample (each with the libraries it needs) under the
// major versions the program was built against, and looks every function up; until that
// succeeds nothing of FFmpeg is in the process.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <span>
#include <string>
#include <string_view>

// Every FFmpeg function the program calls.
#define VELUMO_FFMPEG_FUNCTIONS(X)   \
  X(av_buffer_create)                \
  X(av_buffer_unref)                 \
  X(av_channel_layout_compare)       \
  X(av_channel_layout_copy)          \
  X(av_channel_layout_default)       \
  X(av_channel_layout_uninit)        \
  X(av_codec_get_id)                 \
  X(av_demuxer_iterate)              \
  X(av_dict_free)                    \
  X(av_dict_set)                     \
  X(av_dict_set_int)                 \
  X(av_find_best_stream)             \
  X(av_frame_alloc)                  \
  X(av_frame_free)                   \
  X(av_frame_get_buffer)             \
  X(av_frame_unref)                  \
  X(av_freep)                        \
  X(av_get_pix_fmt_name)             \
  X(av_index_search_timestamp)       \
  X(av_log_format_line2)             \
  X(av_log_set_callback)             \
  X(av_mallocz)                      \
  X(av_max_alloc)                    \
  X(av_new_packet)                   \
  X(av_packet_alloc)                 \
  X(av_packet_free)                  \
  X(av_packet_unref)                 \
  X(av_parser_close)                 \
  X(av_parser_init)                  \
  X(av_parser_parse2)                \
  X(av_pix_fmt_desc_get)             \
  X(av_read_frame)                   \
  X(av_rescale)                      \
  X(av_rescale_q)                    \
  X(av_seek_frame)                   \
  X(av_strerror)                     \
  X(avcodec_alloc_context3)          \
  X(avcodec_default_get_buffer2)     \
  X(avcodec_default_get_format)      \
  X(avcodec_find_decoder)            \
  X(avcodec_flush_buffers)           \
  X(avcodec_free_context)            \
  X(avcodec_open2)                   \
  X(avcodec_parameters_to_context)   \
  X(avcodec_receive_frame)           \
  X(avcodec_send_packet)             \
  X(avformat_alloc_context)          \
  X(avformat_close_input)            \
  X(avformat_find_stream_info)       \
  X(avformat_get_riff_audio_tags)    \
  X(avformat_get_riff_video_tags)    \
  X(avformat_index_get_entries_count) \
  X(avformat_index_get_entry)        \
  X(avformat_open_input)             \
  X(swr_alloc_set_opts2)             \
  X(swr_convert)                     \
  X(swr_free)                        \
  X(swr_get_out_samples)             \
  X(swr_init)                        \
  X(sws_freeContext)                 \
  X(sws_getCachedContext)            \
  X(sws_getCoefficients)             \
  X(sws_getContext)                  \
  X(sws_isSupportedInput)            \
  X(sws_scale)                       \
  X(sws_setColorspaceDetails)

namespace Media::Ffmpeg {

// The functions, each under its own name and with its own type.
struct Library {
#define VELUMO_FFMPEG_MEMBER(name) decltype(&::name) name = nullptr;
  VELUMO_FFMPEG_FUNCTIONS(VELUMO_FFMPEG_MEMBER)
#undef VELUMO_FFMPEG_MEMBER
};

// The file names the libraries are loaded under: the major versions of the headers the
// program was built with, as the packages install them ("libavformat.so.59" and so on).
std::span<const std::string> libraryFiles();

// The table, loaded on the first call; later calls return it at once, from any thread.
// A library that cannot be loaded or a function missing from it throws the program's error
// naming it ("FFmpeg could not be loaded."), and the next call tries again; nothing is kept
// of a failed attempt.
const Library& library();

// The table when library() has loaded it, else null; never loads and never throws, for
// destructors that release what only a loaded library can have made.
const Library* loadedLibrary() noexcept;

// Loads the table from the given files, looking each function up in them in order. For
// library() and its tests; throws as library() does.
Library loadLibrary(std::span<const std::string> files, std::string_view place);

}  // namespace Media::Ffmpeg
