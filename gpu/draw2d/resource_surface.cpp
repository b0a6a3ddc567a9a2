/*
 * Draws 2-D shapes with Cairo into a picture in main memory and hands the touched rectangle of it
 * to overlayPicture, which puts it on the GPU image. Surface runs the sequence: getSurface makes
 * the target, the multithread lock is taken, then setBleed, setTarget and beginDraw follow in that
 * order, since setBleed does nothing once a context exists. While drawing goes on, one drawn-on
 * rectangle in image pixels grows with it, and pixels outside it are not uploaded. At the end
 * endDraw reports Cairo's status and clearTarget uploads; an error code stops the sequence between
 * the two.
 */
#include "gpu/draw2d/resource_surface.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "gpu/gl/gl_texture.h"
#include "gpu/gl/picture_overlay.h"
#include "gpu/hresult.h"
#include "system/exception.h"
#include "system/log.h"

namespace Media {
namespace {

// Success gives 0, lack of memory keeps its own code, and every other Cairo status becomes kFail.
// Callers test the result against 0.
int32_t codeOfResourceSurface(cairo_status_t status) {
  if (status == CAIRO_STATUS_SUCCESS) return 0;
  return status == CAIRO_STATUS_NO_MEMORY ? Hresult::kOutOfMemory : Hresult::kFail;
}

}  // namespace

// Both checks run before the picture is allocated, so a refused buffer costs no memory. The target
// keeps a pointer to the buffer, which must outlive it.
RenderTargetDirect3D ResourceBuffer::getSurface(ResourceBuffer& buffer, uint32_t top,
                                                uint32_t rows) {
  constexpr const char* kPlace = "Media::ResourceBuffer::getSurface";
  if (buffer.empty())
    throw System::makeHresultException("buffer.As", kPlace,
                                       static_cast<int32_t>(0x80004002));  // no such interface
  // Drawing on an image that cannot be a render target would go nowhere: the caller would
  // get an untouched image and no word of it.
  if ((buffer.texture()->bindFlags() & BindFlag::RENDER_TARGET) == 0)
    throw System::makeHresultException("CreateBitmapFromDxgiSurface", kPlace,
                                       Hresult::kInvalidArgument);
  return RenderTargetDirect3D(buffer, true, top, rows);
}

// The top is clamped first and rows is then limited to what remains, so the subtraction cannot
// wrap and the band ends inside the image. For a height of 100, top 90 and rows 20 give rows 90 to
// 99. The initialisers depend on width_, height_, bandTop_ and bandRows_ being declared in that
// order.
RenderTargetDirect3D::RenderTargetDirect3D(ResourceBuffer& buffer, bool drawable, uint32_t top,
                                           uint32_t rows)
    : buffer_(&buffer),
      drawable_(drawable),
      width_(buffer.width()),
      height_(buffer.height()),
      bandTop_(std::min(top, height_)),
      bandRows_(std::min(rows, height_ - bandTop_)) {
  bitmap_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width_),
                                       static_cast<int>(bandRows_));
  if (const cairo_status_t status = cairo_surface_status(bitmap_);
      status != CAIRO_STATUS_SUCCESS) {
    // Cairo reports failure through a surface in an error state, not through null. The destructor
    // does not run for a constructor that throws, so the surface is released here.
    cairo_surface_destroy(bitmap_);
    bitmap_ = nullptr;
    throw System::makeHresultException("cairo_image_surface_create",
                                       "Media::ResourceBuffer::getSurface", codeOfResourceSurface(status));
  }
}

// Only the two Cairo handles change owner. The moved-from target holds nulls, so its destructor
// frees nothing and a call to upload on it returns at once.
RenderTargetDirect3D::RenderTargetDirect3D(RenderTargetDirect3D&& other) noexcept
    : buffer_(other.buffer_),
      drawable_(other.drawable_),
      width_(other.width_),
      height_(other.height_),
      bandTop_(other.bandTop_),
      bandRows_(other.bandRows_),
      scale_(other.scale_),
      originX_(other.originX_),
      originY_(other.originY_),
      bleed_(other.bleed_),
      bitmap_(std::exchange(other.bitmap_, nullptr)),
      context_(std::exchange(other.context_, nullptr)),
      drawnLeft_(other.drawnLeft_),
      drawnTop_(other.drawnTop_),
      drawnRight_(other.drawnRight_),
      drawnBottom_(other.drawnBottom_) {}

// Uploads nothing: drawing that clearTarget has not laid over the image is lost here.
RenderTargetDirect3D::~RenderTargetDirect3D() {
  if (context_) cairo_destroy(context_);
  if (bitmap_) cairo_surface_destroy(bitmap_);
}

