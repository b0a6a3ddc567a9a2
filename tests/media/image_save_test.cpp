// Writing PNG and JPEG files through the image service: the pixel layout the encoder picks,
// the conversion of the caller's layout, the quality option, and failures that leave no
// file behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "media/image/format_guid.h"
#include "media/image_test_support.h"

namespace {

using ImageTestSupport::failureOf;
using ImageTestSupport::near;
using ImageTestSupport::Pixel;
using ImageTestSupport::pixelAt;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace Format = Media::ImageFormat;

class ImageSaveTest : public ImageTestSupport::ImageFixture {
 protected:
  // Two pixels of a 2 x 1 picture, 4 bytes each, in a row with padding behind it.
  static constexpr uint32_t kPitch = 12;
  // Both lists need four bytes: together they fill 8, and resize() adds four 0xee bytes to reach
  // the pitch of 12. Longer lists would be cut off at 12 without notice.
  std::vector<uint8_t> row(std::initializer_list<uint8_t> first, std::initializer_list<uint8_t> second) {
    std::vector<uint8_t> out(first);
    out.insert(out.end(), second);
    out.resize(kPitch, 0xee);
    return out;
  }
};

TEST_F(ImageSaveTest, PngKeepsAlphaOnlyWhenTheSourceHasIt) {
  // Source bytes stand in memory order, while the expected pixels are R, G, B, A. In the
  // premultiplied case alpha is 128, so red 64 becomes 64 * 255 / 128 = 127.5, rounded to 128, and
  // green 32 becomes 64. A pixel with alpha 0 has nothing to divide by and stays 0. Straight
  // layouts keep their colour even under alpha 0, as {1, 2, 3, 0} shows.
  const struct {
    const char* name;
    Media::FormatGuid source;
    std::vector<uint8_t> pixels;
    Media::FormatGuid written;
    Pixel first, second;
  } cases[] = {
      // Premultiplied B, G, R comes back straight.
      {"pbgra", Format::kPixel32bppPbgra, row({16, 32, 64, 128}, {0, 0, 0, 0}),
       Format::kPixel32bppBgra, {128, 64, 32, 128}, {0, 0, 0, 0}},
      {"bgra", Format::kPixel32bppBgra, row({16, 32, 64, 128}, {1, 2, 3, 0}),
       Format::kPixel32bppBgra, {64, 32, 16, 128}, {3, 2, 1, 0}},
      {"rgba", Format::kPixel32bppRgba, row({16, 32, 64, 128}, {1, 2, 3, 255}),
       Format::kPixel32bppBgra, {16, 32, 64, 128}, {1, 2, 3, 255}},
      // The unused fourth byte is not alpha.
      {"bgr", Format::kPixel32bppBgr, row({16, 32, 64, 0}, {1, 2, 3, 0}),
       Format::kPixel24bppBgr, {64, 32, 16, 255}, {3, 2, 1, 255}},
  };
  for (const auto& c : cases) {
    const std::string path = folder_ / (std::string(c.name) + ".png");
    // This argument works both ways: it goes in as the container and comes back as the pixel
    // layout the encoder chose. It must be set again before each save, or the next call would get
    // a pixel layout as its container.
    Media::FormatGuid request = Format::kContainerPng;
    service().saveToFile(path, c.pixels.data(), 2, 1, kPitch, c.source, request);
    EXPECT_EQ(request, c.written) << c.name;
    const auto image = service().loadFromFile(path);
    EXPECT_EQ(pixelAt(*image, 0, 0), c.first) << c.name;
    EXPECT_EQ(pixelAt(*image, 1, 0), c.second) << c.name;
  }
}

TEST_F(ImageSaveTest, JpegWritesOpaqueColourAtTheRequestedQuality) {
  constexpr uint32_t kSide = 32;
  std::vector<uint8_t> pixels(kSide * kSide * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 40;  // B
    pixels[i + 1] = 140;
    pixels[i + 2] = 220;
    // The fourth byte is unused in this layout. Zero makes a mix-up visible, because the picture
    // read back must have alpha 255.
    pixels[i + 3] = 0;
  }
  // Fine detail makes the quality show in the size.
  for (uint32_t y = 0; y < kSide; ++y) pixels[(y * kSide + y) * 4] = 255;

  std::uintmax_t sizes[2] = {};
  const float qualities[2] = {0.1f, 1.0f};
  for (int i = 0; i < 2; ++i) {
    const std::string path = folder_ / ("q" + std::to_string(i) + ".jpg");
    Media::FormatGuid request = Format::kContainerJpeg;
    service().saveToFile(path, pixels.data(), kSide, kSide, kSide * 4, Format::kPixel32bppBgr,
                         request, Media::EncoderOption{"ImageQuality", qualities[i]});
    // JPEG has no alpha channel, so the 32-bit source is written as 24-bit colour.
    EXPECT_EQ(request, Format::kPixel24bppBgr);
    sizes[i] = std::filesystem::file_size(path);
    // Colours are compared only at quality 1.0; at 0.1 the loss may well exceed the tolerance of
    // 6.
    if (i == 1) {
      const auto image = service().loadFromFile(path);
      // Pixel (20, 4) lies in 8 x 8 block column 2, row 0. The bright diagonal crosses only blocks
      // whose column and row are equal, so it does not disturb this colour.
      EXPECT_TRUE(near(pixelAt(*image, 20, 4), {220, 140, 40, 255}, 6));
    }
  }
  // Both files hold the same picture, so only an option that reaches the encoder can make the
  // first one smaller.
  EXPECT_LT(sizes[0], sizes[1]);
  // Without the option the default quality applies.
  Media::FormatGuid request = Format::kContainerJpeg;
  service().saveToFile(folder_ / "default.jpg", pixels.data(), kSide, kSide, kSide * 4,
                       Format::kPixel32bppBgr, request);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "default.jpg"));
}

