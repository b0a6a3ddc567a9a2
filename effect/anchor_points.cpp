/*
 * Translates between a track's point numbers, its frames and the indices of the items' stored
 * values, and decides from the value counts which points can be edited. With n midpoints the
 * points run from 0 to n + 1; a static item holds one value, and an item that uses every midpoint
 * holds n + 2. The list functions combine the single-item rule of anchorValueIndex over all
 * position items. The last part moves a context to another instant and brings it back.
 */
#include "effect/anchor_points.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "effect/anchor_list.h"
#include "effect/movement_base.h"

namespace Effect {

// Midpoints are stored relative to the start: with start 100 and midpoints 30 and 50, point 2 is
// frame 150. Numbers outside the track give the start or the end.
int anchorPointFrame(const ObjectFrames& frames, int point) {
  const int midpoints = static_cast<int>(frames.midpoints.size());
  if (point <= 0) return frames.start;
  if (point <= midpoints) return frames.start + frames.midpoints[static_cast<std::size_t>(point - 1)];
  return frames.end;
}

int anchorPointAtFrame(const ObjectFrames& frames, int frame) {
  const int midpoints = static_cast<int>(frames.midpoints.size());
  // Tested before the start, so an object whose start and end are the same frame reports its end
  // point.
  if (frame == frames.end) return midpoints + 1;
  if (frame == frames.start) return 0;
  for (int k = 0; k < midpoints; ++k)
    if (frame == frames.start + frames.midpoints[static_cast<std::size_t>(k)]) return k + 1;
  return Anchor::kCurrentPositionId;
}

// The index of the value a point edits, or -1 when the item stores none for it. With 3 midpoints
// and 2 values, point 0 gives 0, point 4 gives 1 and points 1 to 3 give -1; with 5 values each
// point is its own index.
int anchorValueIndex(const EffectItemNumber& item, int midpointCount, int point) {
  const std::size_t count = item.values.size();
  if (count == 0) return -1;
  if (count == 1 || point <= 0) return 0;
  if (point > midpointCount) return static_cast<int>(count - 1);
  if (count == static_cast<std::size_t>(midpointCount) + 2) return point;
  return -1;
}

bool isItemMoving(const EffectItemNumber& item) { return item.values.size() >= 2; }

bool anyItemMoves(const NumberItemList& items) {
  return std::any_of(items.begin(), items.end(),
                     [](const EffectItemNumber* item) { return isItemMoving(*item); });
}

bool pointValuesAgree(const NumberItemList& items, int midpointCount, int point) {
  if (point < 1 || point > midpointCount) return true;
  std::size_t largest = 0;
  for (const EffectItemNumber* item : items) largest = std::max(largest, item->values.size());
  // The item with the most values decides: with 2 midpoints, counts of 1 and 4 agree, while 1 and
  // 2 do not.
  return largest < 2 || largest == static_cast<std::size_t>(midpointCount) + 2;
}

std::optional<std::vector<int>> pointValueIndices(const NumberItemList& items,
                                                  int midpointCount, int point) {
  std::vector<int> indices;
  indices.reserve(items.size());
  for (const EffectItemNumber* item : items) {
    const int index = anchorValueIndex(*item, midpointCount, point);
    // All or nothing, so that a returned list holds one index per item, in the order of the items.
    if (index < 0) return std::nullopt;
    indices.push_back(index);
  }
  return indices;
}

bool anyEndValueAt(const NumberItemList& items, int point) {
  return std::any_of(items.begin(), items.end(), [point](const EffectItemNumber* item) {
    return item->movement()->hasEndValue(*item, point);
  });
}

std::optional<std::vector<int>> pointAnchorValueIndices(const NumberItemList& items,
                                                        int midpointCount, int point) {
  if (!pointValuesAgree(items, midpointCount, point)) return std::nullopt;
  auto indices = pointValueIndices(items, midpointCount, point);
  // One item with an end value at the point is enough here, whereas the indices must exist for
  // every item.
  if (!indices || !anyEndValueAt(items, point)) return std::nullopt;
  return indices;
}

// An empty list gives true, whereas anyItemMoves gives false for it.
bool allHandlesAtPoints(const NumberItemList& items) {
  return std::all_of(items.begin(), items.end(), [](const EffectItemNumber* item) {
    return item->movement()->midpointAnchors;
  });
}

bool isAnchorEditable(const NumberItemList& items, const EffectContext& context) {
  std::size_t largest = 0;
  for (const EffectItemNumber* item : items) largest = std::max(largest, item->values.size());
  if (!context.object) return largest < 2;
  const ObjectFrames& frames = context.objectFrames;
  const int point = anchorPointAtFrame(frames, context.frame);
  // Between points a moving item has no stored value of its own, so only static items can be
  // edited there.
  if (point == Anchor::kCurrentPositionId) return largest < 2;
  const std::size_t midpoints = frames.midpoints.size();
  if (point == 0 || static_cast<std::size_t>(point) == midpoints + 1) return true;
  return largest <= 1 || largest == midpoints + 2;
}

void setContextTime(EffectContext& context, double time) {
  // An instant that is not a frame number at all is taken as the object's start, and one
  // beyond the range of frames as the nearest frame, so that the frame stays defined.
  if (!std::isfinite(time)) time = context.objectFrames.start;
  time = std::clamp(time, static_cast<double>(std::numeric_limits<int>::min()),
                    static_cast<double>(std::numeric_limits<int>::max()));
  context.time = time;
  // The cast drops the fraction: time 12.75 gives frame 12, while context.time keeps 12.75 for the
  // section position below.
  context.frame = static_cast<int>(time);
  context.frameOffset = 0;
  if (context.object)
    context.sectionPosition =
        SectionPosition::calculate(context.objectFrames, context.frame, context.time);
}

AnchorContextRestore::AnchorContextRestore(EffectContext& context)
    : context_(context),
      time_(context.time),
      x_(context.outputView.x),
      y_(context.outputView.y),
      z_(context.outputView.z) {}

// Goes through setContextTime so that the frame and the section position are worked out again from
// the saved time and agree with it.
AnchorContextRestore::~AnchorContextRestore() {
  setContextTime(context_, time_);
  context_.outputView.x = x_;
  context_.outputView.y = y_;
  context_.outputView.z = z_;
}

}  // namespace Effect
