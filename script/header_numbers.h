#pragma once
// The numbers of script header lines, read as the standard text conversions read them:
// spaces first, then the leading part of the text, which must be a number. Failures throw
// the conversions' texts ("invalid stod argument", "stoi argument out of range", ...).
#include <string_view>

namespace Plugin {

double readHeaderDouble(std::string_view text);
// In `base` (10, or 16 with an optional "0x").
int readHeaderInt(std::string_view text, int base);

}  // namespace Plugin
