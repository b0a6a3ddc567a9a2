#include "media/ffmpeg/frame_converter.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <thread>

#include "system/band_helpers.h"

namespace Media::Ffmpeg {
namespace {

// Frames from this size up are packed by several threads.
constexpr int64_t kBandedPixels = 1280 * 720;
constexpr unsigned kMaxBands = 4;

// Rows [first, end) of planar 4:2:0 as YUY2 pairs (Y0, Cb, Y1, Cr): each chroma row serves the
// two luma rows beside it, as the point-sampling converter does, byte for byte.
void packYuv420Rows(const AVFrame* frame, uint8_t* pixels, int pitch, int width, int first,
                    int end) {
  const int pairs = width / 2;
  for (int y = first; y < end; ++y) {
    const uint8_t* luma = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
    const uint8_t* cb = frame->data[1] + static_cast<ptrdiff_t>(y / 2) * frame->linesize[1];
    const uint8_t* cr = frame->data[2] + static_cast<ptrdiff_t>(y / 2) * frame->linesize[2];
    uint8_t* out = pixels + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < pairs; ++x) {
      out[4 * x] = luma[2 * x];
      out[4 * x + 1] = cb[x];
      out[4 * x + 2] = luma[2 * x + 1];
      out[4 * x + 3] = cr[x];
    }
  }
}

// Planar 4:2:0 of the frame's own size into YUY2 in bands of rows on several threads
// (system/band_helpers.h): a 1080p frame packs in a fraction of the time on one.
void packYuv420(const AVFrame* frame, uint8_t* pixels, int pitch) {
  const int width = frame->width;
  const int height = frame->height;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned bands =
      static_cast<int64_t>(width) * height >= kBandedPixels ? std::min(kMaxBands, cores) : 1;
  // Bands of whole chroma rows (an even number of luma rows).
  const int pairRows = height / 2;
  const auto bandStart = [&](uint32_t band) {
    return static_cast<int>(static_cast<int64_t>(pairRows) * band / bands) * 2;
  };
  System::runBands(bands, bands, [&](uint32_t band) {
    packYuv420Rows(frame, pixels, pitch, width, bandStart(band), bandStart(band + 1));
  });
}

bool packsDirectly(const AVFrame* frame, int width, int height, AVPixelFormat format) {
  return format == AV_PIX_FMT_YUYV422 && frame->format == AV_PIX_FMT_YUV420P &&
         frame->width == width && frame->height == height && width % 2 == 0 &&
         height % 2 == 0 && width > 0 && height > 0;
}

}  // namespace

void FrameConverter::convert(const AVFrame* frame, uint8_t* pixels, int pitch, int width,
                             int height, AVPixelFormat format, std::string_view place) {
  if (packsDirectly(frame, width, height, format)) {
    packYuv420(frame, pixels, pitch);
    return;
  }
  // Without scaling, point sampling lets the converter take its direct format-to-format
  // routines (planar 4:2:0 to YUY2 costs a twentieth of the filtered path at 1080p); a frame
  // whose size changed mid-stream is scaled with a proper filter.
  const bool sameSize = frame->width == width && frame->height == height;
  context_.reset(library().sws_getCachedContext(
      context_.release(), frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
      width, height, format, sameSize ? SWS_POINT : SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!context_) throw makeError("sws_getCachedContext", place, AVERROR(EINVAL));
  uint8_t* const planes[4] = {pixels, nullptr, nullptr, nullptr};
  const int pitches[4] = {pitch, 0, 0, 0};
  const int rows = library().sws_scale(context_.get(), frame->data, frame->linesize, 0,
                                       frame->height, planes, pitches);
  if (rows <= 0) throw makeError("sws_scale", place, rows < 0 ? rows : AVERROR(EINVAL));
}

}  // namespace Media::Ffmpeg
