/*
 * Turns the shapes that effects describe into PreviewAnchor items with view coordinates. Each
 * adding method takes points through a matrix or receives them already projected, drops or cuts
 * what lies behind the visibility boundary, and appends what is left to one deque. Methods that
 * return an item give a reference into that deque for the caller to fill in further, or the shared
 * scratch item when nothing was added, so callers need not test for failure. Markers and polylines
 * are added without owner or effect and serve for display only.
 */
#include "main_window/preview/anchor_item_list.h"

#include <array>
#include <utility>

namespace Anchor {

namespace {

// w / z - 1: positive in front of the visibility boundary.
float depthMargin(const XMath::Vector& clip) { return clip.w / clip.z - 1.0f; }

// t = 0 gives s and t = 1 gives e. All four components are blended, so the result is still a
// clip-space point that needs dividing by w.
XMath::Vector lerp(const XMath::Vector& s, const XMath::Vector& e, float t) {
  return {s.x - t * (s.x - e.x), s.y - t * (s.y - e.y), s.z - t * (s.z - e.z),
          s.w - t * (s.w - e.w)};
}

}  // namespace

// A point with w = 2 and z = 1 has margin 1 and is visible; w = 1 and z = 2 gives -0.5 and is not.
// The negated comparison matters: written as margin > 0, it would turn away the unordered case.
bool isVisible(const XMath::Vector& clip) {
  if (clip.w == 0.0f) return false;
  return !(depthMargin(clip) <= 0.0f);
}

// Divides without a check, so the caller must have ruled out w = 0, as a passed isVisible does.
ViewPoint viewPosition(const XMath::Vector& clip) { return {clip.x / clip.w, clip.y / clip.w}; }

PreviewAnchor& PreviewAnchorList::append(PreviewAnchor item) {
  return items_.emplace_back(std::move(item));
}

// Resets the item on each call, so values written after one failed add do not show up in the next.
// Every failed add shares it, so a reference from an earlier failure refers to the same object.
AnchorItem& PreviewAnchorList::scratch() {
  scratch_ = PreviewAnchor{};
  return scratch_;
}

AnchorItem& PreviewAnchorList::addCircle(AnchorType type, const ObjectRef& object,
                                         const EffectEntry& entry, int id,
                                         const XMath::Vector& point, const XMath::Matrix& matrix,
                                         int flags) {
  const XMath::Vector clip = XMath::transform3(point, matrix);
  if (!isVisible(clip)) return scratch();
  PreviewAnchor& item = append({type, flags | Flag::Tooltip, object, entry, id});
  item.points = {viewPosition(clip)};
  return item;
}

AnchorItem& PreviewAnchorList::addLargeCircle(const ObjectRef& object, const EffectEntry& entry,
                                              int id, const XMath::Vector& point,
                                              const XMath::Matrix& matrix, int flags) {
  return addCircle(AnchorType::LargeCircle, object, entry, id, point, matrix, flags);
}

AnchorItem& PreviewAnchorList::addMediumCircle(const ObjectRef& object, const EffectEntry& entry,
                                               int id, const XMath::Vector& point,
                                               const XMath::Matrix& matrix, int flags) {
  return addCircle(AnchorType::MediumCircle, object, entry, id, point, matrix, flags);
}

AnchorItem& PreviewAnchorList::addSmallCircle(const ObjectRef& object, const EffectEntry& entry,
                                              int id, const XMath::Vector& point,
                                              const XMath::Matrix& matrix, int flags) {
  return addCircle(AnchorType::SmallCircle, object, entry, id, point, matrix, flags);
}

AnchorItem& PreviewAnchorList::addFrame(const ObjectRef& object, const EffectEntry& entry, int id,
                                        float width, float height, const XMath::Matrix& matrix,
                                        int flags) {
  const float hw = width / 2.0f;
  const float hh = height / 2.0f;
  const std::array<XMath::Vector, 4> corners{
      XMath::transform3({-hw, hh, 0.0f, 1.0f}, matrix),
      XMath::transform3({-hw, -hh, 0.0f, 1.0f}, matrix),
      XMath::transform3({hw, -hh, 0.0f, 1.0f}, matrix),
      XMath::transform3({hw, hh, 0.0f, 1.0f}, matrix)};
  // Clips the outline at the boundary: each edge keeps its start when that is in front and
  // adds the point where it crosses the boundary.
  std::vector<ViewPoint> outline;
  // Walks the four edges in corner order, the last one leading back to the first corner. With one
  // corner behind the boundary the result has five points, three corners and two crossings; with
  // only one in front it has three.
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const XMath::Vector& s = corners[i];
    const XMath::Vector& e = corners[(i + 1) % corners.size()];
    const bool sIn = isVisible(s);
    const bool eIn = isVisible(e);
    if (sIn) outline.push_back(viewPosition(s));
    // Ends on the same side need no crossing. Past this line one margin is above zero and the
    // other is not, which keeps the divisor below from being zero.
    if (sIn == eIn) continue;
    const float ds = depthMargin(s);
    const float de = depthMargin(e);
    // With margins 1 at s and -3 at e, t is 1 / (1 + 3) = 0.25, a quarter of the way from s to e.
    const XMath::Vector crossing = lerp(s, e, ds / (ds - de));
    // A boundary point that does not project (an unordered margin) is left out.
    if (crossing.w != 0.0f && crossing.w == crossing.w) outline.push_back(viewPosition(crossing));
  }
  // Fewer than three points enclose no area; a frame wholly behind the boundary ends here with
  // none.
  if (outline.size() < 3) return scratch();
  PreviewAnchor& item = append({AnchorType::Frame, flags | Flag::Tooltip, object, entry, id});
  item.points = std::move(outline);
  if (flags & (Flag::Snap | Flag::SnapAllDragged)) {
    // Only a rectangle that faces the viewer (its corners at the centre's depth) snaps.
    const XMath::Vector center = XMath::transform3({0.0f, 0.0f, 0.0f, 1.0f}, matrix);
    // The depths are compared exactly, so even a slight tilt leaves out the corners that moved off
    // the centre's depth. The w test guards the division, since these corners have not passed
    // isVisible.
    for (const XMath::Vector& corner : corners)
      if (corner.z == center.z && corner.w != 0.0f) item.snapPoints.push_back(viewPosition(corner));
  }
  return item;
}

