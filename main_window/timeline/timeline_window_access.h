#pragma once
// The timeline window of the process handed to the layers below it: the frame range that
// the edit model and the toolkit's edit UI set, and the pointer over its rows that a paste
// by key lands under. Without a window nothing is kept and the pointer is elsewhere.
#include "ui/timeline_access.h"

namespace Component {

class TimelineWindowAccess : public Window::TimelineAccess {
 public:
  void setFrameRange(int start, int end) override;
  std::optional<Edit::TimelinePoint> pointerInRows() override;
};

}  // namespace Component
