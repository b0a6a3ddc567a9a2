#pragma once
// TIFF pictures of colour bitmap glyphs, decoded from the font's own bytes.
#include <cairo.h>

#include <memory>
#include <string_view>

namespace Media {

struct CairoSurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;

// The largest side a glyph picture may have: the fonts come from anywhere, and a header
// that claims more is refused before any pixel memory is taken.
inline constexpr int kMaxGlyphPictureSide = 4096;

// The picture as a premultiplied ARGB surface (Cairo's form); null when the bytes are no
// TIFF picture the library reads, or it is wider or higher than kMaxGlyphPictureSide. The
// library's complaints about damaged bytes are swallowed: the glyph just is not drawn.
CairoSurfacePtr decodeTiffPicture(std::string_view data);

}  // namespace Media
