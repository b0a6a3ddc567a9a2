// Uncompressed video of AVI files: the structure walk, the three kinds of index, the
// pass-through pixel formats and how frame numbers are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gpu/image/image_buffer.h"
#include "media/avi_test_file.h"
#include "media/avi_test_media.h"
#include "system/log_capture.h"

namespace {

using namespace AviTest;

// Checks every pixel of a 24-bit image against frame `frame`'s colours.
void expectRgbFrame(const Media::ImageBuffer& image, int frame, bool alpha) {
  // Row 0 is the top row both here and in pixelOf, while rgbFrame stores rows bottom-up, so a
  // match also proves the reader turned the rows round.
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t* p = image.row(y) + x * 4;
      const Bgr want = pixelOf(frame, static_cast<int>(x), static_cast<int>(y));
      ASSERT_EQ(p[0], want.b) << "frame " << frame << " at " << x << "," << y;
      ASSERT_EQ(p[1], want.g);
      ASSERT_EQ(p[2], want.r);
      // Only 32-bit frames carry a fourth byte, 0x80 plus the frame number (0x82 for frame 2); for
      // 24-bit frames the reader has to fill it with 0.
      ASSERT_EQ(p[3], alpha ? 0x80 + frame : 0);
    }
}

TEST(AviReaderTest, TheReaderClaimsAviFilesForVideoAndAudio) {
  Plugin::AviFileReader reader;
  EXPECT_EQ(reader.name(), "AVI/AVI2 File Reader");
  EXPECT_EQ(reader.kinds(), 3);
  EXPECT_EQ(reader.information(), "");
  // An ASSERT, because the next line indexes the first entry and must not run on an empty list.
  ASSERT_EQ(reader.filter().size(), 1u);
  EXPECT_EQ(reader.filter()[0].description, "AviFile (*.avi)");
  EXPECT_EQ(reader.getExtList(), std::vector<std::string>{"avi"});
}

TEST(AviVideoTest, EveryKindOfIndexFindsTheSameFrames) {
  const struct {
    const char* name;
    Index index;
  } cases[] = {
      {"idx1 relative to movi", Index::Idx1Relative},
      {"idx1 from the file start", Index::Idx1Absolute},
      {"no index: movi scanned", Index::None},
      {"OpenDML with an AVIX part", Index::OpenDml},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    File file;
    // Five pixels of 3 bytes make 15, padded to 16, so a reader that ignored the padding would
    // shift each further row by a byte.
    file.video = rgbVideo(5, 5, 3, 24);  // odd width: rows carry padding
    file.video->rate = 30000;
    file.video->scale = 1001;
    file.index = c.index;
    // Used by the writer with OpenDML only: frames 0 to 2 go to the first part, 3 and 4 to the
    // second.
    file.secondPartFrom = 3;
    OpenedAvi avi(writeAvi(file));
    // Ends the test if nothing opened, since the calls through avi below would go through a null
    // pointer.
    ASSERT_TRUE(avi);
    const auto& d = avi->description();
    EXPECT_EQ(d.kinds, Plugin::kKindVideo);
    EXPECT_EQ(d.frameCount, 5);
    EXPECT_EQ(d.rate, 30000);
    EXPECT_EQ(d.scale, 1001);
    EXPECT_EQ(d.width, 5);
    EXPECT_EQ(d.height, 3);
    EXPECT_EQ(d.pixelFormat, Plugin::PixelFormat::kBgrx);
    // The order jumps forward and back, so each frame has to be found by its number and not by
    // reading on from the one before.
    for (int frame : {0, 4, 1, 3}) {  // the last two lie in the AVIX part with OpenDML
      const auto image = avi->readVideo(frame);
      ASSERT_TRUE(image);
      EXPECT_EQ(image->format, Plugin::PixelFormat::kBgrx);
      expectRgbFrame(*image, frame, false);
    }
  }
}

TEST(AviVideoTest, FrameNumbersOutsideTheStreamReadTheNearestFrame) {
  File file;
  file.video = rgbVideo(3, 4, 2, 32);
  OpenedAvi avi(writeAvi(file));
  ASSERT_TRUE(avi);
  EXPECT_EQ(avi->description().pixelFormat, Plugin::PixelFormat::kBgra);
  // Numbers below zero give frame 0 and numbers past the end give the last, 2 of 0 to 2. The red
  // value tells them apart: 7 * 0 + 1 = 1 against 7 * 2 + 1 = 15.
  expectRgbFrame(*avi->readVideo(-5), 0, true);
  expectRgbFrame(*avi->readVideo(99), 2, true);
}

