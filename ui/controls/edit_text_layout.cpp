#include "ui/controls/edit_text_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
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

bool isLatinLetter(unsigned char byte) { return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z'; }

bool isCjk(gunichar c) {
  return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30a1 && c <= 0x30fa) ||
         (c >= 0x3400 && c <= 0x4dbf) || (c >= 0x4e00 && c <= 0x9fff) ||
         (c >= 0xf900 && c <= 0xfaff);
}

// How a line may be broken into pieces at a byte: where it breaks best (after a space, next
// to a direction mark), or tightly (between two letters or symbols, when nothing better comes).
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

// The invisible characters that only steer the direction: the direction marks, embeddings,
// overrides and isolates. Nothing is shaped across them.
bool steersDirection(gunichar c) {
  return c == 0x200e || c == 0x200f || c == 0x061c || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069);
}

// An invisible format character (a direction mark, embedding, soft hyphen, zero-width
// space), save the joiners, which shape their neighbours.
bool isInvisible(gunichar c) {
  const bool mayBe = c == 0xad || (c >= 0x600 && c <= 0x8e2) || (c >= 0x180e && c <= 0x206f) ||
                     (c >= 0xfeff && c < 0x110000);
  return mayBe && c != 0x200c && c != 0x200d && g_unichar_type(c) == G_UNICODE_FORMAT;
}

gunichar characterAt(std::string_view text, const char* at) {
  return g_utf8_get_char_validated(at, text.data() + text.size() - at);
}

bool isCharacter(gunichar c) {
  return c != static_cast<gunichar>(-1) && c != static_cast<gunichar>(-2);
}

// Where shaping reaches across neither side of `at`: after a space, between two Latin letters
// or two CJK characters, between two non-letters that join nothing (symbols, digits, emoji,
// spaces), and next to a character that only steers the direction. Whether the line also
// reads the same across it is for its levels to tell.
Break breakAt(std::string_view text, std::size_t at) {
  if (at == 0 || at >= text.size()) return Break::kNone;
  const auto byte = static_cast<unsigned char>(text[at]);
  const auto before = static_cast<unsigned char>(text[at - 1]);
  if ((byte & 0xc0) == 0x80 || byte == '\t') return Break::kNone;  // inside a character
  if (isLatinLetter(byte) && isLatinLetter(before)) return Break::kTight;
  const char* previous = g_utf8_find_prev_char(text.data(), text.data() + at);
  if (!previous) return Break::kNone;
  const gunichar c = characterAt(text, text.data() + at);
  const gunichar last = characterAt(text, previous);
  if (!isCharacter(c) || !isCharacter(last) || joinsNeighbours(c)) return Break::kNone;
  if (before == ' ' || steersDirection(c) || steersDirection(last)) return Break::kSpace;
  if (isPlainNonLetter(last) && isPlainNonLetter(c)) return Break::kTight;
  return isCjk(c) && isCjk(last) ? Break::kTight : Break::kNone;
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
// before `at`) or ahead (from `at`), is a letter; a stretch of marks only as far as the look
// goes counts as one. A line is broken between two letters only where it has nowhere better.
bool isLetterSide(std::string_view text, int32_t at, bool back) {
  constexpr int kMostLooked = 64;
  const char* const begin = text.data();
  const char* const end = text.data() + text.size();
  const char* p = back ? g_utf8_find_prev_char(begin, begin + at) : begin + at;
  for (int looked = 0; p && p < end && looked < kMostLooked; ++looked) {
    const gunichar c = characterAt(text, p);
    if (!isCharacter(c)) return false;
    if (!isMarkLike(c)) return g_unichar_isalpha(c);
    p = back ? g_utf8_find_prev_char(begin, p) : g_utf8_next_char(p);
  }
  return true;
}

// Whether a left-to-right line holds a character that may stand at another level than the
// line's: a letter or digit of a right-to-left script, a right-to-left mark, an embedding,
// override or isolate. Without one, every character reads left to right (digits after the
// line's left-to-right start or letters) and stands at the line's level.
bool turnsAnything(std::string_view text) {
  const char* const end = text.data() + text.size();
  for (const char* p = text.data(); p < end;) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    const gunichar c = characterAt(text, p);
    if (!isCharacter(c)) return true;
    if ((c >= 0x0590 && c <= 0x08ff) || (c >= 0xfb1d && c <= 0xfdff) ||
        (c >= 0xfe70 && c <= 0xfeff) || (c >= 0x10800 && c <= 0x10fff) ||
        (c >= 0x1e800 && c <= 0x1efff) || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
        (c >= 0x2066 && c <= 0x2069))
      return true;
    p = g_utf8_next_char(p);
  }
  return false;
}

