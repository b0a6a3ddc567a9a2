/*
 * Strips by hand the blanks and the leading plus that std::from_chars does not take, lets it read
 * the number, and turns its error codes into exceptions, so a caller gets either a value or a
 * throw.
 */
#include "script/header_numbers.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

namespace Plugin {

// Numbers as the standard text conversions read them: spaces first, then the leading part
// of the text, which must be a number.
double readHeaderDouble(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) throw std::out_of_range("stod argument out of range");
  // Text after the number is left unread: "12.5px" gives 12.5.
  if (error != std::errc()) throw std::invalid_argument("invalid stod argument");
  return value;
}

int readHeaderInt(std::string_view text, int base) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A bare "0x" is too short to be cut, so it reads as 0.
  if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  // 64 bits hold 2147483648 before the sign is applied, so "-2147483648" still passes the range
  // test.
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error == std::errc::invalid_argument) throw std::invalid_argument("invalid stoi argument");
  if (negative) value = -value;
  if (error == std::errc::result_out_of_range || value < INT32_MIN || value > INT32_MAX)
    throw std::out_of_range("stoi argument out of range");
  return static_cast<int>(value);
}

}  // namespace Plugin
