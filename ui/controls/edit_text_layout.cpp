#include "ui/controls/edit_text_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gpu/draw2d/direct2d_service.h"
#include "gpu/hresult.h"
#include "system/exception.h"
#include "system/text.h"

namespace Control {
namespace {

float pixels(int units) { return static_cast<float>(units) / PANGO_SCALE; }

EditTextLayout::Box boxOf(const PangoRectangle& rect, int dx, int dy) {
  // A right-to-left character's box has a negative width.
  const int left = std::min(rect.x, rect.x + rect.width);
  return {pixels(left + dx), pixels(rect.y + dy), pixels(std::abs(rect.width)),
          pixels(rect.height)};
}

struct ContextDeleter {
  void operator()(PangoContext* context) const { g_object_unref(context); }
};
using ContextPtr = std::unique_ptr<PangoContext, ContextDeleter>;

bool isRightToLeft(PangoDirection direction) {
  return direction == PANGO_DIRECTION_RTL || direction == PANGO_DIRECTION_WEAK_RTL ||
         direction == PANGO_DIRECTION_TTB_RTL;
}

// The direction of a line's first strong character; neutral without one.
PangoDirection ownDirection(std::string_view line) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  return pango_find_base_dir(line.data(), static_cast<gint>(line.size()));
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// Where each line of the UTF-8 text starts and ends: lines end at LF and at the paragraph
// separator U+2029, as a layout's paragraphs do.
std::vector<std::pair<int32_t, int32_t>> splitLines(const std::string& utf8) {
  std::vector<std::pair<int32_t, int32_t>> lines;
  const unsigned char* const begin = reinterpret_cast<const unsigned char*>(utf8.data());
  const unsigned char* const end = begin + utf8.size();
  const unsigned char* start = begin;
  for (const unsigned char* at = begin; at < end; ++at) {
    if (*at == '\n') {
      lines.emplace_back(static_cast<int32_t>(start - begin), static_cast<int32_t>(at - begin));
      start = at + 1;
    } else if (*at == 0xe2 && end - at > 2 && at[1] == 0x80 && at[2] == 0xa9) {
      lines.emplace_back(static_cast<int32_t>(start - begin), static_cast<int32_t>(at - begin));
      start = at + 3;
      at += 2;
    }
  }
  lines.emplace_back(static_cast<int32_t>(start - begin), static_cast<int32_t>(end - begin));
  return lines;
}

// Explicit embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069) reach
// across any piece boundary: a line that holds one is laid out whole.
bool hasExplicitDirection(std::string_view text) {
  for (std::size_t at = text.find('\xe2'); at != std::string_view::npos && at + 2 < text.size();
       at = text.find('\xe2', at + 1)) {
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    if ((second == 0x80 && third >= 0xaa && third <= 0xae) ||
        (second == 0x81 && third >= 0xa6 && third <= 0xa9))
      return true;
  }
  return false;
}

bool isLatinLetter(unsigned char byte) { return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z'; }

bool isCjk(gunichar c) {
  return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30a1 && c <= 0x30fa) ||
         (c >= 0x3400 && c <= 0x4dbf) || (c >= 0x4e00 && c <= 0x9fff) ||
         (c >= 0xf900 && c <= 0xfaff);
}

// How a line may be broken into pieces at a byte.
enum class Break { kNone, kSpace, kTight };

// Characters that hold on to the one before them (marks, joiners, variation selectors, emoji
// modifiers and tags) or to the one after (the zero-width joiner), and the conjoining jamo
// and regional indicators that pair with their neighbours: no piece begins next to one.
bool joinsNeighbours(gunichar c) {
  return g_unichar_ismark(c) || c == 0x200c || c == 0x200d || (c >= 0xfe00 && c <= 0xfe0f) ||
         (c >= 0xe0100 && c <= 0xe01ef) || (c >= 0x1f3fb && c <= 0x1f3ff) ||
         (c >= 0xe0020 && c <= 0xe007f) || (c >= 0x1f1e6 && c <= 0x1f1ff) ||
         (c >= 0x1100 && c <= 0x11ff) || (c >= 0xa960 && c <= 0xa97f) ||
         (c >= 0xd7b0 && c <= 0xd7ff);
}

// A character that is no letter and joins nothing: a symbol, a digit, punctuation, a space
// or an emoji.
bool isPlainNonLetter(gunichar c) { return !g_unichar_isalpha(c) && !joinsNeighbours(c); }

// Whether every character of the line stands at the line's own level: it holds no letter of
// the other direction and no digits that the line's direction would set apart (any digits in
// a right-to-left line, Arabic digits in either). Symbols, spaces and emoji between its
// letters and its ends then take the line's direction wherever the line is broken.
bool staysAtOneLevel(std::string_view text, bool rightToLeft) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x80) {
      if (rightToLeft && (isLatinLetter(byte) || (byte >= '0' && byte <= '9'))) return false;
      ++p;
      continue;
    }
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return false;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const PangoDirection direction = pango_unichar_direction(c);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (direction == (rightToLeft ? PANGO_DIRECTION_LTR : PANGO_DIRECTION_RTL)) return false;
    const GUnicodeType type = g_unichar_type(c);
    if (type == G_UNICODE_DECIMAL_NUMBER && (rightToLeft || (c >= 0x0660 && c <= 0x06ff)))
      return false;
    p = g_utf8_next_char(p);
  }
  return true;
}

