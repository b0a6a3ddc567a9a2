/*
 * Picks the three tracks that are read together as one point, and supplies the geometry used on
 * such points. Construction goes through resolve, which finds the track in its link group and
 * wraps around the group for the partners.
 */
#include "builtin/movement/linked_points.h"

#include <cmath>
#include <cstddef>

namespace Effect {

namespace {

// A partner moves with the track only when it follows the same kind with the same options.
const EffectItemNumber* partnerOr(const EffectItemNumber* partner, const EffectItemNumber& track) {
  // Never returns null, so the caller can dereference the result directly.
  if (!partner || partner->movement() != track.movement() || partner->flags != track.flags)
    return &track;
  return partner;
}

}  // namespace

LinkedPoints::LinkedPoints(const EffectItemNumber& track) : LinkedPoints(resolve(track)) {}

LinkedPoints LinkedPoints::resolve(const EffectItemNumber& track) {
  const NumberItemList* group = track.linkGroup;
  if (group) {
    const std::size_t size = group->size();
    for (std::size_t j = 0; j < size; ++j) {
      if ((*group)[j] != &track) continue;
      // In a group of three, the track at position 2 takes members 0 and 1.
      return LinkedPoints(track, *partnerOr((*group)[(j + 1) % size], track),
                          *partnerOr((*group)[(j + 2) % size], track), static_cast<int>(j));
    }
  }
  // All three coordinates are then equal, so every distance grows by the same factor, the square
  // root of 3, and shares of the path stay unchanged.
  return LinkedPoints(track, track, track, 0);
}

double distance(const Point3D& a, const Point3D& b) {
  const Point3D d = b - a;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

Point3D extrapolatedEnd(const Point3D& end, const Point3D& next, const Point3D& far) {
  const auto component = [](double e, double n, double f) {
    // The weights add up to 1, so moving all points moves the result equally. For 10, 20 and 30
    // the result is about 6.67, a third of a step before the end.
    return (5.0 / 3.0) * e - n + (1.0 / 3.0) * f;
  };
  return {component(end.x, next.x, far.x), component(end.y, next.y, far.y),
          component(end.z, next.z, far.z)};
}

}  // namespace Effect
