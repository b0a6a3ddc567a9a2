#pragma once
// Converts decoded frames into the reader's output format and size with libswscale.
#include <cstdint>
#include <string_view>

#include "media/ffmpeg/ffmpeg_handles.h"

namespace Media::Ffmpeg {

class FrameConverter {
 public:
  // `sameSizeFlags` are libswscale's flags for a frame that needs no scaling. Point sampling
  // (the default) lets it take its direct format-to-format routines (planar 4:2:0 to YUY2
  // costs a twentieth of the filtered path at 1080p); a frame of another size is always
  // scaled with a bicubic filter.
  explicit FrameConverter(int sameSizeFlags = SWS_POINT);

  // Writes `frame` into `pixels` (rows `pitch` bytes apart) as `width` x `height` of
  // `format`, scaling when the frame's size differs. Every pixel is written, the last column
  // of an odd width included. Failures throw with `place`.
  void convert(const AVFrame* frame, uint8_t* pixels, int pitch, int width, int height,
               AVPixelFormat format, std::string_view place);

 private:
  int sameSizeFlags_;
  ScaleContext context_;
};

}  // namespace Media::Ffmpeg
