// Packed YUV pairs converted on the processor against the same pairs converted by the GPU's
// input shader: every byte value in every place of a pair, both matrices, whole regions and
// regions that start on an odd pixel or end mid-block.
#include "gpu/pair_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu/gpu_test_support.h"
#include "gpu/pixel_format.h"
#include "gpu/render_buffer.h"
#include "gpu/resource_convert.h"
#include "gpu/resource_buffer.h"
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
