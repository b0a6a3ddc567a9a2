// Colour bitmap glyphs of the "sbix" table: the strike chosen for a size, pictures shared by
// "dupe" entries, tables that do not hold together, and a JPEG picture drawn in its colours
// from the glyph origin, and a TIFF picture drawn in its colours and transparency.
#include "gpu/text/sbix_glyph.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include "gpu/text/sbix_tiff.h"
#include "system/temp_folder.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Table numbers are big-endian whatever the host is, so the high byte goes first: 72 becomes 00
// 48.
void put16(std::string& out, uint16_t value) {
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value & 0xFF);
}
// The high half goes first, which keeps the whole number big-endian: an offset of 20 becomes 00 00
// 00 14.
void put32(std::string& out, uint32_t value) {
  put16(out, static_cast<uint16_t>(value >> 16));
  put16(out, static_cast<uint16_t>(value & 0xFFFF));
}

// One glyph's record in a strike. Origins are signed and written as two's complement, so -4 goes
// out as FF FC. A default Entry stands for a glyph without a picture.
struct Entry {
  std::string type;  // four letters; empty for no picture
  int16_t originX = 0, originY = 0;
  std::string data;
};

// A table of strikes, each with one entry per glyph.
std::string sbixTable(const std::vector<std::pair<uint16_t, std::vector<Entry>>>& strikes) {
  // The table is a header, then one offset per strike counted from the start of the table, then
  // the strikes themselves. The bodies are built first because the offsets depend on their
  // lengths.
  std::string table;
  // The header is the version, the flags and a 32-bit strike count, 8 bytes together.
  put16(table, 1);
  put16(table, 1);
  put32(table, static_cast<uint32_t>(strikes.size()));
  std::vector<std::string> bodies;
  for (const auto& [pixelsPerEm, entries] : strikes) {
    std::string strike;
    put16(strike, pixelsPerEm);
    put16(strike, 72);
    std::string data;
    // Glyph offsets count from the start of the strike. The data follows 4 bytes of strike header
    // and one offset more than there are glyphs, so with two glyphs the first record starts at 4 +
    // 4 * 3 = 16.
    const uint32_t first = static_cast<uint32_t>(4 + 4 * (entries.size() + 1));
    for (const Entry& entry : entries) {
      put32(strike, first + static_cast<uint32_t>(data.size()));
      // The offset is already written, so the next glyph gets the same one. Two equal offsets mean
      // a record of length zero, which is how the table says there is no picture.
      if (entry.type.empty()) continue;
      put16(data, static_cast<uint16_t>(entry.originX));
      put16(data, static_cast<uint16_t>(entry.originY));
      data += entry.type;
      data += entry.data;
    }
    // The extra offset marks the end of the last record; a record's length is the difference
    // between its offset and the next one.
    put32(strike, first + static_cast<uint32_t>(data.size()));
    bodies.push_back(strike + data);
  }
  // Strikes start after the 8-byte header and their own offset list. With three strikes of 26
  // bytes each the offsets are 20, 46 and 72.
  uint32_t offset = static_cast<uint32_t>(8 + 4 * strikes.size());
  for (const std::string& body : bodies) {
    put32(table, offset);
    offset += static_cast<uint32_t>(body.size());
  }
  for (const std::string& body : bodies) table += body;
  return table;
}

// A JPEG picture of one colour.
std::string jpeg(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  std::vector<unsigned char> pixels;
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {red, green, blue});
  // The deleter releases the compressor on return, also when the expectation below has failed.
  std::unique_ptr<void, int (*)(void*)> compressor(tjInitCompress(), tjDestroy);
  // A null buffer of size 0 lets TurboJPEG allocate the output itself. It must then be released
  // with tjFree, and only after the bytes have been copied into the string.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // A pitch of 0 means tightly packed rows. Full chroma resolution and quality 100 keep the colour
  // close enough to the input for the thresholds of the drawing test.
  EXPECT_EQ(tjCompress2(compressor.get(), pixels.data(), width, 0, height, TJPF_RGB, &out, &size,
                        TJSAMP_444, 100, 0),
            0);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  tjFree(out);
  return bytes;
}