TEST(AviVideoTest, PackedAndSixtyFourBitFramesPassThroughAsStored) {
  const struct {
    const char* handler;
    uint16_t bits;
    int32_t format;
  } cases[] = {
      {"YUY2", 16, Plugin::PixelFormat::kYuy2},
      {"RU64", 64, Plugin::PixelFormat::kRgba64Unorm},
      {"RF64", 64, Plugin::PixelFormat::kRgba64Float},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handler);
    const int width = 6;
    const int height = 2;
    // 12 bytes for YUY2 and 48 for the 64-bit formats, both multiples of 4, so rows need no
    // padding.
    const int rowBytes = width * c.bits / 8;
    File file;
    file.video = VideoStream{};
    // tag takes an array of five chars, which the cast makes of the pointer; it holds because each
    // handler is four letters and the closing zero.
    file.video->handler = tag(*reinterpret_cast<const char(*)[5]>(c.handler));
    file.video->compression = file.video->handler;
    file.video->width = width;
    file.video->height = height;
    file.video->bitCount = c.bits;
    for (int f = 0; f < 2; ++f) {
      std::string frame(static_cast<std::size_t>(rowBytes) * height, '\0');
      // Steps of 3 modulo 256 do not repeat within the 24 or 96 bytes of a frame, and frame 1 is
      // one higher than frame 0 at each byte, so a shifted row or the wrong frame shows.
      for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<char>(i * 3 + f);
      file.video->frames.push_back(frame);
    }
    OpenedAvi avi(writeAvi(file));
    ASSERT_TRUE(avi);
    EXPECT_EQ(avi->description().pixelFormat, c.format);
    const auto image = avi->readVideo(1);
    ASSERT_TRUE(image);
    // These formats are stored top-down, row after row.
    for (int y = 0; y < height; ++y)
      for (int i = 0; i < rowBytes; ++i)
        ASSERT_EQ(image->row(static_cast<uint32_t>(y))[i], static_cast<uint8_t>((y * rowBytes + i) * 3 + 1));
  }
}

VideoStream yuy2Video(int count, int width, int height) {
  VideoStream video;
  video.handler = tag("YUY2");
  video.compression = video.handler;
  video.width = width;
  video.height = height;
  video.bitCount = 16;
  for (int f = 0; f < count; ++f) video.frames.push_back(yuy2Frame(f, width, height));
  return video;
}

TEST(AviVideoTest, EveryPixelOfAYuy2FrameComesFromTheFile) {
  const struct {
    int width;
    int height;
  } cases[] = {{33, 9}, {5, 3}, {1, 2}, {6, 2}};
  // Odd widths leave the last pair half used: 33 pixels take 17 pairs, or 68 bytes a row, and a
  // width of 1 still takes a whole pair of 4 bytes.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << 'x' << c.height);
    File file;
    file.video = yuy2Video(3, c.width, c.height);
    OpenedAvi avi(writeAvi(file));
    ASSERT_TRUE(avi);
    EXPECT_EQ(avi->description().pixelFormat, Plugin::PixelFormat::kYuy2);
    // An image may take the memory the frame before it left: bytes not copied from the file
    // would then show that frame's samples.
    for (int frame : {0, 1, 2}) {
      // This pass's hold on the image ends with the loop body, before the next frame is read.
      const auto image = avi->readVideo(frame);
      ASSERT_TRUE(image);
      // Comparing with an empty string makes a failure print the first wrong sample, with its
      // place and both values.
      EXPECT_EQ(yuy2Mismatch(*image, frame), "");
    }
  }
}

TEST(AviVideoTest, ANegativeHeightStoresRgbRowsTopDown) {
  File file;
  file.video = rgbVideo(1, 3, 2, 32);
  // Set only after the frames are made, because rgbFrame needs a positive height for its size and
  // its row loop.
  file.video->height = -2;
  // The same rows in the other order.
  const std::string& bottomUp = file.video->frames[0];
  // A row is 3 * 4 = 12 bytes, so this swaps the two rows. The right side is a new string,
  // complete before the assignment changes what bottomUp refers to.
  file.video->frames[0] = bottomUp.substr(12) + bottomUp.substr(0, 12);
  OpenedAvi avi(writeAvi(file));
  ASSERT_TRUE(avi);
  EXPECT_EQ(avi->description().height, 2);
  expectRgbFrame(*avi->readVideo(0), 0, true);
}