// On a line whose characters all stand at its own level, between two characters that are no
// letters and join nothing (symbols, digits, emoji, spaces): shaping reaches across neither,
// and both sides take the line's direction.
Break breakBetweenNonLetters(std::string_view text, std::size_t at) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* previous = g_utf8_find_prev_char(begin, begin + at);
  if (!previous) return Break::kNone;
  const gunichar before = g_utf8_get_char_validated(previous, end - previous);
  const gunichar c = g_utf8_get_char_validated(begin + at, end - (begin + at));
  for (const gunichar one : {before, c})
    if (one == static_cast<gunichar>(-1) || one == static_cast<gunichar>(-2)) return Break::kNone;
  return isPlainNonLetter(before) && isPlainNonLetter(c) ? Break::kTight : Break::kNone;
}

// A piece may begin at `at` when the line's text reads the same across it as within one
// layout: the character there is a letter of the line's own direction, so that both sides
// stand at the line's own level and each side resolves its characters as the whole line
// does. After a space shaping does not reach across; between two Latin letters or two CJK
// characters of a left-to-right line no cluster or joining does. On a line at one level
// (`oneLevel`), also between two non-letters that join nothing.
Break breakAt(std::string_view text, std::size_t at, bool rightToLeft, bool oneLevel) {
  if (at == 0 || at >= text.size()) return Break::kNone;
  const auto byte = static_cast<unsigned char>(text[at]);
  const auto before = static_cast<unsigned char>(text[at - 1]);
  if ((byte & 0xc0) == 0x80) return Break::kNone;  // inside a character
  if (oneLevel) {
    const Break between = breakBetweenNonLetters(text, at);
    if (between != Break::kNone) return between;
  }
  if (!rightToLeft && isLatinLetter(byte)) {
    if (before == ' ') return Break::kSpace;
    return isLatinLetter(before) ? Break::kTight : Break::kNone;
  }
  if (byte < 0x80) return Break::kNone;
  if (before != ' ' && (rightToLeft || before < 0x80)) return Break::kNone;
  const gunichar c = g_utf8_get_char_validated(text.data() + at,
                                               static_cast<gssize>(text.size() - at));
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return Break::kNone;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const PangoDirection direction = pango_unichar_direction(c);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (direction != (rightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR)) return Break::kNone;
  if (before == ' ') return Break::kSpace;
  // A left-to-right letter after a multi-byte character: both must be CJK.
  const char* previous = g_utf8_find_prev_char(text.data(), text.data() + at);
  return previous && isCjk(c) && isCjk(g_utf8_get_char(previous)) ? Break::kTight : Break::kNone;
}

bool isCharacterStart(std::string_view text, int32_t at) {
  return at > 0 && at < static_cast<int32_t>(text.size()) &&
         (static_cast<unsigned char>(text[at]) & 0xc0) != 0x80;
}

// Marks that take the level of what they follow, and the invisible direction marks.
bool isMarkLike(gunichar c) {
  return g_unichar_ismark(c) || c == 0x200c || c == 0x200d || c == 0x200e || c == 0x200f ||
         c == 0x061c;
}

