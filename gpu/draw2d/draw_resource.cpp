/*
 * Turns the program's brushes, stroke styles, bitmaps and outlines into Cairo state and objects.
 * Brushes and stroke styles hold plain values and write them into a context at each use, so a
 * changed colour or gradient point shows at the next setSource. Bitmap and PathGeometry own a
 * Cairo object and release it when destroyed. Outlines are built on a throwaway context, copied
 * out by takePath, and later replayed into the drawing context by append.
 */
#include "gpu/draw2d/draw_resource.h"

#include <pango/pangocairo.h>

#include <cstring>

#include "gpu/hresult.h"
#include "system/exception.h"

namespace Media {
namespace {

cairo_line_cap_t capOf(CapStyle cap) {
  switch (cap) {
    case CapStyle::Square: return CAIRO_LINE_CAP_SQUARE;
    case CapStyle::Round: return CAIRO_LINE_CAP_ROUND;
    // A triangle cap has no Cairo form; the square cap covers the same end.
    case CapStyle::Triangle: return CAIRO_LINE_CAP_SQUARE;
    default: return CAIRO_LINE_CAP_BUTT;
  }
}

// MiterOrBevel shares the default with Miter, since Cairo's miter join already becomes a bevel
// past the miter limit.
cairo_line_join_t joinOf(LineJoin join) {
  switch (join) {
    case LineJoin::Bevel: return CAIRO_LINE_JOIN_BEVEL;
    case LineJoin::Round: return CAIRO_LINE_JOIN_ROUND;
    default: return CAIRO_LINE_JOIN_MITER;
  }
}

}  // namespace

void SolidColorBrush::setSource(cairo_t* context) const {
  cairo_set_source_rgba(context, color_.r, color_.g, color_.b, color_.a);
}

void LinearGradientBrush::setSource(cairo_t* context) const {
  cairo_pattern_t* pattern = cairo_pattern_create_linear(start_.x, start_.y, end_.x, end_.y);
  for (const GradientStop& stop : stops_)
    cairo_pattern_add_color_stop_rgba(pattern, stop.position, stop.color.r, stop.color.g,
                                      stop.color.b, stop.color.a);
  // Outside the start and end points the nearest end colour goes on, so a fill larger than the
  // gradient line has no bare area.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_set_source(context, pattern);
  // The context holds its own reference to the pattern, so this drops only ours.
  cairo_pattern_destroy(pattern);
}

// Cairo has one cap setting for both ends of a line; it is taken from startCap.
void StrokeStyle::apply(cairo_t* context, float strokeWidth) const {
  cairo_set_line_width(context, strokeWidth);
  cairo_set_line_cap(context, capOf(properties_.startCap));
  cairo_set_line_join(context, joinOf(properties_.lineJoin));
  cairo_set_miter_limit(context, properties_.miterLimit);
  if (dashes_.empty()) {
    // Dashes stay set in a context, so a solid line has to clear those of an earlier stroke.
    cairo_set_dash(context, nullptr, 0, 0.0);
    return;
  }
  // Cairo wants lengths in user units: dashes {2, 1} at width 3 become {6, 3}, and an offset of 1
  // becomes 3.
  std::vector<double> lengths;
  for (float dash : dashes_) lengths.push_back(static_cast<double>(dash) * strokeWidth);
  cairo_set_dash(context, lengths.data(), static_cast<int>(lengths.size()),
                 static_cast<double>(properties_.dashOffset) * strokeWidth);
}

Bitmap::Bitmap(uint32_t width, uint32_t height) {
  constexpr const char* kPlace = "Media::Bitmap::Bitmap";
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
    throw System::makeHresultException("cairo_image_surface_create", kPlace, Hresult::kInvalidArgument);
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                        static_cast<int>(height));
  // Cairo reports failure through an error surface, not null. The destructor does not run when
  // this constructor throws, so the surface is released here.
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    throw System::makeHresultException("cairo_image_surface_create", kPlace, Hresult::kOutOfMemory);
  }
}

