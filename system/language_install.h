#pragma once
// The language files shipped with the program (%AppInstall%/Language/*.vll2) reach the
// user's language folder (%Language%) at start, before the translation service loads one.
#include <string>
#include <string_view>

#include "system/translate_table.h"

namespace Translate {

// Copies each shipped language file that %Language% lacks into it, atomically, and keeps the
// hash of every copied file in %Language%/shipped.ini. A file the user has there is never
// overwritten, with one exception: a file still byte for byte what an earlier start copied
// (its hash is the recorded one) is replaced by a shipped file that differs, so an unchanged
// copy follows the program's updates. A file that cannot be read, copied or recorded is
// logged at WARN and left; nothing is thrown.
void installShippedLanguages();

// The messages of the shipped language that the automatic choice takes on this desktop (the
// first file of `shippedFolder` in the language list's order), for the words the start
// says before the language in use can be read: the settings that name it live in the data
// folder, which may be what failed. On a Japanese desktop, or when no shipped file reads,
// every text stays as it is.
class DesktopMessages {
 public:
  explicit DesktopMessages(const std::string& shippedFolder);
  std::string translate(std::string_view text) const { return std::string(table_.translate(text)); }

 private:
  TranslateTable table_;
};

// The name of the record of copied files inside %Language%.
inline constexpr const char* kShippedRecordName = "shipped.ini";

}  // namespace Translate
