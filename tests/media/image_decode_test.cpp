// Decoding still pictures through the image service: every PNG colour type, JPEG, BMP and
// GIF into straight-alpha R8G8B8A8, the decoder chosen from the content, and damaged or
// oversized files refused with the failing step's error before any large allocation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <random>

#include "gpu/pixel_format.h"
#include "media/image_test_files.h"
#include "media/image_test_support.h"
#include "system/log_capture.h"

namespace {

using ImageTestFiles::Bytes;
using ImageTestSupport::failureOf;
using ImageTestSupport::near;
using ImageTestSupport::Pixel;
using ImageTestSupport::pixelAt;
using ::testing::HasSubstr;

class ImageDecodeTest : public ImageTestSupport::ImageFixture {};

Bytes bytes(std::initializer_list<int> values) {
  Bytes out;
  for (int value : values) out.push_back(static_cast<char>(value));
  return out;
}

std::vector<uint8_t> noise(std::size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out(count);
  for (auto& value : out) value = static_cast<uint8_t>(random());
  return out;
}

Bytes noisePng(uint32_t width, uint32_t height) {
  ImageTestFiles::PngPicture picture{width, height, PNG_COLOR_TYPE_RGB};
  const auto values = noise(std::size_t{width} * height * 3, 7);
  for (uint32_t y = 0; y < height; ++y)
    picture.rows.emplace_back(reinterpret_cast<const char*>(&values[y * width * 3]), width * 3);
  return ImageTestFiles::makePng(picture);
}

TEST_F(ImageDecodeTest, EveryPngColourTypeBecomesStraightRgba) {
  struct Case {
    const char* name;
    ImageTestFiles::PngPicture picture;
    std::vector<Pixel> expected;  // row by row
  };
  const std::vector<png_color> twoColours{{255, 0, 0}, {0, 255, 0}};
  const Case cases[] = {
      // Alpha stays straight, and a transparent pixel keeps its colour.
      {"rgba8", {2, 1, PNG_COLOR_TYPE_RGBA, 8, false, {bytes({200, 100, 50, 128, 10, 20, 30, 0})}},
       {{200, 100, 50, 128}, {10, 20, 30, 0}}},
      {"rgb8", {1, 1, PNG_COLOR_TYPE_RGB, 8, false, {bytes({1, 2, 3})}}, {{1, 2, 3, 255}}},
      {"grey8", {1, 1, PNG_COLOR_TYPE_GRAY, 8, false, {bytes({77})}}, {{77, 77, 77, 255}}},
      {"greyAlpha8", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {bytes({77, 9})}},
       {{77, 77, 77, 9}}},
      {"grey1", {2, 1, PNG_COLOR_TYPE_GRAY, 1, false, {bytes({0x80})}},
       {{255, 255, 255, 255}, {0, 0, 0, 255}}},
      {"grey16", {1, 1, PNG_COLOR_TYPE_GRAY, 16, false, {bytes({0x80, 0x80})}},
       {{128, 128, 128, 255}}},
      {"rgba16",
       {1, 1, PNG_COLOR_TYPE_RGBA, 16, false, {bytes({0xff, 0xff, 0, 0, 0x80, 0x80, 0x40, 0x40})}},
       {{255, 0, 128, 64}}},
      // A palette entry made transparent by tRNS.
      {"palette8", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {bytes({0, 1})}, twoColours, {255, 0}},
       {{255, 0, 0, 255}, {0, 255, 0, 0}}},
      {"palette2", {3, 1, PNG_COLOR_TYPE_PALETTE, 2, false, {bytes({0x44})}, twoColours},
       {{0, 255, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}}},
  };
  for (const auto& c : cases) {
    const auto image = load(std::string(c.name) + ".png", ImageTestFiles::makePng(c.picture));
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(image->format, Media::DxgiFormat::R8G8B8A8_UNORM) << c.name;
    EXPECT_EQ(image->width, c.picture.width) << c.name;
    EXPECT_EQ(image->height, c.picture.height) << c.name;
    EXPECT_EQ(image->pitch, Media::ImageBuffer::getDefaultPitchSize(28, c.picture.width)) << c.name;
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(pixelAt(*image, static_cast<uint32_t>(i % c.picture.width),
                        static_cast<uint32_t>(i / c.picture.width)),
                c.expected[i])
          << c.name << " pixel " << i;
  }
}

