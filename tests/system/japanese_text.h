#pragma once
// Whether a UTF-8 text holds a Japanese character: hiragana, katakana, CJK ideographs and
// punctuation, or a full-width form. The English language tests fail on such a text where
// an English one is shown.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace TestSupport {

inline bool isJapaneseCodePoint(uint32_t point) {
  return (point >= 0x3000 && point <= 0x30FF) ||  // CJK punctuation, hiragana, katakana
         (point >= 0x31F0 && point <= 0x31FF) ||  // katakana extensions
         (point >= 0x3400 && point <= 0x4DBF) ||  // CJK ideographs, extension A
         (point >= 0x4E00 && point <= 0x9FFF) ||  // CJK ideographs
         (point >= 0xF900 && point <= 0xFAFF) ||  // CJK compatibility ideographs
         (point >= 0xFF00 && point <= 0xFFEF);    // full-width and half-width forms
}

inline bool holdsJapanese(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (at + length > text.size()) return false;
    uint32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F
                                                                                : lead & 0x07;
    for (std::size_t next = 1; next < length; ++next)
      point = (point << 6) | (static_cast<unsigned char>(text[at + next]) & 0x3F);
    if (isJapaneseCodePoint(point)) return true;
    at += length;
  }
  return false;
}

}  // namespace TestSupport