// Whether the character nearest `at` that is not a mark, looking back (from the character
// before `at`) or ahead (from `at`), is a letter of the line's own direction; a stretch of
// marks only as far as the look goes counts as one. A line broken only between two such
// sides splits no run of the other direction or of digits, whose halves would swap.
bool standsAtTheLinesLevel(std::string_view text, int32_t at, bool back, bool rightToLeft) {
  constexpr int kMostLooked = 64;
  const char* const begin = text.data();
  const char* const end = text.data() + text.size();
  const char* p = back ? g_utf8_find_prev_char(begin, begin + at) : begin + at;
  for (int looked = 0; p && p < end && looked < kMostLooked; ++looked) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return false;
    if (!isMarkLike(c)) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      const PangoDirection direction = pango_unichar_direction(c);
      G_GNUC_END_IGNORE_DEPRECATIONS
      return direction == (rightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
    }
    p = back ? g_utf8_find_prev_char(begin, p) : g_utf8_next_char(p);
  }
  return true;
}

// Where a piece begins in a line's text, and whether the line had nowhere to break there.
struct PieceStart {
  int32_t at;
  bool forced;
};

// Where pieces begin in [from, to) of a line's text, `from` first: each piece is at least
// `pieceBytes` long, ending at the first space before a letter past that, or failing one
// within as much again, at the first place between letters. A stretch with neither (one
// letter under thousands of marks, direction marks alone) is broken past that length at the
// first character with letters of the line's own direction, or marks only, on both sides:
// marks cut from their letter are drawn on their own, but a key never lays out more than
// such a piece, and no run of the other direction or of digits is cut.
std::vector<PieceStart> pieceStarts(std::string_view text, int32_t from, int32_t to,
                                    bool rightToLeft, bool oneLevel, int32_t pieceBytes) {
  std::vector<PieceStart> starts{{from, false}};
  int32_t start = from;
  for (int32_t at = from + pieceBytes; at < to; ++at) {
    const Break kind = breakAt(text, static_cast<std::size_t>(at), rightToLeft, oneLevel);
    const bool forced = kind == Break::kNone && at - start >= pieceBytes &&
                        isCharacterStart(text, at) &&
                        standsAtTheLinesLevel(text, at, true, rightToLeft) &&
                        standsAtTheLinesLevel(text, at, false, rightToLeft);
    if (kind == Break::kSpace || (kind == Break::kTight && at - start >= 2 * pieceBytes) ||
        forced) {
      starts.push_back({at, forced});
      start = at;
      at += pieceBytes - 1;
    }
  }
  return starts;
}

}  // namespace

// The layout of a line or of a piece of one, shared by the layouts of an edit while its text
// and the direction it is laid out in stay the same.
struct EditTextLayout::Shape {
  Media::ComResourcePtr<PangoLayout> layout;
  bool underlined = false;
  int width = 0;  // logical size in Pango units
  int height = 0;
  int baseline = 0;
};

// One line's layout: its pieces side by side, in the order of the text.
struct EditTextLayout::Line {
  struct Piece {
    std::shared_ptr<const Shape> shape;
    int32_t firstByte = 0;  // from the line's first byte
    int32_t endByte = 0;
    int x = 0;   // from the line's left edge, Pango units
    int dy = 0;  // from the line's top: the pieces share a baseline
    bool forcedStart = false;  // begins where the line had nowhere to break
  };
  std::vector<Piece> pieces;
  // Laid out in pieces, in the direction told rather than the one the text finds.
  bool pieced = false;
  // Every character stands at the line's level: it may also break between non-letters.
  bool oneLevel = false;
  PangoDirection own = PANGO_DIRECTION_NEUTRAL;  // of its first strong character
  // A line without a strong character takes its direction from the lines above it (from
  // the text's first strong character when none above has one): right-to-left, or not.
  bool takesRightToLeft = false;
  bool underlined = false;
  bool rightToLeft = false;  // as laid out: aligned right
  int width = 0;             // logical size in Pango units
  int height = 0;

  // The piece that holds the byte (counted from the line's first).
  const Piece& pieceOfByte(int32_t byte) const {
    const auto after = std::upper_bound(
        pieces.begin(), pieces.end(), byte,
        [](int32_t value, const Piece& piece) { return value < piece.firstByte; });
    return after == pieces.begin() ? pieces.front() : *(after - 1);
  }
  // The piece over the x (Pango units from the line's left edge); the nearest end piece
  // beyond the line.
  const Piece& pieceAtX(int x) const {
    if (!rightToLeft) {
      const auto after = std::upper_bound(
          pieces.begin(), pieces.end(), x,
          [](int value, const Piece& piece) { return value < piece.x; });
      return after == pieces.begin() ? pieces.front() : *(after - 1);
    }
    // Right to left the pieces stand from the right edge leftwards.
    const auto found = std::partition_point(
        pieces.begin(), pieces.end(), [x](const Piece& piece) { return piece.x > x; });
    return found == pieces.end() ? pieces.back() : *found;
  }
};

