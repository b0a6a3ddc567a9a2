// Compressed video of AVI files, decoded through libavcodec: an RGB codec delivers 32-bit
// frames, a YUV codec YUY2 frames; random access restarts at key frames; a chunk that does
// not decode fails its read and leaves the file readable.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <utility>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "gpu/image/image_buffer.h"
#include "media/avi/avi_file_input.h"
#include "media/image/decode_room.h"
#include "media/avi_test_codec.h"
#include "media/avi_test_file.h"
#include "media/avi_test_media.h"
#include "system/log_capture.h"
#include "system/worker_thread.h"

namespace {

using namespace AviTest;

constexpr int kWidth = 8;
constexpr int kHeight = 6;

// A stream of FFV1 chunks of width x height, `bitCount` bits in its format.
VideoStream ffv1Stream(const EncodedVideo& encoded, int width, int height, uint16_t bitCount) {
  VideoStream video;
  video.handler = tag("FFV1");
  video.compression = tag("FFV1");
  video.width = width;
  video.height = height;
  video.bitCount = bitCount;
  video.frames = encoded.packets;
  video.keyFrames = encoded.keyFrames;
  video.formatExtra = encoded.extradata;
  video.chunkSuffix = "dc";
  return video;
}

// Lossless RGB frames with key frames every four: pixel values come back exactly.
VideoStream losslessVideo(int count) {
  const auto encoded =
      encodeVideo("ffv1", AV_PIX_FMT_BGRA, kWidth, kHeight, count, 4, [](AVFrame& picture, int f) {
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = picture.data[0] + y * picture.linesize[0] + x * 4;
            const Bgr c = pixelOf(f, x, y);
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            p[3] = static_cast<uint8_t>(0x80 + f);
          }
      });
  return ffv1Stream(encoded, kWidth, kHeight, 32);
}

// Motion JPEG frames of one grey each: 40 + 15 x the frame number in full-range luma.
VideoStream greyJpegVideo(int count) {
  const auto encoded = encodeVideo(
      "mjpeg", AV_PIX_FMT_YUVJ420P, kWidth, kHeight, count, 1, [](AVFrame& picture, int f) {
        for (int plane = 0; plane < 3; ++plane) {
          const int rows = plane == 0 ? kHeight : kHeight / 2;
          for (int y = 0; y < rows; ++y)
            std::memset(picture.data[plane] + y * picture.linesize[plane],
                        plane == 0 ? 40 + 15 * f : 128, static_cast<std::size_t>(picture.linesize[plane]));
        }
      });
  VideoStream video;
  video.handler = tag("MJPG");
  video.compression = tag("MJPG");
  video.width = kWidth;
  video.height = kHeight;
  video.bitCount = 24;
  video.frames = encoded.packets;
  video.keyFrames = encoded.keyFrames;
  video.chunkSuffix = "dc";
  return video;
}

void expectLosslessFrame(const Media::ImageBuffer& image, int frame) {
  ASSERT_EQ(image.format, Plugin::PixelFormat::kBgra);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = image.row(static_cast<uint32_t>(y)) + x * 4;
      const Bgr want = pixelOf(frame, x, y);
      ASSERT_EQ(p[0], want.b) << "frame " << frame << " at " << x << "," << y;
      ASSERT_EQ(p[1], want.g);
      ASSERT_EQ(p[2], want.r);
      ASSERT_EQ(p[3], 0x80 + frame);
    }
}

// The limited-range luma of frame f's grey in a YUY2 frame.
int greyLuma(int frame) { return 16 + (40 + 15 * frame) * 219 / 255; }

TEST(AviDecoderTest, AnRgbCodecDeliversThirtyTwoBitFramesInAnyOrder) {
  File file;
  file.video = losslessVideo(12);
  ASSERT_EQ(file.video->frames.size(), 12u) << "the FFV1 encoder is missing";
  ASSERT_TRUE(file.video->keyFrames[4]);
  ASSERT_FALSE(file.video->keyFrames[5]);
  OpenedAvi avi(writeAvi(file));
  ASSERT_TRUE(avi);
  const auto& d = avi->description();
  EXPECT_EQ(d.kinds, Plugin::kKindVideo);
  EXPECT_EQ(d.frameCount, 12);
  EXPECT_EQ(d.pixelFormat, Plugin::PixelFormat::kBgra);
  // Forward in steps, back into the middle of a group of pictures, the same frame twice.
  for (int frame : {10, 11, 12, 5, 6, 6, 0, 3, 9, 2}) {
    SCOPED_TRACE(frame);
    const auto image = avi->readVideo(frame);
    ASSERT_TRUE(image);
    expectLosslessFrame(*image, std::min(frame, 11));
  }
}

