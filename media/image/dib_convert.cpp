/*
 * Converts pixels between an ImageBuffer and the rows of a device-independent bitmap, and fills in
 * the header that describes such rows. getBitmapInfoHeader takes the bit count and compression
 * from the image format; the copies derive their case from that bit count and the image's format,
 * so a header made here selects the matching copy. Both copies settle the case first, check the
 * sizes next and touch pixels last. No state is kept between calls.
 */
#include "media/image/dib_convert.h"

#include <algorithm>
#include <cstring>

#include "gpu/pixel_format.h"
#include "system/exception.h"

namespace Media {
namespace {

// How one image format is laid out as DIB pixels.
struct DibLayout {
  int32_t format;
  uint16_t bitCount;
  uint32_t compression;
};

// The bit count is the DIB's, not the image's: B8G8R8X8 takes four bytes a pixel in the image and
// three in the DIB. An entry added here needs its counterpart in dibCase, or its header is made
// but the copies find no case for it.
constexpr DibLayout kLayouts[] = {
    {DxgiFormat::B8G8R8A8_UNORM, 32, kBitmapCompressionRgb},
    {DxgiFormat::B8G8R8X8_UNORM, 24, kBitmapCompressionRgb},
    {DxgiFormat::YUY2, 16, dibFourCc('Y', 'U', 'Y', '2')},
    {DxgiFormat::R16G16B16A16_UNORM, 64, dibFourCc('R', 'U', '6', '4')},
    {DxgiFormat::R16G16B16A16_FLOAT, 64, dibFourCc('R', 'F', '6', '4')},
    {DxgiFormat::R16G16B16A16_SNORM, 48, dibFourCc('Y', 'C', 'C', '6')},
};

// The copies the two directions know, by the header's bit count with the image's format.
enum class DibCase { None, RowsAsIs, Rgb24, Rgb32, Ycc48, Wide64 };

// The pair must match exactly: a 32-bit header with a B8G8R8X8 image gives None, though both take
// four bytes a pixel. The header's compression is not consulted, and the two 64-bit formats share
// one case because their components are copied unchanged.
DibCase dibCase(uint16_t bitCount, int32_t format) {
  if (bitCount == 16 && format == DxgiFormat::YUY2) return DibCase::RowsAsIs;
  if (bitCount == 24 && format == DxgiFormat::B8G8R8X8_UNORM) return DibCase::Rgb24;
  if (bitCount == 32 && format == DxgiFormat::B8G8R8A8_UNORM) return DibCase::Rgb32;
  if (bitCount == 48 && format == DxgiFormat::R16G16B16A16_SNORM) return DibCase::Ycc48;
  if (bitCount == 64 &&
      (format == DxgiFormat::R16G16B16A16_FLOAT || format == DxgiFormat::R16G16B16A16_UNORM))
    return DibCase::Wide64;
  return DibCase::None;
}

// The header and the pixel block must describe exactly this image, and the image's rows must
// hold its pixels, before a row is touched: the header and its pixels may come from a
// plug-in, and a mismatch would read or write past one of the buffers.
void checkSizes(const char* place, const ImageBuffer& image, const BitmapInfoHeader& header,
                uint64_t pixelBytes) {
  const uint64_t stride = getDibStride(header.width, header.bitCount);
  const uint64_t rowBytes =
      static_cast<uint64_t>(image.width) * ImageBuffer::getBytesPerPixel(image.format);
  // The signs are tested before the casts, since a height of -1 would become 4294967295. A
  // negative height, which marks top-down rows in a DIB, is therefore refused.
  const bool sameSize = header.width >= 0 && header.height >= 0 &&
                        static_cast<uint32_t>(header.width) == image.width &&
                        static_cast<uint32_t>(header.height) == image.height;
  // The last row counts with its padding: a 24-bit DIB of 3x2 needs 2 * 12 = 24 bytes, not 21.
  const bool pixelsFit = sameSize && stride * image.height <= pixelBytes;
  const bool imageFits = image.pitch >= rowBytes &&
                         image.usedSize() >= static_cast<uint64_t>(image.pitch) * image.height;
  if (!pixelsFit || !imageFits)
    throw System::makeFormattedException(
        place, "invalid image size.", "dib = %dx%d %u bit (%llu bytes), image = %ux%u pitch %u",
        header.width, header.height, static_cast<unsigned>(header.bitCount),
        static_cast<unsigned long long>(pixelBytes), image.width, image.height, image.pitch);
}

// The 24- and 48-bit DIB pixels are three components of 1 or 2 bytes (`size` 3 or 6); the
// image keeps a fourth, zero component after them (4 or 8 bytes per pixel).
void repackToImage(uint8_t* to, const uint8_t* from, uint32_t count, uint32_t size) {
  // Size 3 gives a step of 4 and size 6 a step of 8, so the memset below clears one or two bytes a
  // pixel.
  const uint32_t toStep = size / 3 * 4;
  for (uint32_t i = 0; i < count; ++i) {
    std::memcpy(to + static_cast<uint64_t>(i) * toStep, from + static_cast<uint64_t>(i) * size,
                size);
    std::memset(to + static_cast<uint64_t>(i) * toStep + size, 0, toStep - size);
  }
}

// The other way: the image's fourth component is dropped.
void repackToDib(uint8_t* to, const uint8_t* from, uint32_t count, uint32_t size) {
  const uint32_t fromStep = size / 3 * 4;
  for (uint32_t i = 0; i < count; ++i)
    std::memcpy(to + static_cast<uint64_t>(i) * size, from + static_cast<uint64_t>(i) * fromStep,
                size);
}

}  // namespace

// Rows are rounded up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
// words, so 12 bytes. A zero or negative width gives 0 instead of an error, which leaves the sign
// test to the callers.
uint64_t getDibStride(int32_t width, uint32_t bitCount) {
  if (width <= 0) return 0;
  return (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
}

// Both failures throw before the first field is written, so the caller's header is then unchanged.
// The resolution and colour count fields are not set here and keep what the caller had in them.
void getBitmapInfoHeader(BitmapInfoHeader& header, int32_t format, int32_t width, int32_t height) {
  const auto* layout = std::find_if(std::begin(kLayouts), std::end(kLayouts),
                                    [&](const DibLayout& l) { return l.format == format; });
  if (layout == std::end(kLayouts))
    throw System::makeFormattedException("Media::ImageBuffer::getBitmapInfoHeader",
                                         "image format not supported.", "dxgi format = %d", format);
  const uint64_t sizeImage =
      getDibStride(width, layout->bitCount) * static_cast<uint64_t>(std::max(height, 0));
  // A negative side makes the product above 0, so the signs need their own test. The upper limit
  // is that of the 32-bit sizeImage: 32768x32768 at 32 bits is 4294967296 bytes, one too many.
  if (width < 0 || height < 0 || sizeImage > UINT32_MAX)
    throw System::makeFormattedException("Media::ImageBuffer::getBitmapInfoHeader",
                                         "invalid image size.", "width = %d, height = %d", width,
                                         height);
  header.size = sizeof(BitmapInfoHeader);
  header.width = width;
  header.height = height;
  header.planes = 1;
  header.bitCount = layout->bitCount;
  header.compression = layout->compression;
  header.sizeImage = static_cast<uint32_t>(sizeImage);
}

// True when the image's memory can serve as the DIB's pixels without a copy. The 32-bit form never
// qualifies, because its rows are stored in the opposite order, nor do the 24- and 48-bit forms,
// whose pixels differ in size. A mismatch returns false where the copies would throw.
bool imageBytesAreItsDib(const ImageBuffer& image, const BitmapInfoHeader& header) {
  const DibCase which = dibCase(header.bitCount, image.format);
  if (which != DibCase::RowsAsIs && which != DibCase::Wide64) return false;
  const uint64_t stride = getDibStride(header.width, header.bitCount);
  const uint64_t rowBytes =
      static_cast<uint64_t>(image.width) * ImageBuffer::getBytesPerPixel(image.format);
  return header.width >= 0 && header.height >= 0 &&
         static_cast<uint32_t>(header.width) == image.width &&
         static_cast<uint32_t>(header.height) == image.height && stride == image.pitch &&
         image.pitch >= rowBytes && header.sizeImage == stride * image.height &&
         image.usedSize() >= header.sizeImage;
}

void copyFromDib(ImageBuffer& image, const BitmapInfoHeader& header, const uint8_t* pixels,
                 uint64_t pixelBytes) {
  const DibCase which = dibCase(header.bitCount, image.format);
  if (which == DibCase::None) {
    // An unknown pairing blanks the image instead of throwing, and does so before any size check.
    if (image.usedSize() > 0) std::memset(image.data(), 0, image.usedSize());
    return;
  }
  checkSizes("Media::ImageBuffer::copyFromDib", image, header, pixelBytes);
  const uint64_t stride = getDibStride(header.width, header.bitCount);
  const uint32_t height = image.height;
  const auto dibRow = [&](uint32_t i) { return pixels + stride * i; };
  // The bottom-up forms put the image's top row last.
  const auto flipped = [&](uint32_t i) { return height - 1 - i; };

  switch (which) {
    case DibCase::RowsAsIs:
    case DibCase::Rgb32: {
      // The smaller of the two row lengths keeps the copy inside both buffers when either side
      // pads its rows further.
      const uint64_t bytes = std::min<uint64_t>(stride, image.pitch);
      for (uint32_t i = 0; i < height; ++i)
        std::memcpy(image.row(which == DibCase::Rgb32 ? flipped(i) : i), dibRow(i), bytes);
      break;
    }
    case DibCase::Rgb24:
      for (uint32_t i = 0; i < height; ++i)
        repackToImage(image.row(flipped(i)), dibRow(i), image.width, 3);
      break;
    case DibCase::Ycc48:
      for (uint32_t i = 0; i < height; ++i) repackToImage(image.row(i), dibRow(i), image.width, 6);
      break;
    case DibCase::Wide64:
      // Equal row lengths allow one copy of the whole block; otherwise each row starts at its own
      // pitch.
      if (stride == image.pitch) {
        if (height > 0) std::memcpy(image.data(), pixels, stride * height);
      } else {
        for (uint32_t i = 0; i < height; ++i) std::memcpy(image.row(i), dibRow(i), stride);
      }
      break;
    case DibCase::None:
      break;
  }
}

void copyToDib(const ImageBuffer& image, const BitmapInfoHeader& header, uint8_t* pixels,
               uint64_t pixelBytes) {
  const DibCase which = dibCase(header.bitCount, image.format);
  // Unlike copyFromDib, an unknown pairing leaves the destination as it was.
  if (which == DibCase::None) return;
  checkSizes("Media::ImageBuffer::copyToDib", image, header, pixelBytes);
  const uint64_t stride = getDibStride(header.width, header.bitCount);
  const uint32_t height = image.height;
  const auto dibRow = [&](uint32_t i) { return pixels + stride * i; };
  const auto flipped = [&](uint32_t i) { return height - 1 - i; };
  // Whatever part of a DIB row the image does not fill is padding, written as zeros so no
  // stale bytes reach a file.
  const auto padRow = [&](uint32_t i, uint64_t written) {
    if (written < stride) std::memset(dibRow(i) + written, 0, stride - written);
  };

  switch (which) {
    case DibCase::RowsAsIs:
    case DibCase::Rgb32: {
      const uint64_t bytes = std::min<uint64_t>(stride, image.pitch);
      for (uint32_t i = 0; i < height; ++i) {
        std::memcpy(dibRow(i), image.row(which == DibCase::Rgb32 ? flipped(i) : i), bytes);
        padRow(i, bytes);
      }
      break;
    }
    case DibCase::Rgb24:
      for (uint32_t i = 0; i < height; ++i) {
        repackToDib(dibRow(i), image.row(flipped(i)), image.width, 3);
        // Five pixels write 15 bytes of a 16-byte row, so one byte is cleared.
        padRow(i, static_cast<uint64_t>(image.width) * 3);
      }
      break;
    case DibCase::Ycc48:
      for (uint32_t i = 0; i < height; ++i) {
        repackToDib(dibRow(i), image.row(i), image.width, 6);
        padRow(i, static_cast<uint64_t>(image.width) * 6);
      }
      break;
    case DibCase::Wide64:
      if (stride == image.pitch) {
        if (height > 0) std::memcpy(pixels, image.data(), stride * height);
      } else {
        // No padding is needed here: 64-bit pixels always fill whole 32-bit words.
        for (uint32_t i = 0; i < height; ++i) std::memcpy(dibRow(i), image.row(i), stride);
      }
      break;
    case DibCase::None:
      break;
  }
}

}  // namespace Media