// The kept lines in the order they were last used, the latest first, and an index of them
// by key.
struct EditTextLayout::LineCache::Store {
  struct Entry {
    std::string key;
    std::shared_ptr<const Line> line;
  };
  std::size_t maxBytes = 0;
  std::size_t maxLines = 0;
  mutable std::mutex lock;
  std::list<Entry> used;
  std::unordered_map<std::string_view, std::list<Entry>::iterator> byKey;
  std::size_t bytes = 0;

  std::shared_ptr<const Line> find(const std::string& key) {
    std::lock_guard guard(lock);
    const auto found = byKey.find(key);
    if (found == byKey.end()) return nullptr;
    used.splice(used.begin(), used, found->second);
    return found->second->line;
  }
  void add(std::string key, std::shared_ptr<const Line> line) {
    std::lock_guard guard(lock);
    if (key.size() > maxBytes || maxLines == 0 || byKey.count(key) != 0) return;
    bytes += key.size();
    used.push_front({std::move(key), std::move(line)});
    byKey.emplace(used.front().key, used.begin());
    while (bytes > maxBytes || used.size() > maxLines) {
      bytes -= used.back().key.size();
      byKey.erase(used.back().key);
      used.pop_back();
    }
  }
};

EditTextLayout::LineCache::LineCache(std::size_t maxBytes, std::size_t maxLines)
    : store_(std::make_unique<Store>()) {
  store_->maxBytes = maxBytes;
  store_->maxLines = maxLines;
}

EditTextLayout::LineCache::~LineCache() = default;

std::size_t EditTextLayout::LineCache::lines() const {
  std::lock_guard guard(store_->lock);
  return store_->used.size();
}

std::size_t EditTextLayout::LineCache::bytes() const {
  std::lock_guard guard(store_->lock);
  return store_->bytes;
}

EditTextLayout::LineCache& EditTextLayout::sharedLines() {
  static LineCache shared;
  return shared;
}