TEST(SbixGlyphTest, TheStrikeAtLeastAsLargeAsTheSizeOrElseTheLargest) {
  std::vector<std::pair<uint16_t, std::vector<Entry>>> strikes;
  // The strikes are deliberately out of order, so taking the first one that is large enough would
  // give a wrong answer for size 10: 40 instead of 20. Each picture's data is its strike's size,
  // which shows where it came from.
  for (uint16_t size : {40, 20, 80})
    strikes.push_back({size, {Entry{}, Entry{"jpg ", 0, 0, std::to_string(size)}}});
  const std::string table = sbixTable(strikes);
  struct Case {
    float size;
    uint16_t strike;
  };
  // An exact match is taken as it is (20), a size between strikes goes up to the next one (30 to
  // 40, 64 to 80), and a size above them all falls back to the largest (200 to 80).
  for (const Case& c : {Case{10, 20}, Case{20, 20}, Case{30, 40}, Case{64, 80}, Case{200, 80}}) {
    const auto picture = Media::findSbixPicture(table, 2, 1, c.size);
    ASSERT_TRUE(picture) << c.size;
    EXPECT_EQ(picture->pixelsPerEm, c.strike) << c.size;
    EXPECT_EQ(picture->data, std::to_string(c.strike)) << c.size;
    EXPECT_EQ(picture->type, Media::kSbixJpeg);
  }
}

TEST(SbixGlyphTest, DupesShareAPictureAndBrokenTablesGiveNone) {
  std::string dupeOfOne, dupeOfDupe;
  // The data of a "dupe" entry is the two-byte number of the glyph whose picture it shares. Glyph
  // 2 points at glyph 1, and glyph 3 points at glyph 2, which is itself a dupe.
  put16(dupeOfOne, 1);
  put16(dupeOfDupe, 2);
  const std::string table =
      sbixTable({{20,
                  {Entry{}, Entry{"jpg ", 3, -4, "picture"}, Entry{"dupe", 0, 0, dupeOfOne},
                   Entry{"dupe", 0, 0, dupeOfDupe}}}});
  // The origin comes with the shared picture: the dupe's own record says 0, 0, yet 3, -4 is
  // expected.
  const auto dupe = Media::findSbixPicture(table, 4, 2, 20);
  ASSERT_TRUE(dupe);
  EXPECT_EQ(dupe->data, "picture");
  EXPECT_EQ(dupe->originX, 3);
  EXPECT_EQ(dupe->originY, -4);
  struct Case {
    const char* name;
    std::string table;
    uint32_t glyphCount, glyph;
  };
  // The table is 71 bytes long and glyph 1's record takes bytes 36 to 51. Cutting 25 bytes leaves
  // 46, so the record begins inside the table and ends outside it. Ten bytes hold the header and
  // only half of the first strike offset.
  const Case cases[] = {
      {"an empty entry", table, 4, 0},
      {"a dupe of a dupe", table, 4, 3},
      {"a glyph past the count", table, 4, 4},
      {"a table cut short", table.substr(0, table.size() - 25), 4, 1},
      {"a strike list past the end", table.substr(0, 10), 4, 1},
      {"no table", "", 4, 1},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(Media::findSbixPicture(c.table, c.glyphCount, c.glyph, 20)) << c.name;
}

TEST(SbixGlyphTest, AJpegPictureIsDrawnInItsColoursFromTheGlyphOrigin) {
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64), cairo_surface_destroy);
  std::unique_ptr<cairo_t, void (*)(cairo_t*)> context(cairo_create(surface.get()), cairo_destroy);
  // A red 4 x 4 picture of a 40-pixel strike, its lower-left corner 2 right of the origin
  // and 1 below it, drawn at 80 pixels from (10, 50): x 14 to 22, y 44 to 52.
  Media::SbixPicture picture;
  const std::string bytes = jpeg(4, 4, 255, 0, 0);
  picture.data = bytes;
  picture.type = Media::kSbixJpeg;
  // The scale is 80 / 40 = 2, so the 4-pixel side becomes 8 and the left edge lies at 10 + 2 * 2 =
  // 14.
  picture.originX = 2;
  // Glyph origins count upwards while Cairo's y runs down, so -1 puts the lower edge at 50 + 2 =
  // 52 and the upper one at 52 - 8 = 44.
  picture.originY = -1;
  picture.pixelsPerEm = 40;
  ASSERT_TRUE(Media::drawSbixJpeg(context.get(), picture, 10, 50, 80));
  // Cairo may hold back drawing, so the surface has to be flushed before its bytes are read
  // directly.
  cairo_surface_flush(surface.get());
  const auto pixel = [&](int x, int y) {
    return cairo_image_surface_get_data(surface.get()) +
           y * cairo_image_surface_get_stride(surface.get()) + x * 4;  // B, G, R, A
  };
  // Points well inside the square. The colour limits leave room for JPEG loss; alpha has to be
  // exact.
  for (const auto& [x, y] : {std::pair{16, 46}, std::pair{18, 48}, std::pair{20, 50}}) {
    EXPECT_EQ(pixel(x, y)[3], 255) << x << "," << y;
    EXPECT_GT(pixel(x, y)[2], 230) << x << "," << y;
    EXPECT_LT(pixel(x, y)[1], 30) << x << "," << y;
  }
  // One point 2 pixels or so beyond each side: left, right, above and below. A wrong scale or a
  // flipped y would put paint on some of them.
  for (const auto& [x, y] : {std::pair{12, 48}, std::pair{24, 48}, std::pair{18, 42},
                             std::pair{18, 54}})
    EXPECT_EQ(pixel(x, y)[3], 0) << x << "," << y;

  // Other pictures and undecodable ones are not drawn here.
  picture.type = 0x706E6720;  // "png "
  EXPECT_FALSE(Media::drawSbixJpeg(context.get(), picture, 10, 50, 80));
  picture.type = Media::kSbixJpeg;
  // The type is right again here, so the refusal has to come from decoding.
  picture.data = "not a picture";
  EXPECT_FALSE(Media::drawSbixJpeg(context.get(), picture, 10, 50, 80));
}

