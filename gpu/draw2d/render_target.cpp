/*
 * Draws shapes and bitmaps through Cairo, for many render targets that share one context. Targets
 * built from one another count their nested draws on a common root, so the first begin saves the
 * Cairo state and the last end restores it, flushes the surface and reports errors. A draw scope
 * sits inside that bracket: it moves its target's origin and clip, and undoes both in reverse
 * order when it closes. The shape methods add the origin to their coordinates themselves, build a
 * fresh path, then stroke or fill it and turn a Cairo error into an exception. Bitmaps go through
 * one resampling routine, whether painted on the target or into a new bitmap.
 */
#include "gpu/draw2d/render_target.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <numbers>
#include <utility>

#include "gpu/hresult.h"
#include "system/exception.h"
#include "system/log.h"

namespace Media {
namespace {

// Memory exhaustion keeps its own code; every other Cairo error becomes the general failure.
int32_t codeOf(cairo_status_t status) {
  if (status == CAIRO_STATUS_SUCCESS) return 0;
  return status == CAIRO_STATUS_NO_MEMORY ? Hresult::kOutOfMemory : Hresult::kFail;
}

// Cairo keeps the first error in the context and ignores later drawing calls, so one check after
// the last call covers the whole sequence. It also means that an error left by an earlier call is
// reported here under this call's name.
void checkStatus(cairo_t* context, const char* call, const char* place) {
  if (const int32_t code = codeOf(cairo_status(context)); code != 0)
    throw System::makeHresultException(call, place, code);
}

}  // namespace

// The context takes a reference of its own besides the one held in surface_, so the caller may
// drop its reference after construction.
DrawTarget::DrawTarget(cairo_surface_t* surface)
    : surface_(cairo_surface_reference(surface)), context_(cairo_create(surface)) {}

DrawTarget::~DrawTarget() {
  cairo_destroy(context_);
  cairo_surface_destroy(surface_);
}

// This save is undone by the restore in endDraw. Saves nest as a stack, so each clip pushed in
// between must be popped before the frame ends.
void DrawTarget::beginDraw() {
  ++beginDraws_;
  cairo_save(context_);
}

// The status is read after the restore and the flush, so that an error raised by either is
// returned too. The context's error takes precedence over the surface's.
int32_t DrawTarget::endDraw() {
  ++endDraws_;
  cairo_restore(context_);
  cairo_surface_flush(surface_);
  if (const int32_t code = codeOf(cairo_status(context_)); code != 0) return code;
  return codeOf(cairo_surface_status(surface_));
}

// Cairo intersects the new clip with the current one, so a nested clip can only narrow the area.
// The rectangle is added to the current path, which cairo_save does not set aside: a path left
// over from earlier drawing would become part of the clip.
void DrawTarget::pushAxisAlignedClip(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  ++clipPushes_;
  cairo_save(context_);
  cairo_rectangle(context_, left, top, right - left, bottom - top);
  cairo_clip(context_);
}

// A Cairo clip cannot be widened again, only restored. The restore also brings back the source,
// line width and dashes that were set before the push.
void DrawTarget::popAxisAlignedClip() { cairo_restore(context_); }

// The root points to itself and the targets built from it keep that pointer, so it must outlive
// them and stay at its address.
RenderTarget::RenderTarget(DrawTarget* drawTarget, int32_t width, int32_t height)
    : clipWidth(width), clipHeight(height), target(drawTarget), root(this) {}

// Takes over the size but starts at position and origin 0. Copying the other target's root, not
// its address, keeps a single count even when a target is built from one that is not the root.
RenderTarget::RenderTarget(RenderTarget& rootTarget)
    : clipWidth(rootTarget.clipWidth),
      clipHeight(rootTarget.clipHeight),
      target(rootTarget.target),
      root(rootTarget.root) {}

void RenderTarget::beginDraw() {
  // The count goes up even without a drawing target, so begins and ends stay paired.
  if (root->drawCount++ == 0 && root->target) root->target->beginDraw();
}

void RenderTarget::endDraw() {
  // A surplus end is ignored; a negative count would keep the next begin from seeing 0 and
  // starting the frame.
  if (root->drawCount <= 0) return;
  // The count is lowered before anything can throw, so after a failed frame the next begin starts
  // a new one. With two nested begins the count goes 2, 1, 0, and only the second end reaches the
  // drawing target.
  if (--root->drawCount == 0 && root->target) {
    if (const int32_t code = root->target->endDraw(); code != 0)
      throw System::makeHresultException("target->EndDraw", "Media::RenderTarget::endDraw", code);
  }
}

RenderTarget::DrawScope::DrawScope(RenderTarget& renderTarget, int32_t left, int32_t top,
                                   int32_t right, int32_t bottom, bool absolute)
    : target_(renderTarget),
      savedX_(renderTarget.clipX),
      savedY_(renderTarget.clipY),
      savedWidth_(renderTarget.clipWidth),
      savedHeight_(renderTarget.clipHeight),
      savedOriginX_(renderTarget.originX),
      savedOriginY_(renderTarget.originY),
      exceptions_(std::uncaught_exceptions()) {
  target_.beginDraw();
  // A constructor that throws gets no destructor call, so the draw begun above has to be ended
  // here by hand.
  try {
    const int32_t width = right - left;
    const int32_t height = bottom - top;
    if (absolute) {
      target_.clipX = left;
      target_.clipY = top;
      target_.clipWidth = width;
      target_.clipHeight = height;
      target_.originX = left;
      target_.originY = top;
      // The rectangle is already the current one, so no clip is pushed, and clipPushed_ stays
      // false so that the destructor pops none. A scope of (0, 0, 800, 600) opened first on an 800
      // x 600 root takes this way out.
      if (left == savedX_ && top == savedY_ && width == savedWidth_ && height == savedHeight_)
        return;
    } else {
      // Relative edges count from the current clip rectangle. With clipX 100 and clipY 50, the
      // area (10, 20, 110, 70) gives position (110, 70) and size 100 x 50. The fields hold the
      // size asked for, even where the parent's Cairo clip cuts the visible area smaller.
      target_.clipX = savedX_ + left;
      target_.clipY = savedY_ + top;
      target_.clipWidth = width;
      target_.clipHeight = height;
      target_.originX = target_.clipX;
      target_.originY = target_.clipY;
    }
    if (target_.target)
      target_.target->pushAxisAlignedClip(target_.clipX, target_.clipY, target_.clipX + width,
                                          target_.clipY + height);
    clipPushed_ = true;
  } catch (...) {
    target_.endDraw();
    throw;
  }
}

RenderTarget::DrawScope::~DrawScope() noexcept(false) {
  // The clip's save lies inside the frame's, so it must be popped before endDraw restores the
  // frame.
  if (clipPushed_ && target_.target) target_.target->popAxisAlignedClip();
  target_.clipX = savedX_;
  target_.clipY = savedY_;
  target_.clipWidth = savedWidth_;
  target_.clipHeight = savedHeight_;
  target_.originX = savedOriginX_;
  target_.originY = savedOriginY_;
  // The fields are already restored at this point, so a throw leaves the target as it was before
  // the scope. Comparing with the count taken at construction, not with 0, lets a scope opened and
  // closed normally during some other unwinding still throw.
  try {
    target_.endDraw();
  } catch (const std::exception& error) {
    // Throwing now would end the program: the exception that unwinds this scope goes on.
    if (std::uncaught_exceptions() <= exceptions_) throw;
    System::Log::error("Media::RenderTarget::DrawScope::~DrawScope", "%s", error.what());
  }
}

// Strokes the path the caller has built and leaves the path empty. `join` counts only when there
// is no stroke style.
void RenderTarget::stroke(const Brush& brush, float strokeWidth, const StrokeStyle* strokeStyle,
                          const char* place, cairo_line_join_t join) {
  cairo_t* context = target->context();
  brush.setSource(context);
  if (strokeStyle) {
    strokeStyle->apply(context, strokeWidth);
  } else {
    // Line settings persist in the context from one stroke to the next, so all of them are set
    // again; a dash count of 0 turns off dashes left by an earlier style.
    cairo_set_line_width(context, strokeWidth);
    cairo_set_line_cap(context, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(context, join);
    cairo_set_dash(context, nullptr, 0, 0.0);
  }
  cairo_stroke(context);
  checkStatus(context, "cairo_stroke", place);
}

void RenderTarget::drawRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                 const Brush& brush, int32_t strokeWidth,
                                 const StrokeStyle* strokeStyle) {
  cairo_t* context = target->context();
  // Half a pixel inwards on each side puts a 1-pixel outline wholly inside the rectangle: left 10
  // and right 20 give a path from 10.5 to 19.5, whose stroke covers pixels 10 to 19, the same ones
  // fillRectangle fills.
  const double x0 = left + 0.5 + originX, y0 = top + 0.5 + originY;
  const double x1 = right - 0.5 + originX, y1 = bottom - 0.5 + originY;
  cairo_new_path(context);
  cairo_rectangle(context, x0, y0, x1 - x0, y1 - y0);
  stroke(brush, static_cast<float>(strokeWidth), strokeStyle, "Media::RenderTarget::drawRectangle");
}

void RenderTarget::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const Brush& brush,
                            int32_t strokeWidth, const StrokeStyle* strokeStyle) {
  cairo_t* context = target->context();
  cairo_new_path(context);
  // Both ends lie on pixel centres. Without a style the ends are flat, so a horizontal line from 0
  // to 10 runs from 0.5 to 10.5 and covers its two end pixels by half.
  cairo_move_to(context, x1 + 0.5 + originX, y1 + 0.5 + originY);
  cairo_line_to(context, x2 + 0.5 + originX, y2 + 0.5 + originY);
  stroke(brush, static_cast<float>(strokeWidth), strokeStyle, "Media::RenderTarget::drawLine");
}

