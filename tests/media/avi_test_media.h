#pragma once
// Frames and sound with known values for the AVI reader's tests: uncompressed bitmap frames
// whose every pixel tells its frame and place, YUY2 frames whose every sample does, and
// interleaved PCM whose samples tell their position. No test framework is needed.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/image/image_buffer.h"
#include "media/avi_test_writer.h"
#include "media/input/input_file.h"

namespace AviTest {

// The colour of pixel (x, y) (top row 0) of frame `frame`, as B, G, R.
struct Bgr {
  uint8_t b, g, r;
};
inline Bgr pixelOf(int frame, int x, int y) {
  return {static_cast<uint8_t>(10 * x + frame), static_cast<uint8_t>(20 * y + frame),
          static_cast<uint8_t>(7 * frame + 1)};
}

// One uncompressed frame of 24 or 32 bits: rows bottom-up, each padded to 4 bytes.
inline std::string rgbFrame(int frame, int width, int height, int bitCount) {
  const int bytes = bitCount / 8;
  const int stride = (width * bytes + 3) & ~3;
  std::string data(static_cast<std::size_t>(stride) * height, '\0');
  for (int y = 0; y < height; ++y) {
    char* row = data.data() + static_cast<std::size_t>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      const Bgr p = pixelOf(frame, x, y);
      row[x * bytes + 0] = static_cast<char>(p.b);
      row[x * bytes + 1] = static_cast<char>(p.g);
      row[x * bytes + 2] = static_cast<char>(p.r);
      if (bytes == 4) row[x * bytes + 3] = static_cast<char>(0x80 + frame);
    }
  }
  return data;
}

// A video stream of `count` uncompressed frames.
inline VideoStream rgbVideo(int count, int width, int height, int bitCount) {
  VideoStream video;
  video.width = width;
  video.height = height;
  video.bitCount = static_cast<uint16_t>(bitCount);
  for (int f = 0; f < count; ++f) video.frames.push_back(rgbFrame(f, width, height, bitCount));
  return video;
}

// A YUY2 sample of frame `frame`: luma of pixel (x, y), or Cb / Cr of pair `x` of row y.
enum class Sample { Luma, Cb, Cr };
inline uint8_t yuy2SampleOf(Sample sample, int frame, int x, int y) {
  switch (sample) {
    case Sample::Luma:
      return static_cast<uint8_t>(16 + (5 * x + 7 * y + 11 * frame) % 200);
    case Sample::Cb:
      return static_cast<uint8_t>(40 + (9 * x + 3 * y + 13 * frame) % 180);
    case Sample::Cr:
      break;
  }
  return static_cast<uint8_t>(60 + (7 * x + 5 * y + 17 * frame) % 170);
}

// One YUY2 frame as writers store it: rows top-down of whole pairs (Y0, Cb, Y1, Cr), the last
// pair of an odd width half used (its second luma repeats the first); a row of pairs is
// always a multiple of 4 bytes, so rows carry no padding.
inline std::string yuy2Frame(int frame, int width, int height) {
  const int pairs = (width + 1) / 2;
  std::string data(static_cast<std::size_t>(pairs) * 4 * height, '\0');
  for (int y = 0; y < height; ++y)
    for (int p = 0; p < pairs; ++p) {
      char* pair = data.data() + (static_cast<std::size_t>(y) * pairs + p) * 4;
      const int second = std::min(2 * p + 1, width - 1);
      pair[0] = static_cast<char>(yuy2SampleOf(Sample::Luma, frame, 2 * p, y));
      pair[1] = static_cast<char>(yuy2SampleOf(Sample::Cb, frame, p, y));
      pair[2] = static_cast<char>(yuy2SampleOf(Sample::Luma, frame, second, y));
      pair[3] = static_cast<char>(yuy2SampleOf(Sample::Cr, frame, p, y));
    }
  return data;
}

// The first pixel of a YUY2 image that differs from frame `frame`'s samples (each pixel's
// luma and the chroma of its pair, the last column of an odd width included), described, or
// nothing when every pixel matches.
inline std::string yuy2Mismatch(const Media::ImageBuffer& image, int frame) {
  if (image.format != Plugin::PixelFormat::kYuy2) return "not a YUY2 image";
  const char* const names[] = {"luma", "Cb", "Cr"};
  for (int y = 0; y < static_cast<int>(image.height); ++y)
    for (int x = 0; x < static_cast<int>(image.width); ++x) {
      const uint8_t* pair = image.row(static_cast<uint32_t>(y)) + x / 2 * 4;
      const uint8_t got[] = {pair[x % 2 * 2], pair[1], pair[3]};
      const uint8_t want[] = {yuy2SampleOf(Sample::Luma, frame, x, y),
                              yuy2SampleOf(Sample::Cb, frame, x / 2, y),
                              yuy2SampleOf(Sample::Cr, frame, x / 2, y)};
      for (int i = 0; i < 3; ++i)
        if (got[i] != want[i])
          return "frame " + std::to_string(frame) + ": " + names[i] + " at " + std::to_string(x) +
                 "," + std::to_string(y) + " is " + std::to_string(got[i]) + ", not " +
                 std::to_string(want[i]);
    }
  return {};
}

// Sample `index` of channel `channel` in the test's 16-bit sound: distinct in every place.
inline int16_t sampleOf(int64_t index, int channel) {
  return static_cast<int16_t>((index * 7 + channel * 1000) % 30000 - 15000);
}

// `count` sample frames of 16-bit stereo from sample frame `first` on, interleaved.
inline std::string pcm16Stereo(int64_t first, int64_t count) {
  std::string data(static_cast<std::size_t>(count) * 4, '\0');
  for (int64_t i = 0; i < count; ++i)
    for (int c = 0; c < 2; ++c) {
      const int16_t value = sampleOf(first + i, c);
      std::memcpy(data.data() + (i * 2 + c) * 2, &value, 2);
    }
  return data;
}

// The sound of `total` sample frames cut into chunks of `perChunk` sample frames.
inline std::vector<std::string> pcm16StereoChunks(int64_t total, int64_t perChunk) {
  std::vector<std::string> chunks;
  for (int64_t first = 0; first < total; first += perChunk)
    chunks.push_back(pcm16Stereo(first, std::min(perChunk, total - first)));
  return chunks;
}

}  // namespace AviTest