TEST_F(ImageDecodeTest, InterlacedPngGivesEveryPixelOnce) {
  constexpr uint32_t kSide = 9;
  ImageTestFiles::PngPicture picture{kSide, kSide, PNG_COLOR_TYPE_RGB, 8, true};
  for (uint32_t y = 0; y < kSide; ++y) {
    Bytes row;
    for (uint32_t x = 0; x < kSide; ++x) row += bytes({int(x * 20), int(y * 20), int(x + y)});
    picture.rows.push_back(row);
  }
  const auto image = load("interlaced.png", ImageTestFiles::makePng(picture));
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x)
      ASSERT_EQ(pixelAt(*image, x, y), (Pixel{int(x * 20), int(y * 20), int(x + y), 255}))
          << x << "," << y;
}

TEST_F(ImageDecodeTest, JpegDecodesWithinTheCodecsError) {
  // Left half orange, right half blue, in an odd size that fills no whole block.
  constexpr int kWidth = 29, kHeight = 13;
  std::vector<uint8_t> rgb;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool left = x < kWidth / 2;
      rgb.insert(rgb.end(), {uint8_t(left ? 230 : 20), uint8_t(left ? 120 : 60), uint8_t(left ? 30 : 200)});
    }
  const auto image = load("picture.jpg", ImageTestFiles::makeJpeg(rgb, kWidth, kHeight));
  ASSERT_EQ(image->width, uint32_t{kWidth});
  ASSERT_EQ(image->height, uint32_t{kHeight});
  EXPECT_EQ(image->format, 28);
  // Away from the edge between the halves the colour is the written one.
  EXPECT_TRUE(near(pixelAt(*image, 2, 6), {230, 120, 30, 255}, 6));
  EXPECT_TRUE(near(pixelAt(*image, kWidth - 3, 11), {20, 60, 200, 255}, 6));
  for (uint32_t y = 0; y < image->height; ++y)
    for (uint32_t x = 0; x < image->width; ++x) ASSERT_EQ(pixelAt(*image, x, y)[3], 255);
}

