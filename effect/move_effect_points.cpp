// The handles a MoveEffect shows at the points of its object: one per point of a moving
// position, and the axis and size handles at the point the setting window edits.
#include "effect/anchor_points.h"
#include "effect/move_effect.h"
#include "effect/movement_base.h"
#include "effect/render_access.h"
#include "effect/setting_window_access.h"

namespace Effect {

namespace {

constexpr XMath::Vector kMoveEffectPointsOrigin{0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kAxisLength = 40.0f;

// The stored values at the point (display units) added to the position the object had
// before this effect placed it.
XMath::Vector storedPosition(const NumberItemList& items, const std::vector<int>& indices,
                             const OutputView& before) {
  // Each item has its own value index, so both lists need three entries in X, Y, Z order. A stored
  // X of 50 on a view at x 10 gives 60.
  return {static_cast<float>(items[0]->getDisplayValue(indices[0])) + before.x,
          static_cast<float>(items[1]->getDisplayValue(indices[1])) + before.y,
          static_cast<float>(items[2]->getDisplayValue(indices[2])) + before.z, 1.0f};
}

}  // namespace

void MoveEffect::setPointAnchor(EffectContext& context, const EffectEntry& entry, int point,
                                int width, int height, int flags) {
  if (!context.anchorList || !context.object || !hasSpaceItems()) return;
  const ObjectFrames frames = context.objectFrames;
  const int midpoints = static_cast<int>(frames.midpoints.size());
  if (!pointValuesAgree(positionItems, midpoints, point)) return;
  const auto indices = pointValueIndices(positionItems, midpoints, point);
  // Rejects points without a value index for the items before the indices are dereferenced below.
  if (!indices || !anyEndValueAt(positionItems, point)) return;

  const RenderAccess& render = renderAccess();
  const int frame = anchorPointFrame(frames, point);
  // The view has to be that of the point's frame, because its matrices place the handle. The
  // context stays at this time afterwards.
  setContextTime(context, frame);
  OutputView view = render.getOutputView(context);
  if (centerAnchor) view.centerX = view.centerY = view.centerZ = 0.0f;
  // Replaces the evaluated position with the stored values, so the handle stands on the numbers
  // kept for this point even where the movement yields another position.
  const XMath::Vector position = storedPosition(positionItems, *indices, context.outputView);
  view.x = position.x;
  view.y = position.y;
  view.z = position.z;
  const XMath::Matrix worldView = getWorldViewMatrix(view);

  Anchor::AnchorList& list = *context.anchorList;
  // When handles are not offered at every point, the outline is kept for the object's ends: in an
  // object from frame 0 to 90, a point at frame 30 becomes a circle while those at 0 and 90 get
  // the frame.
  const bool frameShown =
      !centerAnchor && (handlesAtPoints(*context.object) || frame == frames.start || frame == frames.end);
  // The point number serves as the anchor's id, unlike the object's own anchor, which uses
  // kCurrentPositionId.
  Anchor::AnchorItem& item =
      frameShown ? list.addFrame(context.object, entry, point, static_cast<float>(width),
                                 static_cast<float>(height), worldView, flags)
                 : list.addLargeCircle(context.object, entry, point, kMoveEffectPointsOrigin, worldView, flags);
  item.sourceMatrix = render.getViewProjectionMatrix(view);
  item.startPoint = item.currentPoint = position;
}

void MoveEffect::setPointHandles(EffectContext& context, const EffectEntry& entry, int point,
                                 int width, int height) {
  if (!context.anchorList || !context.object || !hasSpaceItems()) return;
  const ObjectFrames frames = context.objectFrames;
  const int midpoints = static_cast<int>(frames.midpoints.size());
  if (!pointValuesAgree(positionItems, midpoints, point)) return;
  if (!anyEndValueAt(positionItems, point)) return;

  const RenderAccess& render = renderAccess();
  XMath::Vector handle;
  // A moving position takes the handle's place from the values stored at `point`; a still one has
  // the same place throughout, so the current view is enough.
  if (anyItemMoves(positionItems)) {
    const auto indices = pointValueIndices(positionItems, midpoints, point);
    if (!indices) return;
    // Only the handle's place comes from the point; the handles themselves belong to the
    // frame being shown, so the context goes back to it.
    const AnchorContextRestore restore(context);
    setContextTime(context, anchorPointFrame(frames, point));
    handle = storedPosition(positionItems, *indices, context.outputView);
  } else {
    const OutputView view = render.getOutputView(context);
    handle = {view.x, view.y, view.z, 1.0f};
  }

  // The id follows the frame being shown, whereas the place above follows `point`.
  const int id = anchorPointAtFrame(frames, context.frame);
  // Read after the restoring block has ended, so the view and its matrices belong to the shown
  // frame again.
  const OutputView view = render.getOutputView(context);
  const XMath::Matrix viewProjection = render.getViewProjectionMatrix(view);
  Anchor::AnchorList& list = *context.anchorList;
  if (view.cameraControl) {
    static constexpr int kAxes[3] = {Anchor::Flag::AxisX, Anchor::Flag::AxisY, Anchor::Flag::AxisZ};
    // Each line runs 40 units towards the negative side of its axis: a handle at x 100 gets an X
    // line ending at x 60. The axis flag is what moveAnchor tests to pick the item to change.
    for (int axis = 0; axis < 3; ++axis) {
      XMath::Vector end = handle;
      (axis == 0 ? end.x : axis == 1 ? end.y : end.z) -= kAxisLength;
      Anchor::AnchorItem& item = list.addLine(
          XMath::transform3(handle, viewProjection), XMath::transform3(end, viewProjection),
          context.object, entry, id, handle, viewProjection, Anchor::Flag::AxisHandle | kAxes[axis]);
      item.sourceMatrix = viewProjection;
      item.startPoint = item.currentPoint = handle;
    }
  }

  const SizeItem size = getSizeItem(*context.object);
  // With centre anchors the object is drawn as a circle and has no corners to carry size handles.
  if (!size.item || centerAnchor) return;
  // Without handles at every point, size handles appear just on the first and last frame: in an
  // object from 0 to 90, frame 45 shows none.
  const bool atEnd = context.frame == frames.start || context.frame == frames.end;
  if (!handlesAtPoints(*context.object) && !atEnd) return;
  if (!size.item->isValueEditable(context)) return;
  // The corners sit where the object's frame outline has them; the drag keeps them in scene
  // space, about the picture's centre there.
  Anchor::SizeHandleFrame frame;
  // The order matters: the picture's centre is moved to the origin, the anchor matrix applies
  // about it, and the result then moves to the object's position.
  frame.anchorMatrix = XMath::multiply(
      XMath::multiply(XMath::translation(-view.centerX, -view.centerY, -view.centerZ),
                      render.getAnchorMatrix(view)),
      XMath::translation(view.x, view.y, view.z));
  frame.screenMatrix = getWorldViewMatrix(view);
  frame.viewProjection = viewProjection;
  frame.center = XMath::transformCoord(kMoveEffectPointsOrigin, frame.anchorMatrix);
  frame.center.w = 1.0f;
  // Per cent becomes a fraction, 150 giving 1.5; resizeByHandle multiplies by 100 again when it
  // stores the result.
  frame.size = static_cast<float>(size.item->getValue(context) * 0.01);
  // The flag records whose size the handles were built from, so that resizeByHandle does not write
  // to the other effect's item.
  list.addSizeHandles(context.object, entry, id, static_cast<float>(width),
                      static_cast<float>(height), frame, size.ofInput ? Anchor::Flag::InputSize : 0);
}

}  // namespace Effect
