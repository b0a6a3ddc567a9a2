// Packed YUV pairs converted on the processor against the same pairs converted by the GPU's
// input shader: every byte value in every place of a pair, both matrices, whole regions and
// regions that start on an odd pixel or end mid-block.
#include "gpu/pair_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "gpu/gl/cpu_access_buffer.h"
#include "gpu/gpu_test_support.h"
#include "gpu/shader/builtin_pixel_shaders.h"
#include "gpu/shader/constant_buffer.h"
#include "gpu/shader/pixel_shader.h"
#include "gpu/pixel_format.h"
#include "gpu/render_buffer.h"
#include "gpu/resource_convert.h"
#include "gpu/resource_buffer.h"
#include "gpu/texture_copy.h"
#include "gpu/yuv_matrix.h"

namespace {

using Media::ImageBuffer;
using Media::ResourceBuffer;
using TestSupport::GpuTest;

// A YUY2 picture in which every byte value appears as Y0, U, Y1 and V, each beside many
// others.
std::shared_ptr<ImageBuffer> allByteValues(uint32_t width, uint32_t height) {
  auto image = std::make_shared<ImageBuffer>(Media::DxgiFormat::YUY2, width, height);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = image->row(y);
    for (uint32_t i = 0; i < width * 2; ++i)
      row[i] = static_cast<uint8_t>(i * 7 + y * 13 + (i / 4) * (y + 3));
  }
  return image;
}

TEST_F(GpuTest, PairsConvertedOnTheProcessorEqualTheShadersHalves) {
  constexpr uint32_t kWidth = 96, kHeight = 40;
  const auto image = allByteValues(kWidth, kHeight);
  struct Case {
    const char* name;
    uint32_t x, y, width, height;
    unsigned threads;
  };
  const Case cases[] = {
      {"whole", 0, 0, kWidth, kHeight, 1},
      {"whole on three threads", 0, 0, kWidth, kHeight, 3},
      {"from an odd pixel", 3, 5, 61, 17, 1},
      {"not a whole block wide", 2, 1, 13, 4, 2},
  };
  for (const auto matrix : {Media::YuvMatrix::Bt601, Media::YuvMatrix::Bt709}) {
    const Media::ConversionConstants& conversion =
        *Media::inputConversion(Media::DxgiFormat::G8R8_G8B8_UNORM, matrix);
    service().inputYUVColorSpace = matrix == Media::YuvMatrix::Bt709 ? 2 : 1;
    const auto shaded = ResourceBuffer::createFromImageBuffer(image.get())->readBack();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const Media::PairRegion region{image->row(0), image->pitch, c.x, c.y, c.width, c.height};
      std::vector<uint16_t> converted(static_cast<std::size_t>(c.width) * c.height * 4);
      Media::convertPairsToHalf(region, conversion, converted.data(), c.width * 8, c.threads);
      int different = 0;
      for (uint32_t y = 0; y < c.height; ++y) {
        const auto* expected = reinterpret_cast<const uint16_t*>(shaded->row(c.y + y)) + c.x * 4;
        if (std::memcmp(expected, converted.data() + y * c.width * 4, c.width * 8) != 0) ++different;
      }
      EXPECT_EQ(different, 0) << "rows that differ from the shader's";
    }
  }
}

// A tall picture written into the frame on the processor is the shader's conversion in every
// row, also where the frame cuts off the picture's top rows.
TEST_F(GpuTest, PairsWrittenIntoTheFrameAreTheShadersHalvesInEveryRow) {
  constexpr uint32_t kWidth = 40, kHeight = 300;
  const auto image = allByteValues(kWidth, kHeight);
  service().inputYUVColorSpace = 2;
  const auto shaded = ResourceBuffer::createFromImageBuffer(image.get())->readBack();
  Media::ResourceBuffer::PackedPairs pairs;
  pairs.toWorking =
      *Media::inputConversion(Media::DxgiFormat::G8R8_G8B8_UNORM, Media::YuvMatrix::Bt709);
  pairs.pixels = image;
  for (const int32_t top : {0, -37}) {
    SCOPED_TRACE(testing::Message() << "the picture's top at row " << top);
    Media::RenderBuffer frame(kWidth, kHeight);
    ASSERT_TRUE(
        Media::ResourceConvert().writeConvertedPairs(pairs, kWidth, kHeight, frame, 0, top));
    const auto written = frame.readBack();
    int different = 0;
    for (uint32_t y = 0; y < kHeight - static_cast<uint32_t>(-top); ++y)
      if (std::memcmp(written->row(y), shaded->row(y + static_cast<uint32_t>(-top)),
                      kWidth * 8) != 0)
        ++different;
    EXPECT_EQ(different, 0) << "rows that differ from the shader's";
  }
}