void RenderTarget::fillRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                 const Brush& brush) {
  cairo_t* context = target->context();
  cairo_new_path(context);
  // Right and bottom are exclusive: 10 to 20 fills ten pixels, 10 to 19.
  cairo_rectangle(context, left + originX, top + originY, right - left, bottom - top);
  brush.setSource(context);
  cairo_fill(context);
  checkStatus(context, "cairo_fill", "Media::RenderTarget::fillRectangle");
}

void RenderTarget::fillGradientRectangle(int32_t left, int32_t top, int32_t right,
                                         int32_t bottom, LinearGradientBrush& brush) {
  // The context is not translated by the origin, so the brush needs it added: 0 to 100 with
  // originX 50 spans 50 to 150. The caller's brush is changed and keeps these points afterwards.
  const float x0 = static_cast<float>(left + originX), x1 = static_cast<float>(right + originX);
  const float middle = (static_cast<float>(top + originY) + static_cast<float>(bottom + originY)) / 2;
  brush.setStartPoint({x0, middle});
  brush.setEndPoint({x1, middle});
  fillRectangle(left, top, right, bottom, brush);
}

namespace {

// Paints `bitmap` resampled into the rectangle of `width` x `height` at (x, y) of the context.
void paintResampled(cairo_t* context, const Bitmap& bitmap, double x, double y, int32_t width,
                    int32_t height, float opacity, BitmapInterpolation interpolation) {
  // Confines the clip, scale and source below to this one picture.
  cairo_save(context);
  cairo_new_path(context);
  cairo_rectangle(context, x, y, width, height);
  cairo_clip(context);
  // Moving before scaling keeps x and y in target pixels. A 200-pixel-wide bitmap drawn 50 wide is
  // then scaled by 0.25 from that corner.
  cairo_translate(context, x, y);
  cairo_scale(context, static_cast<double>(width) / bitmap.width(),
              static_cast<double>(height) / bitmap.height());
  cairo_set_source_surface(context, bitmap.surface(), 0, 0);
  cairo_filter_t filter = CAIRO_FILTER_BILINEAR;
  if (interpolation == BitmapInterpolation::Smooth) filter = CAIRO_FILTER_GOOD;
  if (interpolation == BitmapInterpolation::NearestNeighbor) filter = CAIRO_FILTER_NEAREST;
  // The filter and extend mode belong to the source pattern, so they can be set only once the
  // surface has become the source.
  cairo_pattern_set_filter(cairo_get_source(context), filter);
  // Samples beyond the bitmap repeat its edge pixels; otherwise they would be transparent and the
  // borders would fade. The padded source has no end, so the clip above is what limits the paint
  // to the rectangle.
  cairo_pattern_set_extend(cairo_get_source(context), CAIRO_EXTEND_PAD);
  cairo_paint_with_alpha(context, opacity);
  cairo_restore(context);
}

}  // namespace

