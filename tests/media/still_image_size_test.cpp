// A still picture's size read from its file's header alone: the size each decoder makes of
// the same file, known before any of it is decoded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/image/image_buffer.h"
#include "media/image/still_image_size.h"
#include "media/image_test_files.h"
#include "media/lying_image_files.h"
#include "media/image_test_support.h"

namespace {

using ImageTestFiles::Bytes;
using Media::StillFormat;

class StillImageSizeTest : public ImageTestSupport::ImageFixture {};

Bytes blankPng(uint32_t width, uint32_t height) {
  ImageTestFiles::PngPicture picture{width, height, PNG_COLOR_TYPE_RGBA};
  picture.rows.assign(height, Bytes(std::size_t{width} * 4, '\0'));
  return ImageTestFiles::makePng(picture);
}

// A lossless WebP's header: its sides, each less one, in 14 bits each after the signature.
Bytes losslessWebPHeader(uint32_t width, uint32_t height) {
  Bytes out = "RIFF";
  ImageTestFiles::appendLittle32(out, 100);
  out += "WEBPVP8L";
  ImageTestFiles::appendLittle32(out, 88);
  out.push_back('\x2f');
  ImageTestFiles::appendLittle32(out, (width - 1) | (height - 1) << 14);
  return out;
}

// A TIFF of one small picture whose next directory lies far beyond its end.
Bytes tiffPointingAway() {
  Bytes file = ImageTestFiles::makeTiffOfPictures({{2, 2}}, ImageTestFiles::TiffLink::NextDirectory);
  // The link to the next directory ends the first (at 8 + 2 + 12 x 12).
  const std::size_t link = 8 + 2 + 12 * 12;
  file[link + 3] = '\x40';
  return file;
}

TEST_F(StillImageSizeTest, TheHeaderGivesTheSizeTheDecoderMakes) {
  const uint8_t palette[4][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
  const struct {
    const char* name;
    Bytes file;
    StillFormat format;
  } cases[] = {
      {"a.png", blankPng(7, 5), StillFormat::Png},
      {"a.jpg", ImageTestFiles::makeJpeg(std::vector<uint8_t>(9 * 4 * 3, 128), 9, 4),
       StillFormat::Jpeg},
      {"a.bmp", ImageTestFiles::makeBmp24(std::vector<uint8_t>(3 * 2 * 3, 50), 3, 2),
       StillFormat::Bmp},
      {"a.gif", ImageTestFiles::makeGif(2, 3, palette, {{0, 1, 2, 3, 0, 1}}), StillFormat::Gif},
      {"a.tif", ImageTestFiles::makeTiffRgb(std::vector<uint8_t>(4 * 1 * 3, 9), 4, 1),
       StillFormat::Tiff},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write(c.name, c.file);
    const Media::StillHeader header = Media::readStillHeader(path);
    EXPECT_EQ(header.format, c.format);
    EXPECT_TRUE(header.whole);
    const auto decoded = service().loadFromFile(path);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(header.width, decoded->width);
    EXPECT_EQ(header.height, decoded->height);
  }
}

// Headers alone, of pictures no decoder is asked for, and bytes that give no size.
TEST_F(StillImageSizeTest, OnlyTheHeaderIsRead) {
  const struct {
    const char* what;
    Bytes bytes;
    StillFormat format;
    uint32_t width, height;
  } cases[] = {
      {"a PNG of a gigabyte", ImageTestFiles::pngHeaderOnly(16384, 16384), StillFormat::Png,
       16384, 16384},
      {"a lossless WebP", losslessWebPHeader(5000, 300), StillFormat::WebP, 5000, 300},
      {"a PNG cut in its header", ImageTestFiles::kPngSignature + Bytes("\0\0\0\x0dIHDR", 8),
       StillFormat::Png, 0, 0},
      {"a JPEG that ends before its frame header", Bytes("\xff\xd8\xff\xd9", 4),
       StillFormat::Jpeg, 0, 0},
      {"no still picture", "<svg/>", StillFormat::Unknown, 0, 0},
      // What the first header says is not all a decoder may make: the larger counts.
      {"a WebP whose canvas says 1 x 1 around a larger frame",
       ImageTestFiles::makeWebP(300, 200, 1, 1), StillFormat::WebP, 300, 200},
      {"a WebP whose canvas is larger than its frame", ImageTestFiles::makeWebP(30, 20, 400, 10),
       StillFormat::WebP, 400, 20},
      {"a TIFF whose larger picture lies in its next directory",
       ImageTestFiles::makeTiffOfPictures({{2, 2}, {300, 200}},
                                          ImageTestFiles::TiffLink::NextDirectory),
       StillFormat::Tiff, 300, 200},
      {"a TIFF whose larger picture lies in a sub-directory",
       ImageTestFiles::makeTiffOfPictures({{2, 2}, {300, 200}},
                                          ImageTestFiles::TiffLink::SubDirectory),
       StillFormat::Tiff, 300, 200},
      {"a TIFF whose directory lies beyond the bytes", tiffPointingAway(), StillFormat::Tiff, 0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Media::StillHeader header = Media::readStillHeader(
        std::span(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()));
    EXPECT_EQ(header.format, c.format);
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
  }
  // A file longer than the bytes read for its header says so: its size may come later.
  Bytes metadata("\xff\xd8", 2);
  while (metadata.size() <= Media::kStillHeaderBytes) {
    metadata += "\xff\xe1\xff\xf0";  // a segment of metadata, 65,520 bytes long
    metadata += Bytes(0xfff0 - 2, 'x');
  }
  const Media::StillHeader cut = Media::readStillHeader(write("long.jpg", metadata));
  EXPECT_EQ(cut.format, StillFormat::Jpeg);
  EXPECT_FALSE(cut.sized());
  EXPECT_FALSE(cut.whole);
}

}  // namespace
