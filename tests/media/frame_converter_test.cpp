// The media readers' frame converter: planar 4:2:0 and 4:2:2 frames go out as YUY2 byte for
// byte as the point-sampling converter of libswscale packs them, whatever the size (small
// frames on one thread, large ones in bands), and other frames still go through libswscale.
// Every pixel of every source format comes from the picture, the last column of an odd width
// and the last row of an odd height included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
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
  for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
    const bool halfRows = (plane == 1 || plane == 2) &&
                          (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVA420P);
    const int rows = halfRows ? (height + 1) / 2 : height;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < frame->linesize[plane]; ++x)
        frame->data[plane][y * frame->linesize[plane] + x] =
            static_cast<uint8_t>(x * 7 + y * 13 + plane * 101);
  }
  return frame;
}

// What libswscale writes for the frame at its own size with point sampling. Its direct
// routines write up to 28 bytes past the last row: the buffer has room for them.
std::vector<uint8_t> referenceYuy2(const AVFrame& frame, int pitch) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(pitch) * frame.height + 64, 0xEE);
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
      {AV_PIX_FMT_YUV420P, 17, 9, 2},        // odd sizes
      {AV_PIX_FMT_YUV420P, 1281, 721, 0},    // odd sizes in bands
      {AV_PIX_FMT_YUV420P, 9, 5, 0},         // less than a vector of libswscale's own
      {AV_PIX_FMT_YUVA420P, 17, 9, 0},       // the alpha plane is dropped
      {AV_PIX_FMT_YUV422P, 1280, 720, 0},    // 4:2:2: one chroma row a row
      {AV_PIX_FMT_YUV422P, 17, 9, 0},
      {AV_PIX_FMT_YUV422P, 30, 2, 0},
      {AV_PIX_FMT_YUV444P, 16, 8, 0},        // another format: libswscale's own path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << av_get_pix_fmt_name(c.format) << ' ' << c.width << 'x'
                                    << c.height);
    const Frame frame = makeFrame(c.format, c.width, c.height);
    const int pitch = (c.width + 1) / 2 * 4 + c.extraPitch;
    const std::vector<uint8_t> expected = referenceYuy2(*frame, pitch);
    // Padding bytes are not part of the picture: only the whole pairs are compared (libswscale
    // leaves the last pair of an odd width unwritten; the next test checks it).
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
    // Nothing is written past the last row.
    const auto end = pixels.begin() + static_cast<std::ptrdiff_t>(pitch) * c.height;
    EXPECT_EQ(std::count(end, pixels.end(), 0xEE), pixels.end() - end);
  }
}

// ---- Every pixel of every source format ----

struct Rgb {
  int r, g, b;
};

// The test picture: a grey ramp from pixel to pixel with a tint that changes only slowly
// across the first columns. The tint is what chroma holds, so a format's chroma samples (shared
// by neighbours, and placed between them by each converter in its own way) differ little
// from any pixel's own, while the luma is every pixel's own. All of it lies well inside the
// range, far from what stale bytes of 0 or 255 show.
Rgb pictureAt(int x, int y) {
  const int level = 70 + std::min(3 * x, 60) + std::min(2 * y, 40);
  const int tint = std::min(x, 40) / 2;
  return {level + 30 - tint, level, level - 20 + tint};
}