// The level each byte of a line stands at in one layout of it laid out in the direction
// told (its characters' bidirectional levels). Invisible format characters take the level of
// the character before them: where they stand does not show.
std::vector<guint8> levelsOf(std::string_view text, bool rightToLeft) {
  std::vector<guint8> levels(text.size(), rightToLeft ? 1 : 0);
  if (text.empty() || (!rightToLeft && !turnsAnything(text))) return levels;
  PangoDirection direction = rightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR;
  std::unique_ptr<guint8, decltype(&g_free)> ofCharacters(
      pango_log2vis_get_embedding_levels(text.data(), static_cast<int>(text.size()),
                                         &direction),
      g_free);
  if (!ofCharacters) return levels;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // Those the line begins with keep their own: they stand where the line begins.
  int known = -1;  // the level of the last visible character
  std::size_t index = 0;
  for (const char* p = begin; p < end; p = g_utf8_next_char(p), ++index) {
    const gunichar c = characterAt(text, p);
    const std::size_t at = static_cast<std::size_t>(p - begin);
    const std::size_t size = static_cast<std::size_t>(g_utf8_next_char(p) - p);
    known = isInvisible(c) && known >= 0 ? known : ofCharacters.get()[index];
    std::fill_n(levels.begin() + at, std::min(size, text.size() - at), known);
  }
  return levels;
}

// The explicit embeddings, overrides and isolates open at each of the bytes asked for (in
// order), as the text of their opening characters: a piece that begins there is laid out
// after them so that its characters stand at the levels they have in the line.
std::vector<std::string> openedAt(std::string_view text, const std::vector<int32_t>& bytes) {
  std::vector<std::string> opened;
  opened.reserve(bytes.size());
  struct Open {
    int32_t at;
    bool isolate;
  };
  std::vector<Open> stack;
  constexpr std::size_t kDeepest = 125;
  std::size_t next = 0;
  const auto take = [&](int32_t upTo) {
    for (; next < bytes.size() && bytes[next] <= upTo; ++next) {
      std::string open;
      for (const Open& o : stack) open.append(text.substr(o.at, 3));
      opened.push_back(std::move(open));
    }
  };
  for (std::size_t at = text.find('\xe2'); at != std::string_view::npos && at + 2 < text.size();
       at = text.find('\xe2', at + 1)) {
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    const bool embedding = second == 0x80 && third >= 0xaa && third <= 0xae && third != 0xac;
    const bool popDirectional = second == 0x80 && third == 0xac;
    const bool isolate = second == 0x81 && third >= 0xa6 && third <= 0xa8;
    const bool popIsolate = second == 0x81 && third == 0xa9;
    if (!embedding && !popDirectional && !isolate && !popIsolate) continue;
    take(static_cast<int32_t>(at));
    if ((embedding || isolate) && stack.size() < kDeepest) {
      stack.push_back({static_cast<int32_t>(at), isolate});
    } else if (popDirectional && !stack.empty() && !stack.back().isolate) {
      stack.pop_back();
    } else if (popIsolate) {
      const auto found = std::find_if(stack.rbegin(), stack.rend(),
                                      [](const Open& o) { return o.isolate; });
      if (found != stack.rend()) stack.erase(std::next(found).base(), stack.end());
    }
  }
  take(std::numeric_limits<int32_t>::max());
  return opened;
}

// Where a piece begins in a line's text, and whether the line had nowhere to break there.
struct PieceStart {
  int32_t at;
  bool forced;
};