TEST(AviVideoTest, ADroppedFrameShowsTheFrameBeforeIt) {
  File file;
  file.video = rgbVideo(4, 4, 2, 24);
  // The empty frame is still written as a chunk of size 0 with its own index entry, so the count
  // stays at 4.
  file.video->frames[2].clear();
  // A list that is not empty needs a flag for each frame, as the writer looks them up by frame
  // number.
  file.video->keyFrames = {true, true, false, true};
  OpenedAvi avi(writeAvi(file));
  ASSERT_TRUE(avi);
  EXPECT_EQ(avi->description().frameCount, 4);
  expectRgbFrame(*avi->readVideo(2), 1, false);
  expectRgbFrame(*avi->readVideo(3), 3, false);
}

TEST(AviVideoTest, AShortChunkLeavesTheRestOfTheFrameBlack) {
  File file;
  file.video = rgbVideo(1, 4, 2, 24);
  // A row is 4 * 3 = 12 bytes, and the first one stored is the bottom row, row 1 of the image.
  file.video->frames[0].resize(12);  // the bottom row only
  OpenedAvi avi(writeAvi(file));
  ASSERT_TRUE(avi);
  const auto image = avi->readVideo(0);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->row(1)[0], pixelOf(0, 0, 1).b);
  EXPECT_EQ(image->row(0)[0], 0);
  // Red would be 7 * 0 + 1 = 1 here if the top row had come from frame 0.
  EXPECT_EQ(image->row(0)[2], 0);
}

TEST(AviVideoTest, AShortYuy2ChunkLeavesTheRestOfTheFrameBlack) {
  File file;
  file.video = yuy2Video(1, 5, 2);
  // Five pixels take 3 pairs, or 12 bytes a row, so the data ends inside the first pair of the
  // second row.
  file.video->frames[0].resize(12 + 1);  // the top row and the next row's first luma
  OpenedAvi avi(writeAvi(file));
  ASSERT_TRUE(avi);
  const auto image = avi->readVideo(0);
  ASSERT_TRUE(image);
  // Byte 11 is the Cr of pair 2, the last byte of the complete row.
  EXPECT_EQ(image->row(0)[11], yuy2SampleOf(Sample::Cr, 0, 2, 0));
  EXPECT_EQ(image->row(1)[0], yuy2SampleOf(Sample::Luma, 0, 0, 1));
  // Black is luma 16 with both chroma samples at 128, wherever the chunk ended.
  for (int i = 1; i < 12; ++i) EXPECT_EQ(image->row(1)[i], i % 2 == 0 ? 16 : 128) << "byte " << i;
}

TEST(AviVideoTest, AHeaderThatAnnouncesMoreFramesThanIndexedIsCut) {
  // Set up before the file is opened, so that messages logged while opening are caught.
  TestSupport::LogCapture log;
  File file;
  file.video = rgbVideo(3, 4, 2, 24);
  file.video->length = 1000;
  OpenedAvi avi(writeAvi(file));
  ASSERT_TRUE(avi);
  EXPECT_EQ(avi->description().frameCount, 3);
  const auto info = log.texts("INFO");
  EXPECT_NE(std::find(info.begin(), info.end(), "invalid video frame num info."), info.end());
  // Frame 999 lies within the announced 1000, yet the cut count decides and the last real frame,
  // 2, is given.
  expectRgbFrame(*avi->readVideo(999), 2, false);
}

TEST(AviVideoTest, FormatsWithoutAPixelFormatLeaveTheFileWithoutVideo) {
  const struct {
    const char* name;
    uint16_t bits;
    uint32_t handler;
  } cases[] = {
      {"16-bit RGB", 16, 0},
      {"8-bit palette", 8, 0},
      {"YUY2 with 24 bits", 24, tag("YUY2")},
      {"a FourCC no decoder knows", 24, tag("ZZZZ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    File file;
    file.video = rgbVideo(2, 4, 2, 24);
    // Only the header fields change; the frames keep their 24-bit bytes, so what is refused is the
    // format the header names.
    file.video->bitCount = c.bits;
    file.video->handler = c.handler;
    file.video->compression = c.handler;
    OpenedAvi avi(writeAvi(file));
    ASSERT_TRUE(avi);  // the file opens; the input service reports that it has no video
    EXPECT_EQ(avi->description().kinds, 0);
    EXPECT_EQ(avi->readVideo(0), nullptr);
  }
}

}  // namespace