// A print program's JPEG stores ink, which TurboJPEG writes as YCCK: FFmpeg's decoder gives
// back full-range luma and chroma, which must be converted as such. Pure colours clip to the
// same value in either range; mid-tones show a conversion of the wrong range (rgb 40, 160,
// 220 came out as 29, 166, 234).
TEST_F(ImageDecodeTest, CmykJpegBecomesTheRgbItsInkMakes) {
  const struct {
    const char* name;
    Pixel colour;
  } cases[] = {
      {"red", {255, 0, 0, 255}},
      {"sky", {40, 160, 220, 255}},
      {"olive", {120, 110, 30, 255}},
      {"grey", {128, 128, 128, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Ink stored inverted, as print programs write it: 255 is no ink. Black takes the
    // brightest channel; each colour's own ink what is left of it.
    const int brightest = std::max({c.colour[0], c.colour[1], c.colour[2]});
    const auto ink = [&](int channel) {
      return static_cast<uint8_t>(std::lround(channel * 255.0 / brightest));
    };
    std::vector<uint8_t> cmyk(16 * 16 * 4);
    for (std::size_t i = 0; i < cmyk.size(); i += 4) {
      for (int channel = 0; channel < 3; ++channel)
        cmyk[i + channel] = ink(c.colour[channel]);
      cmyk[i + 3] = static_cast<uint8_t>(brightest);
    }
    tjhandle handle = tjInitCompress();
    unsigned char* output = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(handle, cmyk.data(), 16, 64, 16, TJPF_CMYK, &output, &size,
                          TJSAMP_444, 100, 0),
              0);
    const Bytes file(reinterpret_cast<char*>(output), size);
    tjFree(output);
    tjDestroy(handle);
    const auto image = load("print.jpg", file);
    ASSERT_EQ(image->width, 16u);
    const Pixel shown = pixelAt(*image, 7, 7);
    EXPECT_TRUE(near(shown, c.colour, 3))
        << shown[0] << "," << shown[1] << "," << shown[2] << "," << shown[3];
  }
}

TEST_F(ImageDecodeTest, TheContentChoosesTheDecoderNotTheExtension) {
  const std::vector<uint8_t> grey(8 * 8 * 3, 100);
  const uint8_t palette[4][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {0, 0, 0}};
  const struct {
    const char* name;
    Bytes file;
    Pixel expected;
  } cases[] = {
      {"jpeg.png", ImageTestFiles::makeJpeg(grey, 8, 8), {100, 100, 100, 255}},
      {"png.jpg", ImageTestFiles::makePng({1, 1, PNG_COLOR_TYPE_RGB, 8, false, {bytes({5, 6, 7})}}),
       {5, 6, 7, 255}},
      {"gif.bmp", ImageTestFiles::makeGif(1, 1, palette, {{2}}), {70, 80, 90, 255}},
      {"bmp.noextension", ImageTestFiles::makeBmp24({9, 8, 7}, 1, 1), {9, 8, 7, 255}},
      {"tiff.gif", ImageTestFiles::makeTiffRgb({3, 2, 1, 6, 5, 4}, 2, 1), {3, 2, 1, 255}},
  };
  for (const auto& c : cases) {
    const auto image = load(c.name, c.file);
    EXPECT_TRUE(near(pixelAt(*image, 0, 0), c.expected, 2)) << c.name;
  }
}

TEST_F(ImageDecodeTest, BmpRowsArePaddedAndStoredBottomUp) {
  const std::vector<uint8_t> rgb{1, 2, 3, 4, 5, 6, 7, 8, 9,  // top row
                                 10, 11, 12, 13, 14, 15, 16, 17, 18};
  const auto image = load("picture.bmp", ImageTestFiles::makeBmp24(rgb, 3, 2));
  ASSERT_EQ(image->width, 3u);
  ASSERT_EQ(image->height, 2u);
  for (uint32_t i = 0; i < 6; ++i)
    EXPECT_EQ(pixelAt(*image, i % 3, i / 3),
              (Pixel{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], 255}))
        << i;
}

