/*
 * Turns glyph indices into outlines and draws glyphs that carry their own colours. A colour glyph
 * is tried as layers, then as an SVG document, then as a bitmap; the first attempt to return true
 * ends the search, and three times false leaves the glyph to the caller. Layers are filled from
 * outlines built on a scratch context of the thread, while SVG and bitmap glyphs are drawn on the
 * target's own context. The bitmap step has its own order: PNG, then JPEG or TIFF, then whatever
 * else FreeType loads in colour.
 */
#include "gpu/text/glyph_painter.h"

#include <cairo-ft.h>
#include <hb-ot.h>

#include <vector>

#include "gpu/draw2d/resource_surface.h"
#include "gpu/hresult.h"
#include "gpu/text/sbix_glyph.h"
#include "gpu/text/svg_glyph.h"
#include "system/exception.h"

namespace Media {
namespace {

constexpr const char* kGlyphPainterPlace = "Media::TextDraw::drawGlyph";

struct GlyphPainterSurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct GlyphPainterContextDeleter {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};
struct BlobDeleter {
  void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};

// A context of the thread's own for building outlines and measuring, never drawn on.
cairo_t* scratchContext() {
  // One pixel is enough, since building a path is not limited by the surface's size. Being
  // thread-local, the pair needs no lock.
  thread_local std::unique_ptr<cairo_surface_t, GlyphPainterSurfaceDeleter> surface(
      cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
  thread_local std::unique_ptr<cairo_t, GlyphPainterContextDeleter> context(cairo_create(surface.get()));
  return context.get();
}

ColorF colorOf(hb_color_t color) {
  return {hb_color_get_red(color) / 255.0f, hb_color_get_green(color) / 255.0f,
          hb_color_get_blue(color) / 255.0f, hb_color_get_alpha(color) / 255.0f};
}

}  // namespace

void GlyphPainter::selectFont(cairo_t* context) const {
  // Face, size and options belong to Cairo's graphics state, so both callers wrap this in
  // cairo_save and cairo_restore.
  cairo_set_font_face(context, face_.cairoFace());
  cairo_set_font_size(context, size_);
  // Exact outlines at any size: no hinting, no rounding of metrics.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(context, options);
  // Cairo keeps its own copy of the options, so this one can be freed at once.
  cairo_font_options_destroy(options);
}

std::unique_ptr<PathGeometry> GlyphPainter::outline(uint32_t glyphIndex) const {
  cairo_t* context = scratchContext();
  cairo_save(context);
  selectFont(context);
  // cairo_save does not cover the current path. On this shared context it is cleared before and
  // after use, or an earlier glyph's outline would run into this one.
  cairo_new_path(context);
  const cairo_glyph_t glyph{glyphIndex, 0.0, 0.0};
  cairo_glyph_path(context, &glyph, 1);
  cairo_path_t* path = cairo_copy_path(context);
  cairo_new_path(context);
  cairo_restore(context);
  // Cairo reports a failed copy through the path's status, so even a failed path is destroyed
  // before the throw.
  if (!path || path->status != CAIRO_STATUS_SUCCESS) {
    cairo_path_destroy(path);
    throw System::makeHresultException("font.get()->GetGlyphRunOutline", kGlyphPainterPlace, Hresult::kFail);
  }
  return std::make_unique<PathGeometry>(path);
}

bool GlyphPainter::drawColorGlyph(RenderTargetDirect3D& target, uint32_t glyphIndex, float x,
                                  float y, const ColorF& textColor) const {
  return drawLayers(target, glyphIndex, x, y, textColor) || drawSvg(target, glyphIndex, x, y) ||
         drawBitmap(target, glyphIndex, x, y);
}

bool GlyphPainter::drawLayers(RenderTargetDirect3D& target, uint32_t glyphIndex, float x, float y,
                              const ColorF& textColor) const {
  hb_face_t* face = face_.face();
  if (!hb_ot_color_has_layers(face)) return false;
  // Without an array the call only returns the total, which sizes the vector for the second call.
  const unsigned layerCount = hb_ot_color_glyph_get_layers(face, glyphIndex, 0, nullptr, nullptr);
  if (layerCount == 0) return false;
  std::vector<hb_ot_color_layer_t> layers(layerCount);
  // In and out: the capacity goes in, the number of layers written comes out, and the loop uses
  // that number.
  unsigned count = layerCount;
  hb_ot_color_glyph_get_layers(face, glyphIndex, 0, &count, layers.data());
  unsigned colourCount = hb_ot_color_palette_get_colors(face, 0, 0, nullptr, nullptr);
  std::vector<hb_color_t> colours(colourCount);
  hb_ot_color_palette_get_colors(face, 0, 0, &colourCount, colours.data());
  for (unsigned i = 0; i < count; ++i) {
    // An index past the palette takes the text colour too: with 8 colours, index 7 is the last one
    // looked up. A face with an empty palette draws all its layers in the text colour.
    const unsigned index = layers[i].color_index;
    // 0xFFFF is the text colour's slot.
    const ColorF colour = index < colourCount ? colorOf(colours[index]) : textColor;
    const SolidColorBrush brush(colour);
    // Each layer is a glyph of the same face at the same origin. They are drawn in table order, so
    // later layers cover earlier ones.
    target.drawGeometry(*outline(layers[i].glyph), &brush, x, y, nullptr, 0.0f, nullptr);
  }
  return true;
}

bool GlyphPainter::drawSvg(RenderTargetDirect3D& target, uint32_t glyphIndex, float x,
                           float y) const {
  hb_face_t* face = face_.face();
  if (!hb_ot_color_has_svg(face)) return false;
  const std::unique_ptr<hb_blob_t, BlobDeleter> document(
      hb_ot_color_glyph_reference_svg(face, glyphIndex));
  unsigned length = 0;
  const char* data = hb_blob_get_data(document.get(), &length);
  // The face may have SVG documents for other glyphs only; false lets the bitmap step try this
  // one.
  if (length == 0) return false;
  cairo_t* context = target.context();
  // The glyph is known to have a document, so true ends the search even though there is nothing to
  // draw on.
  if (!context) return true;
  return drawSvgGlyph(context, {data, length}, glyphIndex, x, y, face_.scale(),
                      hb_face_get_upem(face));
}

bool GlyphPainter::isColorBitmap(uint32_t glyphIndex) const {
  cairo_matrix_t fontMatrix, identity;
  // With the size in the font matrix and an identity transform, FreeType's face is set to the size
  // the glyph is drawn at.
  cairo_matrix_init_scale(&fontMatrix, size_, size_);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  std::unique_ptr<cairo_scaled_font_t, void (*)(cairo_scaled_font_t*)> scaled(
      cairo_scaled_font_create(face_.cairoFace(), &fontMatrix, &identity, options),
      cairo_scaled_font_destroy);
  cairo_font_options_destroy(options);
  // Null when the scaled font is in an error state; nothing is locked then, so the early return
  // needs no unlock.
  FT_Face ft = cairo_ft_scaled_font_lock_face(scaled.get());
  if (!ft) return false;
  // The order matters: the glyph slot is only meaningful once FT_Load_Glyph has returned 0, and
  // without FT_LOAD_COLOR the pixels would not come as BGRA.
  const bool colour = FT_HAS_COLOR(ft) && FT_Load_Glyph(ft, glyphIndex, FT_LOAD_COLOR) == 0 &&
                      ft->glyph->format == FT_GLYPH_FORMAT_BITMAP &&
                      ft->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
  // The slot has been read by now; after the unlock other users of the face may load another glyph
  // into it.
  cairo_ft_scaled_font_unlock_face(scaled.get());
  return colour;
}

bool GlyphPainter::drawSbixDecoded(RenderTargetDirect3D& target, uint32_t glyphIndex, float x,
                            float y) const {
  hb_face_t* face = face_.face();
  // The picture found below is a view into this blob, so the blob has to live until the drawing is
  // done.
  const std::unique_ptr<hb_blob_t, BlobDeleter> table(
      hb_face_reference_table(face, HB_TAG('s', 'b', 'i', 'x')));
  unsigned length = 0;
  const char* data = hb_blob_get_data(table.get(), &length);
  // A face with only the CBDT table stops here, and drawBitmap goes on to isColorBitmap.
  if (length == 0) return false;
  const std::string_view sbix(data, length);
  const std::optional<SbixPicture> picture =
      findSbixPicture(sbix, hb_face_get_glyph_count(face), glyphIndex, size_);
  if (!picture) return false;
  if (picture->type == kSbixJpeg) return drawSbixJpeg(target.context(), *picture, x, y, size_);
  if (picture->type == kSbixTiff) return drawSbixTiff(target.context(), *picture, x, y, size_);
  return false;
}

bool GlyphPainter::drawBitmap(RenderTargetDirect3D& target, uint32_t glyphIndex, float x,
                              float y) const {
  // Either bitmap table (CBDT or sbix) counts.
  if (!hb_ot_color_has_png(face_.face())) return false;
  const std::unique_ptr<hb_blob_t, BlobDeleter> png(
      hb_ot_color_glyph_reference_png(face_.designFont(), glyphIndex));
  cairo_t* context = nullptr;
  if (hb_blob_get_length(png.get()) != 0) {
    // The bitmap's box from the face's metrics (Cairo measures no ink of colour bitmaps).
    hb_glyph_extents_t extents{};
    hb_font_get_glyph_extents(face_.designFont(), glyphIndex, &extents);
    const double scale = face_.scale();
    const double left = x + extents.x_bearing * scale;
    const double top = y - extents.y_bearing * scale;
    // The height is negative, so subtracting it moves down: with y 100, scale 0.02, y_bearing 900
    // and height -1000, top is 82 and bottom 102.
    context = target.context(left, top, left + extents.width * scale,
                             top - extents.height * scale);
  } else if (drawSbixDecoded(target, glyphIndex, x, y)) {
    return true;
  } else {
    // Bitmaps of the other formats (premultiplied BGRA) as the font library reads them;
    // their box is not measured, so the whole target counts as drawn on.
    if (!isColorBitmap(glyphIndex)) return false;
    context = target.context();
  }
  if (!context) return true;
  const cairo_glyph_t glyph{glyphIndex, x, y};
  cairo_save(context);
  selectFont(context);
  // Colour bitmaps bring their own pixels, so this black does not show in them; cairo_restore
  // brings back the earlier source.
  cairo_set_source_rgba(context, 0, 0, 0, 1);
  cairo_show_glyphs(context, &glyph, 1);
  cairo_restore(context);
  return true;
}

}  // namespace Media
