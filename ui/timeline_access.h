#pragma once
// The timeline window as the toolkit's edit UI reaches it. The window sits above this layer,
// so the program installs it here at start-up; without it (tests, a run without windows)
// the frame range is not kept and the pointer counts as outside the timeline.
#include <optional>

#include "edit/edit_ui.h"

namespace Window {

class TimelineAccess {
 public:
  virtual ~TimelineAccess() = default;
  // Selects a frame range; -1 for one end completes it, -1, -1 clears it.
  virtual void setFrameRange(int start, int end) {}
  // The pointer in the rows of the timeline, or nothing while it is elsewhere.
  virtual std::optional<Edit::TimelinePoint> pointerInRows() { return std::nullopt; }

  // The installed timeline, or the default that does nothing.
  static TimelineAccess& instance();
  // Installs the timeline (null: the default again). The caller keeps it alive.
  static void install(TimelineAccess* access);
};

}  // namespace Window
