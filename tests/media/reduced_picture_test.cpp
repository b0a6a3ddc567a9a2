// Pictures past the pixels a decode may hold are decoded reduced: the smaller picture keeps
// the shape and the look of the whole one and the size it stands for, in every format; the
// whole picture is never held on the way; the still reader reads so outside a room.
#include "media/image/reduced_picture.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "gpu/pixel_format.h"
#include "media/image/decode_room.h"
#include "media/image/image_file_reader.h"
#include "media/image_test_files.h"
#include "media/image_test_support.h"
#include "media/peak_memory.h"

namespace {

using ImageTestFiles::Bytes;
using ImageTestSupport::near;
using ImageTestSupport::Pixel;
using ImageTestSupport::pixelAt;

class ReducedPictureTest : public ImageTestSupport::ImageFixture {};

TEST(ReducedSize, KeepsTheShapeWithinTheBound) {
  const struct {
    uint32_t width, height;
    uint64_t most;
    uint32_t expectedWidth, expectedHeight;
  } cases[] = {
      {200, 100, 5000, 100, 50},     // half a side
      {200, 100, 20000, 200, 100},   // fits: its own size
      {200, 100, 0, 200, 100},       // no bound
      {1000, 10, 100, 100, 1},       // a side never below 1
      {16000, 16000, Media::kMostGrownPicturePixels, 2896, 2896},
      {16384, 9, Media::kMostGrownPicturePixels, 16384, 9},  // fits
  };
  for (const auto& c : cases) {
    const Media::PictureSize size = Media::reducedSize(c.width, c.height, c.most);
    EXPECT_EQ(size.width, c.expectedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(size.height, c.expectedHeight) << c.width << "x" << c.height;
    if (c.most) EXPECT_LE(uint64_t{size.width} * size.height, c.most);
  }
}

// 200 x 100: the left half red, the right half blue.
std::vector<uint8_t> halvesRgb() {
  std::vector<uint8_t> rgb(200 * 100 * 3, 0);
  for (uint32_t y = 0; y < 100; ++y)
    for (uint32_t x = 0; x < 200; ++x) rgb[(y * 200 + x) * 3 + (x < 100 ? 0 : 2)] = 255;
  return rgb;
}

Bytes halvesPng(bool interlaced, bool alpha) {
  const auto rgb = halvesRgb();
  ImageTestFiles::PngPicture picture{200, 100, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB};
  picture.interlaced = interlaced;
  for (uint32_t y = 0; y < 100; ++y) {
    Bytes row;
    for (uint32_t x = 0; x < 200; ++x) {
      row.append(reinterpret_cast<const char*>(&rgb[(y * 200 + x) * 3]), 3);
      if (alpha) row.push_back('\xff');
    }
    picture.rows.push_back(row);
  }
  return ImageTestFiles::makePng(picture);
}

Bytes halvesGif() {
  const uint8_t palette[4][3] = {{255, 0, 0}, {0, 0, 255}, {0, 0, 0}, {0, 0, 0}};
  std::vector<uint8_t> indices(200 * 100);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = (i % 200) < 100 ? 0 : 1;
  return ImageTestFiles::makeGif(200, 100, palette, {indices});
}

// Every decoder (libpng plain and interlaced, TurboJPEG's scaling, FFmpeg's formats) gives
// the picture at half its sides within a quarter of its pixels, marked with its own size,
// each half still its colour; within the bound, or without one, the picture is its own.
TEST_F(ReducedPictureTest, APictureOverTheBoundIsDecodedReducedInEveryFormat) {
  const auto rgb = halvesRgb();
  const struct {
    const char* name;
    Bytes file;
    int tolerance;
  } cases[] = {
      {"plain.png", halvesPng(false, false), 0},
      {"alpha.png", halvesPng(false, true), 0},
      {"interlaced.png", halvesPng(true, false), 0},
      {"photo.jpg", ImageTestFiles::makeJpeg(rgb, 200, 100), 12},
      {"scan.bmp", ImageTestFiles::makeBmp24(rgb, 200, 100), 2},
      {"scan.tif", ImageTestFiles::makeTiffRgb(rgb, 200, 100), 2},
      {"drawing.gif", halvesGif(), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write(c.name, c.file);
    const auto reduced = service().loadFromFile(path, 5000);
    ASSERT_NE(reduced, nullptr);
    EXPECT_TRUE(reduced->reduced());
    EXPECT_EQ(reduced->shownWidth, 200u);
    EXPECT_EQ(reduced->shownHeight, 100u);
    EXPECT_EQ(reduced->width, 100u);
    EXPECT_EQ(reduced->height, 50u);
    for (const uint32_t y : {0u, 25u, 49u}) {
      EXPECT_TRUE(near(pixelAt(*reduced, 10, y), {255, 0, 0, 255}, c.tolerance)) << y;
      EXPECT_TRUE(near(pixelAt(*reduced, 90, y), {0, 0, 255, 255}, c.tolerance)) << y;
    }
    for (const uint64_t most : {uint64_t{20000}, uint64_t{0}}) {
      const auto own = service().loadFromFile(path, most);
      ASSERT_NE(own, nullptr);
      EXPECT_FALSE(own->reduced()) << most;
      EXPECT_EQ(own->width, 200u);
      EXPECT_EQ(own->height, 100u);
    }
  }
}

// A transparent pixel's colour is not mixed into an edge: each pixel of the reduced picture
// takes the colour of the opaque ones it covers and the mean of their alpha.
TEST_F(ReducedPictureTest, TransparentPixelsLendNoColour) {
  ImageTestFiles::PngPicture picture{4, 2, PNG_COLOR_TYPE_RGBA};
  const Bytes redThenClearGreen("\xff\x00\x00\xff\x00\xff\x00\x00", 8);
  picture.rows.assign(2, redThenClearGreen + redThenClearGreen);
  const auto reduced = service().loadFromFile(write("edge.png", ImageTestFiles::makePng(picture)), 4);
  ASSERT_NE(reduced, nullptr);
  ASSERT_EQ(reduced->width, 2u);
  ASSERT_EQ(reduced->height, 1u);
  for (uint32_t x = 0; x < 2; ++x)
    EXPECT_TRUE(near(pixelAt(*reduced, x, 0), {255, 0, 0, 128}, 1)) << x;
}

// A grey PNG of side x side, 8-bit, written a row at a time (the test never holds it whole):
// row y has the value y % 256.
std::string writeLargeGreyPng(const std::string& path, uint32_t side) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(side);
  for (uint32_t y = 0; y < side; ++y) {
    std::fill(row.begin(), row.end(), static_cast<uint8_t>(y % 256));
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return path;
}

// The still reader reads a picture past a 4K frame's pixels reduced, as it decodes it: an
// 6000 x 6000 PNG (144 MB whole, a few hundred kilobytes on disk) costs the reduced
// picture's 32 MB and one row, and opens with its own size. It was decoded whole, for the
// open and again for each read (a 16000 x 16000 one peaked at 7 GB as an object drew it). A
// caller within a room of its own still reads it whole, within that room.
TEST_F(ReducedPictureTest, TheStillReaderNeverHoldsAPicturePastTheBoundWhole) {
  constexpr uint32_t kSide = 6000;
  const std::string path = writeLargeGreyPng(folder_.path() + "/large.png", kSide);
  Plugin::ImageFileReader reader;
  TestSupport::resetPeakResidentSize();
  const long before = TestSupport::peakResidentKilobytes();
  auto file = reader.openFile(path);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->description().width, static_cast<int32_t>(kSide));
  EXPECT_EQ(file->description().height, static_cast<int32_t>(kSide));
  auto picture = file->readVideo(0);
  const long grown = TestSupport::peakResidentKilobytes() - before;
  ASSERT_NE(picture, nullptr);
  EXPECT_LE(uint64_t{picture->width} * picture->height, Media::kMostGrownPicturePixels);
  EXPECT_EQ(picture->shownWidth, kSide);
  EXPECT_EQ(picture->shownHeight, kSide);
  // The whole picture is 144 MB; the reduced one 32 MB.
  EXPECT_LT(grown, 96 * 1024) << "kilobytes";
  // The rows' values survive the averaging: row y of the reduced picture comes from rows
  // about y x 6000 / its height.
  for (const uint32_t y : {0u, 100u, 1000u}) {
    const uint32_t from = static_cast<uint32_t>(uint64_t{y} * kSide / picture->height);
    EXPECT_NEAR(pixelAt(*picture, 7, y)[0], from % 256, 3) << y;
  }
  picture.reset();
  {
    const Media::DecodeRoom room(uint64_t{kSide} * kSide);
    auto own = file->readVideo(0);
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own->reduced());
    EXPECT_EQ(own->width, kSide);
  }
}

// A picture past the bound opens with the size its header gives, undecoded: its decode (half
// a minute and gigabytes for a BMP of 16000 x 16000) comes once, when it is read, not at the
// open as well. So a file cut after its first rows opens, and its read fails.
TEST_F(ReducedPictureTest, APicturePastTheBoundOpensFromItsHeaderAlone) {
  const std::string whole = writeLargeGreyPng(folder_.path() + "/whole.png", 6000);
  const std::string cut = folder_.path() + "/cut.png";
  {
    std::ifstream in(whole, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(cut, std::ios::binary) << head;
  }
  Plugin::ImageFileReader reader;
  const auto file = reader.openFile(cut);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->description().width, 6000);
  EXPECT_EQ(file->description().height, 6000);
  const auto readFails = [&] {
    try {
      return file->readVideo(0) == nullptr;
    } catch (const std::exception&) {
      return true;
    }
  };
  EXPECT_TRUE(readFails());
}

}  // namespace