// A frame of the format holding the test picture. Formats libswscale can write get it
// converted from RGB at the next even size and then cut to their own, so that every chroma
// sample stands for whole pixels (converted at an odd size, a corner sample can take a
// colour of its own); the few formats it only reads get a palette or smooth sample values.
Frame pictureFrame(AVPixelFormat format, int width, int height) {
  const int evenWidth = width + width % 2;
  const int evenHeight = height + height % 2;
  Frame frame(av_frame_alloc());
  frame->format = format;
  frame->width = evenWidth;
  frame->height = evenHeight;
  EXPECT_EQ(av_frame_get_buffer(frame.get(), 64), 0);
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  if (format == AV_PIX_FMT_PAL8) {
    auto* palette = reinterpret_cast<uint32_t*>(frame->data[1]);
    for (int i = 0; i < 256; ++i) {
      const Rgb c{90 + i / 3, 170 - i / 4, 100 + i / 2};
      palette[i] = 0xFF000000u | static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b);
    }
    for (int y = 0; y < evenHeight; ++y)
      for (int x = 0; x < evenWidth; ++x)
        frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(std::min(4 * x + 3 * y, 255));
  } else if (!sws_isSupportedOutput(format)) {
    // Bayer mosaics and packed 10-bit 4:2:2: every byte of a row from the place it is at.
    for (int y = 0; y < evenHeight; ++y)
      for (int i = 0; i < frame->linesize[0]; ++i)
        frame->data[0][y * frame->linesize[0] + i] = static_cast<uint8_t>(100 + std::min(i / 4 + y, 100));
  } else {
    // libswscale's vector code reads past the last row of what it converts: room after it.
    std::vector<uint8_t> rgb(static_cast<std::size_t>(evenWidth) * evenHeight * 3 + 64);
    for (int y = 0; y < evenHeight; ++y)
      for (int x = 0; x < evenWidth; ++x) {
        const Rgb c = pictureAt(x, y);
        uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * evenWidth + x) * 3;
        p[0] = static_cast<uint8_t>(c.r);
        p[1] = static_cast<uint8_t>(c.g);
        p[2] = static_cast<uint8_t>(c.b);
      }
    SwsContext* context = sws_getContext(evenWidth, evenHeight, AV_PIX_FMT_RGB24, evenWidth,
                                         evenHeight, format, SWS_POINT, nullptr, nullptr, nullptr);
    EXPECT_NE(context, nullptr) << descriptor->name;
    const uint8_t* const planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
    const int pitches[4] = {evenWidth * 3, 0, 0, 0};
    if (context) sws_scale(context, planes, pitches, 0, evenHeight, frame->data, frame->linesize);
    sws_freeContext(context);
  }
  frame->width = width;
  frame->height = height;
  return frame;
}

// FFmpeg's own conversion of the frame to RGB at width x height, three bytes a pixel, or
// nothing when it refuses the frame. Its exact routines are asked for (the fast planar-YUV
// ones have odd-size quirks of their own), into rows with room after them (its Bayer routines
// write a pixel past an odd width), and a buffer filled twice with different bytes shows that
// it writes every pixel.
std::vector<uint8_t> referenceRgb(const AVFrame& frame, int width, int height) {
  const bool sameSize = frame.width == width && frame.height == height;
  const int flags = (sameSize ? SWS_POINT : SWS_BICUBIC) | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;
  SwsContext* context = sws_getContext(frame.width, frame.height,
                                       static_cast<AVPixelFormat>(frame.format), width, height,
                                       AV_PIX_FMT_RGB24, flags, nullptr, nullptr, nullptr);
  EXPECT_NE(context, nullptr);
  if (!context) return {};
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  const int pitch = width * 3 + 16;
  std::vector<uint8_t> filled[2];
  bool converted = true;
  for (int fill = 0; fill < 2; ++fill) {
    std::vector<uint8_t> rows(static_cast<std::size_t>(pitch) * height, fill == 0 ? 0x00 : 0xFF);
    uint8_t* const planes[4] = {rows.data(), nullptr, nullptr, nullptr};
    const int pitches[4] = {pitch, 0, 0, 0};
    converted = converted &&
                sws_scale(context, frame.data, frame.linesize, 0, frame.height, planes, pitches) > 0;
    for (int y = 0; y < height; ++y) {
      const auto row = rows.begin() + static_cast<std::ptrdiff_t>(y) * pitch;
      filled[fill].insert(filled[fill].end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }
  }
  sws_freeContext(context);
  if (!converted) return {};
  EXPECT_EQ(filled[0], filled[1]) << "the reference left pixels unwritten";
  return filled[0];
}

// Pixel (x, y) of a converted image as RGB: YUY2 through the limited-range BT.601 matrix that
// libswscale uses by default (the last pair of an odd width is half used: its first luma),
// B8G8R8X8 as its bytes.
Rgb convertedAt(const std::vector<uint8_t>& pixels, int pitch, AVPixelFormat format, int x, int y) {
  const uint8_t* row = pixels.data() + static_cast<std::ptrdiff_t>(y) * pitch;
  if (format == AV_PIX_FMT_BGR0) {
    const uint8_t* p = row + 4 * x;
    return {p[2], p[1], p[0]};
  }
  const uint8_t* pair = row + 4 * (x / 2);
  const double luma = 1.164 * (pair[x % 2 == 0 ? 0 : 2] - 16);
  const double cb = pair[1] - 128;
  const double cr = pair[3] - 128;
  const auto clamp = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
  return {clamp(luma + 1.596 * cr), clamp(luma - 0.392 * cb - 0.813 * cr), clamp(luma + 2.017 * cb)};
}

// The first pixel of the converted image further than `tolerance` from the reference in a
// channel, described, or nothing.
std::string firstFarPixel(const std::vector<uint8_t>& pixels, int pitch, AVPixelFormat format,
                          const std::vector<uint8_t>& want, int width, int height, int tolerance) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgb got = convertedAt(pixels, pitch, format, x, y);
      const uint8_t* w = want.data() + (static_cast<std::size_t>(y) * width + x) * 3;
      if (std::abs(got.r - w[0]) > tolerance || std::abs(got.g - w[1]) > tolerance ||
          std::abs(got.b - w[2]) > tolerance)
        return "(" + std::to_string(got.r) + ", " + std::to_string(got.g) + ", " +
               std::to_string(got.b) + ") at " + std::to_string(x) + "," + std::to_string(y) +
               " where FFmpeg gives (" + std::to_string(w[0]) + ", " + std::to_string(w[1]) +
               ", " + std::to_string(w[2]) + ")";
    }
  return {};
}

