/*
 * Shifts the context's output view by three values and offers the resulting position as draggable
 * handles. filterVideo does the shift while the picture passes through; the anchor methods rebuild
 * the view for an instant, add the values that hold there and place a circle through
 * addPositionCircle. setAnchor is the entry for the handles and expects filterVideo to have run on
 * the same context, as it takes the shift out again first.
 */
#include "builtin/basic/basic_move.h"

#include "effect/anchor_points.h"
#include "effect/render_access.h"
#include "effect/item_links.h"

namespace Effect {

namespace {

// The w of 1 makes this a point, so the translation in a matrix moves it.
constexpr XMath::Vector kOrigin{0.0f, 0.0f, 0.0f, 1.0f};

// The object's view at the context's time with its centre cleared: the handle marks the
// position itself, not the picture's pivot.
OutputView handleView(EffectContext& context) {
  OutputView view = renderAccess().getOutputView(context);
  view.centerX = view.centerY = view.centerZ = 0.0f;
  return view;
}

}  // namespace

BasicMove::BasicMove()
    : MoveXYZAnchorEffect(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      x(items, "X", 0.0, -100000.0, 100000.0, 0.01),
      y(items, "Y", 0.0, -100000.0, 100000.0, 0.01),
      z(items, "Z", 0.0, -100000.0, 100000.0, 0.01) {
  // The order matters: setSectionAnchor reads the indices it gets for this group as X, Y and Z.
  linkItems(positionItems, {&x, &y, &z});
  label = "基本効果";
}

std::shared_ptr<EffectBase> BasicMove::create() const { return std::make_shared<BasicMove>(); }

OwnedImage BasicMove::filterVideo(EffectContext& context, OwnedImage image) {
  context.outputView.x += static_cast<float>(x.getValue(context));
  context.outputView.y += static_cast<float>(y.getValue(context));
  context.outputView.z += static_cast<float>(z.getValue(context));
  return image;
}

void BasicMove::setAnchor(EffectContext& context, const EffectEntry& entry, int, int) {
  // Without a list there is nowhere to put handles, so the view is left as it is.
  if (!context.anchorList) return;
  // The chain has already moved the context by this effect's values; the handles add the
  // values of each instant they show on top of the view without them.
  context.outputView.x -= static_cast<float>(x.getValue(context));
  context.outputView.y -= static_cast<float>(y.getValue(context));
  context.outputView.z -= static_cast<float>(z.getValue(context));
  setTrackAnchors(context, entry);
}

void BasicMove::setCurrentAnchor(EffectContext& context, const EffectEntry& entry, int id,
                                 int flags) {
  if (!context.anchorList) return;
  // This view must not hold the effect's shift yet, or the values added below would count twice.
  OutputView view = handleView(context);
  view.x += static_cast<float>(x.getValue(context));
  view.y += static_cast<float>(y.getValue(context));
  view.z += static_cast<float>(z.getValue(context));
  addPositionCircle(context, entry, id, view, flags | hiddenUnlessStaticFocus(context));
  // The marker uses the same view as the circle, so it lies on the current position even when the
  // circle is hidden.
  if (isFocus(context) && anyItemMoves(positionItems))
    addAnchorPoint(*context.anchorList, entry, kOrigin, getWorldViewMatrix(view));
}

void BasicMove::setSectionAnchor(EffectContext& context, const EffectEntry& entry, int index,
                                 int flags) {
  if (!context.anchorList) return;
  const ObjectFrames frames = context.objectFrames;
  const int midpoints = static_cast<int>(frames.midpoints.size());
  const auto indices = pointAnchorValueIndices(positionItems, midpoints, index);
  if (!indices) return;
  // The time has to be set before handleView, which reads the object's view at the context's time;
  // otherwise the point would be drawn with the view of another instant.
  setContextTime(context, anchorPointFrame(frames, index));
  OutputView view = handleView(context);
  // The values the user placed at the point (display units).
  view.x += static_cast<float>(x.getDisplayValue((*indices)[0]));
  view.y += static_cast<float>(y.getDisplayValue((*indices)[1]));
  view.z += static_cast<float>(z.getDisplayValue((*indices)[2]));
  addPositionCircle(context, entry, index, view, flags);
}

XMath::Vector BasicMove::getAnchorPosition(EffectContext& context, double frame) {
  setContextTime(context, frame);
  // The view's centre is kept here, unlike in handleView, and the values are read at the time just
  // set so that view and shift belong to one instant.
  OutputView view = renderAccess().getOutputView(context);
  view.x += static_cast<float>(x.getValueAtFrame(context, context.time));
  view.y += static_cast<float>(y.getValueAtFrame(context, context.time));
  view.z += static_cast<float>(z.getValueAtFrame(context, context.time));
  return XMath::transform3(kOrigin, getWorldViewMatrix(view));
}

void BasicMove::addPositionCircle(EffectContext& context, const EffectEntry& entry, int id,
                                  const OutputView& view, int flags) {
  Anchor::AnchorItem& item = context.anchorList->addLargeCircle(
      context.object, entry, id, kOrigin, getWorldViewMatrix(view), flags);
  item.sourceMatrix = renderAccess().getViewProjectionMatrix(view);
  // Start and current point are equal at first, so a drag begins with no travel.
  item.startPoint = item.currentPoint = {view.x, view.y, view.z, 1.0f};
}

}  // namespace Effect