// Half-float RGBA pixels whose channels run through every half from 0 to `top`, each beside
// many others, and with `specials` values the conversion must clamp: below 0, far above 1,
// infinities.
std::shared_ptr<ImageBuffer> halfPixels(uint32_t width, uint32_t height, uint16_t top,
                                        bool specials) {
  std::vector<uint16_t> values;
  for (uint16_t half = 0; half <= top; ++half) values.push_back(half);
  if (specials)
    values.insert(values.end(), {0x8000, 0x8001, 0xbc00, 0xfbff, 0x3c01, 0x4000, 0x7bff, 0x7c00,
                                 0xfc00});
  auto image = std::make_shared<ImageBuffer>(Media::DxgiFormat::R16G16B16A16_FLOAT, width, height);
  const std::size_t strides[4] = {1, 7919, 104729, 31};
  for (uint32_t y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint16_t*>(image->row(y));
    for (uint32_t x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      for (std::size_t k = 0; k < 4; ++k)
        row[x * 4 + k] = values[(i * strides[k] + k * 977) % values.size()];
    }
  }
  return image;
}

// Pixels whose BT.709 sums land within a hair of half-way between two bytes, where the order
// of the sum decides the byte: found in an exported movie (the first five) and by search.
// Each fills a whole pair, so that it gives the luma, both chroma bytes and the second luma.
std::shared_ptr<ImageBuffer> nearTies(uint32_t height) {
  static constexpr uint16_t kPixels[][4] = {
      {0x3618, 0x36bf, 0x3d5d, 0x3c00}, {0x3bab, 0x392e, 0x3ece, 0x3c00},
      {0x3bab, 0x3c41, 0x2f1b, 0x3c00}, {0x3c20, 0x39cc, 0x3949, 0x3c00},
      {0x3614, 0x3ad3, 0x3cfa, 0x3c00}, {0x3b7b, 0x317f, 0x1c11, 0x3c00},
      {0x385c, 0x1f24, 0x18bc, 0x3c00}, {0x267f, 0x08cc, 0x38b4, 0x3c00},
      {0x337d, 0x35c4, 0x3bac, 0x3c00}, {0x3bcc, 0x23be, 0x3193, 0x3c00},
      {0x1e23, 0x30d3, 0x395e, 0x3c00}, {0x345f, 0x3bc6, 0x28c1, 0x3c00},
      {0x388c, 0x0b2d, 0x0ab2, 0x3c00}, {0x3aec, 0x1597, 0x0607, 0x3c00},
      {0x2c59, 0x04ac, 0x2547, 0x3c00}, {0x3a19, 0x03a7, 0x0afb, 0x3c00},
      {0x1d9c, 0x2e9e, 0x1a8c, 0x3c00},
  };
  constexpr uint32_t kCount = sizeof kPixels / sizeof kPixels[0];
  auto image = std::make_shared<ImageBuffer>(Media::DxgiFormat::R16G16B16A16_FLOAT, kCount * 2,
                                             height);
  for (uint32_t y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint16_t*>(image->row(y));
    for (uint32_t x = 0; x < kCount * 2; ++x)
      std::memcpy(row + x * 4, kPixels[(x / 2 + y) % kCount], 8);
  }
  return image;
}

// The frame packed by the GPU's packed-pair output shader, read back.
std::shared_ptr<ImageBuffer> packedByTheShader(Media::RenderBuffer& frame,
                                               const Media::ConversionConstants& conversion) {
  Media::ConstantBufferCommon constants;
  Media::ConstantBufferCommon::create(constants, &conversion, sizeof(conversion));
  Media::RenderBuffer packed(Media::DxgiFormat::G8R8_G8B8_UNORM);
  packed.createTexture2D(frame.width(), frame.height(), true);
  Media::Direct3DService::Get()
      .builtinPixelShaders()
      .get(Media::BuiltinPixel::PackedPairOutputTransform)
      .drawViewToView(*packed.createRenderTargetView(), *frame.createShaderResourceView(),
                      &constants);
  auto image = std::make_shared<ImageBuffer>(Media::DxgiFormat::YUY2,
                                             static_cast<uint32_t>(frame.width()),
                                             static_cast<uint32_t>(frame.height()));
  Media::CpuAccessBuffer::readInto(*packed.texture(), image->data(), image->pitch,
                                   image->usedSize());
  return image;
}

