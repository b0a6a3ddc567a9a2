/*
 * Places the track on its path by length and then draws a straight or eased line between the two
 * values around that place. The acceleration and deceleration flags act twice, in the length
 * lookup and in the shape of the line, and both uses must pick the same sections.
 */
#include "builtin/movement/linear_speed.h"

#include "builtin/movement/linked_points.h"
#include "builtin/movement/movement_curves.h"
#include "builtin/movement/path_progress.h"
#include "effect/effect_item_number.h"

namespace Effect {

namespace {

// Acceleration and deceleration make their section count twice in the path's length: it
// starts (or ends) at rest, so it needs more of the object's time.
PathProgress lookUpLinearSpeed(const EffectItemNumber& track, const SectionPosition& position) {
  // Two sections of length 100 with acceleration count as 200 + 100. Half the eased progress
  // covers 150 of 300, which is section 0 at 0.75; without the flag it would be the end of section
  // 0.
  const LinkedPoints points(track);
  return findPathProgress(points, position.sectionCount,
                          track.applyTimeControl(position.objectFraction),
                          track.flags & EffectItemNumber::FlagAccelerate,
                          track.flags & EffectItemNumber::FlagDecelerate);
}

}  // namespace

LinearSpeed::LinearSpeed() : MovementBase(kName, -1) {
  accelerate = OfferedOff;
  decelerate = OfferedOff;
  ignoreMidpoints = NotOffered;
  timeControl = true;
  midpointAnchors = false;
}

double LinearSpeed::getValue(const EffectItemNumber& track, const SectionPosition& position,
                             const EffectContext&) const {
  const PathProgress at = lookUpLinearSpeed(track, position);
  const int k = at.section;
  // Only the outer sections are eased, and a path of one section can be both. For values 0 and 100
  // with acceleration alone, progress 0.75 gives about 63.3 instead of 75.
  const bool accelerates = k == 0 && (track.flags & EffectItemNumber::FlagAccelerate);
  const bool decelerates =
      k == position.sectionCount - 1 && (track.flags & EffectItemNumber::FlagDecelerate);
  return easedLine(at.progress, track.getDisplayValue(k), track.getDisplayValue(k + 1),
                   accelerates, decelerates);
}

int LinearSpeed::getSectionFrame(const EffectItemNumber& track,
                                 const SectionPosition& position) const {
  // Repeats the lookup of getValue, so the section matches the value.
  return lookUpLinearSpeed(track, position).section;
}

}  // namespace Effect
