// The movie reader's frame converter: planar 4:2:0 frames go out as YUY2 byte for byte as
// the point-sampling converter of libswscale packs them, whatever the size (small frames on
// one thread, large ones in bands), and other frames still go through libswscale.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "media/ffmpeg/frame_converter.h"

namespace {

using Media::Ffmpeg::Frame;
using Media::Ffmpeg::FrameConverter;

// A frame of the format with every sample different from its neighbours, rows padded.
Frame makeFrame(AVPixelFormat format, int width, int height) {
  Frame frame(av_frame_alloc());
  frame->format = format;
  frame->width = width;
  frame->height = height;
  EXPECT_EQ(av_frame_get_buffer(frame.get(), 64), 0);
  for (int plane = 0; plane < 3 && frame->data[plane]; ++plane) {
    const int rows = plane == 0 || format != AV_PIX_FMT_YUV420P ? height : (height + 1) / 2;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < frame->linesize[plane]; ++x)
        frame->data[plane][y * frame->linesize[plane] + x] =
            static_cast<uint8_t>(x * 7 + y * 13 + plane * 101);
  }
  return frame;
}

// What libswscale writes for the frame at its own size with point sampling.
std::vector<uint8_t> referenceYuy2(const AVFrame& frame, int pitch) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(pitch) * frame.height, 0xEE);
  SwsContext* context = sws_getContext(frame.width, frame.height,
                                       static_cast<AVPixelFormat>(frame.format), frame.width,
                                       frame.height, AV_PIX_FMT_YUYV422, SWS_POINT, nullptr,
                                       nullptr, nullptr);
  EXPECT_NE(context, nullptr);
  uint8_t* const planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
  const int pitches[4] = {pitch, 0, 0, 0};
  EXPECT_EQ(sws_scale(context, frame.data, frame.linesize, 0, frame.height, planes, pitches),
            frame.height);
  sws_freeContext(context);
  return pixels;
}

struct Case {
  AVPixelFormat format;
  int width;
  int height;
  int extraPitch;  // bytes beyond the packed row
};

TEST(FrameConverter, Yuy2MatchesThePointSamplingConverter) {
  const Case cases[] = {
      {AV_PIX_FMT_YUV420P, 16, 8, 0},        // one thread
      {AV_PIX_FMT_YUV420P, 1920, 1080, 0},   // bands of rows
      {AV_PIX_FMT_YUV420P, 1282, 722, 64},   // bands that do not divide evenly, padded rows
      {AV_PIX_FMT_YUV420P, 17, 9, 2},        // odd sizes: libswscale's own path
      {AV_PIX_FMT_YUV422P, 1280, 720, 0},    // another format: libswscale's own path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << av_get_pix_fmt_name(c.format) << ' ' << c.width << 'x'
                                    << c.height);
    const Frame frame = makeFrame(c.format, c.width, c.height);
    const int pitch = (c.width + 1) / 2 * 4 + c.extraPitch;
    const std::vector<uint8_t> expected = referenceYuy2(*frame, pitch);
    // Padding bytes are not part of the picture: only the packed rows are compared.
    std::vector<uint8_t> pixels(expected.size(), 0xEE);
    FrameConverter converter;
    converter.convert(frame.get(), pixels.data(), pitch, c.width, c.height, AV_PIX_FMT_YUYV422,
                      "test");
    const int rowBytes = c.width / 2 * 4;
    for (int y = 0; y < c.height; ++y) {
      const auto* want = expected.data() + static_cast<std::ptrdiff_t>(y) * pitch;
      const auto* got = pixels.data() + static_cast<std::ptrdiff_t>(y) * pitch;
      ASSERT_EQ(std::vector<uint8_t>(got, got + rowBytes), std::vector<uint8_t>(want, want + rowBytes))
          << "row " << y;
    }
  }
}

}  // namespace