// The reader's output for a decoder's format: RGB and palette frames stay RGB, all others
// become YUY2.
AVPixelFormat readerOutputFor(const AVPixFmtDescriptor& descriptor) {
  return descriptor.flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL) ? AV_PIX_FMT_BGR0
                                                                        : AV_PIX_FMT_YUYV422;
}

struct Size {
  int frameWidth, frameHeight;  // the decoded frame
  int width, height;            // the reader's output
};

TEST(FrameConverter, EveryPixelOfEverySourceFormatComesFromThePicture) {
  // Chroma shared by two neighbours, rounding in the matrices and the bicubic filter stay
  // within this; a byte the converter left as it was is far outside it.
  constexpr int kTolerance = 12;
  const Size sizes[] = {
      {16, 8, 16, 8},  {17, 9, 17, 9}, {17, 8, 17, 8}, {16, 9, 16, 9},
      {1, 1, 1, 1},    {3, 2, 3, 2},   {20, 12, 17, 9},  // a frame that changed size mid-stream
  };
  // The formats packed without libswscale also in bands of rows.
  const Size banded = {1281, 721, 1281, 721};
  int formats = 0;
  for (const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_next(nullptr); descriptor;
       descriptor = av_pix_fmt_desc_next(descriptor)) {
    const AVPixelFormat source = av_pix_fmt_desc_get_id(descriptor);
    if ((descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL) || !sws_isSupportedInput(source)) continue;
    ++formats;
    const AVPixelFormat output = readerOutputFor(*descriptor);
    std::vector<Size> cases(std::begin(sizes), std::end(sizes));
    if (source == AV_PIX_FMT_YUV420P || source == AV_PIX_FMT_YUVA420P ||
        source == AV_PIX_FMT_YUV422P)
      cases.push_back(banded);
    for (const Size& size : cases) {
      const Frame frame = pictureFrame(source, size.frameWidth, size.frameHeight);
      const std::vector<uint8_t> want = referenceRgb(*frame, size.width, size.height);
      const int pitch = output == AV_PIX_FMT_BGR0 ? size.width * 4 + 8 : (size.width + 1) / 2 * 4 + 8;
      // The movie reader converts at the frame's own size with point sampling, the AVI
      // decoder with a bicubic filter.
      for (const int sameSizeFlags : {SWS_POINT, SWS_BICUBIC}) {
        // The image comes from a pool and holds an earlier frame's bytes: zeros or 0xFF here.
        for (const uint8_t stale : {uint8_t{0x00}, uint8_t{0xFF}}) {
          SCOPED_TRACE(testing::Message()
                       << descriptor->name << ' ' << size.frameWidth << 'x' << size.frameHeight
                       << " to " << size.width << 'x' << size.height
                       << (sameSizeFlags == SWS_POINT ? " point" : " bicubic") << " stale "
                       << int{stale});
          std::vector<uint8_t> pixels(static_cast<std::size_t>(pitch) * size.height, stale);
          FrameConverter converter(sameSizeFlags);
          const auto convert = [&] {
            converter.convert(frame.get(), pixels.data(), pitch, size.width, size.height, output,
                              "test");
          };
          if (want.empty()) {
            // A frame FFmpeg cannot convert (a Bayer mosaic of one pixel) fails the read.
            EXPECT_THROW(convert(), std::exception);
            continue;
          }
          convert();
          EXPECT_EQ(firstFarPixel(pixels, pitch, output, want, size.width, size.height,
                                  kTolerance),
                    "");
        }
      }
    }
  }
  // The loop must have seen the decoders' formats, not an empty list.
  EXPECT_GT(formats, 100);
}

}  // namespace
