/*
 * Draws the handles' figures and icons through a draw scope on the picture control. begin() opens
 * the scope and end() closes it; the drawing calls belong between the two, because they use the
 * scope without checking that it is open. Each figure goes through withBrush, which picks the
 * brush and hands it to a small drawing function together with the target. Icons take a style
 * bitmap instead and need no brush.
 */
#include "main_window/preview/anchor_render_canvas.h"

#include <cmath>
#include <exception>

#include "system/log.h"

namespace Anchor {

namespace {

Media::Point2F point(ViewPoint p) { return {p.x, p.y}; }

// Maps the paint's brush name to the style list's entry. Anchor leaves the switch and shares the
// final return with values outside the list, so a new enumerator without a case of its own is
// drawn in the Anchor brush.
Media::ComResource<Media::SolidColorBrush>& styleBrush(Window::StyleBrushList& brushes,
                                                       AnchorBrush brush) {
  switch (brush) {
    case AnchorBrush::AnchorLine: return brushes.AnchorLine;
    case AnchorBrush::AnchorIn: return brushes.AnchorIn;
    case AnchorBrush::AnchorOut: return brushes.AnchorOut;
    case AnchorBrush::AnchorSelect: return brushes.AnchorSelect;
    case AnchorBrush::AnchorHover: return brushes.AnchorHover;
    case AnchorBrush::AnchorEdge: return brushes.AnchorEdge;
    case AnchorBrush::HandleX: return brushes.HandleX;
    case AnchorBrush::HandleY: return brushes.HandleY;
    case AnchorBrush::HandleZ: return brushes.HandleZ;
    case AnchorBrush::HandleXHover: return brushes.HandleXHover;
    case AnchorBrush::HandleYHover: return brushes.HandleYHover;
    case AnchorBrush::HandleZHover: return brushes.HandleZHover;
    case AnchorBrush::Anchor: break;
  }
  return brushes.Anchor;
}

// The clipping icons show whether clipping objects are visualised; the camera icons the
// view mode: green the camera's view, white the camera's view locked, grey the free view.
Media::ComResource<Media::Bitmap>& iconBitmap(Window::StyleBitmapList& bitmaps, IconKind icon) {
  // CameraFreeView shares the final return in the same way, so an unlisted kind shows the disabled
  // camera.
  switch (icon) {
    case IconKind::ClippingShown: return bitmaps.Clipping;
    case IconKind::ClippingHidden: return bitmaps.ClippingDisabled;
    case IconKind::CameraEditable: return bitmaps.CameraActive;
    case IconKind::CameraLocked: return bitmaps.Camera;
    case IconKind::CameraFreeView: break;
  }
  return bitmaps.CameraDisabled;
}

}  // namespace

// Calling this with a scope still open ends the old one first, since emplace destroys the held
// value before it builds the new one.
void RenderTargetAnchorCanvas::begin() { scope_.emplace(control_); }

RenderTargetAnchorCanvas::~RenderTargetAnchorCanvas() noexcept {
  try {
    scope_.reset();
  } catch (const std::exception& error) {
    System::Log::error("Anchor::RenderTargetAnchorCanvas", "%s", error.what());
  }
}

// Leaves the optional empty, so the destructor's own reset then has nothing to do.
void RenderTargetAnchorCanvas::end() { scope_.reset(); }

template <class Draw>
void RenderTargetAnchorCanvas::withBrush(const Paint& paint, Draw draw) {
  // A colour of the paint's own wins over its style brush.
  if (paint.color) {
    const Color& c = *paint.color;
    // This brush dies when withBrush returns, so draw must use it at once and not keep the
    // reference.
    const Media::SolidColorBrush own({c[0], c[1], c[2], c[3]});
    draw(scope_->target(), own);
  } else {
    draw(scope_->target(), *styleBrush(scope_->brushes(), paint.brush).get());
  }
}

const Media::StrokeStyle* RenderTargetAnchorCanvas::stroke(bool dashed) const {
  // A null style stands for the solid line.
  if (!dashed) return nullptr;
  Resource::ResourceService* service = Resource::ResourceService::instance();
  // The shared style comes first; the local one below is built on the first call without a service
  // and then kept, so the returned pointer stays valid after the function ends.
  if (service) return service->strokeStyles().get(Resource::StrokeStyleList::kDot);
  // Three widths drawn, three left out, as the shared dotted style.
  static const Media::StrokeStyle dotted(
      {Media::CapStyle::Flat, Media::CapStyle::Flat, Media::LineJoin::Miter, 10.0f, 0.0f},
      {3.0f, 3.0f});
  return &dotted;
}

void RenderTargetAnchorCanvas::line(ViewPoint from, ViewPoint to, const Paint& paint, float width,
                                    bool dashed) {
  withBrush(paint, [&](Media::RenderTarget& target, const Media::Brush& brush) {
    target.drawSegment(point(from), point(to), brush, width, stroke(dashed));
  });
}

void RenderTargetAnchorCanvas::ring(ViewPoint center, float radius, const Paint& paint,
                                    float width, bool dashed) {
  withBrush(paint, [&](Media::RenderTarget& target, const Media::Brush& brush) {
    target.drawCircle(point(center), radius, brush, width, stroke(dashed));
  });
}

void RenderTargetAnchorCanvas::disc(ViewPoint center, float radius, const Paint& paint) {
  withBrush(paint, [&](Media::RenderTarget& target, const Media::Brush& brush) {
    target.fillCircle(point(center), radius, brush);
  });
}

void RenderTargetAnchorCanvas::polyline(const std::vector<ViewPoint>& points, const Paint& paint,
                                        float width, bool dashed) {
  // The points are converted before the brush is chosen, and the vector outlives the drawing call
  // that reads its data.
  std::vector<Media::Point2F> path;
  path.reserve(points.size());
  for (const ViewPoint& p : points) path.push_back(point(p));
  withBrush(paint, [&](Media::RenderTarget& target, const Media::Brush& brush) {
    target.drawPolyline(path.data(), static_cast<int32_t>(path.size()), brush, width,
                        stroke(dashed));
  });
}

void RenderTargetAnchorCanvas::polygon(const std::vector<ViewPoint>& points, const Paint& paint,
                                       float width, bool dashed) {
  std::vector<Media::Point2F> path;
  for (const ViewPoint& p : points) path.push_back(point(p));
  withBrush(paint, [&](Media::RenderTarget& target, const Media::Brush& brush) {
    // An empty list is passed on as well, with a count of 0.
    target.drawPath(path.data(), static_cast<int32_t>(path.size()), brush, width, stroke(dashed));
  });
}

void RenderTargetAnchorCanvas::fillRect(ViewPoint topLeft, ViewPoint bottomRight,
                                        const Paint& paint) {
  withBrush(paint, [&](Media::RenderTarget&, const Media::Brush& brush) {
    // Drawn through the scope rather than the target, which is why the target parameter has no
    // name.
    scope_->fillRectangle(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y, brush);
  });
}

void RenderTargetAnchorCanvas::icon(IconKind icon, ViewPoint topLeft, ViewPoint bottomRight) {
  Window::StyleBitmapList* bitmaps = control_.drawing.bitmaps;
  // A missing list or bitmap only drops the icon; the rest of the drawing goes on.
  if (!bitmaps) return;
  const Media::Bitmap* bitmap = iconBitmap(*bitmaps, icon).get();
  if (!bitmap) return;
  // Each corner is rounded by itself, halves away from zero, so the size can change by a pixel:
  // 10.4 to 26.5 becomes 10 to 27, which is 17 wide instead of 16.1.
  scope_->target().drawBitmap(*bitmap, static_cast<int32_t>(std::lround(topLeft.x)),
                              static_cast<int32_t>(std::lround(topLeft.y)),
                              static_cast<int32_t>(std::lround(bottomRight.x)),
                              static_cast<int32_t>(std::lround(bottomRight.y)), 1.0f);
}

}  // namespace Anchor