std::unique_ptr<Bitmap> resampledBitmap(const Bitmap& bitmap, int32_t width, int32_t height,
                                        BitmapInterpolation interpolation) {
  // The whole picture is the part that covers everything, so the size checks are made there.
  return resampledBitmapPart(bitmap, width, height, {0, 0, width, height}, interpolation);
}

std::unique_ptr<Bitmap> resampledBitmapPart(const Bitmap& bitmap, int32_t width, int32_t height,
                                            PixelRect part, BitmapInterpolation interpolation) {
  // The position is compared with a difference, because left + width could overflow. A part wider
  // than the picture makes the difference negative, which any left of 0 or more exceeds.
  if (!bitmap.surface() || width <= 0 || height <= 0 ||
      static_cast<uint32_t>(width) > Bitmap::kMaxSide ||
      static_cast<uint32_t>(height) > Bitmap::kMaxSide || part.width <= 0 || part.height <= 0 ||
      part.left < 0 || part.top < 0 || part.left > width - part.width ||
      part.top > height - part.height)
    return nullptr;
  // The drawing library places the samples of a resampled picture in fixed point, exact at
  // the middle of the rectangle it draws: a part drawn on its own would sample a hair away
  // from where the whole samples, a few levels apart on sharp edges. So the part is drawn
  // where it lies in the whole picture's own coordinates, the drawn rectangle widened to one
  // that shares the whole's middle by a single pixel at its mirrored corner (only the part and
  // that pixel are drawn), and then copied out.
  const bool whole = part == PixelRect{0, 0, width, height};
  // For a whole of 100, the part 10 to 30 gives 10 + 30 <= 100 and so the range 10 to 90; the part
  // 70 to 90 gives 160 and also 10 to 90. Both have their middle at 50.
  const auto span = [](int32_t start, int32_t length, int32_t whole) {
    // The range [from, to) around [start, start + length) whose middle is whole's middle.
    return start + (start + length) <= whole ? std::pair{start, whole - start}
                                              : std::pair{whole - start - length, start + length};
  };
  const auto [fromX, toX] = span(part.left, part.width, width);
  const auto [fromY, toY] = span(part.top, part.height, height);
  // The surface starts at 0, not at fromX, so that the part keeps its coordinates in the whole;
  // what lies beyond toX and toY is never needed.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, toX, toY);
  auto drawn = std::make_unique<Bitmap>(surface);
  // Cairo returns a surface in an error state, not null, when it cannot make one, so the status
  // has to be asked.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_t* context = cairo_create(surface);
  if (!whole) {
    // The two rectangles together span exactly fromX to toX and fromY to toY. For the part 10 to
    // 30 of 100 the extra pixel is at 89, for 70 to 90 it is at 10; for a centred part it falls
    // inside the part.
    cairo_rectangle(context, part.left, part.top, part.width, part.height);
    cairo_rectangle(context, fromX < part.left ? fromX : toX - 1,
                    fromY < part.top ? fromY : toY - 1, 1, 1);
    cairo_clip(context);
  }
  paintResampled(context, bitmap, 0, 0, width, height, 1.0f, interpolation);
  // The status must be read before the context is destroyed, and the surface flushed before its
  // pixels are read directly.
  const bool painted = cairo_status(context) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(context);
  cairo_surface_flush(surface);
  if (!painted) return nullptr;
  if (whole) return drawn;
  cairo_surface_t* partSurface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, part.width, part.height);
  auto copied = std::make_unique<Bitmap>(partSurface);
  if (cairo_surface_status(partSurface) != CAIRO_STATUS_SUCCESS) return nullptr;
  // Each surface has its own row length in bytes, so the rows are copied one by one.
  const int from = cairo_image_surface_get_stride(surface);
  const int to = cairo_image_surface_get_stride(partSurface);
  // ARGB32 takes 4 bytes per pixel: with top 5, left 10 and a stride of 360 the copy starts at
  // byte 5 * 360 + 40 = 1840.
  const uint8_t* source = cairo_image_surface_get_data(surface) +
                          static_cast<std::size_t>(part.top) * from +
                          static_cast<std::size_t>(part.left) * 4;
  uint8_t* target = cairo_image_surface_get_data(partSurface);
  for (int32_t row = 0; row < part.height; ++row)
    std::memcpy(target + static_cast<std::size_t>(row) * to,
                source + static_cast<std::size_t>(row) * from,
                static_cast<std::size_t>(part.width) * 4);
  // Cairo has to be told that the pixels were written without it.
  cairo_surface_mark_dirty(partSurface);
  return copied;
}

