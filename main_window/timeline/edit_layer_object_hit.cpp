// What lies under the pointer on the timeline rows: the object nearest the pointer on its
// row and the part of it a press would grip, and the hover mark that follows it.
#include <cstdlib>

#include "edit/layer_objects.h"
#include "edit/object.h"
#include "main_window/timeline/edit_component.h"
#include "main_window/timeline/edit_layer_object_control.h"
#include "main_window/timeline/timeline_paint.h"

namespace Component {
namespace {

// How near in pixels the pointer must be to grip an edge or a midpoint.
constexpr int32_t kReach = 8;
constexpr int32_t kControlKey = 0x11;

}  // namespace

// Returns the number of the midpoint within reach, counted from 1, or -1. The helper treats the
// start as boundary 0 and end + 1 as boundary count + 1.
int32_t EditLayerObjectControl::findMidpointAt(const Edit::Object& object, int32_t x) const {
  const int32_t count = static_cast<int32_t>(object.boundaries.size());
  if (count == 0) return -1;
  const auto boundary = [&](int32_t k) -> int64_t {
    if (k <= 0) return object.start;
    if (k > count) return static_cast<int64_t>(object.end) + 1;
    return static_cast<int64_t>(object.start) + object.boundaries[static_cast<std::size_t>(k - 1)];
  };
  const int64_t frame = owner.pixelToFrame(x);
  const int32_t section = object.findSection(static_cast<int>(frame));
  // The first section has a midpoint only on its right and the last only on its left; between them
  // the nearer side wins and a tie goes left. With start 100 and offsets 30 and 60, frame 150 is
  // 20 from 130 and 10 from 160, so midpoint 2.
  int32_t k = section == 0 ? 1 : section;
  if (section > 0 && section < count &&
      std::llabs(frame - boundary(section)) > std::llabs(frame - boundary(section + 1)))
    k = section + 1;
  const int64_t b = boundary(k);
  return owner.pixelToFrame(x - kReach) <= b && b <= owner.pixelToFrame(x + kReach) ? k : -1;
}

// Finds the object first, then the grip. On a locked layer the object is still returned, but its
// part is left at the default, so no edge or midpoint can be gripped.
EditLayerObjectControl::Hit EditLayerObjectControl::hitTest(int32_t x, int32_t y) const {
  Hit hit;
  if (y < 0) return hit;
  const Edit::Scene& scene = owner.scene();
  const int32_t layer = y / layerHeight + owner.firstLayer();
  if (layer >= scene.layerCount()) return hit;
  const Edit::LayerObjects& slot = scene.getLayerObjects(layer);
  // The search spans the reach on both sides, so an edge can be gripped from just outside the
  // object.
  hit.object = Edit::findNearestObject(slot, owner.pixelToFrame(x - kReach),
                                       owner.pixelToFrame(x + kReach));
  if (!hit.object || (slot.layer && slot.layer->locked)) return hit;

  const Edit::Object& object = *hit.object;
  const int32_t midpoint = findMidpointAt(object, x);
  const int32_t fromStart = x - owner.frameToPixel(object.start);
  const int32_t toEnd = owner.frameToPixel(static_cast<int64_t>(object.end) + 1) - x;
  const auto gripMidpoint = [&] {
    hit.part = HitPart::Midpoint;
    hit.index = midpoint;
  };
  // Either distance is negative when the pointer is outside that edge, which still counts as near.
  if (fromStart <= kReach || toEnd <= kReach) {
    // Both edges of a short object can be in reach; the nearer one is taken, and a tie goes to the
    // end.
    const bool nearerStart = fromStart < toEnd;
    if (midpoint < 0) {
      hit.part = nearerStart ? HitPart::StartEdge : HitPart::EndEdge;
      return hit;
    }
    const int64_t b = static_cast<int64_t>(object.start) +
                      object.boundaries[static_cast<std::size_t>(midpoint - 1)];
    // A midpoint near an edge competes by pixel distance: 3 pixels to the midpoint beats 5 to the
    // edge.
    const int32_t toMidpoint = std::abs(owner.frameToPixel(b) - x);
    if (nearerStart && fromStart < toMidpoint)
      hit.part = HitPart::StartEdge;
    else if (!nearerStart && toEnd < toMidpoint)
      hit.part = HitPart::EndEdge;
    else
      gripMidpoint();  // a tie goes to the midpoint
  } else if (midpoint >= 0) {
    gripMidpoint();
  }
  return hit;
}

// Does nothing when object, part and index are unchanged, which spares a repaint on every mouse
// move.
void EditLayerObjectControl::setHover(Hit hit) {
  if (hit.object == hover.object && hit.part == hover.part && hit.index == hover.index) return;
  // Holds the former object past the assignment, because its row may still need repainting.
  const std::shared_ptr<Edit::Object> old = hover.object;
  hover = std::move(hit);
  // If both objects share a layer, the repaint for the new one covers the old mark too.
  if (old && old != hover.object && (!hover.object || old->layer != hover.object->layer))
    repaintRowOf(old);
  repaintRowOf(hover.object);
  if (hover.object) trackHover();
}

// The resize cursor appears only over an edge or midpoint and not while Ctrl is held.
void EditLayerObjectControl::procMouseMove(int32_t x, int32_t y) {
  pointer.emplace(x, y);
  setHover(hitTest(x, y));
  if (mouseService && hover.object && hover.part != HitPart::Body &&
      !mouseService->isKeyDown(kControlKey))
    mouseService->setCursor(Window::MouseCursor::SizeWE);
}

// An empty hit clears the mark and repaints the row it was on.
void EditLayerObjectControl::procMouseLeave() {
  pointer.reset();
  setHover({});
}

}  // namespace Component
