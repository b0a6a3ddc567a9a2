#pragma once
// Text that code the user did not write (a script, a project) hands to the log, shown on one
// line: a record of it cannot start a record of its own, nor reach the terminal that shows
// the log as commands.
#include <cstddef>
#include <string>
#include <string_view>

namespace System {

// Valid UTF-8 `text` with every control character shown as an escape: a line feed, carriage
// return, tab and zero byte as \n, \r, \t and \0, every other byte below 0x20 and DEL by its
// decimal value (\27 for ESC; three digits when a digit follows), and the control characters
// U+0080 to U+009F as \u{80} to \u{9f}. Everything else stays as it is. With `keepTabs`, a
// tab stays a tab (it starts no record and commands no terminal): the log's writer keeps the
// tabs print puts between its values (print shows those inside a value escaped itself).
inline std::string shownOnOneLine(std::string_view text, bool keepTabs = false) {
  const auto isControl = [&](std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\t' && keepTabs) return 0;
    if (byte < 0x20 || byte == 0x7f) return 1;
    // U+0080 to U+009F are C2 80 to C2 9F.
    if (byte == 0xc2 && at + 1 < text.size() &&
        static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[at + 1]) <= 0x9f)
      return 2;
    return 0;
  };
  std::size_t first = 0;
  while (first < text.size() && isControl(first) == 0) ++first;
  if (first == text.size()) return std::string(text);
  std::string shown(text.substr(0, first));
  shown.reserve(text.size() + 16);
  for (std::size_t at = first; at < text.size();) {
    const int width = isControl(at);
    const auto byte = static_cast<unsigned char>(text[at]);
    if (width == 0) {
      shown += text[at++];
      continue;
    }
    if (width == 2) {
      constexpr char kDigits[] = "0123456789abcdef";
      const auto point = static_cast<unsigned char>(text[at + 1]);
      shown += "\\u{";
      shown += kDigits[point >> 4];
      shown += kDigits[point & 0xf];
      shown += '}';
      at += 2;
      continue;
    }
    ++at;
    switch (byte) {
      case '\n': shown += "\\n"; continue;
      case '\r': shown += "\\r"; continue;
      case '\t': shown += "\\t"; continue;
      default: break;
    }
    // A digit after the escape would read as part of it: then it takes three digits.
    const bool digitFollows = at < text.size() && text[at] >= '0' && text[at] <= '9';
    shown += '\\';
    if (digitFollows || byte >= 100) shown += static_cast<char>('0' + byte / 100);
    if (digitFollows || byte >= 10) shown += static_cast<char>('0' + byte / 10 % 10);
    shown += static_cast<char>('0' + byte % 10);
  }
  return shown;
}

}  // namespace System