void RenderTarget::drawBitmap(const Bitmap& bitmap, int32_t left, int32_t top, int32_t right,
                              int32_t bottom, float opacity, BitmapInterpolation interpolation) {
  // An empty rectangle would also give a scale of 0, which Cairo rejects with an error that stays
  // in the shared context.
  if (!bitmap.surface() || right <= left || bottom <= top) return;
  cairo_t* context = target->context();
  paintResampled(context, bitmap, left + originX, top + originY, right - left, bottom - top,
                 opacity, interpolation);
  checkStatus(context, "cairo_paint_with_alpha", "Media::RenderTarget::drawBitmap");
}

void RenderTarget::drawPath(const Point2F* points, int32_t count, const Brush& brush,
                            float strokeWidth, const StrokeStyle* strokeStyle) {
  if (!points || count <= 0) return;
  cairo_t* context = target->context();
  cairo_new_path(context);
  // Points are used as given, without the half pixel of the integer methods, so a sharp 1-pixel
  // vertical line needs an x such as 10.5.
  cairo_move_to(context, points[0].x + originX, points[0].y + originY);
  for (int32_t i = 1; i < count; ++i)
    cairo_line_to(context, points[i].x + originX, points[i].y + originY);
  cairo_close_path(context);
  stroke(brush, strokeWidth, strokeStyle, "Media::RenderTarget::drawPath");
}