EditTextLayout::EditTextLayout(const Media::TextFormat& format, const std::u16string& text,
                               const EditTextLayout* previous, int32_t underlineFrom,
                               int32_t underlineTo, LineCache* cache)
    : family_(format.family), size_(format.size) {
  // The layouts count UTF-8 bytes: every UTF-16 index keeps the byte it starts at. Both
  // units of a surrogate pair map to the pair's first byte; a lone surrogate is shown as the
  // replacement character.
  entries_ = static_cast<int32_t>(text.size()) + 1;
  byteOfUnit_ = std::make_shared_for_overwrite<int32_t[]>(static_cast<std::size_t>(entries_));
  utf8_ = System::utf16ToUtf8(text, byteOfUnit_.get());
  if (underlineFrom < underlineTo) underlined_ = {underlineFrom, underlineTo};

  const std::vector<std::pair<int32_t, int32_t>> bounds = splitLines(utf8_);
  const std::size_t count = bounds.size();
  lines_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    lines_[i].firstByte = bounds[i].first;
    lines_[i].endByte = bounds[i].second;
    lines_[i].firstUnit = indexOf(bounds[i].first);
  }
  const auto textOf = [](const EditTextLayout& layout, const PlacedLine& line) {
    return std::string_view(layout.utf8_).substr(line.firstByte, line.endByte - line.firstByte);
  };

  // The lines before and after the edit are those the previous layout had: their layouts
  // are kept when the direction they are laid out in stays too. The first and the last line
  // the edit changed keep the pieces of the lines they were, where those are unchanged.
  std::vector<std::shared_ptr<const Line>> kept(count);
  std::vector<const PlacedLine*> was(count, nullptr);
  if (previous && !previous->lines_.empty() && previous->family_ == family_ &&
      previous->size_ == size_) {
    const std::vector<PlacedLine>& old = previous->lines_;
    const std::size_t common = std::min(count, old.size());
    std::size_t head = 0;
    while (head < common && textOf(*this, lines_[head]) == textOf(*previous, old[head])) {
      kept[head] = old[head].line;
      ++head;
    }
    std::size_t tail = 1;
    for (; head + tail <= common; ++tail) {
      const PlacedLine& before = old[old.size() - tail];
      if (textOf(*this, lines_[count - tail]) != textOf(*previous, before)) break;
      kept[count - tail] = before.line;
    }
    if (head < count && head < old.size()) was[head] = &old[head];
    if (count >= tail && old.size() >= tail && !was[count - tail])
      was[count - tail] = &old[old.size() - tail];
  }
  std::vector<PangoDirection> own(count);
  PangoDirection first = PANGO_DIRECTION_NEUTRAL;
  for (std::size_t i = 0; i < count; ++i) {
    own[i] = kept[i] ? kept[i]->own : ownDirection(textOf(*this, lines_[i]));
    if (first == PANGO_DIRECTION_NEUTRAL) first = own[i];
  }

  constexpr const char* kPlace = "Resource::TextLayout::create";
  Media::Direct2DService& service = Media::Direct2DService::Get();
  // The font map's own lock, as every layout of the program takes it.
  std::lock_guard lock(service.fontMapLock());
  ContextPtr contexts[2];  // left-to-right, right-to-left for lines without a direction
  const auto contextFor = [&](bool rightToLeft) {
    ContextPtr& context = contexts[rightToLeft ? 1 : 0];
    if (!context) {
      context.reset(pango_font_map_create_context(service.fontMap()));
      if (!context)
        throw System::makeHresultException("Direct2DService::Get().writeFactory->CreateTextLayout",
                                           kPlace, Media::Hresult::kFail);
      if (rightToLeft) pango_context_set_base_dir(context.get(), PANGO_DIRECTION_RTL);
    }
    return context.get();
  };
  const int underlineStart = underlined_.first < underlined_.second ? byteOf(underlined_.first) : 0;
  const int underlineEnd = underlined_.first < underlined_.second ? byteOf(underlined_.second) : 0;
  // Lays out [from, to) of the text, in the direction it finds or in the one told.
  const auto shapeOf = [&](int32_t from, int32_t to, bool rightToLeft, bool told) {
    auto shape = std::make_shared<Shape>();
    shape->layout.reset(pango_layout_new(contextFor(rightToLeft)));
    if (!shape->layout)
      throw System::makeHresultException("Direct2DService::Get().writeFactory->CreateTextLayout",
                                         kPlace, Media::Hresult::kFail);
    PangoLayout* const layout = shape->layout.get();
    pango_layout_set_font_description(layout, format.description.get());
    pango_layout_set_width(layout, -1);  // no wrapping
    if (told) pango_layout_set_auto_dir(layout, FALSE);
    pango_layout_set_text(layout, utf8_.data() + from, to - from);
    const int start = std::max(underlineStart, from);
    const int end = std::min(underlineEnd, to);
    if (start < end) {
      shape->underlined = true;
      std::unique_ptr<PangoAttrList, decltype(&pango_attr_list_unref)> list(
          pango_attr_list_new(), pango_attr_list_unref);
      PangoAttribute* attribute = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
      attribute->start_index = static_cast<guint>(start - from);
      attribute->end_index = static_cast<guint>(end - from);
      pango_attr_list_insert(list.get(), attribute);  // the list owns it
      pango_layout_set_attributes(layout, list.get());
    }
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    shape->width = logical.width;
    shape->height = logical.height;
    shape->baseline = pango_layout_get_baseline(layout);
    return std::shared_ptr<const Shape>(std::move(shape));
  };

  // A cached line is one laid out in the same format, by the same font map, taking the same
  // direction: its key is those and its text.
  std::string formatKey;
  if (cache) {
    std::unique_ptr<char, decltype(&g_free)> described(
        pango_font_description_to_string(format.description.get()), g_free);
    formatKey = std::string(described ? described.get() : "") + '\n' +
                std::to_string(reinterpret_cast<std::uintptr_t>(service.fontMap())) + '\n';
  }
  bool takenRightToLeft = isRightToLeft(first);
  int top = 0;
  for (std::size_t i = 0; i < count; ++i) {
    PlacedLine& placed = lines_[i];
    const bool neutral = own[i] == PANGO_DIRECTION_NEUTRAL;
    if (!neutral) takenRightToLeft = isRightToLeft(own[i]);
    const bool takesRightToLeft = neutral && takenRightToLeft;
    const bool underlined =
        std::max(underlineStart, placed.firstByte) < std::min(underlineEnd, placed.endByte);
    // (A line long enough to be laid out in pieces keeps its pieces from its last layout,
    // and is not copied into a key at each key typed in it.)
    std::string key;
    if (cache && !underlined && placed.endByte - placed.firstByte <= 2 * kPieceBytes)
      key = formatKey + (takesRightToLeft ? 'r' : 'l') + std::string(textOf(*this, placed));
    std::shared_ptr<const Line> cached;
    if (kept[i] && !underlined && !kept[i]->underlined &&
        kept[i]->takesRightToLeft == takesRightToLeft) {
      placed.line = std::move(kept[i]);
    } else if (!key.empty() && (cached = cache->store_->find(key))) {
      placed.line = std::move(cached);
    } else {
      auto line = std::make_shared<Line>();
      line->own = own[i];
      line->takesRightToLeft = takesRightToLeft;
      line->underlined = underlined;
      const std::string_view lineText = textOf(*this, placed);
      const auto length = static_cast<int32_t>(lineText.size());
      line->rightToLeft = neutral ? takesRightToLeft : isRightToLeft(own[i]);
      line->pieced = length > 2 * kPieceBytes && !hasExplicitDirection(lineText);
      if (line->pieced) {
        line->oneLevel = staysAtOneLevel(lineText, line->rightToLeft);
        const Line* old = was[i] && was[i]->line->pieced &&
                                  was[i]->line->rightToLeft == line->rightToLeft &&
                                  was[i]->line->oneLevel == line->oneLevel
                              ? was[i]->line.get()
                              : nullptr;
        placePieces(*line, lineText, old, old ? textOf(*previous, *was[i]) : std::string_view(),
                    [&](int32_t from, int32_t to) {
                      return shapeOf(placed.firstByte + from, placed.firstByte + to,
                                     line->rightToLeft, true);
                    },
                    [&](int32_t from, int32_t to) {
                      return std::max(underlineStart, placed.firstByte + from) <
                             std::min(underlineEnd, placed.firstByte + to);
                    });
      } else {
        std::shared_ptr<const Shape> shape =
            shapeOf(placed.firstByte, placed.endByte, takesRightToLeft, false);
        line->rightToLeft = isRightToLeft(static_cast<PangoDirection>(
            pango_layout_get_line_readonly(shape->layout.get(), 0)->resolved_dir));
        line->width = shape->width;
        line->height = shape->height;
        line->pieces.push_back({std::move(shape), 0, length, 0, 0});
      }
      placed.line = std::move(line);
      if (!key.empty() && !placed.line->underlined) cache->store_->add(std::move(key), placed.line);
    }
    placed.top = top;
    top += placed.line->height;
    width_ = std::max(width_, placed.line->width);
  }
  height_ = top;
}

