#include "gpu/text/svg_glyph.h"

#include <atomic>
#include <exception>
#include <memory>
#include <string>

#include "gpu/svg/rsvg_library.h"
#include "system/log.h"

namespace Media {

bool drawSvgGlyph(cairo_t* context, std::string_view document, uint32_t glyphIndex, double x,
                  double y, double scale, double unitsPerEm) {
  if (!context || document.empty() || !(scale > 0.0)) return false;
  const Rsvg::Library* loaded = nullptr;
  try {
    loaded = &Rsvg::library();
  } catch (const std::exception& failure) {
    // Drawn as though the font had no SVG glyph for it; said once, not for every glyph.
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) System::Log::warn("Media::drawSvgGlyph", "%s", failure.what());
    return false;
  }
  const Rsvg::Library& rsvg = *loaded;
  GError* rawError = nullptr;
  // librsvg takes compressed documents as well as plain ones.
  Rsvg::Handle handle(
      rsvg.rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(document.data()),
                                     static_cast<gsize>(document.size()), &rawError));
  Rsvg::Error error(rawError);
  if (!handle) return false;
  const std::string id = "#glyph" + std::to_string(glyphIndex);
  if (!rsvg.rsvg_handle_has_sub(handle.get(), id.c_str())) return false;
  // The document's own units are design units: the viewport puts its origin on the
  // baseline point and the context's scale takes design units to pixels. The glyph is drawn
  // where the whole document would draw it, without the other glyphs of the document.
  const RsvgRectangle viewport{0.0, 0.0, unitsPerEm, unitsPerEm};
  cairo_save(context);
  cairo_translate(context, x, y);
  cairo_scale(context, scale, scale);
  rawError = nullptr;
  const bool drawn = rsvg.rsvg_handle_render_layer(handle.get(), context, id.c_str(), &viewport,
                                                   &rawError) != FALSE;
  error.reset(rawError);
  cairo_restore(context);
  return drawn;
}

}  // namespace Media