AnchorItem& PreviewAnchorList::addIcon(const ObjectRef& object, const EffectEntry& entry, int id,
                                       IconKind icon) {
  // Nothing is projected here, so an icon is added on every call.
  PreviewAnchor& item = append({AnchorType::Icon, Flag::IconFlags, object, entry, id});
  item.icon = icon;
  // The icon's size, not a position: the layout stacks icons at the picture's corner.
  item.points = {{0.0f, 0.0f}, {32.0f, 32.0f}};
  return item;
}

AnchorItem& PreviewAnchorList::addCameraHandle(const ObjectRef& object, const EffectEntry& entry,
                                               int id, int flags) {
  // The item is appended without points and so has no place in the picture.
  return append({AnchorType::Viewpoint, flags, object, entry, id});
}

AnchorItem& PreviewAnchorList::addLine(const XMath::Vector& projectedStart,
                                       const XMath::Vector& projectedEnd, const ObjectRef& object,
                                       const EffectEntry& entry, int id,
                                       const XMath::Vector& point, const XMath::Matrix& matrix,
                                       int flags) {
  const XMath::Vector& a = projectedStart;
  const XMath::Vector& b = projectedEnd;
  // Ends that coincide in x and y give the line no direction on the screen.
  if (!isVisible(a) || !isVisible(b) || (a.x == b.x && a.y == b.y)) return scratch();
  PreviewAnchor& item = append({AnchorType::Line, flags, object, entry, id});
  // The third point lies one clip unit right of the start at the start's depth: the
  // layout keeps the line at a fixed length on screen with it.
  const ViewPoint start = viewPosition(a);
  // With a.w = 4 the third point lies 0.25 view units to the right of the start.
  item.points = {start, viewPosition(b), {start.x + 1.0f / a.w, start.y}};
  item.sourceMatrix = matrix;
  // Both points begin equal, so the handle starts with no displacement; w is set to 1 whatever the
  // caller passed.
  item.startPoint = item.currentPoint = {point.x, point.y, point.z, 1.0f};
  return item;
}

void PreviewAnchorList::addMarker(AnchorType type, const EffectEntry& entry,
                                  const XMath::Vector& point, std::optional<Color> color) {
  if (!isVisible(point)) return;
  // The empty effect makes isPickable() false, so a press cannot reach a marker. The key set on
  // the next line still ties it to its effect, which the hover hiding in the drawing relies on.
  PreviewAnchor& item = append({type, 0, nullptr, nullptr, 0});
  item.effectKey = entry.get();
  if (color) item.color = *color;
  item.points = {viewPosition(point)};
}

void PreviewAnchorList::addPoint(const EffectEntry& entry, const XMath::Vector& point,
                                 std::optional<Color> color) {
  // The colour decides the type as well as the paint: a point without one becomes a Cross, drawn
  // in the normal brush.
  addMarker(color ? AnchorType::ColorPoint : AnchorType::Cross, entry, point, color);
}