void EditTextLayout::placePieces(Line& line, std::string_view text, const Line* old,
                                 std::string_view oldText, const ShapePiece& shape,
                                 const std::function<bool(int32_t, int32_t)>& underlined) {
  const auto length = static_cast<int32_t>(text.size());
  // The pieces of the old line before the edit and after it, where they still begin at a
  // place a piece may.
  std::vector<Line::Piece> head, tail;
  if (old) {
    const auto oldLength = static_cast<int32_t>(oldText.size());
    const int32_t shorter = std::min(length, oldLength);
    int32_t prefix = 0;
    while (prefix < shorter && text[prefix] == oldText[prefix]) ++prefix;
    int32_t suffix = 0;
    while (suffix < shorter - prefix &&
           text[length - 1 - suffix] == oldText[oldLength - 1 - suffix])
      ++suffix;
    // A boundary stays where a piece may begin, or where the line had nowhere to break.
    const auto stays = [&](int32_t at, bool forced) {
      return breakAt(text, static_cast<std::size_t>(at), line.rightToLeft, line.oneLevel) !=
                 Break::kNone ||
             (forced && isCharacterStart(text, at));
    };
    for (std::size_t k = 0; k < old->pieces.size(); ++k) {
      const Line::Piece& piece = old->pieces[k];
      if (piece.endByte > prefix || piece.shape->underlined) break;
      if (piece.endByte < length &&
          !stays(piece.endByte, k + 1 < old->pieces.size() && old->pieces[k + 1].forcedStart))
        break;
      head.push_back(piece);
    }
    const int32_t headEnd = head.empty() ? 0 : head.back().endByte;
    for (auto it = old->pieces.rbegin(); it != old->pieces.rend(); ++it) {
      Line::Piece piece = *it;
      if (piece.firstByte < oldLength - suffix || piece.shape->underlined) break;
      piece.firstByte += length - oldLength;
      piece.endByte += length - oldLength;
      if (piece.firstByte < headEnd) break;
      tail.push_back(piece);
    }
    // The first of the tail must begin where a piece may, now that the text before it changed.
    while (!tail.empty() && tail.back().firstByte > 0 &&
           !stays(tail.back().firstByte, tail.back().forcedStart))
      tail.pop_back();
    std::reverse(tail.begin(), tail.end());
  }
  const int32_t from = head.empty() ? 0 : head.back().endByte;
  const int32_t to = tail.empty() ? length : tail.front().firstByte;
  // The first new piece begins where the first old piece after the head did.
  const bool fromForced = !head.empty() && head.size() < old->pieces.size() &&
                          old->pieces[head.size()].forcedStart;
  line.pieces = std::move(head);
  if (from < to) {
    std::vector<PieceStart> starts =
        pieceStarts(text, from, to, line.rightToLeft, line.oneLevel, kPieceBytes);
    starts.front().forced = fromForced;
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const int32_t end = k + 1 < starts.size() ? starts[k + 1].at : to;
      line.pieces.push_back({nullptr, starts[k].at, end, 0, 0, starts[k].forced});
    }
  }
  line.pieces.insert(line.pieces.end(), tail.begin(), tail.end());
  // A kept piece is laid out again when the composition's underline reaches it now.
  int ascent = 0, descent = 0;
  for (Line::Piece& piece : line.pieces) {
    if (!piece.shape || underlined(piece.firstByte, piece.endByte))
      piece.shape = shape(piece.firstByte, piece.endByte);
    line.underlined = line.underlined || piece.shape->underlined;
    ascent = std::max(ascent, piece.shape->baseline);
    descent = std::max(descent, piece.shape->height - piece.shape->baseline);
    line.width += piece.shape->width;
  }
  line.height = ascent + descent;
  // Side by side from the left edge, or right to left from the right one.
  int x = 0;
  for (Line::Piece& piece : line.pieces) {
    piece.dy = ascent - piece.shape->baseline;
    piece.x = line.rightToLeft ? line.width - x - piece.shape->width : x;
    x += piece.shape->width;
  }
}

