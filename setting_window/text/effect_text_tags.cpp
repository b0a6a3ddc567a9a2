#include "setting_window/text/effect_text_tags.h"

#include <algorithm>

namespace Component {

std::optional<TagAtCaret> findTagAt(std::u16string_view text, int32_t caret) {
  const auto length = static_cast<int32_t>(text.size());
  if (caret < 0 || caret > length) return std::nullopt;
  if (caret < length && text[caret] == u'<') return std::nullopt;
  // Leftwards from the caret to the '<' that opens the tag.
  int32_t open = -1;
  for (int32_t i = std::min(caret, length - 1); i >= 0; --i) {
    const char16_t c = text[i];
    if (c < 32 || (c == u'>' && i != caret)) return std::nullopt;
    if (c == u'<') {
      open = i;
      break;
    }
  }
  if (open < 0) return std::nullopt;
  // Rightwards to the '>' that closes it.
  int32_t close = -1;
  for (int32_t i = caret; i < length; ++i) {
    const char16_t c = text[i];
    if (c < 32 || (c == u'<' && i != caret)) return std::nullopt;
    if (c == u'>') {
      close = i;
      break;
    }
  }
  if (close < 0 || close <= open + 1) return std::nullopt;
  TagAtCaret tag;
  tag.open = open;
  tag.close = close;
  tag.letter = text[open + 1];
  // The parameter runs from after the letter to the '>'; a comma after the caret ends the
  // caret's field unless that field is still empty.
  tag.fieldStart = open + 2;
  tag.fieldEnd = close;
  for (int32_t i = open + 2; i < close; ++i) {
    if (text[i] != u',') continue;
    if (i >= caret && i > tag.fieldStart) {
      tag.fieldEnd = i;
      break;
    }
    tag.fieldStart = i + 1;
    ++tag.fieldIndex;
  }
  return tag;
}

bool isParameterTag(std::u16string_view open) {
  if (open.size() < 3 || open.front() != u'<' || open.back() != u'>') return false;
  // The whole text is one line: "." of the pattern matches no line break.
  for (char16_t c : open)
    if (c == u'\n' || c == u'\r') return false;
  return std::u16string_view(u"#@srwcp?").find(open[1]) != std::u16string_view::npos;
}

}  // namespace Component
