#pragma once
// Packed YUV pixel pairs to and from the working format (half-float RGBA) on the processor,
// as the packed-pair shaders convert them, to the bit.
//
// In: each pixel is transform x ((U, Y, V) + offset.rgb, 1) with the bytes read as unsigned
// normalised numbers, then stored as the software rasteriser stores halves: rounded toward
// zero (a GPU that rounds to the nearest half may differ by one step of a half).
// Out: each pixel is transform x saturate(pixel) + offset, stored as the software rasteriser
// stores unsigned normalised bytes; a pair takes the chroma of its first pixel.
//
// A software rasteriser spends several times as long on these per pixel as vector code does,
// so a picture that replaces a region of the frame pixel for pixel is converted here and
// written into the frame directly, and a frame going out as pairs is packed here.
#include <cstddef>
#include <cstdint>

#include "gpu/yuv_matrix.h"

namespace Media {

struct PairRegion {
  const uint8_t* pairs = nullptr;  // the picture's first row: (Y0, U, Y1, V) per pixel pair
  std::size_t pitch = 0;           // bytes from one row of the picture to the next
  uint32_t x = 0;                  // the region's first pixel in the picture
  uint32_t y = 0;
  uint32_t width = 0;              // the region in pixels
  uint32_t height = 0;
};

// Writes the region's pixels as rows of four halves per pixel from `out`, `outPitch` bytes
// apart. Rows are shared out among up to `threads` threads (the calling one included).
void convertPairsToHalf(const PairRegion& region, const ConversionConstants& conversion,
                        uint16_t* out, std::size_t outPitch, unsigned threads = 1);

// Packs rows of half-float RGBA pixels (four halves each, `pitch` bytes apart) into YUY2
// rows `outPitch` bytes apart: (Y0, U, Y1, V) per pair, the chroma of the pair's first pixel;
// the second pixel of the last pair of an odd width repeats the first. Rows are shared out
// among up to `threads` threads (the calling one included).
void convertHalfToPairs(const uint16_t* pixels, std::size_t pitch, uint32_t width,
                        uint32_t height, const ConversionConstants& conversion, uint8_t* out,
                        std::size_t outPitch, unsigned threads = 1);

}  // namespace Media