// A TIFF picture written by the library itself (LZW-compressed RGBA, unassociated alpha):
// each row's pixels from `rowColour`.
std::string tiff(uint32_t width, uint32_t height,
                 const std::function<std::array<uint8_t, 4>(uint32_t row)>& rowColour) {
  TestSupport::TempFolder folder;
  const std::string path = folder / "picture.tif";
  {
    // The inner block closes the file before it is read back. TIFFClose writes the directory,
    // without which the file is incomplete.
    std::unique_ptr<TIFF, void (*)(TIFF*)> out(TIFFOpen(path.c_str(), "w"), TIFFClose);
    EXPECT_TRUE(out);
    // The expectation above does not stop the function, and the calls below need an open file.
    if (!out) return {};
    // The tags describe the layout of the rows, so they are set before the first row is written.
    TIFFSetField(out.get(), TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out.get(), TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out.get(), TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(out.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(out.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // This marks the fourth sample as alpha that has not been multiplied into the colours.
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(out.get(), TIFFTAG_EXTRASAMPLES, 1, extra);
    std::vector<uint8_t> line(std::size_t{width} * 4);
    for (uint32_t row = 0; row < height; ++row) {
      const auto colour = rowColour(row);
      for (uint32_t x = 0; x < width; ++x) std::copy(colour.begin(), colour.end(), &line[x * 4]);
      EXPECT_EQ(TIFFWriteScanline(out.get(), line.data(), row, 0), 1);
    }
  }
  return TestSupport::readWholeFile(path);
}

TEST(SbixGlyphTest, ATiffPictureIsDrawnInItsColoursAndTransparency) {
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64), cairo_surface_destroy);
  std::unique_ptr<cairo_t, void (*)(cairo_t*)> context(cairo_create(surface.get()), cairo_destroy);
  // A 4 x 4 picture, its top half opaque red and its bottom half blue at half cover, placed
  // as the JPEG one is: x 14 to 22, y 44 to 52 (red 44 to 48, blue 48 to 52). The pixels
  // looked at lie away from the seams that the scaling blends.
  const std::string bytes = tiff(4, 4, [](uint32_t row) {
    // Each picture row covers 2 pixels when drawn, so rows 0 and 1 fill y 44 to 48 and rows 2 and
    // 3 fill y 48 to 52.
    return row < 2 ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 0, 255, 128};
  });
  Media::SbixPicture picture;
  picture.data = bytes;
  picture.type = Media::kSbixTiff;
  picture.originX = 2;
  picture.originY = -1;
  picture.pixelsPerEm = 40;
  ASSERT_TRUE(Media::drawSbixTiff(context.get(), picture, 10, 50, 80));
  cairo_surface_flush(surface.get());
  const auto pixel = [&](int x, int y) {
    const unsigned char* p = cairo_image_surface_get_data(surface.get()) +
                             y * cairo_image_surface_get_stride(surface.get()) + x * 4;
    // On a little-endian machine an ARGB32 pixel lies in memory as B, G, R, A; the order is turned
    // round to match the expected values.
    return std::array<int, 4>{p[2], p[1], p[0], p[3]};  // R, G, B, A
  };
  struct Case {
    int x, y;
    std::array<int, 4> rgba;  // premultiplied, as Cairo keeps it
  };
  // Blue 255 at alpha 128 is stored premultiplied as 255 * 128 / 255 = 128. The tolerance of 2
  // allows for rounding in the multiplication and scaling.
  for (const Case& c : {Case{16, 45, {255, 0, 0, 255}}, Case{20, 46, {255, 0, 0, 255}},
                        Case{16, 49, {0, 0, 128, 128}}, Case{20, 50, {0, 0, 128, 128}},
                        Case{12, 48, {0, 0, 0, 0}}, Case{24, 48, {0, 0, 0, 0}},
                        Case{18, 42, {0, 0, 0, 0}}, Case{18, 54, {0, 0, 0, 0}}}) {
    const auto got = pixel(c.x, c.y);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.rgba[i], 2) << c.x << "," << c.y << " " << i;
  }
}

