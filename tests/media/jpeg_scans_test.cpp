// JPEGs of more scans than any decode is given: counted from their markers alone, and
// refused before FFmpeg's decoder (which has no limit of its own) sees them, as a CMYK still
// picture, as a Motion JPEG frame of an AVI file read by the AVI reader and as one read by
// the movie reader. Within the limit they decode as before. An AVI frame larger than its
// header says is decoded only within the caller's room.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "avi_test_file.h"
#include "avi_test_writer.h"
#include "gpu/image/image_buffer.h"
#include "media/ffmpeg/media_source_reader.h"
#include "media/image/decode_room.h"
#include "media/image/jpeg_scans.h"
#include "media/image_test_support.h"
#include "system/log_capture.h"

namespace {

using ::testing::HasSubstr;

// A 16 x 16 JPEG of one colour (R, G, B or C, M, Y, K by `pixelFormat`), progressive or
// baseline.
std::string makeJpeg(int pixelFormat, bool progressive, int side = 16) {
  const int channels = pixelFormat == TJPF_CMYK ? 4 : 3;
  std::vector<uint8_t> pixels(static_cast<std::size_t>(side * side * channels), 200);
  tjhandle handle = tjInitCompress();
  unsigned char* output = nullptr;
  unsigned long size = 0;
  if (tjCompress2(handle, pixels.data(), side, side * channels, side, pixelFormat, &output, &size,
                  TJSAMP_444, 90, progressive ? TJFLAG_PROGRESSIVE : 0) != 0)
    std::abort();
  std::string out(reinterpret_cast<char*>(output), size);
  tjFree(output);
  tjDestroy(handle);
  return out;
}

int scansOf(const std::string& jpeg) {
  return Media::countJpegScans({reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()});
}

// The JPEG with its last scan repeated before the end of the image until it holds `scans`.
std::string withScans(std::string jpeg, int scans) {
  const std::size_t last = jpeg.rfind("\xFF\xDA");
  const std::string scan = jpeg.substr(last, jpeg.size() - 2 - last);
  std::string extra;
  for (int i = scansOf(jpeg); i < scans; ++i) extra += scan;
  jpeg.insert(jpeg.size() - 2, extra);
  return jpeg;
}

TEST(JpegScansTest, ScansAreCountedFromTheMarkers) {
  const std::string baseline = makeJpeg(TJPF_RGB, false);
  const std::string progressive = makeJpeg(TJPF_RGB, true);
  // A comment holding the bytes of a scan marker, and entropy data with a stuffed 0xFF and
  // a restart marker in it: no scans of their own.
  std::string hidden = baseline;
  hidden.insert(2, std::string("\xFF\xFE\x00\x06\xFF\xDA\x00\x02", 8));
  std::string stuffed = baseline;
  stuffed.insert(stuffed.size() - 2, std::string("\xFF\x00\xFF\xD3\x12", 5));
  const struct {
    const char* what;
    std::string bytes;
    int scans;
  } cases[] = {
      {"a baseline JPEG", baseline, 1},
      {"a comment that holds a scan marker", hidden, 1},
      {"stuffing and restarts in the coded data", stuffed, 1},
      {"a progressive JPEG with scans added", withScans(progressive, 40), 40},
      {"a file cut in its last scan", progressive.substr(0, progressive.size() - 4),
       scansOf(progressive)},
      {"no JPEG", std::string("\x89PNG\r\n\x1A\n\xFF\xDA\x00\x02", 12), 0},
      {"nothing", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(scansOf(c.bytes), c.scans) << c.what;
  // Counting stops once over the limit.
  EXPECT_EQ(Media::countJpegScans({reinterpret_cast<const uint8_t*>(cases[3].bytes.data()),
                                   cases[3].bytes.size()},
                                  10),
            11);
}

class JpegScansStillTest : public ImageTestSupport::ImageFixture {};

// A CMYK JPEG goes to FFmpeg's decoder, which has no scan limit of its own.
TEST_F(JpegScansStillTest, ACmykJpegOfTooManyScansIsRefused) {
  const std::string progressive = makeJpeg(TJPF_CMYK, true);
  const struct {
    int scans;
    bool decodes;
  } cases[] = {{scansOf(progressive), true}, {Media::kMaxJpegScans, true}, {Media::kMaxJpegScans + 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scans);
    const std::string file = withScans(progressive, c.scans);
    ASSERT_EQ(scansOf(file), c.scans);
    std::shared_ptr<Media::ImageBuffer> image;
    const std::string failure =
        ImageTestSupport::failureOf([&] { image = load("print.jpg", file); });
    if (c.decodes) {
      EXPECT_EQ(failure, "");
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->width, 16u);
    } else {
      EXPECT_NE(failure, "");
    }
  }
}

// An AVI stream of MJPG frames (the stored size given apart from the frames').
AviTest::VideoStream jpegVideo(std::vector<std::string> frames, int width = 16, int height = 16) {
  AviTest::VideoStream video;
  video.handler = AviTest::tag("MJPG");
  video.compression = AviTest::tag("MJPG");
  video.width = width;
  video.height = height;
  video.bitCount = 24;
  video.frames = std::move(frames);
  video.chunkSuffix = "dc";
  return video;
}

TEST(JpegScansAviTest, TheAviReaderRefusesAFrameOfTooManyScans) {
  const std::string progressive = makeJpeg(TJPF_RGB, true);
  AviTest::File file;
  file.video = jpegVideo({progressive, withScans(progressive, Media::kMaxJpegScans + 1),
                          withScans(progressive, Media::kMaxJpegScans)});
  TestSupport::LogCapture log;
  AviTest::OpenedAvi avi(AviTest::writeAvi(file));
  ASSERT_TRUE(avi);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(avi->readVideo(0));
    EXPECT_THAT([&] { avi->readVideo(1); }, ::testing::Throws<std::exception>());
    ASSERT_TRUE(avi->readVideo(2));
  }
  int warnings = 0;
  for (const std::string& text : log.texts("WARN")) warnings += text.find("scans") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST(JpegScansAviTest, TheMovieReaderRefusesFramesOfTooManyScans) {
  const std::string progressive = makeJpeg(TJPF_RGB, true);
  TestSupport::TempFolder folder{"velumo-scans-test"};
  const struct {
    int scans;
    bool decodes;
  } cases[] = {{Media::kMaxJpegScans, true}, {Media::kMaxJpegScans + 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scans);
    AviTest::File file;
    const std::string frame = withScans(progressive, c.scans);
    file.video = jpegVideo({frame, frame, frame});
    const std::string path = folder.writeFile("movie.avi", AviTest::writeAvi(file));
    Media::MediaSourceReader reader;
    ASSERT_TRUE(reader.open(path));
    ASSERT_TRUE(reader.selectVideoStream());
    EXPECT_EQ(reader.readVideo(1) != nullptr, c.decodes);
  }
}

// The header says 16 x 16; the frames are 64 x 64.
TEST(JpegScansAviTest, AnAviFrameLargerThanItsHeaderIsDecodedOnlyWithinTheRoom) {
  AviTest::File file;
  const std::string frame = makeJpeg(TJPF_RGB, false, 64);
  file.video = jpegVideo({frame, frame});
  AviTest::OpenedAvi avi(AviTest::writeAvi(file));
  ASSERT_TRUE(avi);
  {
    Media::DecodeRoom room(1000);
    std::shared_ptr<Media::ImageBuffer> image;
    try {
      image = avi->readVideo(0);
    } catch (const std::exception&) {
    }
    EXPECT_EQ(image, nullptr);
    EXPECT_TRUE(room.refused());
  }
  Media::DecodeRoom room(2 * 64 * 64);
  const auto image = avi->readVideo(1);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 16u);
  EXPECT_FALSE(room.refused());
}

}  // namespace
