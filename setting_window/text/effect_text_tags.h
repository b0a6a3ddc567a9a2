#pragma once
// The inline text tags the text window inserts, and where the tag around the caret and its
// parameter fields lie. The tags themselves are read by the text drawing; here they are
// only text.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Component {

struct TextTag {
  const char* label;        // the tag menu's text (menu table)
  std::u16string_view open;
  std::u16string_view close;  // empty: the tag has no closing tag
};

// In menu order.
inline constexpr std::array<TextTag, 7> kTextTags{{
    {"色変更(&C)", u"<#ffffff>", u"<#>"},
    {"サイズ変更(&S)", u"<s40>", u"<s>"},
    {"フォント変更(&F)", u"<@メイリオ>", u"<@>"},
    {"表示速度変更(&R)", u"<r8>", u"<r>"},
    {"表示ウェイト(&W)", u"<w2>", u""},
    {"表示クリア(&E)", u"<c2>", u""},
    {"座標指定(&P)", u"<p+0,+0>", u""},
}};

// The tag around a caret: '<' at `open`, '>' at `close`, the letter after '<', and the
// comma-separated parameter field the caret is in, [fieldStart, fieldEnd), with the number
// of commas before it.
struct TagAtCaret {
  int32_t open = 0;
  int32_t close = 0;
  char16_t letter = 0;
  int32_t fieldStart = 0;
  int32_t fieldEnd = 0;
  int32_t fieldIndex = 0;
};

// The tag the caret stands in, or nothing: not when the caret is just before a '<', and a
// tag never spans a control character (a line break ends it).
std::optional<TagAtCaret> findTagAt(std::u16string_view text, int32_t caret);

// Whether an inserted text is a tag whose parameter starts after its letter (and is then
// selected for typing over): "<", one of # @ s r w c p ?, anything, ">".
bool isParameterTag(std::u16string_view open);

}  // namespace Component