// Makes the context once; a further call while it exists changes nothing. With a band from row 200
// and a bleed of 4 the origin moves by (4, -196), so image row 200 lands on picture row 4, just
// past the bleed.
void RenderTargetDirect3D::setTarget() {
  if (!bitmap_ || context_) return;
  context_ = cairo_create(bitmap_);
  // The picture's first row is the band's (past the bleed): drawing keeps the image's
  // coordinates.
  if (bandTop_ > 0 || bleed_ > 0)
    cairo_translate(context_, static_cast<double>(bleed_),
                    static_cast<double>(bleed_) - static_cast<double>(bandTop_));
  cairo_set_antialias(context_, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(context_, options);
  cairo_font_options_destroy(options);
}

// Pairs with the restore in endDraw. A restore without its save would put the context into an
// error state, which endDraw would then report.
void RenderTargetDirect3D::beginDraw() {
  if (context_) cairo_save(context_);
}

// A Cairo context keeps its first error and ignores later drawing, so this one check covers
// everything drawn since setTarget.
int32_t RenderTargetDirect3D::endDraw() {
  if (!context_) return 0;
  cairo_restore(context_);
  cairo_surface_flush(bitmap_);
  return codeOfResourceSurface(cairo_status(context_));
}

void RenderTargetDirect3D::clearTarget() {
  if (!context_) return;
  cairo_destroy(context_);
  context_ = nullptr;
  upload();
}

// What the caller draws is not seen here, so the whole image is marked; addDrawnArea cuts that
// down to the band.
cairo_t* RenderTargetDirect3D::context() {
  addDrawnArea(0, 0, width_, height_);
  return context_;
}

// Converts drawing units to image pixels as (value - origin) * scale: with an origin of 100 and a
// scale of 0.5, a left edge of 300 becomes pixel 100.
cairo_t* RenderTargetDirect3D::context(double left, double top, double right, double bottom) {
  addDrawnArea((left - originX_) * scale_, (top - originY_) * scale_,
               (right - originX_) * scale_, (bottom - originY_) * scale_);
  return context_;
}

// Factors multiply, so two calls with 0.5 give 0.25. Set the scale before the origin, because the
// pixel formula in context matches Cairo's matrix in that order. The negated test also turns away
// NaN.
void RenderTargetDirect3D::setDrawingScale(double scale) {
  if (!context_ || !(scale > 0.0)) return;
  cairo_scale(context_, scale, scale);
  scale_ *= scale;
}

// Translates by the difference from the previous origin, so a new origin replaces the old one:
// going from 100 to 130 shifts by -30 units more.
void RenderTargetDirect3D::setDrawingOrigin(double x, double y) {
  if (!context_ || !std::isfinite(x) || !std::isfinite(y)) return;
  cairo_translate(context_, originX_ - x, originY_ - y);
  originX_ = x;
  originY_ = y;
}

void RenderTargetDirect3D::setBleed(uint32_t pixels) {
  constexpr const char* kPlace = "Media::RenderTargetDirect3D::setBleed";
  if (context_ || !bitmap_ || pixels == bleed_) return;
  // The sums are 64-bit so that a large bleed cannot wrap, and are held to INT32_MAX because Cairo
  // takes int sizes.
  const uint64_t width = uint64_t{width_} + 2 * uint64_t{pixels};
  const uint64_t rows = uint64_t{bandRows_} + 2 * uint64_t{pixels};
  if (width > INT32_MAX || rows > INT32_MAX)
    throw System::makeHresultException("cairo_image_surface_create", kPlace,
                                       Hresult::kOutOfMemory);
  cairo_surface_t* larger = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(rows));
  if (const cairo_status_t status = cairo_surface_status(larger); status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(larger);
    throw System::makeHresultException("cairo_image_surface_create", kPlace,
                                       codeOfResourceSurface(status));
  }
  // The old picture goes only after the larger one has proved usable, so a throw above leaves the
  // target as it was.
  cairo_surface_destroy(std::exchange(bitmap_, larger));
  bleed_ = pixels;
}

void RenderTargetDirect3D::addDrawnArea(double left, double top, double right, double bottom) {
  // Antialiased edges reach into the pixels around the exact bounds.
  const auto clampX = [&](double x) {
    // Clamped as a double before the cast, since converting an out-of-range double to int32_t is
    // undefined.
    return static_cast<int32_t>(std::clamp(x, 0.0, static_cast<double>(width_)));
  };
  const auto clampY = [&](double y) {
    return static_cast<int32_t>(std::clamp(y, static_cast<double>(bandTop_),
                                           static_cast<double>(bandTop_ + bandRows_)));
  };
  // The negated form drops NaN bounds together with empty and inverted ones.
  if (!(right > left && bottom > top)) return;
  // Rounds outwards and adds one pixel: 10.3 to 20.2 becomes 9 to 22, the end being exclusive.
  const int32_t x0 = clampX(std::floor(left) - 1), y0 = clampY(std::floor(top) - 1);
  const int32_t x1 = clampX(std::ceil(right) + 1), y1 = clampY(std::ceil(bottom) + 1);
  if (x0 >= x1 || y0 >= y1) return;
  // The first rectangle replaces the empty area; a union with its zeros would stretch it to the
  // image's corner.
  if (drawnLeft_ >= drawnRight_) {
    drawnLeft_ = x0, drawnTop_ = y0, drawnRight_ = x1, drawnBottom_ = y1;
    return;
  }
  drawnLeft_ = std::min(drawnLeft_, x0);
  drawnTop_ = std::min(drawnTop_, y0);
  drawnRight_ = std::max(drawnRight_, x1);
  drawnBottom_ = std::max(drawnBottom_, y1);
}

