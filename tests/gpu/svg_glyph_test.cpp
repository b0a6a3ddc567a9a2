// Colour glyphs that come as SVG documents: the glyph's own element drawn in its colours,
// its design units scaled to pixels with the origin on the baseline, without the other
// glyphs the document holds.
#include "gpu/text/svg_glyph.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Two glyphs in design units of an em of 1000: glyph 3 a red bar standing on the baseline
// from x 100 to 500, glyph 4 a green square.
constexpr const char* kDocument =
    "<svg xmlns='http://www.w3.org/2000/svg'>"
    "<g id='glyph3'><rect x='100' y='-800' width='400' height='800' fill='#ff0000'/></g>"
    "<g id='glyph4'><rect x='0' y='-500' width='500' height='500' fill='#00ff00'/></g>"
    "</svg>";

class SvgGlyphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100));
    context_.reset(cairo_create(surface_.get()));
  }
  // Red, green and alpha bytes of a pixel.
  struct Pixel {
    int red, green, alpha;
  };
  Pixel at(int x, int y) {
    cairo_surface_flush(surface_.get());
    const unsigned char* row = cairo_image_surface_get_data(surface_.get()) +
                               y * cairo_image_surface_get_stride(surface_.get());
    const unsigned char* p = row + x * 4;  // B, G, R, A in memory
    return {p[2], p[1], p[3]};
  }

  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface_{nullptr,
                                                                        cairo_surface_destroy};
  std::unique_ptr<cairo_t, void (*)(cairo_t*)> context_{nullptr, cairo_destroy};
};

TEST_F(SvgGlyphTest, DrawsOnlyItsGlyphScaledFromTheBaseline) {
  // 0.1 pixels per unit from the baseline point (10, 90): the bar covers x 20 to 60 and
  // y 10 to 90.
  ASSERT_TRUE(Media::drawSvgGlyph(context_.get(), kDocument, 3, 10, 90, 0.1, 1000));
  struct Case {
    int x, y;
    bool red;
  };
  for (const Case& c : {Case{21, 11, true}, Case{59, 89, true}, Case{40, 50, true},
                        Case{18, 50, false}, Case{62, 50, false}, Case{40, 8, false},
                        Case{40, 92, false}, Case{12, 85, false}}) {
    const Pixel p = at(c.x, c.y);
    EXPECT_EQ(p.alpha, c.red ? 255 : 0) << c.x << "," << c.y;
    EXPECT_EQ(p.red, c.red ? 255 : 0) << c.x << "," << c.y;
    EXPECT_EQ(p.green, 0) << c.x << "," << c.y << ": the other glyph was drawn";
  }
}

TEST_F(SvgGlyphTest, WhatCannotBeDrawnDrawsNothing) {
  struct Case {
    const char* name;
    std::string document;
    uint32_t glyph;
  };
  const Case cases[] = {
      {"a glyph the document does not hold", kDocument, 5},
      {"text that is no SVG", "not a document", 3},
      {"an empty document", "", 3},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Media::drawSvgGlyph(context_.get(), c.document, c.glyph, 10, 90, 0.1, 1000))
        << c.name;
    for (const auto& [x, y] : {std::pair{40, 50}, std::pair{20, 80}})
      EXPECT_EQ(at(x, y).alpha, 0) << c.name;
  }
}

}  // namespace
