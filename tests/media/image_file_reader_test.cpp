// The still-image reader: its registration data, a picture opened as a one-frame video, and
// each read decoding the file anew.
#include "media/image/image_file_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "media/image_test_files.h"
#include "media/image_test_support.h"
#include "media/input/builtin_readers.h"
#include "media/input/input_service.h"
#include "media/lying_image_files.h"

namespace {

using ImageTestSupport::failureOf;
using ImageTestSupport::Pixel;
using ImageTestSupport::pixelAt;
using ::testing::HasSubstr;

// The fixture brings up the image service that the reader decodes with; the last test leaves the
// fixture out to see openFile() fail without it.
class ImageFileReaderTest : public ImageTestSupport::ImageFixture {
 protected:
  // Every channel of every pixel gets the same value, so the expected colour does not depend on
  // channel or row order.
  std::string writeBmp(const std::string& name, uint32_t width, uint32_t height, uint8_t value) {
    return write(name, ImageTestFiles::makeBmp24(
                           std::vector<uint8_t>(std::size_t{width} * height * 3, value), width,
                           height));
  }
  Plugin::ImageFileReader reader_;
};

TEST_F(ImageFileReaderTest, RegistersAsAVideoAndImageReaderOfEveryFormatTheServiceDecodes) {
  EXPECT_EQ(reader_.name(), "WIC image file reader");
  EXPECT_EQ(reader_.kinds(), 9);
  EXPECT_EQ(reader_.information(), "");
  // A wrong count must stop the test here, because the next lines index entries 0 and 3.
  ASSERT_EQ(reader_.filter().size(), 6u);
  EXPECT_EQ(reader_.filter()[0].description, "PngFile (*.png)");
  EXPECT_EQ(reader_.filter()[3].patterns, "*.gif");
  EXPECT_EQ(reader_.getExtList(), (std::vector<std::string>{"png", "jpg", "jpeg", "jpe", "bmp",
                                                            "gif", "tif", "tiff", "webp"}));
}

// A picture reaches the still reader by its name's extension: each name such files commonly
// have opens and shows its picture (a name the reader did not claim left an image object
// empty, with only a line in the log); a name no reader claims is refused.
TEST_F(ImageFileReaderTest, EveryNameAPictureCommonlyHasOpensThroughTheInputService) {
  Plugin::InputService service(Plugin::makeBuiltinReaders());
  // A flat grey block survives JPEG's lossy coding almost unchanged, which keeps the result inside
  // the tolerance of 2 used below.
  const std::vector<uint8_t> grey(8 * 8 * 3, 100);
  const struct {
    const char* name;
    std::string file;
    Pixel expected;
  } cases[] = {
      {"photo.jpeg", ImageTestFiles::makeJpeg(grey, 8, 8), {100, 100, 100, 255}},
      {"PHOTO.JPE", ImageTestFiles::makeJpeg(grey, 8, 8), {100, 100, 100, 255}},
      {"scan.tif", ImageTestFiles::makeTiffRgb({3, 2, 1, 6, 5, 4}, 2, 1), {3, 2, 1, 255}},
      {"scan.tiff", ImageTestFiles::makeTiffRgb({3, 2, 1, 6, 5, 4}, 2, 1), {3, 2, 1, 255}},
      {"page.webp", ImageTestFiles::makeWebP(4, 4), {200, 40, 10, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The name goes to disk as the table spells it, so PHOTO.JPE also shows that the extension is
    // matched without regard to case.
    const std::string path = write(c.name, c.file);
    std::shared_ptr<Plugin::InputFile> file;
    // failureOf() gives an empty string when nothing is thrown, so an error shows its text here
    // and the ASSERTs below stop before a null file is used.
    EXPECT_EQ(failureOf([&] { file = service.openFile(path, 1); }), "");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->owner());
    EXPECT_EQ(file->owner()->name(), "WIC image file reader");
    const auto image = file->readVideo(0);
    ASSERT_TRUE(image);
    EXPECT_TRUE(ImageTestSupport::near(pixelAt(*image, 0, 0), c.expected, 2));
  }
  // The bytes are a valid JPEG, so the refusal can come only from the extension.
  const std::string unknown = write("photo.heic", ImageTestFiles::makeJpeg(grey, 8, 8));
  EXPECT_THAT(failureOf([&] { service.openFile(unknown, 1); }), HasSubstr("not supported file."));
}

TEST_F(ImageFileReaderTest, APictureIsOneFrameOfItsSize) {
  // Width and height differ so that swapped sides would show.
  const auto file = reader_.openFile(writeBmp("picture.bmp", 5, 3, 40));
  ASSERT_TRUE(file);
  const auto& description = file->description();
  EXPECT_EQ(description.kinds, Plugin::kKindVideo);
  // One frame at rate 1 over scale 1 lasts 1 * 1 / 1 = 1 second, the value videoSeconds() returns
  // below.
  EXPECT_EQ(description.frameCount, 1);
  EXPECT_EQ(description.rate, 1);
  EXPECT_EQ(description.scale, 1);
  EXPECT_EQ(description.pixelFormat, Plugin::PixelFormat::kRgba);
  EXPECT_EQ(description.width, 5);
  EXPECT_EQ(description.height, 3);
  EXPECT_EQ(file->videoSeconds(), 1.0);
  EXPECT_THAT(failureOf([&] { file->readAudio(0); }), HasSubstr("not implement."));
}

TEST_F(ImageFileReaderTest, EveryReadDecodesTheFileAnewWhateverTheFrame) {
  const std::string path = writeBmp("picture.bmp", 2, 2, 40);
  const auto file = reader_.openFile(path);
  // The frame number is not range-checked: -5 and 1000 lie outside the one-frame video and still
  // give the picture.
  for (int32_t frame : {0, 1, -5, 1000}) {
    const auto image = file->readVideo(frame);
    ASSERT_TRUE(image) << frame;
    EXPECT_EQ(pixelAt(*image, 1, 1), (Pixel{40, 40, 40, 255})) << frame;
  }
  // This compares the returned pointers, not the pixels. Both images live until the end of the
  // statement, so the second cannot reuse the address of the first.
  EXPECT_NE(file->readVideo(0), file->readVideo(0));
  // The file is read again: a changed picture shows, a removed one fails.
  writeBmp("picture.bmp", 2, 2, 90);
  // The file object was opened while the picture held 40; reading 90 shows that it serves no
  // pixels kept from the open.
  EXPECT_EQ(pixelAt(*file->readVideo(0), 0, 0), (Pixel{90, 90, 90, 255}));
  // The file object outlives the file on disk, so the loss surfaces at the next read, where the
  // decoder is created.
  std::filesystem::remove(path);
  EXPECT_THAT(failureOf([&] { file->readVideo(0); }),
              HasSubstr("factory->CreateDecoderFromFilename() failed."));
}

TEST_F(ImageFileReaderTest, AFileThatDoesNotDecodeFailsTheOpen) {
  // The extension is one the reader claims, but the content is plain text. The open itself loads
  // the picture, so the error comes before any readVideo().
  const std::string path = write("broken.png", "not a picture");
  EXPECT_THAT(failureOf([&] { reader_.openFile(path); }),
              HasSubstr("[Place]\nMedia::ImageService::loadFromFile()"));
}

// The path does not exist either, yet the message is about the service, so that check comes before
// any complaint about the file.
TEST(ImageFileReaderWithoutServiceTest, OpeningNeedsTheImageService) {
  Plugin::ImageFileReader reader;
  EXPECT_THAT(failureOf([&] { reader.openFile("/nonexistent.png"); }),
              HasSubstr("ImageService not created."));
}

}  // namespace
