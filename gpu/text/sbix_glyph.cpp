/*
 * Looks up a glyph's picture in an sbix table and draws JPEG and TIFF pictures on a Cairo context.
 * The lookup picks a strike by size, then reads the glyph's entry there; its reads fail at the end
 * of the table, so a broken offset leads to no picture. The result is a view into the table, which
 * the caller must keep alive until the picture is drawn. Both draw functions decode into a Cairo
 * surface and share one routine that scales and places it.
 */
#include "gpu/text/sbix_glyph.h"

#include "gpu/text/sbix_tiff.h"

#include <turbojpeg.h>

#include <memory>
#include <vector>

namespace Media {
namespace {

constexpr uint32_t tag(char a, char b, char c, char d) {
  // The first letter lands in the high byte, as in a big-endian read of the table: "dupe" is
  // 0x64757065.
  return uint32_t{static_cast<uint8_t>(a)} << 24 | uint32_t{static_cast<uint8_t>(b)} << 16 |
         uint32_t{static_cast<uint8_t>(c)} << 8 | uint32_t{static_cast<uint8_t>(d)};
}
constexpr uint32_t kDupe = tag('d', 'u', 'p', 'e');
static_assert(kSbixJpeg == tag('j', 'p', 'g', ' '));

// Big-endian reads that fail past the end of the table.
bool read16(std::string_view table, std::size_t at, uint16_t& value) {
  // Testing the position first keeps the subtraction from wrapping. In a table of 10 bytes,
  // position 8 can be read and 9 cannot.
  if (at > table.size() || table.size() - at < 2) return false;
  value = static_cast<uint16_t>(static_cast<uint8_t>(table[at]) << 8 |
                                static_cast<uint8_t>(table[at + 1]));
  return true;
}
bool read32(std::string_view table, std::size_t at, uint32_t& value) {
  uint16_t high = 0, low = 0;
  if (!read16(table, at, high) || !read16(table, at + 2, low)) return false;
  value = uint32_t{high} << 16 | low;
  return true;
}

// The entry of `glyph` in the strike at `strike`, or none when it is empty or broken.
std::optional<SbixPicture> entryOf(std::string_view table, std::size_t strike,
                                   uint32_t glyphCount, uint32_t glyph) {
  uint16_t pixelsPerEm = 0;
  uint32_t start = 0, end = 0;
  // The strike's offset list starts 4 bytes in, and a glyph ends where the next one starts: glyph
  // 3 has its start at strike + 16 and its end at strike + 20.
  if (glyph >= glyphCount || !read16(table, strike, pixelsPerEm) ||
      !read32(table, strike + 4 + std::size_t{glyph} * 4, start) ||
      !read32(table, strike + 8 + std::size_t{glyph} * 4, end))
    return std::nullopt;
  // An entry holds two offsets and a type before its data.
  if (end < start || end - start <= 8 || strike + end > table.size()) return std::nullopt;
  // Entry offsets count from the start of the strike, not of the table.
  const std::size_t at = strike + start;
  uint16_t x = 0, y = 0;
  SbixPicture picture;
  if (!read16(table, at, x) || !read16(table, at + 2, y) || !read32(table, at + 4, picture.type))
    return std::nullopt;
  // The offsets are signed: 0xFFFE becomes -2.
  picture.originX = static_cast<int16_t>(x);
  picture.originY = static_cast<int16_t>(y);
  picture.pixelsPerEm = pixelsPerEm;
  // Offsets 100 and 350 leave 242 bytes of picture after the 8-byte entry header.
  picture.data = table.substr(at + 8, end - start - 8);
  return picture;
}

struct DecompressorDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};

// Paints a decoded picture with its lower-left corner at the entry's offset from the glyph
// origin (x, y), the strike's pixels scaled to `pixelSize`.
void paintPicture(cairo_t* context, cairo_surface_t* surface, const SbixPicture& picture,
                  float x, float y, float pixelSize) {
  const int height = cairo_image_surface_get_height(surface);
  // Both callers refuse a pixelsPerEm of 0 before they get here, so the division is defined.
  const double scale = pixelSize / picture.pixelsPerEm;
  const double left = x + picture.originX * scale;
  // For a strike of 160 drawn at 40 the scale is 0.25; with y 100, originY -20 and height 160, top
  // is 65 and the lower edge 105, 5 pixels below the baseline.
  const double top = y - (picture.originY + height) * scale;
  cairo_save(context);
  // Translating before scaling keeps left and top in the target's units.
  cairo_translate(context, left, top);
  cairo_scale(context, scale, scale);
  cairo_set_source_surface(context, surface, 0, 0);
  cairo_paint(context);
  cairo_restore(context);
}

}  // namespace

