#pragma once
// Whether a language file can be used, asked before it is chosen or installed, so that a
// damaged file is refused while the language in use stays.
#include <string>

namespace Translate {

// Throws when the language file of the title (found as the translation service finds it)
// cannot be used: it is missing, is not UTF-8 text or holds a line that is not.
void checkLanguage(const std::string& title);
// The same for a file anywhere.
void checkLanguageFile(const std::string& path);

}  // namespace Translate