TEST(SbixGlyphTest, TiffBytesThatAreNoUsablePictureDrawNothing) {
  const auto blue = [](uint32_t) { return std::array<uint8_t, 4>{0, 0, 255, 255}; };
  const std::string good = tiff(4, 4, blue);
  // The whole picture must decode first; otherwise the cut versions below could fail for some
  // other reason.
  ASSERT_TRUE(Media::decodeTiffPicture(good));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"no TIFF", "not a picture at all"},
      {"header only", good.substr(0, 8)},
      {"cut off", good.substr(0, good.size() / 2)},
      {"too wide", tiff(Media::kMaxGlyphPictureSide + 1, 1, blue)},
  };
  // The library writes the directory at the end, so the shortened files lose all or part of it.
  // The last case is a complete file just one pixel over the width limit.
  for (const auto& c : cases) {
    EXPECT_FALSE(Media::decodeTiffPicture(c.bytes)) << c.name;
  }
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8), cairo_surface_destroy);
  std::unique_ptr<cairo_t, void (*)(cairo_t*)> context(cairo_create(surface.get()), cairo_destroy);
  Media::SbixPicture picture;
  picture.data = good;
  picture.type = Media::kSbixJpeg;  // a TIFF under another type is not drawn as TIFF
  picture.pixelsPerEm = 40;
  EXPECT_FALSE(Media::drawSbixTiff(context.get(), picture, 0, 8, 8));
  picture.type = Media::kSbixTiff;
  // The drawing scale is the size divided by pixelsPerEm, so 0 gives no usable scale and the call
  // has to answer false.
  picture.pixelsPerEm = 0;
  EXPECT_FALSE(Media::drawSbixTiff(context.get(), picture, 0, 8, 8));
}

}  // namespace