// Frames packed on the processor against the same frames packed by the GPU's output shader,
// byte for byte: every half from 0 to 1 (and to 2) in every channel, values to clamp, whole
// blocks, widths that end in each kind of step, and sums that land a hair from half-way
// between two bytes.
TEST_F(GpuTest, FramesPackedOnTheProcessorEqualTheShadersPairs) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<ImageBuffer>()> pixels;
    unsigned threads;
  };
  const Case cases[] = {
      {"every half from 0 to 1", [] { return halfPixels(512, 40, 0x3c00, false); }, 1},
      {"every half from 0 to 2, and values to clamp, on three threads",
       [] { return halfPixels(512, 64, 0x4000, true); }, 3},
      {"an odd width, not whole blocks", [] { return halfPixels(37, 33, 0x3c00, true); }, 2},
      {"sixteen-pixel steps, then one of eight, then the rest",
       [] { return halfPixels(45, 29, 0x3c00, true); }, 1},
      {"near ties", [] { return nearTies(16); }, 1},
  };
  for (const auto matrix : {Media::YuvMatrix::Bt601, Media::YuvMatrix::Bt709}) {
    const Media::ConversionConstants& conversion =
        *Media::outputConversion(Media::DxgiFormat::YUY2, matrix);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.name << (matrix == Media::YuvMatrix::Bt709 ? ", BT.709" : ", BT.601"));
      const auto pixels = c.pixels();
      const uint32_t width = pixels->width, height = pixels->height;
      Media::RenderBuffer frame(static_cast<int32_t>(width), static_cast<int32_t>(height));
      ResourceBuffer source;
      source.create(*pixels);
      Media::copyTexture(*frame.texture(), *source.texture(), "test");
      const auto shaded = packedByTheShader(frame, conversion);

      auto packed = std::make_shared<ImageBuffer>(Media::DxgiFormat::YUY2, width, height);
      Media::convertHalfToPairs(reinterpret_cast<const uint16_t*>(pixels->row(0)), pixels->pitch,
                                width, height, conversion, packed->data(), packed->pitch,
                                c.threads);
      const uint32_t rowBytes = (width + 1) / 2 * 4;
      int different = 0;
      for (uint32_t y = 0; y < height; ++y) {
        if (std::memcmp(shaded->row(y), packed->row(y), rowBytes) == 0) continue;
        if (++different > 3) continue;
        // The first difference of the first rows that differ, with the pixel it came from.
        for (uint32_t i = 0; i < rowBytes; ++i)
          if (shaded->row(y)[i] != packed->row(y)[i]) {
            const uint32_t pixel = i / 4 * 2 + (i % 4 == 2 ? 1 : 0);
            const auto* half = reinterpret_cast<const uint16_t*>(pixels->row(y)) + pixel * 4;
            ADD_FAILURE() << "row " << y << " byte " << i << ": shader " << int(shaded->row(y)[i])
                          << ", processor " << int(packed->row(y)[i]) << " from halves "
                          << std::hex << half[0] << " " << half[1] << " " << half[2] << " "
                          << half[3] << std::dec;
            break;
          }
      }
      EXPECT_EQ(different, 0) << "rows that differ from the shader's";
    }
  }
}

// A frame going out as YUY2 is read back in bands and packed on several threads: a frame of
// more bands than the read-back keeps room for at once, the last one short, gives the
// shader's bytes in every row.
TEST_F(GpuTest, FramesGoingOutAsYuy2AreTheShadersPairsInEveryBand) {
  service().outputYUVColorSpace = 2;
  const auto pixels = halfPixels(70, 301, 0x3c00, true);
  Media::RenderBuffer frame(70, 301);
  ResourceBuffer source;
  source.create(*pixels);
  Media::copyTexture(*frame.texture(), *source.texture(), "test");
  const auto shaded = packedByTheShader(
      frame, *Media::outputConversion(Media::DxgiFormat::YUY2, Media::YuvMatrix::Bt709));
  const auto packed = frame.createImageBuffer(Media::DxgiFormat::YUY2, false);
  ASSERT_EQ(packed->format, Media::DxgiFormat::YUY2);
  ASSERT_EQ(packed->height, 301u);
  int different = 0;
  for (uint32_t y = 0; y < 301; ++y)
    if (std::memcmp(shaded->row(y), packed->row(y), 35 * 4) != 0) ++different;
  EXPECT_EQ(different, 0) << "rows that differ from the shader's";
}

// Pairs whose rows are shorter than the picture's pairs, or whose memory ends before the
// last row, are refused: nothing is read or written.
TEST_F(GpuTest, PairsThatDoNotHoldTheirRowsAreNotWrittenIntoTheFrame) {
  const auto conversion =
      *Media::inputConversion(Media::DxgiFormat::G8R8_G8B8_UNORM, Media::YuvMatrix::Bt709);
  struct Case {
    const char* name;
    uint32_t pitch;
    uint32_t rows;  // rows of memory
    bool written;
  };
  const Case cases[] = {
      {"whole rows", 16, 4, true},
      {"rows shorter than their pairs", 12, 4, false},
      {"memory ending before the last row", 16, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto picture = std::make_shared<ImageBuffer>(Media::DxgiFormat::YUY2, 8, c.rows, c.pitch);
    picture->height = 4;
    Media::ResourceBuffer::PackedPairs pairs;
    pairs.toWorking = conversion;
    pairs.pixels = picture;
    Media::RenderBuffer frame(8, 4);
    EXPECT_EQ(Media::ResourceConvert().writeConvertedPairs(pairs, 8, 4, frame, 0, 0), c.written);
  }
}

}  // namespace