TEST_F(ImageSaveTest, FailuresAfterTheFileWasCreatedRemoveIt) {
  const auto pixels = row({1, 2, 3, 4}, {5, 6, 7, 8});
  // A made-up identifier that serves both as an unknown container and as an unknown source layout.
  const Media::FormatGuid unknown{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  // Each case spoils one argument of an otherwise valid call, so the message tells which step
  // refused it. A pitch of 7 is one byte short of the 2 * 4 = 8 that a row needs, and 1.5 lies
  // above the quality of 1.0 accepted for JPEG. The pixel array holds 12 bytes, so the width of
  // 100000 has to be refused before any pixels are read.
  const struct {
    const char* name;
    Media::FormatGuid container;
    Media::FormatGuid source;
    uint32_t width;
    uint32_t pitch;
    std::optional<Media::EncoderOption> option;
    const char* failure;
  } cases[] = {
      {"container", unknown, Format::kPixel32bppBgra, 2, kPitch, {},
       "factory->CreateEncoder() failed."},
      {"source", Format::kContainerPng, unknown, 2, kPitch, {},
       "IWICFormatConverter can not convert."},
      {"png-option", Format::kContainerPng, Format::kPixel32bppBgra, 2, kPitch,
       Media::EncoderOption{"ImageQuality", 0.5f}, "frame->Initialize() failed."},
      {"option-name", Format::kContainerJpeg, Format::kPixel32bppBgra, 2, kPitch,
       Media::EncoderOption{"Quality", 0.5f}, "frame->Initialize() failed."},
      {"option-range", Format::kContainerJpeg, Format::kPixel32bppBgra, 2, kPitch,
       Media::EncoderOption{"ImageQuality", 1.5f}, "frame->Initialize() failed."},
      {"zero-width", Format::kContainerPng, Format::kPixel32bppBgra, 0, kPitch, {},
       "frame->SetSize() failed."},
      {"huge-width", Format::kContainerPng, Format::kPixel32bppBgra, 100000, kPitch, {},
       "frame->SetSize() failed."},
      {"short-pitch", Format::kContainerPng, Format::kPixel32bppBgra, 2, 7, {},
       "factory->CreateBitmapFromMemory() failed."},
  };
  for (const auto& c : cases) {
    const std::string path = folder_ / (std::string(c.name) + ".out");
    // The table is const and saveToFile() may overwrite its request, so each case works on a copy.
    Media::FormatGuid request = c.container;
    EXPECT_THAT(failureOf([&] {
                  service().saveToFile(path, pixels.data(), c.width, 1, c.pitch, c.source,
                                       request, c.option);
                }),
                HasSubstr(c.failure))
        << c.name;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
  }
}

// The failure names the file and says why in words, as a failed save does.
TEST_F(ImageSaveTest, AFileThatCannotBeCreatedIsNamedInWords) {
  // Pixels, pitch and layout are all valid here, which leaves the path as the only cause of
  // failure.
  const auto pixels = row({1, 2, 3, 4}, {5, 6, 7, 8});
  // The parent folder does not exist, and the save is expected to fail rather than create it.
  std::vector<std::string> paths{folder_ / "missing-folder/out.png"};
  // A folder without write access stops everyone but the superuser.
  if (::geteuid() != 0) {
    const std::string locked = folder_ / "locked";
    std::filesystem::create_directory(locked);
    // Read and execute remain, so the folder can still be searched and the exists() check below
    // can look inside; only creating a file in it is denied.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    paths.push_back(locked + "/out.png");
  }
  for (const auto& path : paths) {
    Media::FormatGuid request = Format::kContainerPng;
    // StartsWith fixes the order of the message: the sentence, then the full path on its own line.
    // The reason that follows is not compared.
    EXPECT_THAT(failureOf([&] {
                  service().saveToFile(path, pixels.data(), 2, 1, kPitch,
                                       Format::kPixel32bppBgra, request);
                }),
                StartsWith("ファイルを書き込めませんでした。\n" + path + "\n"))
        << path;
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
  }
}

TEST_F(ImageSaveTest, AnExistingFileIsReplaced) {
  // The old contents are not a picture, so loading the path afterwards works only if the save
  // really replaced them.
  const std::string path = write("old.png", "old contents");
  const auto pixels = row({1, 2, 3, 255}, {5, 6, 7, 255});
  Media::FormatGuid request = Format::kContainerPng;
  service().saveToFile(path, pixels.data(), 2, 1, kPitch, Format::kPixel32bppBgra, request);
  // The second pixel went in as B, G, R = 5, 6, 7 and therefore reads back as R, G, B = 7, 6, 5.
  EXPECT_EQ(pixelAt(*service().loadFromFile(path), 1, 0), (Pixel{7, 6, 5, 255}));
}

}  // namespace