void PreviewAnchorList::addDot(const EffectEntry& entry, const XMath::Vector& point) {
  addMarker(AnchorType::Dot, entry, point, std::nullopt);
}

void PreviewAnchorList::addPolyline(const EffectEntry& entry,
                                    const std::vector<XMath::Vector>& points,
                                    std::optional<Color> color) {
  // Splits the line where it passes behind the boundary; a lone visible point draws nothing.
  const auto flush = [&](std::vector<ViewPoint>& run) {
    // Each unbroken run becomes its own item. Two visible points, a hidden one and three visible
    // ones give items of two and three points. Unlike a frame's edge, the line gets no crossing
    // point and stops at the last visible point.
    if (run.size() >= 2) {
      PreviewAnchor& item = append(
          {color ? AnchorType::ColorPolyline : AnchorType::Polyline, 0, nullptr, nullptr, 0});
      item.effectKey = entry.get();
      if (color) item.color = *color;
      item.points = std::move(run);
    }
    // Also needed after the move above, which leaves the vector's contents unspecified; clearing
    // makes it ready for the next run.
    run.clear();
  };
  std::vector<ViewPoint> run;
  for (const XMath::Vector& point : points) {
    if (isVisible(point))
      run.push_back(viewPosition(point));
    else
      flush(run);
  }
  // Stores the run still open when the points end in front of the boundary.
  flush(run);
}

void PreviewAnchorList::addSizeHandles(const ObjectRef& object, const EffectEntry& entry, int id,
                                       float width, float height, const SizeHandleFrame& frame,
                                       int flags) {
  const float hw = width / 2.0f;
  const float hh = height / 2.0f;
  // Matched by index with the rectangle below, so the two arrays must keep the same order. The
  // four handles share one id, and these bits tell them apart.
  static constexpr std::array<int, 4> kCornerCodes{0xa0, 0xc0, 0x120, 0x140};
  const std::array<XMath::Vector, 4> rectangle{XMath::Vector{-hw, -hh, 0.0f, 1.0f},
                                               XMath::Vector{hw, -hh, 0.0f, 1.0f},
                                               XMath::Vector{hw, hh, 0.0f, 1.0f},
                                               XMath::Vector{-hw, hh, 0.0f, 1.0f}};
  std::array<XMath::Vector, 4> local;  // the corners where the effect keeps them
  std::array<XMath::Vector, 4> clip;   // and on the screen
  for (std::size_t i = 0; i < 4; ++i) {
    local[i] = XMath::transformCoord(rectangle[i], frame.anchorMatrix);
    local[i].w = 1.0f;
    clip[i] = XMath::transform3(rectangle[i], frame.screenMatrix);
  }
  // The corners form a ring, so (i + 3) % 4 is the one before and (i + 1) % 4 the one after:
  // corner 0 has neighbours 3 and 1.
  for (std::size_t i = 0; i < 4; ++i) {
    const XMath::Vector& corner = clip[i];
    const XMath::Vector& before = clip[(i + 3) % 4];
    const XMath::Vector& after = clip[(i + 1) % 4];
    // A handle needs both neighbours as well as its own corner. If corner 2 is behind the
    // boundary, corners 1, 2 and 3 get no handle and only corner 0 keeps one.
    if (!isVisible(corner) || !isVisible(before) || !isVisible(after)) continue;
    // A rectangle without width or height makes neighbours coincide, and then no corner gets a
    // handle.
    if ((corner.x == before.x && corner.y == before.y) ||
        (corner.x == after.x && corner.y == after.y))
      continue;
    PreviewAnchor& item = append({AnchorType::Square,
                                  flags | Flag::SizeHandle | Flag::Tooltip | kCornerCodes[i],
                                  object, entry, id});
    // The neighbours keep the handles of a small rectangle apart in the layout.
    item.points = {viewPosition(corner), viewPosition(before), viewPosition(after)};
    item.sourceMatrix = frame.viewProjection;
    item.startPoint = item.currentPoint = local[i];
    item.handleCenter = {frame.center.x, frame.center.y, frame.center.z, 1.0f};
    // Reads handleCenter, so it must follow the line above. A corner at (100, 50, 0) around a
    // centre at the origin gives the offset (50, 25, 0).
    item.handleOffset = XMath::scale3(XMath::subtract3(local[i], item.handleCenter), 0.5f);
    item.startSize = frame.size;
  }
}

}  // namespace Anchor
