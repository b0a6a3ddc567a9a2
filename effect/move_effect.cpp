/*
 * Places an object by adding its X, Y and Z items to the incoming view, registers the anchors that
 * show it, and turns drags of those anchors back into item values. setAnchor settles centerAnchor
 * first, because the point and handle steps after it read that field, as does getAnchorPosition
 * later. Drags come in through moveAnchor, which passes size handles to resizeByHandle and gives
 * other travel to the position items. Drawing and resizing both look up the size item with
 * getSizeItem, and the InputSize flag on the handle settles any difference between them.
 */
#include "effect/move_effect.h"

#include "effect/anchor_drag.h"
#include "effect/anchor_points.h"
#include "effect/movement_base.h"
#include "effect/movement_registry.h"
#include "effect/render_access.h"
#include "effect/setting_window_access.h"
#include "system/setting_keys.h"

namespace Effect {

namespace {

constexpr Anchor::Color kGroupOrange{1.0f, 128.0f / 255.0f, 0.0f, 1.0f};
constexpr XMath::Vector kOrigin{0.0f, 0.0f, 0.0f, 1.0f};
constexpr const char* kInputSizeName = "サイズ";

XMath::Vector positionOf(const OutputView& view) { return {view.x, view.y, view.z, 1.0f}; }

void clearCenter(OutputView& view) { view.centerX = view.centerY = view.centerZ = 0.0f; }

}  // namespace

OutputView MoveEffect::getOutputView(EffectContext& context) {
  OutputView view = context.outputView;
  // With fewer than three position items the view passes through unchanged; this also guards the
  // indexing below.
  if (!hasSpaceItems()) return view;
  view.x += static_cast<float>(positionItems[0]->getValue(context));
  view.y += static_cast<float>(positionItems[1]->getValue(context));
  view.z += static_cast<float>(positionItems[2]->getValue(context));
  return view;
}

XMath::Vector MoveEffect::getAnchorPosition(EffectContext& context, double frame) {
  // Nothing here moves the context back, so a caller that still needs its earlier time must keep
  // and restore it.
  setContextTime(context, frame);
  OutputView view = renderAccess().getOutputView(context);
  // Uses the choice made by the latest setAnchor, so the projected origin agrees with the handles
  // drawn then.
  if (centerAnchor) clearCenter(view);
  return XMath::transform3(kOrigin, getWorldViewMatrix(view));
}

void MoveEffect::setAnchor(EffectContext& context, const EffectEntry& entry, int width,
                           int height) {
  if (!context.anchorList || !context.object || !hasSpaceItems()) return;
  const SettingWindowAccess& edit = settingWindowAccess();
  const RenderAccess& render = renderAccess();
  centerAnchor = context.individualParts || edit.getSettings().displayCenterAnchor;

  // Snapping compares screen positions in the scene's plane: only without a camera and
  // under no group that turns, lifts or zooms the object.
  int pointFlags = Anchor::Flag::PointAnchor;
  int objectFlags = Anchor::Flag::ObjectAnchor;
  const OutputView& links = context.outputView;
  if (!links.cameraControl && (!links.groupControl || render.isGroupTransformPlain(links))) {
    pointFlags |= Anchor::Flag::Snap;
    objectFlags |= Anchor::Flag::Snap | Anchor::Flag::SnapAllDragged;
  }
  // The first clipping object of the frame carries the icon that shows or hides them all.
  if (context.firstClippingObject && edit.isClippingObject(*context.object)) {
    const Anchor::IconKind icon = render.isClippingObjectVisible() ? Anchor::IconKind::ClippingShown
                                                                   : Anchor::IconKind::ClippingHidden;
    context.anchorList->addIcon(context.object, entry, Anchor::kClippingIconId, icon);
  }
  setObjectAnchor(context, entry, width, height, objectFlags);
  if (!isFocus(context)) return;
  // Has to run before the loop below: setPointAnchor moves the context to its point's time without
  // restoring it, while these handles belong to the frame being shown.
  setPointHandles(context, entry, edit.getSettingPointIndex(), width, height);
  if (!anyItemMoves(positionItems)) return;
  // The bound is inclusive because both ends count as points: a sectionCount of 3 visits points 0
  // to 3.
  for (int point = 0; point <= context.sectionPosition.sectionCount; ++point)
    setPointAnchor(context, entry, point, width, height, pointFlags);
  setTrajectoryAnchor(context, entry);
}

void MoveEffect::setObjectAnchor(EffectContext& context, const EffectEntry& entry, int width,
                                 int height, int flags) {
  if (!context.anchorList) return;
  Anchor::AnchorList& list = *context.anchorList;
  const RenderAccess& render = renderAccess();
  OutputView view = render.getOutputView(context);
  flags |= hiddenUnlessStaticFocus(context);
  // Only parts drawn one by one make the object a circle here; the display setting shows
  // points as circles but keeps the object's frame.
  if (context.individualParts) clearCenter(view);
  // Built after the centre may have been cleared, so the anchor and the centre marker below share
  // the same matrix.
  const XMath::Matrix worldView = getWorldViewMatrix(view);
  const int id = Anchor::kCurrentPositionId;
  Anchor::AnchorItem& item =
      context.individualParts
          ? list.addLargeCircle(context.object, entry, id, kOrigin, worldView, flags)
          : list.addFrame(context.object, entry, id, static_cast<float>(width),
                          static_cast<float>(height), worldView, flags);
  item.sourceMatrix = render.getViewProjectionMatrix(view);
  // Start and current point begin equal, which stands for a drag with no travel yet.
  item.startPoint = item.currentPoint = positionOf(view);
  if (!isFocus(context)) return;

  list.addPoint(entry, XMath::transform3({view.centerX, view.centerY, view.centerZ, 1.0f}, worldView),
                std::nullopt);
  // The group's origin goes through the group and view matrices without the object's own position,
  // so the marker shows the group's centre rather than the object's.
  if (view.groupControl) {
    const XMath::Matrix groupView =
        XMath::multiply(render.getGroupMatrix(view), render.getViewMatrix(view));
    list.addPoint(entry, XMath::transform3(kOrigin, groupView),
                  getStyleColor(Setting::Keys::Color::CenterGroup, kGroupOrange));
  }
  if (view.cameraControl) {
    XMath::Vector focus = positionOf(view);
    // The view's position is relative to the group, so it goes through the group matrix before the
    // camera receives it as a focus point.
    if (view.groupControl) focus = XMath::transform3(focus, render.getGroupMatrix(view));
    render.storeCameraFocusPoint(view, focus);
  }
}

MoveEffect::SizeItem MoveEffect::getSizeItem(const Edit::Object& object) const {
  if (effectType == EffectType::Output) {
    // The shared pointer ends with this block while the returned item is a plain pointer, so the
    // item is usable only as long as the input effect lives elsewhere.
    const std::shared_ptr<EffectBase> first = settingWindowAccess().getFirstEffect(object);
    if (first && first->effectType == EffectType::Input) {
      for (EffectItem* item : first->items) {
        auto* number = dynamic_cast<EffectItemNumber*>(item);
        // An input size that has a movement does not qualify; the search then ends at this
        // effect's own item.
        if (number && number->name == kInputSizeName && number->movement() == defaultMovement())
          return {number, true};
      }
    }
  }
  // The item may be null here, so callers test it before use.
  return {sizeItem, false};
}

bool MoveEffect::handlesAtPoints(const Edit::Object& object) const {
  const SizeItem size = getSizeItem(object);
  return size.item && size.item->movement()->midpointAnchors && allHandlesAtPoints(positionItems);
}

void MoveEffect::moveAnchor(Anchor::AnchorEvent& event) {
  if (!hasSpaceItems()) return;
  // Copied before currentPoint is overwritten, since the travel is the difference between the two:
  // from x 100 to x 130 adds 30 to the X item.
  const XMath::Vector last = event.currentPoint;
  XMath::Vector moved = event.movePosition();
  if (event.flags & Anchor::Flag::SizeHandle) {
    event.currentPoint = moved;
    resizeByHandle(event);
    return;
  }
  const bool axisOnly = (event.flags & Anchor::Flag::AxisHandle) != 0;
  if (!axisOnly && (event.flags & Anchor::Flag::Snap) &&
      settingWindowAccess().getSettings().objectMoveSnap)
    moved = snapPosition(event, moved);
  // Keeping the snapped point makes the next travel start from what the items already hold; the
  // unsnapped one would let handle and values drift apart.
  event.currentPoint = moved;
  const double travel[3] = {moved.x - last.x, moved.y - last.y, moved.z - last.z};
  static constexpr int kAxisBits[3] = {Anchor::Flag::AxisX, Anchor::Flag::AxisY,
                                       Anchor::Flag::AxisZ};
  for (int axis = 0; axis < 3; ++axis) {
    double delta = travel[axis];
    if (axisOnly) {
      // An axis handle changes just its flagged axis, and its travel is scaled: 10 units with an
      // axisScale of 2 add 20.
      if (!(event.flags & kAxisBits[axis])) continue;
      delta *= event.axisScale;
    }
    positionItems[static_cast<std::size_t>(axis)]->addValue(event.frames, event.id, delta);
  }
}

void MoveEffect::resizeByHandle(Anchor::AnchorEvent& event) const {
  // The ratio is measured from the start of the drag and the value is set, not added, so repeated
  // events do not compound. A startSize of 0.5 with a ratio of 1.5 stores 75 per cent.
  const HandleResize resize = Effect::resizeByHandle(event.handleCenter, event.startPoint,
                                                     event.currentPoint, event.handleOffset);
  event.currentPoint = resize.handle;
  if (!event.object) return;
  SizeItem size = getSizeItem(*event.object);
  // The handle says whose size it scales; the input's item is used only when it is the one.
  if (size.ofInput != ((event.flags & Anchor::Flag::InputSize) != 0))
    size = (event.flags & Anchor::Flag::InputSize) ? SizeItem{} : SizeItem{sizeItem, false};
  if (!size.item) return;
  // The handle carries the size as a fraction; the item keeps per cent.
  size.item->setCurrentValue(event.frames, event.id, resize.ratio * event.startSize * 100.0);
}

}  // namespace Effect
