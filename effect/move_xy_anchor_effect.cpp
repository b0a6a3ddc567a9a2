/*
 * Places drag handles for effects whose position lies in the image plane, and turns drags into
 * changes of the position items. The handle methods share planeMatrix, which depends on the
 * context's time, so code that shows another frame must set that time first. Each circle takes the
 * matrix and its start point along in its anchor item. Dragging needs neither: it works from the
 * event's last point and adds differences to the items.
 */
#include "effect/move_xy_anchor_effect.h"

#include <algorithm>

#include "effect/anchor_points.h"
#include "effect/render_access.h"

namespace Effect {

namespace {

// Adds the drag's travel since the last step to the items, one axis per item, and keeps
// where the handle now is.
void addDragTravel(const NumberItemList& items, Anchor::AnchorEvent& event, bool withDepth) {
  const XMath::Vector moved = event.movePosition();
  // The old point is copied before the next line overwrites it, so each step adds only its own
  // travel. A handle at 10 dragged to 14 and then 15 adds 4 and then 1, not 4 and then 5.
  const XMath::Vector last = event.currentPoint;
  event.currentPoint = {moved.x, moved.y, withDepth ? moved.z : last.z, 1.0f};
  const double travel[3] = {moved.x - last.x, moved.y - last.y, moved.z - last.z};
  // Never more axes than items: an empty list changes no value, though the event's point still
  // advances. Without depth the third travel entry goes unused.
  const std::size_t axes = std::min<std::size_t>(items.size(), withDepth ? 3 : 2);
  for (std::size_t axis = 0; axis < axes; ++axis)
    items[axis]->addValue(event.frames, event.id, travel[axis]);
}

}  // namespace

XMath::Matrix MoveXYAnchorEffect::planeMatrix(EffectContext& context) const {
  OutputView view = renderAccess().getOutputView(context);
  // Only this local view is changed.
  view.centerX = view.centerY = view.centerZ = 0.0f;
  const XMath::Matrix placed = getWorldViewMatrix(view);
  if (!isFilter()) return placed;
  // A filter's point is in the picture's own pixels; a picture drawn smaller has fewer.
  return XMath::multiply(
      XMath::scaling(context.pictureShareX(), context.pictureShareY(), 1.0f), placed);
}

void MoveXYAnchorEffect::setAnchor(EffectContext& context, const EffectEntry& entry, int, int) {
  setTrackAnchors(context, entry);
}

void MoveXYAnchorEffect::setCurrentAnchor(EffectContext& context, const EffectEntry& entry,
                                          int id, int flags) {
  // The item count must be checked before positionItems[0] and [1] are read below.
  if (!context.anchorList || !hasPlaneItems()) return;
  const XMath::Vector point{static_cast<float>(positionItems[0]->getValue(context)),
                            static_cast<float>(positionItems[1]->getValue(context)), 0.0f, 1.0f};
  const XMath::Matrix worldView = planeMatrix(context);
  flags |= hiddenUnlessStaticFocus(context);
  if (!isFilter()) flags |= Anchor::Flag::ObjectAnchor;
  Anchor::AnchorItem& item =
      addAnchorCircle(*context.anchorList, context.object, entry, id, point, worldView, flags);
  item.sourceMatrix = worldView;
  // Both points begin equal, so the handle starts with no travel.
  item.startPoint = item.currentPoint = point;
  if (isFocus(context) && anyItemMoves(positionItems))
    addAnchorPoint(*context.anchorList, entry, point, worldView);
}

void MoveXYAnchorEffect::setSectionAnchor(EffectContext& context, const EffectEntry& entry,
                                          int index, int flags) {
  if (!context.anchorList || !hasPlaneItems()) return;
  const ObjectFrames frames = context.objectFrames;
  const int midpoints = static_cast<int>(frames.midpoints.size());
  const auto indices = pointAnchorValueIndices(positionItems, midpoints, index);
  if (!indices) return;
  // Must come before planeMatrix, which would otherwise place the point with the matrix of another
  // frame. The context stays at this time, as nothing here sets it back.
  setContextTime(context, anchorPointFrame(frames, index));
  const XMath::Matrix worldView = planeMatrix(context);
  // The stored values are those the user placed at the point (display units).
  const XMath::Vector point{
      static_cast<float>(positionItems[0]->getDisplayValue((*indices)[0])),
      static_cast<float>(positionItems[1]->getDisplayValue((*indices)[1])), 0.0f, 1.0f};
  Anchor::AnchorItem& item =
      addAnchorCircle(*context.anchorList, context.object, entry, index, point, worldView, flags);
  item.sourceMatrix = worldView;
  item.startPoint = item.currentPoint = point;
}

XMath::Vector MoveXYAnchorEffect::getAnchorPosition(EffectContext& context, double frame) {
  setContextTime(context, frame);
  const XMath::Matrix worldView = planeMatrix(context);
  // Without an X and a Y item the position is the middle of the object's image.
  if (!hasPlaneItems()) return XMath::transform3({0.0f, 0.0f, 0.0f, 1.0f}, worldView);
  // The frame is taken from context.time, set above, so values and matrix belong to the same
  // moment.
  const XMath::Vector point{
      static_cast<float>(positionItems[0]->getValueAtFrame(context, context.time)),
      static_cast<float>(positionItems[1]->getValueAtFrame(context, context.time)), 0.0f, 1.0f};
  return XMath::transform3(point, worldView);
}

void MoveXYAnchorEffect::moveAnchor(Anchor::AnchorEvent& event) {
  addDragTravel(positionItems, event, false);
}

void MoveXYZAnchorEffect::moveAnchor(Anchor::AnchorEvent& event) {
  addDragTravel(positionItems, event, true);
}

}  // namespace Effect
