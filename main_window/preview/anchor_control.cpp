/*
 * Keeps the current frame's handles laid out, tracks the hovered one and drives presses and drags
 * on them. Each layout rebuilds the pickable pointers and snap points, which hit testing, presses
 * and group drags then read. A press copies what it needs into events_, and dragStep sends those
 * copies to the effects until endDrag drops them and commits the undo step. The pickable pointers
 * refer into anchors_, so replacing that list must be followed by a new layout.
 */
#include "main_window/preview/anchor_control.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "edit/object.h"
#include "effect/effect_base.h"

namespace Anchor {

namespace {

// Point handles use the ids below kCurrentPositionId; negative ids and those above it belong to
// neither a point nor the whole object.
bool isPointId(int id) { return id >= 0 && id < kCurrentPositionId; }

XMath::Vector viewVector(const ViewPoint& p) { return {p.x, p.y, 0.0f, 1.0f}; }

}  // namespace

void AnchorControl::setAnchors(PreviewAnchorList anchors) {
  anchors_ = std::move(anchors);
  // The hovered pointer referred to the old list; the layout finds it again by its key.
  hovered_ = nullptr;
  // Until this runs, pickable_ still points into the replaced list.
  layoutAnchors();
}

void AnchorControl::setPictureRect(const PictureRect& picture, float controlWidth) {
  picture_ = picture;
  controlWidth_ = controlWidth;
  layoutAnchors();
}

void AnchorControl::layoutAnchors() {
  pickable_.clear();
  snapPoints_.clear();
  float column = 0.0f;  // the icons stacked so far at the picture's top-right corner
  for (PreviewAnchor& item : anchors_.items()) {
    // Pinned items take their size from the second point and ignore their position in the scene.
    // With a control 800 wide, a picture reaching from top -20 to right 900 and two 24 by 24
    // icons, the first covers (776, 0) to (800, 24) and the second starts at y 24.
    if ((item.flags & Flag::Pinned) && item.points.size() >= 2) {
      const float width = item.points[1].x;
      const float height = item.points[1].y;
      const float right = std::min(controlWidth_, picture_.right);
      const float top = std::max(picture_.top, 0.0f) + column;
      item.pixels.assign(item.points.size(), {});
      item.pixels[0] = {right - width, top};
      item.pixels[1] = {right, top + height};
      item.centroid = {right - width / 2.0f, top + height / 2.0f};
      column += height;
    } else {
      layoutAnchor(item, picture_);
    }
    if (item.isPickable()) pickable_.push_back(&item);
    if (item.flags & Flag::SnapAllDragged)
      for (const ViewPoint& p : item.snapPoints) snapPoints_.push_back({item.owner.get(), p.x, p.y});
  }
  // Two opposite corners are enough to supply both horizontal and both vertical edges of the
  // picture. Their empty owner keeps them in every drag's list of other positions.
  snapPoints_.push_back({nullptr, 1.0f, 1.0f});
  snapPoints_.push_back({nullptr, -1.0f, -1.0f});

  // The search goes by key because the items may be new objects. hoveredEffect_ holds a shared
  // reference, so another effect cannot turn up at the same address and match by accident.
  PreviewAnchor* found = nullptr;
  if (hoveredEffect_) {
    for (PreviewAnchor* item : pickable_) {
      if (item->effect == hoveredEffect_ && item->id == hoveredId_ &&
          item->flags == hoveredFlags_) {
        found = item;
        break;
      }
    }
  }
  setHovered(found);
}

PreviewAnchor* AnchorControl::hitTest(float x, float y) const {
  const Edit::Object* focus = host_.focusObject();
  // Squared distance plus twice the radius, lower being better, so small handles win over large
  // ones nearby. A radius of 5 at offset (3, 4) scores 25 + 10 = 35 and beats a radius of 20 at
  // distance 2, which scores 4 + 40 = 44.
  const auto score = [&](const PreviewAnchor& item) {
    const float dx = item.centroid.x - x;
    const float dy = item.centroid.y - y;
    return dx * dx + dy * dy + 2.0f * item.radius;
  };
  // Whether a sorts before b.
  const auto before = [&](const PreviewAnchor& a, const PreviewAnchor& b) {
    if (a.type != b.type) return a.type < b.type;
    const float sa = score(a);
    const float sb = score(b);
    if (sa != sb) return sa < sb;
    const bool fa = focus && a.owner.get() == focus;
    const bool fb = focus && b.owner.get() == focus;
    if (fa != fb) return fa;
    return a.id < b.id;
  };
  PreviewAnchor* best = nullptr;
  for (PreviewAnchor* item : pickable_) {
    // NoPick items stay in pickable_, so findViewpoint and the group drag can still reach them
    // although the pointer cannot. On a complete tie the earlier item in the list stays.
    if ((item->flags & Flag::NoPick) || !containsPixel(*item, x, y)) continue;
    if (!best || before(*item, *best)) best = item;
  }
  return best;
}

PreviewAnchor* AnchorControl::findViewpoint() const {
  for (PreviewAnchor* item : pickable_)
    if (item->type == AnchorType::Viewpoint) return item;
  return nullptr;
}

// Stores the key beside the pointer so that layoutAnchors can find the handle again after the list
// has changed.
bool AnchorControl::setHovered(PreviewAnchor* item) {
  const bool changed = item != hovered_;
  hovered_ = item;
  hoveredEffect_ = item ? item->effect : nullptr;
  hoveredId_ = item ? item->id : 0;
  hoveredFlags_ = item ? item->flags : 0;
  return changed;
}

PreviewAnchor* AnchorControl::wholeObjectAnchor(PreviewAnchor& item) const {
  if (item.id == kCurrentPositionId) return &item;
  if (!isPointId(item.id)) return nullptr;
  for (PreviewAnchor* candidate : pickable_)
    if (candidate->id == kCurrentPositionId && candidate->owner == item.owner &&
        candidate->effect == item.effect)
      return candidate;
  return nullptr;
}

std::shared_ptr<Edit::Object> AnchorControl::menuObjectAt(float x, float y, bool control) const {
  if (control) return nullptr;
  // Tests the given pixel itself instead of using hovered_, so the result does not depend on an
  // earlier pointer move.
  PreviewAnchor* item = hitTest(x, y);
  const PreviewAnchor* whole = item ? wholeObjectAnchor(*item) : nullptr;
  return whole ? whole->owner : nullptr;
}

// Works on hovered_ rather than on a position, so the pointer's move must have been reported
// before the press. A single press off every handle does nothing here.
void AnchorControl::leftButtonDown(InputKeys keys) {
  PreviewAnchor* item = hovered_;
  if (keys.control && item) {
    // A point handle stands for its object's whole-object handle; other ids for none.
    item = wholeObjectAnchor(*item);
    if (!item) return;
  }
  if (item) {
    press(MouseButton::Left, item, keys);
  } else if (keys.doubleClick) {
    if (const PreviewAnchor* viewpoint = findViewpoint()) host_.setFocusObject(viewpoint->owner);
  }
}

void AnchorControl::press(MouseButton button, PreviewAnchor* item, InputKeys keys) {
  if (dragState_ != DragState::None) return;
  dragX_ = dragY_ = 0;
  if (!item) {
    // dragState_ stays None, so later drag steps, arrow keys and endDrag have no effect on this
    // press.
    host_.beginDrag(false);
    return;
  }
  if (button == MouseButton::Right) {
    storeDragEvents({item}, EventKind::RightDrag);
    host_.beginDrag(true);
    dragState_ = DragState::Right;
    startUndo({item});
    return;
  }
  if (item->flags & Flag::ClickOnly) {
    AnchorEvent click = makeEvent(*item, EventKind::Press);
    item->effect->anchorEvent(click);
    return;
  }
  // The event calls below may not keep the item alive; the press works on copies.
  const std::shared_ptr<Edit::Object> owner = item->owner;
  const std::shared_ptr<Effect::EffectBase> effect = item->effect;
  // The inequality picks one kind of click: with the setting on, a single click sets the focus and
  // a double click does not; with it off, only the double click does.
  if (!keys.control && owner && host_.singleClickFocusesObject() != keys.doubleClick)
    host_.setFocusObject(owner);
  if (keys.doubleClick) {
    AnchorEvent doubleClick = makeEvent(*item, EventKind::DoubleClick);
    // An effect that handles the double click ends the press here; otherwise the second press can
    // still become a drag.
    if (effect->anchorEvent(doubleClick)) return;
  } else {
    if ((item->flags & Flag::ObjectAnchor) && owner)
      host_.clickSelectObject(owner, host_.clickSelectsGroup());
    AnchorEvent click = makeEvent(*item, EventKind::Press);
    effect->anchorEvent(click);
  }
  host_.beginDrag(true);

  // After a single click the selection is read only once clickSelectObject has run, so the group
  // reflects that click.
  if (!host_.selectionEmpty() && (item->flags & Flag::ObjectAnchor)) {
    // The whole-object handles of every selected object move together.
    std::vector<const PreviewAnchor*> group;
    for (const PreviewAnchor* candidate : pickable_)
      if ((candidate->flags & Flag::ObjectAnchor) && candidate->id == kCurrentPositionId &&
          candidate->owner && host_.isSelected(*candidate->owner))
        group.push_back(candidate);
    if (group.empty()) return;
    storeDragEvents(group, EventKind::Drag);
    dragState_ = DragState::Left;
    startUndo(group);
    return;
  }
  storeDragEvents({item}, EventKind::Drag);
  dragState_ = DragState::Left;
  startUndo({item});
  // An output effect's size handle may change the size of the object's first effect.
  if ((item->flags & Flag::InputSize) && effect->effectType == Effect::EffectType::Output &&
      owner)
    if (auto first = host_.firstEffect(*owner)) host_.recordEffect(first);
}

void AnchorControl::startUndo(const std::vector<const PreviewAnchor*>& items) {
  host_.beginUndoStep();
  for (const PreviewAnchor* item : items) host_.recordEffect(item->effect);
}

// Copies the item's geometry and shares ownership of its object and effect, so a drag can go on
// after setAnchors replaces the list.
AnchorEvent AnchorControl::makeEvent(const PreviewAnchor& item, EventKind kind) const {
  AnchorEvent event;
  event.kind = kind;
  event.id = item.id;
  event.flags = item.flags;
  event.object = item.owner;
  if (item.owner) event.frames = item.owner->frames();
  event.effect = item.effect;
  // Rounded to whole pixels, 639.6 becoming 640, and never below 1, even for an empty picture
  // rectangle.
  event.viewWidth = static_cast<int>(std::lround(std::max(1.0f, picture_.right - picture_.left)));
  event.viewHeight = static_cast<int>(std::lround(std::max(1.0f, picture_.bottom - picture_.top)));
  event.sceneWidth = host_.sceneWidth();
  event.sceneHeight = host_.sceneHeight();
  event.sourceMatrix = item.sourceMatrix;
  event.startPoint = item.startPoint;
  event.currentPoint = item.currentPoint;
  event.extra = item.extra;
  event.axisScale = item.axisScale;
  event.handleCenter = item.handleCenter;
  event.handleOffset = item.handleOffset;
  event.startSize = item.startSize;
  for (const ViewPoint& p : item.snapPoints) event.itemScreenPoints.push_back(viewVector(p));
  return event;
}

// Every event receives the combined points of all dragged items, so the members of a group share
// the same snapping data. events_ and lastOffsets_ are filled in step because dragStep uses one
// index for both.
void AnchorControl::storeDragEvents(const std::vector<const PreviewAnchor*>& items,
                                    EventKind kind) {
  std::vector<XMath::Vector> dragged;
  for (const PreviewAnchor* item : items)
    for (const ViewPoint& p : item->snapPoints) dragged.push_back(viewVector(p));
  // The other objects' positions: every snap point whose owner is not being dragged.
  std::vector<XMath::Vector> others;
  for (const SnapPoint& snap : snapPoints_) {
    const bool ownDragged = std::any_of(items.begin(), items.end(), [&](const PreviewAnchor* item) {
      // The owner test keeps the picture's corners: without it, a dragged item that has no owner
      // would match their empty one and remove them.
      return snap.owner && item->owner.get() == snap.owner;
    });
    if (!ownDragged) others.push_back({snap.x, snap.y, 0.0f, 1.0f});
  }
  events_.clear();
  lastOffsets_.clear();
  for (const PreviewAnchor* item : items) {
    AnchorEvent& event = events_.emplace_back(makeEvent(*item, kind));
    event.draggedScreenPoints = dragged;
    event.otherScreenPoints = others;
    lastOffsets_.push_back({});
  }
}

void AnchorControl::dragStep(int32_t dx, int32_t dy, InputKeys keys) {
  if (dragState_ == DragState::None) return;
  // The offset is kept before Shift locks an axis, so dragKey continues from the real one.
  dragX_ = dx;
  dragY_ = dy;
  int32_t lockedX = dx;
  int32_t lockedY = dy;
  // An offset of (5, -8) becomes (0, -8); equal distances keep the horizontal part.
  if (keys.shift) {
    if (std::abs(dx) < std::abs(dy))
      lockedX = 0;
    else
      lockedY = 0;
  }
  host_.runDragStep([&] {
    for (std::size_t i = 0; i < events_.size(); ++i) {
      AnchorEvent& event = events_[i];
      const bool raw = (event.flags & Flag::RawOffset) != 0;
      const Offset offset = raw ? Offset{dragX_, dragY_} : Offset{lockedX, lockedY};
      // For total offsets of 10 and then 14, a raw handle receives 10 and then 4, while the others
      // receive 10 and then 14.
      const Offset delta{offset.x - lastOffsets_[i].x, offset.y - lastOffsets_[i].y};
      lastOffsets_[i] = offset;
      // A raw handle reads this step's own movement, the others the travel since the press.
      event.deltaX = static_cast<float>(raw ? delta.x : offset.x);
      event.deltaY = static_cast<float>(raw ? delta.y : offset.y);
      event.shift = keys.shift;
      event.control = keys.control;
      event.effect->anchorEvent(event);
    }
  });
}

bool AnchorControl::dragKey(ArrowKey key, InputKeys keys) {
  if (dragState_ == DragState::None) return false;
  int32_t dx = dragX_;
  int32_t dy = dragY_;
  switch (key) {
    case ArrowKey::Left: --dx; break;
    case ArrowKey::Up: --dy; break;
    case ArrowKey::Right: ++dx; break;
    case ArrowKey::Down: ++dy; break;
  }
  // Left at offset (10, 4) runs a step with (9, 4). The next pointer step replaces this offset
  // with its own total.
  dragStep(dx, dy, keys);
  return true;
}

void AnchorControl::endDrag() {
  if (dragState_ == DragState::None) return;
  events_.clear();
  lastOffsets_.clear();
  // Cleared before the commit, so a call back into endDrag from the host would return at once.
  dragState_ = DragState::None;
  host_.commitUndoStep();
}

void AnchorControl::captureEnded() {
  endDrag();
  // Runs even when no drag was active, and after the commit, so the drag's undo step is already
  // closed.
  host_.clickOutsideSelection();
}

// The fixed icon texts are tested first, then the size handles; what remains is labelled with its
// layer and effect name.
std::string AnchorControl::toolTipText(const PreviewAnchor& item) const {
  if (!(item.flags & Flag::Tooltip) || !item.owner || !item.effect) return {};
  if (item.id == kClippingIconId) return "クリッピングオブジェクトの視覚化";
  if (item.id == kCameraModeIconId)
    return "カメラ制御の視点モードを切り替え\n緑色:カメラ視点\n白色:カメラ視点(編集不可)\n"
           "灰色:編集用視点(自由移動)";
  if (item.flags & Flag::SizeHandle)
    return (item.flags & Flag::InputSize) ? "サイズの変更" : "拡大率の変更";
  std::shared_ptr<Effect::EffectBase> named = item.effect;
  // An output effect is named by the object's first effect, which the user knows it by.
  if (named->effectType == Effect::EffectType::Output)
    if (auto first = host_.firstEffect(*item.owner)) named = std::move(first);
  return host_.layerName(*item.owner) + " : " + named->getDisplayName();
}

}  // namespace Anchor
