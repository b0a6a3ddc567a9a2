#pragma once
// The language files shipped with the program (%AppInstall%/Language/*.vll2) reach the
// user's language folder (%Language%) at start, before the translation service loads one.
#include <string>

namespace Translate {

// Copies each shipped language file that %Language% lacks into it, atomically, and keeps the
// hash of every copied file in %Language%/shipped.ini. A file the user has there is never
// overwritten, with one exception: a file still byte for byte what an earlier start copied
// (its hash is the recorded one) is replaced by a shipped file that differs, so an unchanged
// copy follows the program's updates. A file that cannot be read, copied or recorded is
// logged at WARN and left; nothing is thrown.
void installShippedLanguages();

// The name of the record of copied files inside %Language%.
inline constexpr const char* kShippedRecordName = "shipped.ini";

}  // namespace Translate
