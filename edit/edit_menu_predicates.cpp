/*
 * Builds tests that hold their frame by value, so they stay usable after the factory returns. Each
 * answers false for a null object.
 */
#include "edit/edit_menu_predicates.h"

#include "edit/object.h"

namespace Edit {

ObjectPredicate canSplitAt(int frame) {
  return
      [frame](Object* object) { return object && object->start < frame && frame <= object->end; };
}

ObjectPredicate canAddSectionAt(int frame) {
  return [frame](Object* object) { return object && object->canAddSectionAt(frame); };
}

ObjectPredicate hasMidpointAt(int frame) {
  return [frame](Object* object) {
    if (!object) return false;
    const int section = object->findSection(frame);
    // Section 0 begins at the object's own start, which is not a midpoint, so it is ruled out.
    return section > 0 && object->sectionFirstFrame(section) == frame;
  };
}

ObjectPredicate canAddSectionAtSectionStart(int frame) {
  return [frame](Object* object) {
    return object && object->sectionFirstFrame(object->findSection(frame)) == frame &&
           object->hasSplittableSection(frame);
  };
}

}  // namespace Edit
