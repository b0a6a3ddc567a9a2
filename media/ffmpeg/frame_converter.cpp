#include "media/ffmpeg/frame_converter.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <thread>

#include "system/band_helpers.h"

namespace Media::Ffmpeg {
namespace {

// Frames from this size up are packed by several threads.
constexpr int64_t kBandedPixels = 1280 * 720;
constexpr unsigned kMaxBands = 4;

// Planar Y, Cb, Cr with chroma halved across: how many luma rows share one chroma row when
// packed here, as a shift (0 for 4:2:2, 1 for 4:2:0), or -1 for a format left to libswscale.
// These are the formats libswscale packs into YUY2 with its direct routines, which stop at
// the last whole pair (the half-used pair of an odd width stays as it was) and, for a width
// that is not a multiple of 16, write up to 28 bytes past the end of the last row; packed
// here, the bytes are the same, that pair is written too and nothing else. 4:2:0 chroma
// rows are taken as they are only with point sampling: a filtered conversion interpolates
// them, and libswscale's filtered path writes every pair itself.
int chromaRowShift(int format, int sameSizeFlags) {
  switch (format) {
    case AV_PIX_FMT_YUV422P:
      return 0;
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVA420P:
      return sameSizeFlags == SWS_POINT ? 1 : -1;
    default:
      return -1;
  }
}

// Rows [first, end) of the frame as YUY2 pairs (Y0, Cb, Y1, Cr): each chroma row serves the
// luma rows beside it, as the point-sampling converter does, byte for byte. The last pair of
// an odd width holds the last column's luma twice.
void packRows(const AVFrame* frame, int rowShift, uint8_t* pixels, int pitch, int width,
              int first, int end) {
  const int pairs = width / 2;
  for (int y = first; y < end; ++y) {
    const uint8_t* luma = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
    const uint8_t* cb = frame->data[1] + static_cast<ptrdiff_t>(y >> rowShift) * frame->linesize[1];
    const uint8_t* cr = frame->data[2] + static_cast<ptrdiff_t>(y >> rowShift) * frame->linesize[2];
    uint8_t* out = pixels + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < pairs; ++x) {
      out[4 * x] = luma[2 * x];
      out[4 * x + 1] = cb[x];
      out[4 * x + 2] = luma[2 * x + 1];
      out[4 * x + 3] = cr[x];
    }
    if (width % 2 != 0) {
      uint8_t* last = out + 4 * pairs;
      last[0] = luma[width - 1];
      last[1] = cb[pairs];
      last[2] = luma[width - 1];
      last[3] = cr[pairs];
    }
  }
}

// The frame at its own size into YUY2 in bands of rows on several threads
// (system/band_helpers.h): a 1080p frame packs in a fraction of the time on one.
void packPairs(const AVFrame* frame, int rowShift, uint8_t* pixels, int pitch) {
  const int width = frame->width;
  const int height = frame->height;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned bands =
      static_cast<int64_t>(width) * height >= kBandedPixels ? std::min(kMaxBands, cores) : 1;
  // Bands of whole chroma rows (an even number of luma rows); the last band takes the odd
  // last row of an odd height.
  const int pairRows = height / 2;
  const auto bandStart = [&](uint32_t band) {
    if (band == bands) return height;
    return static_cast<int>(static_cast<int64_t>(pairRows) * band / bands) * 2;
  };
  System::runBands(bands, bands, [&](uint32_t band) {
    packRows(frame, rowShift, pixels, pitch, width, bandStart(band), bandStart(band + 1));
  });
}

// A frame already in YUY2 at the output's size: its rows of whole pairs, copied. (libswscale
// copies rows of differing pitches as the largest multiple of the width in bytes that fits
// both, which for an odd width stops two bytes short of the last pair's end.)
void copyPairs(const AVFrame* frame, uint8_t* pixels, int pitch) {
  const std::size_t rowBytes = (static_cast<std::size_t>(frame->width) + 1) / 2 * 4;
  for (int y = 0; y < frame->height; ++y)
    std::memcpy(pixels + static_cast<ptrdiff_t>(y) * pitch,
                frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0], rowBytes);
}

}  // namespace

FrameConverter::FrameConverter(int sameSizeFlags) : sameSizeFlags_(sameSizeFlags) {}

void FrameConverter::convert(const AVFrame* frame, uint8_t* pixels, int pitch, int width,
                             int height, AVPixelFormat format, std::string_view place) {
  const bool sameSize = frame->width == width && frame->height == height;
  if (sameSize && format == AV_PIX_FMT_YUYV422 && width > 0 && height > 0) {
    if (frame->format == AV_PIX_FMT_YUYV422) {
      copyPairs(frame, pixels, pitch);
      return;
    }
    const int rowShift = chromaRowShift(frame->format, sameSizeFlags_);
    if (rowShift >= 0) {
      packPairs(frame, rowShift, pixels, pitch);
      return;
    }
  }
  // A frame whose size changed mid-stream is scaled with a proper filter.
  context_.reset(library().sws_getCachedContext(
      context_.release(), frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
      width, height, format, sameSize ? sameSizeFlags_ : SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!context_) throw makeError("sws_getCachedContext", place, AVERROR(EINVAL));
  uint8_t* const planes[4] = {pixels, nullptr, nullptr, nullptr};
  const int pitches[4] = {pitch, 0, 0, 0};
  const int rows = library().sws_scale(context_.get(), frame->data, frame->linesize, 0,
                                       frame->height, planes, pitches);
  if (rows <= 0) throw makeError("sws_scale", place, rows < 0 ? rows : AVERROR(EINVAL));
}

}  // namespace Media::Ffmpeg