// Where pieces begin in [from, to) of a line's text, `from` first, its characters standing at
// `levels`. Each piece is at least `pieceBytes` long, ending at the first space past that, or
// failing one within as much again, at the first place between letters, symbols or CJK
// characters; a stretch with neither (one letter under thousands of marks, direction marks
// alone) is broken past that length between two letters or marks (marks cut from their letter
// are then drawn on their own). A piece is broken only where neither piece reaches below the
// lower of the two levels that meet there: then each stretch of the line at a level or higher
// holds whole pieces, the pieces each laid out alone can be put in the order the line's
// characters are, and they read as the line does. Failing such a place within twice the
// length, the last one of any length is taken (after the marks that open an embedding, where
// a run of the other direction begins). A piece that reaches below the level it may not is
// joined to the one before.
std::vector<PieceStart> piecesIn(std::string_view text, const std::vector<guint8>& levels,
                                 int32_t from, int32_t to, int32_t pieceBytes) {
  std::vector<PieceStart> starts{{from, false}};
  std::vector<int> lowest;   // of each piece before the last
  std::vector<int> floor{0};  // the level each piece may not reach below
  int here = 255;             // the lowest level of the last piece so far
  int32_t fallback = -1;      // the last place to break at, whatever the length
  int fallbackFloor = 0, sinceFallback = 255;
  for (int32_t at = from; at < to; ++at) {
    here = std::min<int>(here, levels[at]);
    while (here < floor.back()) {
      starts.pop_back();
      floor.pop_back();
      here = std::min(here, lowest.back());
      lowest.pop_back();
      fallback = -1;
    }
    sinceFallback = std::min<int>(sinceFallback, levels[at]);
    if (sinceFallback < fallbackFloor) fallback = -1;
    const int32_t next = at + 1;
    if (next >= to) break;
    const int32_t start = starts.back().at;
    const int32_t length = next - start;
    int lower = std::min(levels[at], levels[next]);
    const Break kind =
        lower <= here ? breakAt(text, static_cast<std::size_t>(next)) : Break::kNone;
    if (kind != Break::kNone) {
      fallback = next;
      fallbackFloor = lower;
      sinceFallback = 255;
    }
    if (length < pieceBytes) continue;
    const bool forced = lower <= here && kind == Break::kNone && isCharacterStart(text, next) &&
                        isLetterSide(text, next, true) && isLetterSide(text, next, false);
    bool take = kind == Break::kSpace || (kind == Break::kTight && length >= 2 * pieceBytes) ||
                forced;
    int32_t breakAtByte = next;
    if (!take && length >= 2 * pieceBytes && fallback > start) {
      take = true;
      breakAtByte = fallback;
      lower = fallbackFloor;
    }
    if (!take) continue;
    lowest.push_back(*std::min_element(levels.begin() + start, levels.begin() + breakAtByte));
    floor.push_back(lower);
    starts.push_back({breakAtByte, forced && breakAtByte == next});
    at = breakAtByte - 1;
    here = 255;
    fallback = -1;
  }
  return starts;
}

// Whether pieces starting at `starts` (the first at 0) each keep at or above the lower level
// of each of their edges, and the pieces' lowest levels, in order.
bool piecesHold(const std::vector<int32_t>& starts, const std::vector<guint8>& levels,
                std::vector<guint8>& lowest) {
  lowest.clear();
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const int32_t end = k + 1 < starts.size() ? starts[k + 1] : static_cast<int32_t>(levels.size());
    lowest.push_back(*std::min_element(levels.begin() + starts[k], levels.begin() + end));
  }
  for (std::size_t k = 1; k < starts.size(); ++k) {
    const int lower = std::min(levels[starts[k] - 1], levels[starts[k]]);
    if (lowest[k - 1] < lower || lowest[k] < lower) return false;
  }
  return true;
}

// The same, and the spaces that end the line, which stand at the line's own level whatever
// stands before them, a piece of their own when what is before them stands higher.
std::vector<PieceStart> pieceStarts(std::string_view text, const std::vector<guint8>& levels,
                                    int32_t from, int32_t to, int32_t pieceBytes) {
  const auto length = static_cast<int32_t>(text.size());
  int32_t spaces = to;
  if (to == length) {
    const char* p = text.data() + length;
    while (const char* previous = g_utf8_find_prev_char(text.data() + from, p)) {
      const gunichar c = characterAt(text, previous);
      if (!isCharacter(c) || !(c == '\t' || (c >= 0x2066 && c <= 0x2069) ||
                               g_unichar_type(c) == G_UNICODE_SPACE_SEPARATOR))
        break;
      p = previous;
    }
    spaces = static_cast<int32_t>(p - text.data());
  }
  if (spaces > from && spaces < to && levels[spaces - 1] > levels[spaces]) {
    std::vector<PieceStart> starts = piecesIn(text, levels, from, spaces, pieceBytes);
    starts.push_back({spaces, false});
    return starts;
  }
  return piecesIn(text, levels, from, to, pieceBytes);
}

