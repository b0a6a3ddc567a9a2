#pragma once
// Colour bitmap glyphs of the "sbix" table in the formats the font library leaves to its
// callers: JPEG and TIFF pictures (PNG ones are drawn by Cairo through the font library).
//
// The table holds strikes of pictures, each for one pixels-per-em size; a glyph's entry is a
// picture, an offset of its lower-left corner from the glyph origin (in the strike's pixels,
// y upwards) and a four-letter type ("png ", "jpg ", "tiff", or "dupe" naming another glyph).
#include <cairo.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace Media {

// The type of a JPEG picture.
inline constexpr uint32_t kSbixJpeg = uint32_t{'j'} << 24 | uint32_t{'p'} << 16 |
                                      uint32_t{'g'} << 8 | uint32_t{' '};

// The type of a TIFF picture.
inline constexpr uint32_t kSbixTiff = uint32_t{'t'} << 24 | uint32_t{'i'} << 16 |
                                      uint32_t{'f'} << 8 | uint32_t{'f'};

struct SbixPicture {
  std::string_view data;  // inside the table
  uint32_t type = 0;      // the four letters, first in the high byte
  int16_t originX = 0, originY = 0;
  uint16_t pixelsPerEm = 0;
};

// The glyph's picture in the strike that suits `pixelSize`: the smallest at least that
// large, else the largest. A "dupe" entry is followed once. None for a glyph without a
// picture or a table that does not hold together.
std::optional<SbixPicture> findSbixPicture(std::string_view table, uint32_t glyphCount,
                                           uint32_t glyphIndex, float pixelSize);

// Draws a JPEG picture of a glyph with the glyph origin at (x, y), its strike scaled to
// `pixelSize`; false when it is no JPEG picture or cannot be decoded.
bool drawSbixJpeg(cairo_t* context, const SbixPicture& picture, float x, float y,
                  float pixelSize);
// The same for a TIFF picture (its transparency kept).
bool drawSbixTiff(cairo_t* context, const SbixPicture& picture, float x, float y,
                  float pixelSize);

}  // namespace Media