Resource::TextLayout::Metrics EditTextLayout::metrics() const {
  constexpr float kMaxSide = 65536.0f;
  return {std::min(pixels(width_), kMaxSide), std::min(pixels(height_), kMaxSide)};
}

int32_t EditTextLayout::byteOf(int32_t index) const {
  if (entries_ == 0) return 0;
  return byteOfUnit_[std::clamp(index, 0, entries_ - 1)];
}

int32_t EditTextLayout::indexOf(int32_t byte) const {
  const int32_t* const begin = byteOfUnit_.get();
  const int32_t* const found = std::lower_bound(begin, begin + entries_, byte);
  if (found == begin + entries_) return entries_ - 1;
  return static_cast<int32_t>(found - begin);
}

const EditTextLayout::PlacedLine& EditTextLayout::lineOfIndex(int32_t index) const {
  // The last line that starts at or before the index: an index on a line's LF is its end.
  const auto after = std::upper_bound(
      lines_.begin(), lines_.end(), index,
      [](int32_t value, const PlacedLine& line) { return value < line.firstUnit; });
  return after == lines_.begin() ? lines_.front() : *(after - 1);
}

const EditTextLayout::PlacedLine& EditTextLayout::lineAtY(int y) const {
  // Above the text is its first line, below it its last.
  const auto after = std::upper_bound(
      lines_.begin(), lines_.end(), y,
      [](int value, const PlacedLine& line) { return value < line.top; });
  return after == lines_.begin() ? lines_.front() : *(after - 1);
}

int EditTextLayout::xOffset(const PlacedLine& placed) const {
  return placed.line->rightToLeft ? width_ - placed.line->width : 0;
}

EditTextLayout::Box EditTextLayout::hitTestTextPosition(int32_t index) const {
  if (lines_.empty()) return {};
  const PlacedLine& placed = lineOfIndex(index);
  const int32_t byte = byteOf(index) - placed.firstByte;
  const Line::Piece& piece = placed.line->pieceOfByte(byte);
  PangoRectangle rect{};
  pango_layout_index_to_pos(piece.shape->layout.get(), byte - piece.firstByte, &rect);
  Box box = boxOf(rect, xOffset(placed) + piece.x, placed.top);
  if (placed.line->pieced) {
    // The line's end stands at its right edge, as one layout of the line puts it whatever
    // its direction.
    if (byte == placed.endByte - placed.firstByte && rect.x == piece.shape->width)
      box.left = pixels(xOffset(placed) + placed.line->width);
    // As high as the line, as in one layout of it.
    box.top = pixels(placed.top);
    box.height = pixels(placed.line->height);
  }
  return box;
}