TEST_F(ImageDecodeTest, GifGivesItsFirstFrameWithTheTransparentIndexClear) {
  const uint8_t palette[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
  const auto image = load("animated.gif",
                          ImageTestFiles::makeGif(2, 2, palette, {{0, 1, 2, 3}, {1, 1, 1, 1}}, 3));
  ASSERT_EQ(image->width, 2u);
  ASSERT_EQ(image->height, 2u);
  EXPECT_EQ(pixelAt(*image, 0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(*image, 1, 0), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(pixelAt(*image, 0, 1), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(*image, 1, 1)[3], 0);
}

// Replaces the picture size in a JPEG's start-of-frame segment.
Bytes withJpegSize(Bytes jpeg, uint16_t width, uint16_t height) {
  const auto frame = jpeg.find("\xff\xc0");
  if (frame == Bytes::npos) return {};
  jpeg[frame + 5] = static_cast<char>(height >> 8);
  jpeg[frame + 6] = static_cast<char>(height);
  jpeg[frame + 7] = static_cast<char>(width >> 8);
  jpeg[frame + 8] = static_cast<char>(width);
  return jpeg;
}

Bytes hugeBmpHeader() {
  Bytes bmp = ImageTestFiles::makeBmp24({1, 2, 3}, 1, 1);
  const uint32_t side = 100000;
  for (int i = 0; i < 4; ++i) {
    bmp[18 + i] = static_cast<char>(side >> (8 * i));
    bmp[22 + i] = static_cast<char>(side >> (8 * i));
  }
  return bmp;
}

TEST_F(ImageDecodeTest, DamagedAndOversizedFilesAreRefusedByTheFailingStep) {
  const std::vector<uint8_t> grey(16 * 16 * 3, 90);
  const Bytes jpeg = ImageTestFiles::makeJpeg(noise(64 * 64 * 3, 3), 64, 64);
  const Bytes png = noisePng(64, 64);
  const auto randomBytes = noise(4096, 11);
  const uint8_t palette[4][3] = {};
  Bytes hugeGif = ImageTestFiles::makeGif(1, 1, palette, {{0}});
  hugeGif[6] = hugeGif[7] = hugeGif[8] = hugeGif[9] = '\xff';
  // The step that failed, and in words why.
  constexpr const char* kUnknown = "The file's format is not supported.";
  constexpr const char* kBadHeader = "The file is damaged: its header cannot be read.";
  constexpr const char* kBadPicture = "The file is damaged: its picture cannot be read.";
  constexpr const char* kTooLarge = "The picture is empty, or larger than the program can hold.";
  const struct {
    const char* name;
    Bytes file;
    const char* call;
    const char* why;
  } cases[] = {
      {"empty.png", "", "factory->CreateDecoderFromFilename", kUnknown},
      {"random.png", "x" + Bytes(randomBytes.begin(), randomBytes.end()),
       "factory->CreateDecoderFromFilename", kUnknown},
      {"signature-only.png", ImageTestFiles::kPngSignature, "factory->CreateDecoderFromFilename",
       kBadHeader},
      {"no-pixels.png", ImageTestFiles::pngHeaderOnly(4, 4), "factory->CreateDecoderFromFilename",
       kBadHeader},
      // Neither size is allocated: the header is checked first.
      {"huge.png", ImageTestFiles::pngHeaderOnly(100000, 100000), "frame->GetSize", kTooLarge},
      {"wide.png", ImageTestFiles::pngHeaderOnly(16385, 1), "frame->GetSize", kTooLarge},
      {"huge.jpg", withJpegSize(ImageTestFiles::makeJpeg(grey, 16, 16), 60000, 60000),
       "frame->GetSize", kTooLarge},
      {"zero.jpg", withJpegSize(ImageTestFiles::makeJpeg(grey, 16, 16), 0, 16),
       "factory->CreateDecoderFromFilename", kBadHeader},
      {"cut.png", png.substr(0, png.size() / 2), "converter->CopyPixels", kBadPicture},
      {"cut.jpg", jpeg.substr(0, jpeg.size() / 2), "converter->CopyPixels", kBadPicture},
      {"cut-header.jpg", jpeg.substr(0, 20), "factory->CreateDecoderFromFilename", kBadHeader},
      {"huge.bmp", hugeBmpHeader(), "converter->CopyPixels", kBadPicture},
      {"huge.gif", hugeGif, "converter->CopyPixels", kBadPicture},
      {"cut.bmp", ImageTestFiles::makeBmp24(grey, 16, 16).substr(0, 100), "converter->CopyPixels",
       kBadPicture},
  };
  for (const auto& c : cases) {
    const std::string path = write(c.name, c.file);
    TestSupport::LogCapture log;
    const std::string text = failureOf([&] { service().loadFromFile(path); });
    EXPECT_THAT(text, HasSubstr(std::string(c.call) + "() failed.")) << c.name;
    // What the user reads says why in words, in the box's text and in the log; a code, if
    // any, comes only after the words.
    EXPECT_THAT(text, HasSubstr(std::string("[Note]\n") + c.why + "\n(code 0x")) << c.name;
    std::vector<std::string> told{text};
    for (const auto& record : log.records()) told.push_back(record.text);
    for (const std::string& line : told) {
      EXPECT_THAT(line, ::testing::Not(HasSubstr("HRESULT"))) << c.name;
      EXPECT_THAT(line, ::testing::Not(HasSubstr("unknown error"))) << c.name;
    }
  }
}

TEST_F(ImageDecodeTest, ZeroSidedPngIsRefused) {
  for (const std::pair<unsigned, unsigned> size : {std::pair{0u, 4u}, std::pair{4u, 0u}}) {
    const std::string text = failureOf(
        [&] { load("zero.png", ImageTestFiles::pngHeaderOnly(size.first, size.second)); });
    EXPECT_THAT(text, HasSubstr("frame->GetSize() failed.")) << size.first << "x" << size.second;
  }
}

TEST_F(ImageDecodeTest, FilesThatCannotBeReadNameTheSystemsReason) {
  const std::string missing = folder_ / "missing.png";
  EXPECT_THAT(failureOf([&] { service().loadFromFile(missing); }),
              HasSubstr("factory->CreateDecoderFromFilename() failed.\n\n[Note]\nNo such file or "
                        "directory\n(code 0x80070002)"));
  EXPECT_THAT(failureOf([&] { service().loadFromFile(folder_.path()); }),
              HasSubstr("factory->CreateDecoderFromFilename() failed."));
}

TEST_F(ImageDecodeTest, TheLibrarysReasonIsLoggedWithThePath) {
  TestSupport::LogCapture log;
  const Bytes png = noisePng(8, 8);
  const std::string path = write("cut.png", png.substr(0, png.size() - 30));
  EXPECT_THROW(service().loadFromFile(path), std::exception);
  bool warned = false;
  for (const auto& record : log.records())
    if (record.level == "WARN" && record.place == "Media::ImageService::loadFromFile" &&
        record.text.find(path) != std::string::npos)
      warned = true;
  EXPECT_TRUE(warned);
  EXPECT_THAT(log.texts("ERROR"), ::testing::Contains(HasSubstr("converter->CopyPixels")));
}

TEST_F(ImageDecodeTest, TheServicesLimitsBoundThePicture) {
  const Media::ImageService small({.maxSide = 4, .maxPixels = 12});
  const auto png = [](uint32_t width, uint32_t height) {
    ImageTestFiles::PngPicture picture{width, height, PNG_COLOR_TYPE_GRAY};
    picture.rows.assign(height, Bytes(width, '\x40'));
    return ImageTestFiles::makePng(picture);
  };
  const struct {
    uint32_t width, height;
    bool fits;
  } cases[] = {{4, 3, true}, {3, 4, true}, {5, 1, false}, {1, 5, false}, {4, 4, false}};
  for (const auto& c : cases) {
    const Bytes file = png(c.width, c.height);
    const std::span<const uint8_t> memory(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    const std::string text = failureOf([&] { small.loadFromMemory(memory); });
    if (c.fits)
      EXPECT_EQ(text, "") << c.width << "x" << c.height;
    else
      EXPECT_THAT(text, HasSubstr("frame->GetSize() failed.")) << c.width << "x" << c.height;
  }
}

TEST_F(ImageDecodeTest, MemoryDecodingNamesTheStreamStep) {
  const std::span<const uint8_t> nothing;
  EXPECT_THAT(failureOf([&] { service().loadFromMemory(nothing); }),
              HasSubstr("factory->CreateDecoderFromStream() failed."));
  EXPECT_THAT(failureOf([&] { service().loadFromMemory(nothing); }),
              HasSubstr("Media::ImageService::loadFromMemory()"));
}

}  // namespace

namespace {

// A 16 x 16 RGBA PNG of zero pixels whose one zlib stream goes on with `extra` zero bytes
// past the rows, and `texts` compressed texts of `textBytes` each before the pixels.
Bytes pngWithData(std::size_t extra, int texts, std::size_t textBytes) {
  constexpr uint32_t kSide = 16;
  const auto compressed = [](std::size_t count) {
    const std::vector<Bytef> zeros(count, 0);
    uLongf size = compressBound(static_cast<uLong>(count));
    std::vector<Bytef> out(size);
    EXPECT_EQ(compress2(out.data(), &size, zeros.data(), static_cast<uLong>(count), 9), Z_OK);
    return Bytes(reinterpret_cast<const char*>(out.data()), size);
  };
  Bytes header;
  ImageTestFiles::appendBig32(header, kSide);
  ImageTestFiles::appendBig32(header, kSide);
  header += std::string("\x08\x06\x00\x00\x00", 5);
  Bytes out = ImageTestFiles::kPngSignature;
  ImageTestFiles::appendPngChunk(out, "IHDR", header);
  for (int i = 0; i < texts; ++i)
    ImageTestFiles::appendPngChunk(out, "zTXt", std::string("Comment\0\0", 9) + compressed(textBytes));
  // Each row is its filter byte and its pixels.
  ImageTestFiles::appendPngChunk(out, "IDAT", compressed(kSide * (1 + kSide * 4) + extra));
  ImageTestFiles::appendPngChunk(out, "IEND", {});
  return out;
}

// The PNG with its image data split anew into chunks of `piece` bytes (the last one shorter).
Bytes withImageDataIn(const Bytes& png, std::size_t piece) {
  const auto big32 = [&](std::size_t at) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(png[at + i]);
    return value;
  };
  Bytes out = ImageTestFiles::kPngSignature;
  Bytes imageData;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = big32(at);
    const std::string type = png.substr(at + 4, 4);
    const Bytes data = png.substr(at + 8, length);
    at += 12 + length;
    if (type == "IDAT") {
      imageData += data;
      continue;
    }
    for (std::size_t from = 0; from < imageData.size(); from += piece)
      ImageTestFiles::appendPngChunk(out, "IDAT", imageData.substr(from, piece));
    imageData.clear();
    ImageTestFiles::appendPngChunk(out, type.c_str(), data);
  }
  return out;
}

}  // namespace

// The decoder inflates what the last row needs, not what a file made for it holds after: a
// file of kilobytes inflating to gigabytes of zeros past its rows held the decoder for
// seconds. Texts, never used, are skipped unread: a file of a megabyte held a thousand of
// 8 MB each. Sound files decode as ever.
TEST_F(ImageDecodeTest, DataPastTheLastRowIsRefusedAndTextsAreSkipped) {
  const Bytes inflating = pngWithData(std::size_t{64} << 20, 0, 0);
  const struct {
    const char* name;
    Bytes file;
    bool refused;
  } cases[] = {
      {"sound.png", pngWithData(0, 0, 0), false},
      {"texts.png", pngWithData(0, 40, std::size_t{1} << 20), false},
      {"a few bytes past.png", pngWithData(16, 0, 0), false},
      {"inflating past.png", inflating, true},
      {"inflating past in 1-byte chunks.png", withImageDataIn(inflating, 1), true},
  };
  for (const auto& c : cases) {
    const std::string path = write(c.name, c.file);
    if (c.refused) {
      EXPECT_THAT(failureOf([&] { service().loadFromFile(path); }),
                  HasSubstr("converter->CopyPixels() failed."))
          << c.name;
    } else {
      const auto image = service().loadFromFile(path);
      ASSERT_TRUE(image) << c.name;
      EXPECT_EQ(image->width, 16u) << c.name;
      EXPECT_EQ(pixelAt(*image, 15, 15), (Pixel{0, 0, 0, 0})) << c.name;
    }
  }
}

// Image data may come in chunks of any size, one byte each included: the bound on what the
// decoder inflates after the last row counts the data, not the chunks it is split into.
TEST_F(ImageDecodeTest, ImageDataInChunksOfAnySizeDecodesAlike) {
  // 16-bit noise does not compress: the last row's data is as long as the row.
  constexpr uint32_t kWidth = 300;
  constexpr uint32_t kHeight = 3;
  ImageTestFiles::PngPicture picture{kWidth, kHeight, PNG_COLOR_TYPE_RGBA, 16};
  const auto values = noise(std::size_t{kWidth} * kHeight * 8, 11);
  for (uint32_t y = 0; y < kHeight; ++y)
    picture.rows.emplace_back(reinterpret_cast<const char*>(&values[y * kWidth * 8]), kWidth * 8);
  const Bytes whole = ImageTestFiles::makePng(picture);
  const auto expected = load("whole.png", whole);
  ASSERT_TRUE(expected);
  for (const std::size_t piece : {1, 2, 5, 4096}) {
    const std::string name = "pieces of " + std::to_string(piece) + ".png";
    std::shared_ptr<Media::ImageBuffer> image;
    const std::string failure = failureOf([&] { image = load(name, withImageDataIn(whole, piece)); });
    ASSERT_EQ(failure, "") << name;
    ASSERT_TRUE(image) << name;
    ASSERT_EQ(image->width, kWidth);
    ASSERT_EQ(image->height, kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
      EXPECT_EQ(std::memcmp(image->row(y), expected->row(y), kWidth * 4), 0) << name << " row " << y;
  }
}
