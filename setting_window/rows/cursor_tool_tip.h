#pragma once
// The setting windows' notices and hints at the pointer: the shared tooltip just below the
// mouse cursor, for a time or until the next pointer move.
#include <string>

namespace Component {

// Notices ("nothing to choose here") go away after three seconds.
inline constexpr int kNoticeTimeout = 3000;
// Hints that follow the pointer go at its next move or press.
inline constexpr int kUntilPointerMoves = -1;

// Shows the translated text below the cursor for `timeout` milliseconds (negative: until the
// pointer moves or presses).
void showCursorToolTip(const std::string& text, int timeout);

}  // namespace Component