void RenderTarget::drawPolyline(const Point2F* points, int32_t count, const Brush& brush,
                                float strokeWidth, const StrokeStyle* strokeStyle) {
  if (!points || count < 2) return;
  cairo_t* context = target->context();
  cairo_new_path(context);
  int32_t drawn = 0;
  for (int32_t i = 0; i < count; ++i) {
    const Point2F& p = points[i];
    // `drawn` counts only finite points, so the path starts at the first of them wherever it
    // stands in the array.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    if (drawn++ == 0) cairo_move_to(context, p.x + originX, p.y + originY);
    else cairo_line_to(context, p.x + originX, p.y + originY);
  }
  if (drawn < 2) {
    // A single point has already been put in the path; it is dropped here because no stroke will
    // consume it.
    cairo_new_path(context);
    return;
  }
  stroke(brush, strokeWidth, strokeStyle, "Media::RenderTarget::drawPolyline",
         CAIRO_LINE_JOIN_BEVEL);
}

void RenderTarget::drawSegment(Point2F from, Point2F to, const Brush& brush, float strokeWidth,
                               const StrokeStyle* strokeStyle) {
  cairo_t* context = target->context();
  cairo_new_path(context);
  // Unlike drawLine, no half pixel is added.
  cairo_move_to(context, from.x + originX, from.y + originY);
  cairo_line_to(context, to.x + originX, to.y + originY);
  stroke(brush, strokeWidth, strokeStyle, "Media::RenderTarget::drawSegment");
}

void RenderTarget::drawCircle(Point2F center, float radius, const Brush& brush,
                              float strokeWidth, const StrokeStyle* strokeStyle) {
  cairo_t* context = target->context();
  // cairo_arc draws a line from the current point to the start of the arc, so the path must be
  // empty first.
  cairo_new_path(context);
  cairo_arc(context, center.x + originX, center.y + originY, radius, 0.0, 2.0 * std::numbers::pi);
  cairo_close_path(context);
  // The stroke straddles the radius: radius 10 with width 2 covers 9 to 11 from the centre.
  stroke(brush, strokeWidth, strokeStyle, "Media::RenderTarget::drawCircle");
}

void RenderTarget::fillCircle(Point2F center, float radius, const Brush& brush) {
  cairo_t* context = target->context();
  cairo_new_path(context);
  cairo_arc(context, center.x + originX, center.y + originY, radius, 0.0, 2.0 * std::numbers::pi);
  brush.setSource(context);
  cairo_fill(context);
  checkStatus(context, "cairo_fill", "Media::RenderTarget::fillCircle");
}

void RenderTarget::fillPath(const Point2F* points, const Brush& brush) {
  if (!points) return;
  cairo_t* context = target->context();
  cairo_new_path(context);
  // Exactly three points are read and there is no count to check, so the caller must supply at
  // least three.
  cairo_move_to(context, points[0].x + originX, points[0].y + originY);
  cairo_line_to(context, points[1].x + originX, points[1].y + originY);
  cairo_line_to(context, points[2].x + originX, points[2].y + originY);
  cairo_close_path(context);
  brush.setSource(context);
  cairo_fill(context);
  checkStatus(context, "cairo_fill", "Media::RenderTarget::fillPath");
}

}  // namespace Media