EditTextLayout::PointHit EditTextLayout::hitTestPoint(float x, float y) const {
  PointHit hit;
  if (lines_.empty()) return hit;
  const PlacedLine& placed = lineAtY(static_cast<int>(y * PANGO_SCALE));
  const int lineX = static_cast<int>(x * PANGO_SCALE) - xOffset(placed);
  const Line::Piece& piece = placed.line->pieceAtX(lineX);
  int local = 0, trailing = 0;
  pango_layout_line_x_to_index(pango_layout_get_line_readonly(piece.shape->layout.get(), 0),
                               lineX - piece.x, &local, &trailing);
  const int byte = placed.firstByte + piece.firstByte + local;
  hit.index = indexOf(byte);
  if (trailing > 0 && static_cast<std::size_t>(byte) < utf8_.size()) {
    const char* start = utf8_.c_str() + byte;
    const char* next = start;
    for (int i = 0; i < trailing && static_cast<std::size_t>(next - utf8_.c_str()) < utf8_.size();
         ++i)
      next = g_utf8_next_char(next);
    hit.trailing = true;
    hit.trailingLength = indexOf(static_cast<int32_t>(next - utf8_.c_str())) - hit.index;
  }
  return hit;
}

std::vector<EditTextLayout::Box> EditTextLayout::hitTestTextRange(int32_t from, int32_t to) const {
  std::vector<Box> boxes;
  const int fromByte = byteOf(from), toByte = byteOf(to);
  if (fromByte >= toByte || lines_.empty()) return boxes;
  for (auto it = lines_.begin() + (&lineOfIndex(from) - lines_.data());
       it != lines_.end() && it->firstByte < toByte; ++it) {
    const int start = std::max(fromByte, it->firstByte) - it->firstByte;
    const int end = std::min(toByte, it->endByte) - it->firstByte;
    if (start >= end) continue;
    // The line's ranges in Pango units; those of neighbouring pieces that meet are one.
    std::vector<std::pair<int, int>> spans;
    for (const Line::Piece& piece : it->line->pieces) {
      const int pieceStart = std::max(start, piece.firstByte) - piece.firstByte;
      const int pieceEnd = std::min(end, piece.endByte) - piece.firstByte;
      if (pieceStart >= pieceEnd) continue;
      int* ranges = nullptr;
      int count = 0;
      pango_layout_line_get_x_ranges(pango_layout_get_line_readonly(piece.shape->layout.get(), 0),
                                     pieceStart, pieceEnd, &ranges, &count);
      for (int i = 0; i < count; ++i) {
        const int left = ranges[2 * i] + piece.x, right = ranges[2 * i + 1] + piece.x;
        if (right <= left) continue;
        if (it->line->pieced && !spans.empty() && spans.back().second == left)
          spans.back().second = right;
        else if (it->line->pieced && !spans.empty() && spans.back().first == right)
          spans.back().first = left;
        else
          spans.emplace_back(left, right);
      }
      g_free(ranges);
    }
    const int offset = xOffset(*it);
    for (const auto& [left, right] : spans)
      boxes.push_back({pixels(left + offset), pixels(it->top), pixels(right - left),
                       pixels(it->line->height)});
  }
  return boxes;
}

void EditTextLayout::drawLines(float top, float bottom, const DrawLine& draw, float left,
                               float right) const {
  if (lines_.empty()) return;
  const int from = static_cast<int>(std::floor(top * PANGO_SCALE));
  const int to = static_cast<int>(std::ceil(bottom * PANGO_SCALE));
  for (auto it = lines_.begin() + (&lineAtY(from) - lines_.data());
       it != lines_.end() && it->top < to; ++it) {
    if (it->top + it->line->height <= from) continue;
    const int offset = xOffset(*it);
    for (const Line::Piece& piece : it->line->pieces) {
      const float x = pixels(offset + piece.x);
      if (it->line->pieced && (x >= right || x + pixels(piece.shape->width) <= left)) continue;
      draw(piece.shape->layout.get(), static_cast<double>(offset + piece.x) / PANGO_SCALE,
           static_cast<double>(it->top + piece.dy) / PANGO_SCALE);
    }
  }
}

int32_t EditTextLayout::pieceCount() const {
  int32_t count = 0;
  for (const PlacedLine& placed : lines_) count += static_cast<int32_t>(placed.line->pieces.size());
  return count;
}

}  // namespace Control
