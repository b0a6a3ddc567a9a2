/*
 * Forwards both calls to the current EditComponent, looked up afresh each time; without one, the
 * range is dropped and the pointer result is empty.
 */
#include "main_window/timeline/timeline_window_access.h"

#include "main_window/timeline/edit_component.h"

namespace Component {

void TimelineWindowAccess::setFrameRange(int start, int end) {
  if (EditComponent* timeline = EditComponent::instance()) timeline->setFrameRange(start, end);
}

std::optional<Edit::TimelinePoint> TimelineWindowAccess::pointerInRows() {
  const EditComponent* timeline = EditComponent::instance();
  return timeline ? timeline->pointerInRows() : std::nullopt;
}

}  // namespace Component
