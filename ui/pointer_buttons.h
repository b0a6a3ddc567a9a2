#pragma once
// The mouse buttons held down right now, asked of the display server, not of the events
// handled so far: those lag behind while an edit's wait leaves the input for later, and a
// release that a box kept from the window never comes at all. Without a display server
// that answers (another platform, an offscreen run) the toolkit's own record.
#include <Qt>

namespace Window {

Qt::MouseButtons pointerButtonsNow();

}  // namespace Window
