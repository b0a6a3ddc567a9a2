/*
 * Turns a family name and style into HarfBuzz and Cairo faces and works out the line metrics for a
 * size. setFont builds and checks everything in locals before moving it into the members, so a
 * failed check throws with the previous font still in place. It ends in setSize, which scales the
 * stored design-unit metrics and so needs unitsPerEm_ set first.
 */
#include "gpu/text/font_face.h"

#include <cairo-ft.h>
#include <hb-ot.h>

#include "gpu/draw2d/direct2d_service.h"
#include "gpu/hresult.h"
#include "system/exception.h"

namespace Resource {
namespace {

constexpr const char* kPlace = "Resource::FontFace::setFont";

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct BlobDeleter {
  void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
// The fallback variant supplies a value even when the font's tables lack the metric, so the result
// needs no check.
hb_position_t metric(hb_font_t* font, hb_ot_metrics_tag_t tag) {
  hb_position_t position = 0;
  hb_ot_metrics_get_position_with_fallback(font, tag, &position);
  return position;
}

}  // namespace

void FontFace::setFont(std::string_view familyName, float size, bool bold, bool italic,
                       bool vertical) {
  // Size and direction are left out of the comparison because they affect only setSize, which
  // needs no reload.
  if (face_ && familyName == familyName_ && bold == bold_ && italic == italic_) {
    setSize(size, vertical);
    return;
  }
  Media::Font font = Media::Direct2DService::Get().getFont(familyName, bold, italic);
  const std::string file = font.file();
  std::unique_ptr<hb_blob_t, BlobDeleter> blob(
      file.empty() ? nullptr : hb_blob_create_from_file_or_fail(file.c_str()));
  // An empty file name and a file that cannot be read both arrive here as a null blob.
  if (!blob) throw System::makeHresultException("font->CreateFontFace", kPlace, Media::Hresult::kFail);
  std::unique_ptr<hb_face_t, FaceDeleter> face(
      hb_face_create(blob.get(), static_cast<unsigned>(font.faceIndex())));
  const unsigned unitsPerEm = hb_face_get_upem(face.get());
  // HarfBuzz returns an empty face, not null, for data it cannot parse, so the glyph count reveals
  // the failure. A zero unitsPerEm would make setSize divide by zero.
  if (hb_face_get_glyph_count(face.get()) == 0 || unitsPerEm == 0)
    throw System::makeHresultException("font->CreateFontFace", kPlace, Media::Hresult::kFail);

  // A font object at the design scale reads the metrics in design units.
  std::unique_ptr<hb_font_t, FontDeleter> designFont(hb_font_create(face.get()));
  // The listed face with the rendering settings of the system (embedded bitmaps, colour
  // glyphs, antialiasing) added, as Cairo needs them to draw every kind of glyph.
  std::unique_ptr<FcPattern, PatternDeleter> request(FcPatternCreate());
  FcConfigSubstitute(nullptr, request.get(), FcMatchPattern);
  FcDefaultSubstitute(request.get());
  std::unique_ptr<FcPattern, PatternDeleter> prepared(
      FcFontRenderPrepare(nullptr, request.get(), font.pattern.get()));
  std::unique_ptr<cairo_font_face_t, CairoFaceDeleter> cairoFace(
      cairo_ft_font_face_create_for_pattern(prepared ? prepared.get() : font.pattern.get()));
  if (cairo_font_face_status(cairoFace.get()) != CAIRO_STATUS_SUCCESS)
    throw System::makeHresultException("font->CreateFontFace", kPlace, Media::Hresult::kFail);
  const float ascent = static_cast<float>(metric(designFont.get(),
                                                 HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER));
  // HarfBuzz gives the descender as negative below the baseline; the flipped sign lets setSize add
  // it to the line height.
  const float descent = -static_cast<float>(metric(designFont.get(),
                                                   HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER));
  const float lineGap = static_cast<float>(metric(designFont.get(),
                                                  HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP));

  font_ = std::move(font);
  face_ = std::move(face);
  designFont_ = std::move(designFont);
  cairoFace_ = std::move(cairoFace);
  familyName_ = familyName;
  bold_ = bold;
  italic_ = italic;
  designAscent_ = ascent;
  designDescent_ = descent;
  designLineGap_ = lineGap;
  unitsPerEm_ = unitsPerEm;
  setSize(size, vertical);
}

void FontFace::setSize(float size, bool vertical) {
  size_ = size;
  vertical_ = vertical;
  // With 1000 units per em, size 20 gives 0.02, so a design ascent of 800 becomes 16.
  scale_ = size / static_cast<float>(unitsPerEm_);
  if (vertical) {
    // Vertical text ignores the font's metrics: size 20 gives an ascent of 10 and a line height of
    // 20.
    ascent_ = size * 0.5f;
    lineHeight_ = size;
  } else {
    ascent_ = designAscent_ * scale_;
    lineHeight_ = (designAscent_ + designLineGap_ + designDescent_) * scale_;
  }
}

}  // namespace Resource