// A decoder that read for a caller with a room gives back what it holds at the release and
// opens again on its next read, which starts at a key frame even for the frame after the
// last one read; one read only by callers without a room is left as it is.
TEST(AviDecoderTest, ADecoderReadWithinARoomIsReleasedAndReadsOnAfter) {
  File file;
  file.video = losslessVideo(12);
  ASSERT_EQ(file.video->frames.size(), 12u) << "the FFV1 encoder is missing";
  OpenedAvi avi(writeAvi(file));
  ASSERT_TRUE(avi);
  Plugin::AviFileInput::releaseRoomDecoders();  // what earlier callers left
  const auto readWithinRoom = [&](int frame) {
    Media::DecodeRoom held(uint64_t{64} * 64);
    const auto image = avi->readVideo(frame);
    ASSERT_TRUE(image) << frame;
    expectLosslessFrame(*image, frame);
  };
  readWithinRoom(5);
  EXPECT_TRUE(Plugin::AviFileInput::releaseRoomDecoders());
  EXPECT_FALSE(Plugin::AviFileInput::releaseRoomDecoders());
  readWithinRoom(6);
  readWithinRoom(7);
  EXPECT_TRUE(Plugin::AviFileInput::releaseRoomDecoders());
  for (int frame : {8, 9, 2}) {
    const auto image = avi->readVideo(frame);
    ASSERT_TRUE(image);
    expectLosslessFrame(*image, frame);
  }
  EXPECT_FALSE(Plugin::AviFileInput::releaseRoomDecoders());
}

TEST(AviDecoderTest, AYuvCodecDeliversYuy2Frames) {
  File file;
  file.video = greyJpegVideo(4);
  ASSERT_EQ(file.video->frames.size(), 4u) << "the MJPEG encoder is missing";
  OpenedAvi avi(writeAvi(file));
  ASSERT_TRUE(avi);
  EXPECT_EQ(avi->description().pixelFormat, Plugin::PixelFormat::kYuy2);
  for (int frame : {2, 0, 3}) {
    const auto image = avi->readVideo(frame);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format, Plugin::PixelFormat::kYuy2);
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        ASSERT_NEAR(image->row(y)[x * 2], greyLuma(frame), 3) << frame;  // Y of each pixel
        ASSERT_NEAR(image->row(y)[x * 2 + 1], 128, 3);  // Cb of even pixels, Cr of odd ones
      }
  }
}

// Lossless YUV frames of frame `f`'s test samples (avi_test_media.h); 4:2:0 chroma row r
// takes the samples of image row 2r.
VideoStream losslessYuvVideo(AVPixelFormat format, int width, int height, int count) {
  const int chromaShift = format == AV_PIX_FMT_YUV420P ? 1 : 0;
  const auto encoded =
      encodeVideo("ffv1", format, width, height, count, 1, [&](AVFrame& picture, int f) {
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x)
            picture.data[0][y * picture.linesize[0] + x] = yuy2SampleOf(Sample::Luma, f, x, y);
        for (int row = 0; row < (height + chromaShift) >> chromaShift; ++row)
          for (int p = 0; p < (width + 1) / 2; ++p) {
            const int y = row << chromaShift;
            picture.data[1][row * picture.linesize[1] + p] = yuy2SampleOf(Sample::Cb, f, p, y);
            picture.data[2][row * picture.linesize[2] + p] = yuy2SampleOf(Sample::Cr, f, p, y);
          }
      });
  return ffv1Stream(encoded, width, height, 16);
}

