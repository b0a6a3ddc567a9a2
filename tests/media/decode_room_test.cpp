// A caller's room bounds the pictures decoded for it, whatever the file's header says: a
// still image or a movie frame larger than the room is refused before its pixels are made,
// the room notes the refusal, and pictures within it decode as before.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "avi_test_file.h"
#include "avi_test_media.h"
#include "ffmpeg_test_media.h"
#include "gpu/image/image_buffer.h"
#include "lying_image_files.h"
#include "media/ffmpeg/media_source_reader.h"
#include "media/image/decode_room.h"
#include "media/image/still_image_size.h"
#include "media/image_test_support.h"
#include "peak_memory.h"

namespace {

using ImageTestFiles::Bytes;
using ImageTestFiles::TiffLink;

class DecodeRoomTest : public ImageTestSupport::ImageFixture {};

struct StillCase {
  const char* what;
  Bytes file;
  uint32_t width, height;  // the picture the decoder makes
};

std::vector<StillCase> stillCases() {
  return {
      {"a WebP whose canvas says 1 x 1", ImageTestFiles::makeWebP(300, 200, 1, 1), 300, 200},
      {"a WebP without a canvas", ImageTestFiles::makeWebP(300, 200), 300, 200},
      {"a TIFF whose picture lies in a sub-directory",
       ImageTestFiles::makeTiffOfPictures({{2, 2}, {300, 200}}, TiffLink::SubDirectory), 300,
       200},
      {"a PNG", ImageTestFiles::pngHeaderOnly(300, 200), 300, 200},
      {"a JPEG", ImageTestFiles::makeJpeg(std::vector<uint8_t>(300 * 200 * 3, 90), 300, 200),
       300, 200},
  };
}

// Within a room smaller than the picture, each decoder refuses it and the room knows; in a
// room large enough, the picture is made. The header, where it gives a size,
// gives the decoder's.
TEST_F(DecodeRoomTest, ADecoderRefusesAPictureLargerThanTheRoom) {
  for (const StillCase& c : stillCases()) {
    SCOPED_TRACE(c.what);
    const std::string path = write("picture", c.file);
    const uint64_t pixels = uint64_t{c.width} * c.height;
    {
      Media::DecodeRoom room(pixels - 1);
      EXPECT_THAT(ImageTestSupport::failureOf([&] { service().loadFromFile(path); }),
                  ::testing::Not(::testing::IsEmpty()));
      EXPECT_TRUE(room.refused());
    }
    if (c.file.size() < 100) continue;  // a header alone: nothing more to decode
    {
      // Room to spare: FFmpeg counts the padding of a picture's rows with its pixels.
      Media::DecodeRoom room(2 * pixels);
      std::shared_ptr<Media::ImageBuffer> image;
      EXPECT_EQ(ImageTestSupport::failureOf([&] { image = service().loadFromFile(path); }), "");
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->width, c.width);
      EXPECT_EQ(image->height, c.height);
      EXPECT_FALSE(room.refused());
    }
    const Media::StillHeader header = Media::readStillHeader(path);
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
  }
}

// A file that does not decode is no refusal for the room.
TEST_F(DecodeRoomTest, ABrokenFileIsNoRefusal) {
  Bytes cut = ImageTestFiles::makeWebP(300, 200, 1, 1);
  cut.resize(40);
  const std::string path = write("cut.webp", cut);
  Media::DecodeRoom room(1000);
  EXPECT_THAT(ImageTestSupport::failureOf([&] { service().loadFromFile(path); }),
              ::testing::Not(::testing::IsEmpty()));
  EXPECT_FALSE(room.refused());
}

// The movie reader opened within a room smaller than its frames opens nothing, and reads no
// frame for a reader within such a room; opened and read without one, the same file gives
// its frames.
TEST_F(DecodeRoomTest, TheMovieReaderRefusesFramesLargerThanTheRoom) {
  const std::string path = folder_.path() + "/large.mp4";
  TestSupport::VideoSpec spec;
  spec.width = 320;
  spec.height = 240;
  spec.frames = 3;
  spec.bFrames = 0;
  TestSupport::writeMedia(path, spec, std::nullopt);
  {
    Media::DecodeRoom room(320 * 240 - 1);
    Media::MediaSourceReader reader;
    EXPECT_FALSE(reader.open(path) && reader.selectVideoStream());
    EXPECT_TRUE(room.refused());
  }
  Media::MediaSourceReader reader;
  ASSERT_TRUE(reader.open(path));
  ASSERT_TRUE(reader.selectVideoStream());
  {
    Media::DecodeRoom room(1000);
    EXPECT_EQ(reader.readVideo(1), nullptr);
    EXPECT_TRUE(room.refused());
  }
  {
    Media::DecodeRoom room(2 * 320 * 240);
    const auto frame = reader.readVideo(1);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 320u);
    EXPECT_FALSE(room.refused());
  }
}

