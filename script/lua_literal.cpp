/*
 * Turns parameter values into Lua source: one function quotes raw bytes, the other appends its
 * value unquoted, so plain text must be quoted before it is appended.
 */
#include "script/lua_literal.h"

namespace Plugin {

std::string luaStringLiteral(std::string_view text) {
  std::string literal;
  literal.reserve(text.size() + 2);
  literal += '"';
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would compare as negative, below 0x20, and be
    // escaped.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': literal += "\\\""; break;
      case '\\': literal += "\\\\"; break;
      case '\n': literal += "\\n"; break;
      case '\r': literal += "\\r"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          // Always three digits, so that a digit after it never joins the escape.
          literal += '\\';
          // Byte 27 gives the digits 0, 2 and 7.
          literal += static_cast<char>('0' + byte / 100);
          literal += static_cast<char>('0' + byte / 10 % 10);
          literal += static_cast<char>('0' + byte % 10);
        } else {
          literal += c;
        }
    }
  }
  literal += '"';
  return literal;
}

void appendAssignment(std::string& prefix, std::string_view name, std::string_view value) {
  prefix += name;
  prefix += '=';
  prefix += value.empty() ? std::string_view("nil") : value;
  prefix += ';';
}

}  // namespace Plugin