// Where the decoder's 4:2:0 chroma rows are interpolated, a pixel's chroma lies between the
// samples of its pair column; its luma is its own.
std::string firstStrayPixel(const Media::ImageBuffer& image, int frame) {
  const auto height = static_cast<int>(image.height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < static_cast<int>(image.width); ++x) {
      const uint8_t* pair = image.row(static_cast<uint32_t>(y)) + x / 2 * 4;
      const std::string place = std::to_string(x) + "," + std::to_string(y);
      if (pair[x % 2 * 2] != yuy2SampleOf(Sample::Luma, frame, x, y)) return "luma at " + place;
      for (const auto [sample, got] : {std::pair{Sample::Cb, pair[1]}, std::pair{Sample::Cr, pair[3]}}) {
        int low = 255;
        int high = 0;
        for (int row = 0; row < height; row += 2) {
          low = std::min<int>(low, yuy2SampleOf(sample, frame, x / 2, row));
          high = std::max<int>(high, yuy2SampleOf(sample, frame, x / 2, row));
        }
        if (got < low - 2 || got > high + 2) return "chroma " + std::to_string(got) + " at " + place;
      }
    }
  return {};
}

TEST(AviDecoderTest, EveryPixelOfAYuvFrameOfAnyWidthComesFromThePicture) {
  const struct {
    AVPixelFormat format;
    int width;
    int height;
  } cases[] = {
      // 4:2:2 goes out sample for sample, the half-used last pair of an odd width included.
      {AV_PIX_FMT_YUV422P, 9, 5},
      {AV_PIX_FMT_YUV422P, 1, 3},
      {AV_PIX_FMT_YUV422P, 30, 2},  // not a whole number of the converter's vectors
      {AV_PIX_FMT_YUV420P, 9, 5},
      {AV_PIX_FMT_YUV420P, 2, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << av_get_pix_fmt_name(c.format) << ' ' << c.width << 'x'
                                    << c.height);
    File file;
    file.video = losslessYuvVideo(c.format, c.width, c.height, 3);
    ASSERT_EQ(file.video->frames.size(), 3u) << "the FFV1 encoder is missing";
    OpenedAvi avi(writeAvi(file));
    ASSERT_TRUE(avi);
    EXPECT_EQ(avi->description().pixelFormat, Plugin::PixelFormat::kYuy2);
    for (int frame : {0, 1, 2, 0}) {
      const auto image = avi->readVideo(frame);
      ASSERT_TRUE(image);
      if (c.format == AV_PIX_FMT_YUV422P)
        EXPECT_EQ(yuy2Mismatch(*image, frame), "");
      else
        EXPECT_EQ(firstStrayPixel(*image, frame), "");
    }
  }
}

TEST(AviDecoderTest, AChunkThatDoesNotDecodeFailsOnlyItsOwnRead) {
  File file;
  file.video = greyJpegVideo(4);
  ASSERT_EQ(file.video->frames.size(), 4u);
  file.video->frames[2] = std::string(64, 'x');
  OpenedAvi avi(writeAvi(file));
  ASSERT_TRUE(avi);
  ASSERT_TRUE(avi->readVideo(1));
  try {
    avi->readVideo(2);
    FAIL() << "a chunk of garbage gave a frame";
  } catch (const std::exception& failure) {
    EXPECT_NE(std::string(failure.what()).find("failed to decode video frame."), std::string::npos);
  }
  for (int frame : {3, 1}) {
    const auto image = avi->readVideo(frame);
    ASSERT_TRUE(image);
    EXPECT_NEAR(image->row(0)[0], greyLuma(frame), 3);
  }
}

TEST(AviDecoderTest, ADroppedCompressedFrameShowsTheFrameBeforeIt) {
  File file;
  file.video = losslessVideo(6);
  ASSERT_EQ(file.video->frames.size(), 6u);
  file.video->frames[2].clear();
  file.video->keyFrames[2] = false;
  OpenedAvi avi(writeAvi(file));
  ASSERT_TRUE(avi);
  // Read in order, and straight at the dropped frame after another place.
  expectLosslessFrame(*avi->readVideo(1), 1);
  expectLosslessFrame(*avi->readVideo(2), 1);
  expectLosslessFrame(*avi->readVideo(5), 5);
  expectLosslessFrame(*avi->readVideo(2), 1);
}

// A file whose index names one key picture and then the same picture again and again as not
// key (or a stream with no key frame after its first): a read decodes from the key frame, so
// a frame far after it costs one decode per chunk before it.
constexpr int kRepeats = 400;
File repeatedPictureFile() {
  File file;
  file.video = greyJpegVideo(1);
  auto& video = *file.video;
  video.frames.assign(kRepeats, video.frames.at(0));
  video.keyFrames.assign(kRepeats, false);
  video.keyFrames[0] = true;
  return file;
}