// A room counts the bytes of the pictures a read holds, not only their pixels: 16-bit 4:4:4
// frames take six bytes a pixel each, more than a room counts for a picture of as many
// pixels (Media::DecodeRoom::kBytesPerPixel), so a read within a room of a little more than
// the frame's pixels is refused before its picture is made; a room of enough bytes for the
// pictures the decoder holds and the conversion's output reads it.
TEST_F(DecodeRoomTest, AFrameWhosePicturesTakeMoreBytesThanTheRoomIsRefused) {
  constexpr int kWidth = 320;
  constexpr int kHeight = 240;
  const std::string path = folder_.path() + "/deep.mkv";
  TestSupport::VideoSpec spec;
  spec.width = kWidth;
  spec.height = kHeight;
  spec.frames = 3;
  spec.gop = 1;
  spec.bFrames = 0;
  spec.codec = AV_CODEC_ID_FFV1;
  spec.pixelFormat = AV_PIX_FMT_YUV444P16;
  spec.paint = [](AVFrame* frame, int index) {
    for (int plane = 0; plane < 3; ++plane)
      for (int y = 0; y < frame->height; ++y)
        std::memset(frame->data[plane] + y * frame->linesize[plane], 0x40 + index,
                    static_cast<std::size_t>(frame->width) * 2);
  };
  TestSupport::writeMedia(path, spec, std::nullopt);
  Media::MediaSourceReader reader(false);
  ASSERT_TRUE(reader.open(path));
  ASSERT_TRUE(reader.selectVideoStream());
  constexpr uint64_t kPixels = uint64_t{kWidth} * kHeight;
  {
    Media::DecodeRoom room(kPixels * 5 / 4);
    EXPECT_EQ(reader.readVideo(1), nullptr);
    EXPECT_TRUE(room.refused());
  }
  {
    Media::DecodeRoom room(kPixels * 8);
    const auto frame = reader.readVideo(1);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, static_cast<uint32_t>(kWidth));
    EXPECT_FALSE(room.refused());
  }
}

// A stream that opens small and grows in the middle: a read within a room smaller than the
// grown frames is refused before their pixels are made (the process's peak does not rise by
// one of them), also from a reader opened without a room and shared; the same reader's read
// without a room still gives the frame, scaled to the size the stream opened with. Frame
// threads (the stream opens at 320 x 240) and the calling thread alone (64 x 64) both.
TEST_F(DecodeRoomTest, AStreamThatGrowsIsRefusedBeforeItsLargerFramesAreMade) {
  struct Case {
    const char* what;
    AVCodecID codec;
    int smallSide;
  };
  constexpr int kLargeSide = 4000;
  // One grown frame in 4:2:0, in kilobytes.
  constexpr long kLargeFrameKb = long{kLargeSide} * kLargeSide * 3 / 2 / 1024;
  for (const Case& c : {Case{"H.264 on frame threads", AV_CODEC_ID_H264, 320},
                        Case{"H.264 on one thread", AV_CODEC_ID_H264, 64},
                        Case{"MPEG-4 on frame threads", AV_CODEC_ID_MPEG4, 320},
                        Case{"MPEG-4 on one thread", AV_CODEC_ID_MPEG4, 64}}) {
    SCOPED_TRACE(c.what);
    const std::string folder = folder_.path() + "/" + std::to_string(c.codec) + "-" +
                               std::to_string(c.smallSide);
    std::filesystem::create_directories(folder);
    const std::string path = TestSupport::writeGrowingMovie(folder, c.codec, c.smallSide, kLargeSide);
    Media::MediaSourceReader reader;
    ASSERT_TRUE(reader.open(path));
    ASSERT_TRUE(reader.selectVideoStream());
    ASSERT_EQ(reader.videoInfo().width, c.smallSide);
    const uint64_t room = uint64_t{4} * c.smallSide * c.smallSide;
    {
      Media::DecodeRoom held(room);
      ASSERT_NE(reader.readVideo(1), nullptr);
      EXPECT_FALSE(held.refused());
    }
    TestSupport::resetPeakResidentSize();
    const long before = TestSupport::peakResidentKilobytes();
    {
      Media::DecodeRoom held(room);
      EXPECT_EQ(reader.readVideo(61), nullptr);
      EXPECT_TRUE(held.refused());
    }
    EXPECT_LT(TestSupport::peakResidentKilobytes() - before, kLargeFrameKb);
    const auto frame = reader.readVideo(61);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, static_cast<uint32_t>(c.smallSide));
  }
}

// The AVI reader reads no frame for a reader within a room smaller than its frames.
TEST_F(DecodeRoomTest, TheAviReaderRefusesFramesLargerThanTheRoom) {
  AviTest::File file;
  file.video = AviTest::rgbVideo(2, 40, 30, 24);
  AviTest::OpenedAvi avi(AviTest::writeAvi(file));
  ASSERT_TRUE(avi);
  {
    Media::DecodeRoom room(40 * 30 - 1);
    EXPECT_EQ(avi->readVideo(1), nullptr);
    EXPECT_TRUE(room.refused());
  }
  Media::DecodeRoom room(40 * 30);
  const auto frame = avi->readVideo(1);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, 40u);
  EXPECT_FALSE(room.refused());
}

}  // namespace