// Null pixels or a pitch shorter than a row (under 400 bytes for width 100) turn the width into 0,
// which the other constructor refuses before anything is copied. A width so large that width * 4
// wraps is above kMaxSide and is refused there too.
Bitmap::Bitmap(uint32_t width, uint32_t height, const void* pixels, uint32_t pitch)
    : Bitmap((!pixels || pitch < width * 4) ? 0 : width, height) {
  writeRows([&](uint32_t y, uint8_t* row) {
    std::memcpy(row, static_cast<const uint8_t*>(pixels) + static_cast<std::size_t>(y) * pitch,
                static_cast<std::size_t>(width) * 4);
  });
}

void Bitmap::writeRows(const std::function<void(uint32_t y, uint8_t* row)>& fill) {
  // Cairo must finish pending drawing before the pixels are touched directly, and be told
  // afterwards that they changed, or it may go on using stale copies.
  cairo_surface_flush(surface_);
  unsigned char* target = cairo_image_surface_get_data(surface_);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface_));
  const uint32_t rows = height();
  for (uint32_t y = 0; y < rows; ++y) fill(y, target + y * stride);
  cairo_surface_mark_dirty(surface_);
}

Bitmap::~Bitmap() {
  if (surface_) cairo_surface_destroy(surface_);
}

uint32_t Bitmap::width() const { return static_cast<uint32_t>(cairo_image_surface_get_width(surface_)); }
uint32_t Bitmap::height() const { return static_cast<uint32_t>(cairo_image_surface_get_height(surface_)); }

PathGeometry::PathGeometry(cairo_path_t* path) : path_(path) {}

PathGeometry::~PathGeometry() {
  if (path_) cairo_path_destroy(path_);
}

namespace {

// A context on a one-pixel surface, to build paths with.
struct ScratchContext {
  ScratchContext()
      : surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)), context(cairo_create(surface)) {}
  ~ScratchContext() {
    cairo_destroy(context);
    cairo_surface_destroy(surface);
  }
  // Declared before context because members are initialized in this order and the context is made
  // from the surface.
  cairo_surface_t* surface;
  cairo_t* context;
};

// Copies the context's path into a geometry that owns it, so the scratch context may go away.
// `call` and `place` only label the exception.
std::unique_ptr<PathGeometry> takePath(cairo_t* context, const char* call, const char* place) {
  cairo_path_t* path = cairo_copy_path(context);
  if (!path || path->status != CAIRO_STATUS_SUCCESS) {
    if (path) cairo_path_destroy(path);
    throw System::makeHresultException(call, place, Hresult::kOutOfMemory);
  }
  return std::make_unique<PathGeometry>(path);
}

}  // namespace

// With no points the path stays empty, `points` is not read, and the result's empty() is true.
std::unique_ptr<PathGeometry> PathGeometry::createPolygon(const Point2F* points, std::size_t count) {
  ScratchContext scratch;
  if (count > 0) {
    cairo_move_to(scratch.context, points[0].x, points[0].y);
    for (std::size_t i = 1; i < count; ++i) cairo_line_to(scratch.context, points[i].x, points[i].y);
    cairo_close_path(scratch.context);
  }
  return takePath(scratch.context, "cairo_copy_path", "Media::PathGeometry::createPolygon");
}

std::unique_ptr<PathGeometry> PathGeometry::createFromLayout(PangoLayout* layout) {
  ScratchContext scratch;
  // The scratch context has no current point, so Pango lays the outline from the origin.
  if (layout) pango_cairo_layout_path(scratch.context, layout);
  return takePath(scratch.context, "pango_cairo_layout_path", "Media::PathGeometry::createFromLayout");
}

void PathGeometry::append(cairo_t* context, double dx, double dy) const {
  if (empty()) return;
  // Points are transformed as they are appended, so the shift applies to this outline alone. The
  // path is not part of the saved state: restore undoes the translation and keeps the appended
  // figures.
  cairo_save(context);
  cairo_translate(context, dx, dy);
  cairo_append_path(context, path_);
  cairo_restore(context);
}

}  // namespace Media