// The order pieces stand in from the left, their characters' lowest levels told: runs of
// pieces at a level or higher reversed, from the highest level down to the lowest odd one,
// as a line's characters are.
std::vector<std::size_t> visualOrder(const std::vector<guint8>& lowest) {
  std::vector<std::size_t> order(lowest.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (lowest.empty()) return order;
  const int highest = *std::max_element(lowest.begin(), lowest.end());
  const int least = *std::min_element(lowest.begin(), lowest.end());
  for (int level = highest; level >= std::max(1, least | 1); --level) {
    for (std::size_t i = 0; i < order.size();) {
      if (lowest[order[i]] < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < order.size() && lowest[order[j]] >= level) ++j;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                   order.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  return order;
}

}  // namespace

// The layout of a line or of a piece of one, shared by the layouts of an edit while its text
// and the direction it is laid out in stay the same.
struct EditTextLayout::Shape {
  Media::ComResourcePtr<PangoLayout> layout;
  // Laid out between these invisible characters (the embeddings open where a piece of a line
  // begins, and marks that stand for what comes before and after it), so that its own
  // characters stand at the levels they have in the line: its indices come after `before`.
  std::string before;
  std::string after;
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
  // The pieces from the left edge rightwards, as indices into `pieces`.
  std::vector<std::size_t> fromLeft;
  // Laid out in pieces, in the direction told rather than the one the text finds.
  bool pieced = false;
  // Of a line in pieces, the level each byte stands at in one layout of the line.
  std::vector<guint8> levels;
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
    if (fromLeft.empty()) return pieces.front();
    const auto after = std::upper_bound(
        fromLeft.begin(), fromLeft.end(), x,
        [this](int value, std::size_t piece) { return value < pieces[piece].x; });
    return pieces[after == fromLeft.begin() ? fromLeft.front() : *(after - 1)];
  }
};

EditTextLayout::EditTextLayout(const Media::TextFormat& format, const std::u16string& text,
                               const EditTextLayout* previous, int32_t underlineFrom,
                               int32_t underlineTo)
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
      // Strong either way: a piece told its line's direction keeps it whatever it begins with.
      pango_context_set_base_dir(context.get(),
                                 rightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
    }
    return context.get();
  };
  const int underlineStart = underlined_.first < underlined_.second ? byteOf(underlined_.first) : 0;
  const int underlineEnd = underlined_.first < underlined_.second ? byteOf(underlined_.second) : 0;
  // Lays out [from, to) of the text, in the direction it finds or in the one told.
  const auto shapeOf = [&](int32_t from, int32_t to, bool rightToLeft, bool told,
                           std::string before, std::string after) {
    auto shape = std::make_shared<Shape>();
    shape->before = std::move(before);
    shape->after = std::move(after);
    const auto lead = static_cast<int>(shape->before.size());
    shape->layout.reset(pango_layout_new(contextFor(rightToLeft)));
    if (!shape->layout)
      throw System::makeHresultException("Direct2DService::Get().writeFactory->CreateTextLayout",
                                         kPlace, Media::Hresult::kFail);
    PangoLayout* const layout = shape->layout.get();
    pango_layout_set_font_description(layout, format.description.get());
    pango_layout_set_width(layout, -1);  // no wrapping
    if (told) pango_layout_set_auto_dir(layout, FALSE);
    if (shape->before.empty() && shape->after.empty()) {
      pango_layout_set_text(layout, utf8_.data() + from, to - from);
    } else {
      const std::string text = shape->before +
                               utf8_.substr(static_cast<std::size_t>(from),
                                            static_cast<std::size_t>(to - from)) +
                               shape->after;
      pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    }
    const int start = std::max(underlineStart, from);
    const int end = std::min(underlineEnd, to);
    if (start < end) {
      shape->underlined = true;
      std::unique_ptr<PangoAttrList, decltype(&pango_attr_list_unref)> list(
          pango_attr_list_new(), pango_attr_list_unref);
      PangoAttribute* attribute = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
      attribute->start_index = static_cast<guint>(start - from + lead);
      attribute->end_index = static_cast<guint>(end - from + lead);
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

  bool takenRightToLeft = isRightToLeft(first);
  int top = 0;
  for (std::size_t i = 0; i < count; ++i) {
    PlacedLine& placed = lines_[i];
    const bool neutral = own[i] == PANGO_DIRECTION_NEUTRAL;
    if (!neutral) takenRightToLeft = isRightToLeft(own[i]);
    const bool takesRightToLeft = neutral && takenRightToLeft;
    const bool underlined =
        std::max(underlineStart, placed.firstByte) < std::min(underlineEnd, placed.endByte);
    if (kept[i] && !underlined && !kept[i]->underlined &&
        kept[i]->takesRightToLeft == takesRightToLeft) {
      placed.line = std::move(kept[i]);
    } else {
      auto line = std::make_shared<Line>();
      line->own = own[i];
      line->takesRightToLeft = takesRightToLeft;
      line->underlined = underlined;
      const std::string_view lineText = textOf(*this, placed);
      const auto length = static_cast<int32_t>(lineText.size());
      line->rightToLeft = neutral ? takesRightToLeft : isRightToLeft(own[i]);
      if (length > 2 * kPieceBytes) {
        const Line* old = was[i] && was[i]->line->pieced &&
                                  was[i]->line->rightToLeft == line->rightToLeft
                              ? was[i]->line.get()
                              : nullptr;
        line->pieced = placePieces(
            *line, lineText, old, old ? textOf(*previous, *was[i]) : std::string_view(),
            [&](int32_t from, int32_t to, std::string before, std::string after) {
              return shapeOf(placed.firstByte + from, placed.firstByte + to, line->rightToLeft,
                             true, std::move(before), std::move(after));
            },
            [&](int32_t from, int32_t to) {
              return std::max(underlineStart, placed.firstByte + from) <
                     std::min(underlineEnd, placed.firstByte + to);
            });
      }
      if (!line->pieced) {
        std::shared_ptr<const Shape> shape =
            shapeOf(placed.firstByte, placed.endByte, takesRightToLeft, false, {}, {});
        line->rightToLeft = isRightToLeft(static_cast<PangoDirection>(
            pango_layout_get_line_readonly(shape->layout.get(), 0)->resolved_dir));
        line->width = shape->width;
        line->height = shape->height;
        line->pieces.push_back({std::move(shape), 0, length, 0, 0});
      }
      placed.line = std::move(line);
    }
    placed.top = top;
    top += placed.line->height;
    width_ = std::max(width_, placed.line->width);
  }
  height_ = top;
}

namespace {

// Whether the piece's layout puts each of its visible characters at the level `levels` gives
// it in the line.
bool standsAsInTheLine(PangoLayout* layout, int lead, std::string_view text, int32_t from,
                       int32_t to, const std::vector<guint8>& levels) {
  const PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  if (!line) return false;
  for (const GSList* runs = line->runs; runs; runs = runs->next) {
    const auto* run = static_cast<const PangoLayoutRun*>(runs->data);
    const PangoItem* item = run->item;
    const int32_t first = std::max(from, from + item->offset - lead);
    const int32_t end = std::min(to, from + item->offset + item->length - lead);
    for (const char* p = text.data() + first; p < text.data() + end; p = g_utf8_next_char(p)) {
      const auto at = static_cast<std::size_t>(p - text.data());
      if (levels[at] != item->analysis.level && !isInvisible(characterAt(text, p))) return false;
    }
  }
  return true;
}

// A mark of the direction a character at the level reads in. Set before a piece for the
// character before it and after the piece for the one after it, it gives the spaces, symbols
// and digits at the piece's edges the neighbours they have in the line.
const char* markOf(guint8 level) { return level % 2 ? "\u200f" : "\u200e"; }

}  // namespace

bool EditTextLayout::placePieces(Line& line, std::string_view text, const Line* old,
                                 std::string_view oldText, const ShapePiece& shape,
                                 const std::function<bool(int32_t, int32_t)>& underlined) {
  const auto length = static_cast<int32_t>(text.size());
  if (line.levels.empty()) line.levels = levelsOf(text, line.rightToLeft);
  const std::vector<guint8>& levels = line.levels;
  // The pieces of the old line before the edit and after it, where they still begin at a
  // place a piece may and their characters stand at the levels they stood at.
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
      return breakAt(text, static_cast<std::size_t>(at)) != Break::kNone ||
             (forced && isCharacterStart(text, at));
    };
    const auto sameLevels = [&](const Line::Piece& piece, int32_t shift) {
      return std::equal(old->levels.begin() + piece.firstByte,
                        old->levels.begin() + piece.endByte,
                        levels.begin() + piece.firstByte + shift);
    };
    for (std::size_t k = 0; k < old->pieces.size(); ++k) {
      const Line::Piece& piece = old->pieces[k];
      // (The old line's last piece is laid out again with what now follows it.)
      if (piece.endByte > prefix || piece.endByte == oldLength || piece.shape->underlined ||
          !sameLevels(piece, 0))
        break;
      if (piece.endByte < length &&
          !stays(piece.endByte, k + 1 < old->pieces.size() && old->pieces[k + 1].forcedStart))
        break;
      head.push_back(piece);
    }
    const int32_t headEnd = head.empty() ? 0 : head.back().endByte;
    for (auto it = old->pieces.rbegin(); it != old->pieces.rend(); ++it) {
      // (And its first with what now comes before it.)
      if (it->firstByte < oldLength - suffix || it->firstByte == 0 || it->shape->underlined)
        break;
      Line::Piece piece = *it;
      piece.firstByte += length - oldLength;
      piece.endByte += length - oldLength;
      if (piece.firstByte < headEnd || !sameLevels(*it, length - oldLength)) break;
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
  std::vector<PieceStart> starts;
  if (from < to) {
    starts = pieceStarts(text, levels, from, to, kPieceBytes);
    starts.front().forced = fromForced;
  }
  std::vector<Line::Piece> pieces = std::move(head);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const int32_t end = k + 1 < starts.size() ? starts[k + 1].at : to;
    pieces.push_back({nullptr, starts[k].at, end, 0, 0, starts[k].forced});
  }
  pieces.insert(pieces.end(), tail.begin(), tail.end());
  std::vector<int32_t> firsts;
  for (const Line::Piece& piece : pieces) firsts.push_back(piece.firstByte);
  std::vector<guint8> lowest;
  if (!piecesHold(firsts, levels, lowest)) {
    // The edit left no place to meet the pieces kept: the line is broken afresh.
    if (old) return placePieces(line, text, nullptr, {}, shape, underlined);
    return false;
  }
  line.pieces = std::move(pieces);

  // What each piece is laid out between; a kept piece is laid out again when that changed, or
  // when the composition's underline reaches it now.
  const std::vector<std::string> opened = openedAt(text, firsts);
  int ascent = 0, descent = 0;
  for (std::size_t k = 0; k < line.pieces.size(); ++k) {
    Line::Piece& piece = line.pieces[k];
    std::string before = piece.firstByte > 0
                             ? opened[k] + markOf(levels[piece.firstByte - 1])
                             : std::string();
    std::string after = piece.endByte < length ? markOf(levels[piece.endByte]) : "";
    if (!piece.shape || underlined(piece.firstByte, piece.endByte) ||
        piece.shape->before != before || piece.shape->after != after) {
      piece.shape = shape(piece.firstByte, piece.endByte, std::move(before), std::move(after));
      // Where the piece alone does not read as the line does, the line is laid out whole.
      if (!standsAsInTheLine(piece.shape->layout.get(),
                             static_cast<int>(piece.shape->before.size()), text,
                             piece.firstByte, piece.endByte, levels)) {
        line.pieces.clear();
        line.underlined = false;
        line.width = 0;
        return false;
      }
    }
    line.underlined = line.underlined || piece.shape->underlined;
    ascent = std::max(ascent, piece.shape->baseline);
    descent = std::max(descent, piece.shape->height - piece.shape->baseline);
    line.width += piece.shape->width;
  }
  line.height = ascent + descent;
  // Side by side in the order their characters stand in.
  line.fromLeft = visualOrder(lowest);
  int x = 0;
  for (const std::size_t k : line.fromLeft) {
    Line::Piece& piece = line.pieces[k];
    piece.dy = ascent - piece.shape->baseline;
    piece.x = x;
    x += piece.shape->width;
  }
  return true;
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
  pango_layout_index_to_pos(piece.shape->layout.get(),
                            byte - piece.firstByte + static_cast<int>(piece.shape->before.size()),
                            &rect);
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
  // On the invisible characters a piece is laid out between: its own first or last edge.
  local -= static_cast<int>(piece.shape->before.size());
  if (local < 0 || local >= piece.endByte - piece.firstByte) {
    local = std::clamp(local, 0, piece.endByte - piece.firstByte);
    trailing = 0;
  }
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
      const auto lead = static_cast<int>(piece.shape->before.size());
      pango_layout_line_get_x_ranges(pango_layout_get_line_readonly(piece.shape->layout.get(), 0),
                                     pieceStart + lead, pieceEnd + lead, &ranges, &count);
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