void RenderTargetDirect3D::drawGeometry(const PathGeometry& geometry, const Brush* fillBrush,
                                        float dx, float dy, const Brush* strokeBrush,
                                        float strokeWidth, const StrokeStyle* strokeStyle) {
  constexpr const char* kPlace = "Media::RenderTargetDirect3D::drawGeometry";
  if (!context_ || geometry.empty()) return;
  cairo_new_path(context_);
  geometry.append(context_, dx, dy);
  double x0, y0, x1, y1;
  if (strokeBrush && strokeWidth > 0.0f) {
    strokeBrush->setSource(context_);
    if (strokeStyle) {
      strokeStyle->apply(context_, strokeWidth);
    } else {
      // Width and dash stay in the context, so a plain stroke sets both and does not inherit those
      // of an earlier one.
      cairo_set_line_width(context_, strokeWidth);
      cairo_set_dash(context_, nullptr, 0, 0.0);
    }
    // Asked for only now because the extents depend on the stroke settings above. They come back
    // in drawing units and are converted as in context.
    cairo_stroke_extents(context_, &x0, &y0, &x1, &y1);
    addDrawnArea((x0 - originX_) * scale_, (y0 - originY_) * scale_, (x1 - originX_) * scale_,
                 (y1 - originY_) * scale_);
    cairo_stroke_preserve(context_);
    if (const int32_t code = codeOfResourceSurface(cairo_status(context_)); code != 0)
      throw System::makeHresultException("cairo_stroke", kPlace, code);
  }
  if (fillBrush) {
    fillBrush->setSource(context_);
    cairo_fill_extents(context_, &x0, &y0, &x1, &y1);
    addDrawnArea((x0 - originX_) * scale_, (y0 - originY_) * scale_, (x1 - originX_) * scale_,
                 (y1 - originY_) * scale_);
    cairo_fill_preserve(context_);
    if (const int32_t code = codeOfResourceSurface(cairo_status(context_)); code != 0)
      throw System::makeHresultException("cairo_fill", kPlace, code);
  }
  // The preserve calls kept the path for both passes, so it is dropped here.
  cairo_new_path(context_);
}

// Lays the drawn-on part of the picture over the GPU image.
void RenderTargetDirect3D::upload() {
  if (!drawable_ || !bitmap_ || drawnLeft_ >= drawnRight_) return;
  cairo_surface_flush(bitmap_);
  const auto x = static_cast<uint32_t>(drawnLeft_), y = static_cast<uint32_t>(drawnTop_);
  const auto width = static_cast<uint32_t>(drawnRight_ - drawnLeft_);
  const auto height = static_cast<uint32_t>(drawnBottom_ - drawnTop_);
  // Emptied once the values are read, so that a second upload does not blend the same pixels over
  // the image twice.
  drawnLeft_ = drawnRight_ = 0;
  const auto stride = static_cast<uint64_t>(cairo_image_surface_get_stride(bitmap_));
  // The area is in image pixels, so the band's top is taken off and the bleed added. For x 10, y
  // 205, a band from row 200 and a bleed of 4, reading starts at picture row 9, column 14. The
  // clamp in addDrawnArea keeps y at or below the band's top row, so y - bandTop_ cannot wrap.
  const uint8_t* pixels =
      cairo_image_surface_get_data(bitmap_) + (y - bandTop_ + uint64_t{bleed_}) * stride +
      (uint64_t{x} + bleed_) * 4;

  overlayPicture(*buffer_, x, y, width, height, pixels, stride);
}

// target_ is declared before lock_, so the picture is allocated before the lock is taken. If a
// later step throws, both members are still destroyed and the lock is released.
ResourceBuffer::Surface::Surface(ResourceBuffer& buffer, uint32_t top, uint32_t rows,
                                 uint32_t bleed)
    : target_(getSurface(buffer, top, rows)), lock_(Direct2DService::Get().multithread()) {
  target_.setBleed(bleed);
  target_.setTarget();
  target_.beginDraw();
}

// An exception leaving a destructor would end the program, so it is logged instead.
ResourceBuffer::Surface::~Surface() {
  if (!open_) return;
  try {
    endDraw();
  } catch (const std::exception& error) {
    System::Log::error("Media::ResourceBuffer::Surface::endDraw", "%s", error.what());
  }
}

void ResourceBuffer::Surface::endDraw() {
  if (!open_) return;
  // Cleared before anything can throw, so the destructor does not try again after a failure.
  open_ = false;
  // Unlocks on every way out, after the upload or after a throw.
  struct Release {
    std::unique_lock<std::recursive_mutex>& lock;
    ~Release() { lock.unlock(); }
  } release{lock_};
  // A drawing that failed part-way leaves a picture that is not what was asked for: it is
  // not laid over the image, and the caller hears of it.
  if (const int32_t code = target_.endDraw(); code != 0)
    throw System::makeHresultException("target->EndDraw", "Media::ResourceBuffer::Surface::endDraw",
                                       code);
  target_.clearTarget();
}

}  // namespace Media