// The work of one read is bounded: a frame further from where decoding can start fails with
// an error that names the file, and the file reads on.
TEST(AviDecoderTest, AFrameTooFarAfterItsKeyFrameFailsItsRead) {
  const File file = repeatedPictureFile();
  const uint64_t chunkBytes = file.video->frames[0].size();
  using Bound = Plugin::AviFileInput::ReadBound;
  const struct {
    const char* name;
    Bound bound;
    std::vector<int> frames;   // read in this order
    std::vector<int> failing;  // those of them that fail
  } cases[] = {
      {"the default bound reaches every frame", Bound{}, {kRepeats - 1, 7}, {}},
      {"a hundred chunks", Bound{100, Bound{}.bytes}, {100, 99}, {100}},
      {"the bytes of fifty chunks", Bound{Bound{}.chunks, 50 * chunkBytes}, {50, 49}, {50}},
      // Each read goes on from the last: the bound is on one read's work, not on the distance.
      {"reading on in steps", Bound{100, Bound{}.bytes}, {60, 150, 240, 330, kRepeats - 1}, {}},
      {"a jump after reading on", Bound{100, Bound{}.bytes}, {60, 150, 10, 200}, {200}},
      // A read stopped by the bound leaves the decoder where it stopped: playing on from
      // there reaches the frame (each read passing its bound's worth of chunks).
      {"playing on past the bound", Bound{100, Bound{}.bytes}, {150, 151, 152}, {150}},
      {"playing on far past the bound", Bound{100, Bound{}.bytes}, {250, 251, 252, 253},
       {250, 251}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestSupport::TempFolder folder{"velumo-avi-bound"};
    const std::string path = folder.writeFile("repeated.avi", writeAvi(file));
    Plugin::AviFileInput input;
    input.open(path);
    ASSERT_EQ(input.description().frameCount, kRepeats);
    input.setReadBound(c.bound);
    TestSupport::LogCapture log;
    for (int frame : c.frames) {
      SCOPED_TRACE(frame);
      if (std::find(c.failing.begin(), c.failing.end(), frame) != c.failing.end()) {
        EXPECT_THROW(input.readVideo(frame), std::exception);
        const auto errors = log.texts("ERROR");
        if (errors.empty()) {
          ADD_FAILURE() << "nothing logged";
          continue;
        }
        EXPECT_NE(errors.back().find("too far after its key frame"), std::string::npos)
            << errors.back();
        EXPECT_NE(errors.back().find(path), std::string::npos) << errors.back();
        continue;
      }
      const auto image = input.readVideo(frame);
      ASSERT_TRUE(image);
      EXPECT_NEAR(image->row(0)[0], greyLuma(0), 3);
    }
    // A failed read leaves the file readable.
    const auto image = input.readVideo(3);
    ASSERT_TRUE(image);
    EXPECT_NEAR(image->row(0)[0], greyLuma(0), 3);
  }
}

// The program's end stops the threads that read for the caches and waits for them: a read
// on such a thread ends between two chunks once its thread is asked to stop, with an error.
TEST(AviDecoderTest, AReadOnAWorkerAskedToStopEndsBetweenChunks) {
  TestSupport::TempFolder folder{"velumo-avi-stop"};
  const std::string path = folder.writeFile("repeated.avi", writeAvi(repeatedPictureFile()));
  Plugin::AviFileInput input;
  input.open(path);
  ASSERT_EQ(input.description().frameCount, kRepeats);
  TestSupport::LogCapture log;
  Worker::WorkerThread worker("avi-stop-test");
  std::promise<void> started;
  std::string outcome = "the read did not run";
  worker.addTask(0, [&] {
    started.set_value();
    // The read begins once the stop is asked for: without a look at it, the read of every
    // chunk up to the last frame would give its picture.
    while (worker.isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    try {
      outcome = input.readVideo(kRepeats - 1) ? "a picture" : "no picture";
    } catch (const std::exception& error) {
      outcome = error.what();
    }
  });
  started.get_future().wait();
  worker.stop();
  EXPECT_NE(outcome.find("the read of the video frame was stopped."), std::string::npos)
      << outcome;
  const auto errors = log.texts("ERROR");
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.back().find(path), std::string::npos) << errors.back();
  // Another thread reads the file on.
  const auto image = input.readVideo(kRepeats - 1);
  ASSERT_TRUE(image);
  EXPECT_NEAR(image->row(0)[0], greyLuma(0), 3);
}

}  // namespace
