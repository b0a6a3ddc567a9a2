#pragma once
// Glyphs of colour fonts that come as SVG documents: one document holds one or more glyphs,
// each the element named "glyph" followed by its glyph index, drawn in design units with y
// downwards and the origin on the baseline.
#include <cairo.h>

#include <cstdint>
#include <string_view>

namespace Media {

// Draws glyph `glyphIndex` of `document` with its origin at (x, y) on the context, at
// `scale` pixels per design unit; `unitsPerEm` sizes the space of percentages. A document
// librsvg cannot read, or one without the glyph, draws nothing and gives false.
bool drawSvgGlyph(cairo_t* context, std::string_view document, uint32_t glyphIndex, double x,
                  double y, double scale, double unitsPerEm);

}  // namespace Media