std::optional<SbixPicture> findSbixPicture(std::string_view table, uint32_t glyphCount,
                                           uint32_t glyphIndex, float pixelSize) {
  uint32_t strikeCount = 0;
  // Success also proves that the table has at least 8 bytes, so the subtraction in the next check
  // cannot wrap.
  if (!read32(table, 4, strikeCount)) return std::nullopt;
  // The strike list must lie inside the table before it is walked.
  if (strikeCount > (table.size() - 8) / 4) return std::nullopt;
  std::optional<std::size_t> best;
  uint16_t bestSize = 0;
  for (uint32_t i = 0; i < strikeCount; ++i) {
    uint32_t offset = 0;
    uint16_t size = 0;
    // A strike that lies outside the table is passed over; the others still count.
    if (!read32(table, 8 + std::size_t{i} * 4, offset) || !read16(table, offset, size)) continue;
    // For strikes 20, 40 and 160 and a pixelSize of 32, 20 is taken first, 40 replaces it and 160
    // is left. At 200 the choice ends at 160.
    const bool largeEnough = size >= pixelSize;
    const bool bestLargeEnough = best && bestSize >= pixelSize;
    // Among the large enough strikes the smallest, otherwise the largest.
    if (!best || (largeEnough && (!bestLargeEnough || size < bestSize)) ||
        (!largeEnough && !bestLargeEnough && size > bestSize)) {
      best = offset;
      bestSize = size;
    }
  }
  if (!best) return std::nullopt;
  std::optional<SbixPicture> picture = entryOf(table, *best, glyphCount, glyphIndex);
  if (picture && picture->type == kDupe) {
    uint16_t original = 0;
    // The data of a "dupe" entry is a glyph index, looked up in the same strike. entryOf checks it
    // against glyphCount.
    if (!read16(picture->data, 0, original)) return std::nullopt;
    picture = entryOf(table, *best, glyphCount, original);
    // Refusing a second "dupe" keeps entries that name each other from going round in a circle.
    if (picture && picture->type == kDupe) return std::nullopt;
  }
  return picture;
}

bool drawSbixJpeg(cairo_t* context, const SbixPicture& picture, float x, float y,
                  float pixelSize) {
  if (!context || picture.type != kSbixJpeg || picture.pixelsPerEm == 0) return false;
  std::unique_ptr<void, DecompressorDeleter> decompressor(tjInitDecompress());
  if (!decompressor) return false;
  auto* bytes = reinterpret_cast<const unsigned char*>(picture.data.data());
  const auto length = static_cast<unsigned long>(picture.data.size());
  int width = 0, height = 0, subsampling = 0, colourSpace = 0;
  // The header is read alone first, so the size limits apply before the surface is allocated.
  if (tjDecompressHeader3(decompressor.get(), bytes, length, &width, &height, &subsampling,
                          &colourSpace) != 0 ||
      width <= 0 || height <= 0 || width > kMaxGlyphPictureSide ||
      height > kMaxGlyphPictureSide)
    return false;
  // JPEG pictures are opaque: BGRA bytes with alpha 255 are Cairo's premultiplied ARGB.
  const CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  // Cairo returns a surface in an error state rather than null, so the status is what tells.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  cairo_surface_flush(surface.get());
  // Passing the stride as the pitch makes each row start where Cairo expects it, padding included.
  if (tjDecompress2(decompressor.get(), bytes, length, cairo_image_surface_get_data(surface.get()),
                    width, cairo_image_surface_get_stride(surface.get()), height, TJPF_BGRA,
                    0) != 0)
    return false;
  cairo_surface_mark_dirty(surface.get());
  paintPicture(context, surface.get(), picture, x, y, pixelSize);
  return true;
}

bool drawSbixTiff(cairo_t* context, const SbixPicture& picture, float x, float y,
                  float pixelSize) {
  if (!context || picture.type != kSbixTiff || picture.pixelsPerEm == 0) return false;
  const CairoSurfacePtr surface = decodeTiffPicture(picture.data);
  if (!surface) return false;
  paintPicture(context, surface.get(), picture, x, y, pixelSize);
  return true;
}

}  // namespace Media
