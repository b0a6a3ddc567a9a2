// The edit control's layout of its text, a layout per line: every hit test and the size give
// what one layout of the whole text gives (left-to-right and right-to-left lines, lines
// without a direction of their own, empty lines, surrogate pairs, tabs), and an edit lays out
// only the lines it changed.
#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/edit_control_support.h"

namespace {

using namespace EditTest;
using Control::EditTextLayout;

class EditTextLayoutTest : public EditFixture {
 protected:
  const Media::TextFormat& format() { return *edit.font->format.get(); }
  // The layouts of the lines drawn for the whole text.
  static std::vector<PangoLayout*> lineLayouts(const EditTextLayout& layout) {
    std::vector<PangoLayout*> lines;
    layout.drawLines(-1e6f, 1e6f, [&](PangoLayout* line, double, double) { lines.push_back(line); });
    return lines;
  }
};

float pixels(int units) { return static_cast<float>(units) / PANGO_SCALE; }

TEST_F(EditTextLayoutTest, LinesStandAndAnswerAsOneLayoutOfTheWholeTextWould) {
  const struct {
    const char* what;
    std::u16string text;
  } cases[] = {
      {"left-to-right lines", u"first line\nsecond, longer line\nthird"},
      {"empty lines and a final line break", u"\n\nab\n\ncd\n"},
      {"a right-to-left line among others", u"abc\n\u05d0\u05d1\u05d2 \u05d3\u05d4\nxyz long line"},
      {"lines without a direction take the one above", u"\u05d0\u05d1\n123\n\nabc\n456"},
      {"leading lines without a direction take the text's first", u"12\n--\n\u05d0\u05d1\u05d2\nabc"},
      {"surrogate pairs and tabs", u"a\U0001F600b\n\tc\td\n\U0001F600"},
      {"a paragraph separator", u"ab\u2029cd\nef"},
      {"one line", u"just one line"},
      {"no text", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const EditTextLayout lines(format(), c.text);
    const auto whole = Resource::TextLayout::create(format(), lines.utf8());
    const Resource::TextLayout::Metrics size = Resource::TextLayout::getMetrics(whole.get());
    EXPECT_EQ(lines.metrics().width, size.width);
    EXPECT_EQ(lines.metrics().height, size.height);

    // UTF-16 index -> byte, as the edit counts them.
    std::vector<int> byteOf;
    {
      int byte = 0;
      for (std::size_t i = 0; i < c.text.size(); ++i) {
        byteOf.push_back(byte);
        const char16_t unit = c.text[i];
        if (unit >= 0xd800 && unit <= 0xdbff) {
          byteOf.push_back(byte);
          byte += 4;
          ++i;
        } else {
          byte += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        }
      }
      byteOf.push_back(byte);
    }
    for (std::size_t index = 0; index < byteOf.size(); ++index) {
      PangoRectangle rect{};
      pango_layout_index_to_pos(whole.get(), byteOf[index], &rect);
      const EditTextLayout::Box box = lines.hitTestTextPosition(static_cast<int32_t>(index));
      EXPECT_EQ(box.left, pixels(std::min(rect.x, rect.x + rect.width))) << index;
      EXPECT_EQ(box.top, pixels(rect.y)) << index;
      EXPECT_EQ(box.height, pixels(rect.height)) << index;
    }
    // Points over the text, left of it, right of it, above and below it.
    for (float y = -10.0f; y < size.height + 10.0f; y += 3.0f) {
      for (float x = -10.0f; x < size.width + 10.0f; x += 4.0f) {
        int byte = 0, trailing = 0;
        pango_layout_xy_to_index(whole.get(), static_cast<int>(x * PANGO_SCALE),
                                 static_cast<int>(y * PANGO_SCALE), &byte, &trailing);
        const EditTextLayout::PointHit hit = lines.hitTestPoint(x, y);
        EXPECT_EQ(byteOf[hit.index], byte) << x << ", " << y;
        EXPECT_EQ(hit.trailing, trailing > 0) << x << ", " << y;
      }
    }
    // The selection's boxes of the whole text and of a part of it.
    const int32_t length = static_cast<int32_t>(c.text.size());
    for (const auto& [from, to] : {std::pair<int32_t, int32_t>{0, length}, {1, length - 1}}) {
      if (from >= to) continue;
      const int fromByte = byteOf[from], toByte = byteOf[to];
      std::vector<float> wholeBoxes;
      PangoLayoutIter* iter = pango_layout_get_iter(whole.get());
      do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        const int start = std::max(fromByte, line->start_index);
        const int end = std::min(toByte, line->start_index + line->length);
        if (start >= end) continue;
        PangoRectangle logical{};
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        int* ranges = nullptr;
        int count = 0;
        pango_layout_line_get_x_ranges(line, start, end, &ranges, &count);
        for (int i = 0; i < count; ++i)
          if (ranges[2 * i + 1] > ranges[2 * i])
            wholeBoxes.insert(wholeBoxes.end(),
                              {pixels(ranges[2 * i]), pixels(logical.y),
                               pixels(ranges[2 * i + 1] - ranges[2 * i]), pixels(logical.height)});
        g_free(ranges);
      } while (pango_layout_iter_next_line(iter));
      pango_layout_iter_free(iter);
      std::vector<float> lineBoxes;
      for (const EditTextLayout::Box& box : lines.hitTestTextRange(from, to))
          lineBoxes.insert(lineBoxes.end(), {box.left, box.top, box.width, box.height});
      EXPECT_EQ(lineBoxes, wholeBoxes) << from << " to " << to;
    }
  }
}

TEST_F(EditTextLayoutTest, AnEditLaysOutOnlyTheLinesItChanged) {
  std::u16string text;
  for (int line = 0; line < 200; ++line) text += u"-- a line of a long script\n";
  const EditTextLayout before(format(), text);
  const std::vector<PangoLayout*> old = lineLayouts(before);
  ASSERT_EQ(old.size(), 201u);

  const struct {
    const char* what;
    std::size_t at;        // where the edit is, in UTF-16 units
    std::u16string typed;  // inserted there
    std::size_t newLines;  // lines of the result not kept from before
  } cases[] = {
      {"a key in the middle", 100 * 27 + 5, u"x", 1},
      {"a key at the end", text.size(), u"x", 1},
      {"a line break", 50 * 27 + 3, u"\n", 2},
      {"a pasted block of lines", 10 * 27, u"one\ntwo\nthree", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string edited = text;
    edited.insert(c.at, c.typed);
    const EditTextLayout after(format(), edited, &before);
    const std::vector<PangoLayout*> now = lineLayouts(after);
    const std::set<PangoLayout*> kept(old.begin(), old.end());
    std::size_t laidOut = 0;
    for (PangoLayout* line : now) laidOut += kept.count(line) == 0;
    EXPECT_EQ(laidOut, c.newLines);
    // And it stands as a fresh layout of the edited text does.
    const EditTextLayout fresh(format(), edited);
    EXPECT_EQ(after.metrics().height, fresh.metrics().height);
    const EditTextLayout::Box end = after.hitTestTextPosition(static_cast<int32_t>(c.at + 1));
    const EditTextLayout::Box freshEnd = fresh.hitTestTextPosition(static_cast<int32_t>(c.at + 1));
    EXPECT_EQ(end.left, freshEnd.left);
    EXPECT_EQ(end.top, freshEnd.top);
  }

  // A line without a direction of its own laid out again when the line above turns
  // right-to-left.
  const EditTextLayout digits(format(), u"abc\n123");
  const EditTextLayout turned(format(), u"\u05d0bc\n123", &digits);
  EXPECT_NE(lineLayouts(turned)[1], lineLayouts(digits)[1]);
  EXPECT_EQ(turned.hitTestTextPosition(4).left,
            EditTextLayout(format(), u"\u05d0bc\n123").hitTestTextPosition(4).left);
}

// Two views of one text (or one text shown again) share the layouts of its lines through a
// cache: the second lays out nothing and stands as a fresh layout does. Lines are shared only
// in the same format and direction, never while underlined, and the cache keeps its bounds.
TEST_F(EditTextLayoutTest, LinesInACacheAreLaidOutOnceAndStandAsFreshOnes) {
  std::u16string text;
  for (int line = 0; line < 50; ++line) {
    const std::string number = std::to_string(line);
    text += u"line " + std::u16string(number.begin(), number.end()) + u" " +
            std::u16string(40, u'x') + u"\n";
  }
  text += u"\u05d0\u05d1\u05d2 \u05d3\n123\n\tend \U0001F600";
  EditTextLayout::LineCache cache;
  const EditTextLayout first(format(), text, nullptr, 0, 0, &cache);
  const EditTextLayout second(format(), text, nullptr, 0, 0, &cache);
  const EditTextLayout fresh(format(), text);
  EXPECT_EQ(lineLayouts(second), lineLayouts(first));
  EXPECT_EQ(cache.lines(), static_cast<std::size_t>(first.lineCount()));
  // Shared lines answer as lines laid out anew.
  EXPECT_EQ(second.metrics().width, fresh.metrics().width);
  EXPECT_EQ(second.metrics().height, fresh.metrics().height);
  for (int32_t index = 0; index <= static_cast<int32_t>(text.size()); index += 7) {
    EXPECT_EQ(second.hitTestTextPosition(index).left, fresh.hitTestTextPosition(index).left)
        << index;
    EXPECT_EQ(second.hitTestTextPosition(index).top, fresh.hitTestTextPosition(index).top)
        << index;
  }

  const auto larger = Resource::TextFormat::create(format().family, format().size * 2);
  const struct {
    const char* what;
    std::u16string before, after;  // laid out in turn through the cache
    const Media::TextFormat* afterFormat;
    int32_t underlineTo;  // of `after`, from its start
    std::size_t line;     // a line of `after` that must not take `before`'s layout
  } cases[] = {
      {"another format", u"same text", u"same text", larger.get(), 0, 0},
      {"a line without a direction under another direction", u"abc\n123", u"\u05d0bc\n123",
       &format(), 0, 1},
      {"an underlined line", u"composed", u"composed", &format(), 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditTextLayout::LineCache own;
    const EditTextLayout before(format(), c.before, nullptr, 0, 0, &own);
    const EditTextLayout after(*c.afterFormat, c.after, nullptr, 0, c.underlineTo, &own);
    EXPECT_NE(lineLayouts(after)[c.line], lineLayouts(before)[c.line]);
    const EditTextLayout alone(*c.afterFormat, c.after, nullptr, 0, c.underlineTo);
    EXPECT_EQ(after.metrics().width, alone.metrics().width);
    EXPECT_EQ(after.hitTestTextPosition(static_cast<int32_t>(c.after.size())).left,
              alone.hitTestTextPosition(static_cast<int32_t>(c.after.size())).left);
    // An underlined line is not kept for others.
    const EditTextLayout plain(*c.afterFormat, c.after, nullptr, 0, 0, &own);
    if (c.underlineTo > 0) EXPECT_NE(lineLayouts(plain)[c.line], lineLayouts(after)[c.line]);
  }

  // The bounds: in lines, and in bytes of the lines' text (a longer line is not kept).
  EditTextLayout::LineCache fewLines(std::size_t{1} << 20, 10);
  const EditTextLayout many(format(), text, nullptr, 0, 0, &fewLines);
  EXPECT_EQ(fewLines.lines(), 10u);
  EditTextLayout::LineCache fewBytes(300, 1000);
  const EditTextLayout bytes(format(), text, nullptr, 0, 0, &fewBytes);
  EXPECT_LE(fewBytes.bytes(), 300u);
  EXPECT_GT(fewBytes.lines(), 0u);
  EditTextLayout::LineCache tooLong(20, 1000);
  const EditTextLayout longLine(format(), u"a line longer than twenty bytes", nullptr, 0, 0,
                                &tooLong);
  EXPECT_EQ(tooLong.lines(), 0u);
  // A line laid out in pieces keeps them from its last layout instead.
  EditTextLayout::LineCache roomy;
  const EditTextLayout pieced(format(), std::u16string(3 * EditTextLayout::kPieceBytes, u'w'),
                              nullptr, 0, 0, &roomy);
  EXPECT_GT(pieced.pieceCount(), 1);
  EXPECT_EQ(roomy.lines(), 0u);
}

}  // namespace

namespace {

using namespace EditTest;
using Control::EditTextLayout;

// A very long line laid out in pieces: against one layout of the whole line.
class EditTextPiecesTest : public EditTextLayoutTest {
 protected:
  // The x (pixels) each of the line's layouts is drawn at.
  static std::vector<double> pieceXs(const EditTextLayout& layout) {
    std::vector<double> xs;
    layout.drawLines(-1e6f, 1e6f, [&](PangoLayout*, double x, double) { xs.push_back(x); });
    return xs;
  }
};

// `word` repeated to a line of more than `bytes` bytes.
std::u16string lineOf(const std::u16string& word, std::size_t bytes, std::size_t bytesPerWord) {
  std::u16string line;
  for (std::size_t made = 0; made <= bytes; made += bytesPerWord) line += word;
  return line;
}

// UTF-16 index -> UTF-8 byte; both units of a surrogate pair stand at the pair's first byte.
std::vector<int> bytesOf(const std::u16string& text) {
  std::vector<int> byteOf;
  int byte = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    byteOf.push_back(byte);
    if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.size()) {
      byteOf.push_back(byte);
      byte += 4;
      ++i;
      continue;
    }
    byte += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
  }
  byteOf.push_back(byte);
  return byteOf;
}

TEST_F(EditTextPiecesTest, ALongLineInPiecesAnswersAsOneLayoutOfItWould) {
  const struct {
    const char* what;
    std::u16string text;
    bool pieced;
  } cases[] = {
      {"words", lineOf(u"word, other words; ", 5000, 19), true},
      {"right-to-left words", lineOf(u"\u05d0\u05d1\u05d2 \u05d3\u05d4 ", 5000, 12), true},
      {"left-to-right words with right-to-left ones",
       lineOf(u"abc \u05d0\u05d1\u05d2 12 \u05d3\u05d4 def ", 5000, 25), true},
      {"right-to-left words with left-to-right ones and numbers",
       lineOf(u"\u05d0\u05d1 abc 12 (\u05d2) def \u05d3 ", 5000, 27), true},
      {"Latin letters without a space", lineOf(u"xyzzy", 10000, 5), true},
      {"CJK text without a space", lineOf(u"\u65e5\u672c\u8a9e\u306e\u6587", 10000, 15), true},
      {"an explicit embedding: whole", u"\u202b" + lineOf(u"ab \u05d0 ", 5000, 6), false},
      {"digits and spaces only", lineOf(u"12 ", 5000, 3), true},
      {"symbols only", lineOf(u"=-", 5000, 2), true},
      {"emoji joined into families, and spaces",
       lineOf(u"\U0001F468\u200D\U0001F469\u200D\U0001F467 ", 5000, 19), true},
      {"symbols in a right-to-left line", u"\u05d0" + lineOf(u"=-", 5000, 2), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const EditTextLayout pieces(format(), c.text);
    const std::vector<double> xs = pieceXs(pieces);
    EXPECT_EQ(xs.size() > 1, c.pieced) << xs.size();
    const auto whole = Resource::TextLayout::create(format(), pieces.utf8());
    const Resource::TextLayout::Metrics size = Resource::TextLayout::getMetrics(whole.get());
    EXPECT_EQ(pieces.metrics().width, size.width);
    EXPECT_EQ(pieces.metrics().height, size.height);

    // The caret at every few characters and at each side of every piece boundary.
    const std::vector<int> byteOf = bytesOf(c.text);
    std::vector<float> boundaries;
    for (double x : xs) boundaries.push_back(static_cast<float>(x));
    for (std::size_t index = 0; index < byteOf.size(); ++index) {
      PangoRectangle rect{};
      pango_layout_index_to_pos(whole.get(), byteOf[index], &rect);
      const float left = pixels(std::min(rect.x, rect.x + rect.width));
      bool near = index % 29 == 0 || index + 1 == byteOf.size();
      for (float x : boundaries) near = near || std::abs(left - x) < 12.0f;
      if (!near) continue;
      const EditTextLayout::Box box = pieces.hitTestTextPosition(static_cast<int32_t>(index));
      EXPECT_EQ(box.left, left) << index;
      EXPECT_EQ(box.top, pixels(rect.y)) << index;
      EXPECT_EQ(box.height, pixels(rect.height)) << index;
    }
    // Points every few pixels, around each boundary, and beyond both ends; a click's caret
    // is the one the whole line gives.
    std::vector<float> points{-10.0f, size.width + 10.0f};
    for (float x = 0.0f; x < size.width; x += 61.0f) points.push_back(x);
    for (float at : boundaries)
      for (float dx = -6.0f; dx <= 6.0f; dx += 0.5f) points.push_back(at + dx);
    for (float x : points) {
      int byte = 0, trailing = 0;
      pango_layout_xy_to_index(whole.get(), static_cast<int>(x * PANGO_SCALE), 5 * PANGO_SCALE,
                               &byte, &trailing);
      const EditTextLayout::PointHit hit = pieces.hitTestPoint(x, 5.0f);
      EXPECT_EQ(byteOf[hit.index], byte) << x;
      EXPECT_EQ(hit.trailing, trailing > 0) << x;
    }
    // A selection across every boundary covers what it covers in the whole line.
    const auto length = static_cast<int32_t>(c.text.size());
    for (const auto& [from, to] : {std::pair<int32_t, int32_t>{0, length}, {3, length - 5}}) {
      int* ranges = nullptr;
      int count = 0;
      pango_layout_line_get_x_ranges(pango_layout_get_line_readonly(whole.get(), 0),
                                     byteOf[from], byteOf[to], &ranges, &count);
      std::vector<std::pair<float, float>> covered;
      for (int i = 0; i < count; ++i)
        if (ranges[2 * i + 1] > ranges[2 * i])
          covered.emplace_back(pixels(ranges[2 * i]), pixels(ranges[2 * i + 1]));
      g_free(ranges);
      std::vector<std::pair<float, float>> boxes;
      for (const EditTextLayout::Box& box : pieces.hitTestTextRange(from, to)) {
        EXPECT_EQ(box.top, 0.0f);
        EXPECT_EQ(box.height, size.height);
        boxes.emplace_back(box.left, box.left + box.width);
      }
      // (The whole line may split a range where its runs meet; the pieces where they do.)
      const auto merged = [](std::vector<std::pair<float, float>> spans) {
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<float, float>> out;
        for (const auto& span : spans) {
          if (!out.empty() && out.back().second >= span.first)
            out.back().second = std::max(out.back().second, span.second);
          else
            out.push_back(span);
        }
        return out;
      };
      EXPECT_EQ(merged(boxes), merged(covered)) << from << " to " << to;
    }
  }
}

TEST_F(EditTextPiecesTest, AKeyInALongLineLaysOutOnlyThePieceItChanged) {
  const std::u16string text = lineOf(u"word, other words; ", 20000, 19);
  const EditTextLayout before(format(), text);
  const std::vector<PangoLayout*> old = lineLayouts(before);
  ASSERT_GT(old.size(), 5u);
  const struct {
    const char* what;
    std::size_t at;
    std::size_t erased;
    std::u16string typed;
    std::size_t newPieces;  // at most
  } cases[] = {
      {"a key at the end", text.size(), 0, u"x", 1},
      {"a key in the middle", text.size() / 2, 0, u"x", 2},
      {"a space at the start", 0, 0, u" ", 2},
      {"a word erased in the middle", text.size() / 3, 5, u"", 2},
      {"a line break in the middle", text.size() / 2 + 3, 0, u"\n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string edited = text;
    edited.replace(c.at, c.erased, c.typed);
    const EditTextLayout after(format(), edited, &before);
    const std::set<PangoLayout*> kept(old.begin(), old.end());
    std::size_t laidOut = 0;
    for (PangoLayout* piece : lineLayouts(after)) laidOut += kept.count(piece) == 0;
    EXPECT_LE(laidOut, c.newPieces);
    // And it answers as a fresh layout of the edited text does.
    const EditTextLayout fresh(format(), edited);
    EXPECT_EQ(after.metrics().width, fresh.metrics().width);
    EXPECT_EQ(after.metrics().height, fresh.metrics().height);
    for (std::size_t index : {c.at, c.at + 1, edited.size() / 4, edited.size()}) {
      const auto at = static_cast<int32_t>(std::min(index, edited.size()));
      EXPECT_EQ(after.hitTestTextPosition(at).left, fresh.hitTestTextPosition(at).left) << at;
      EXPECT_EQ(after.hitTestTextPosition(at).top, fresh.hitTestTextPosition(at).top) << at;
    }
  }
  // Typed on and on at the end, the last piece is broken again: no piece grows past about
  // twice the piece's length.
  EditTextLayout typing = before;
  std::u16string grown = text;
  for (int key = 0; key < 3000; ++key) {
    grown += key % 6 == 5 ? u' ' : u'z';
    typing = EditTextLayout(format(), grown, &typing);
  }
  EXPECT_GE(typing.pieceCount(), static_cast<int32_t>(old.size()) + 1);
  EXPECT_EQ(typing.hitTestTextPosition(static_cast<int32_t>(grown.size())).left,
            EditTextLayout(format(), grown).hitTestTextPosition(
                static_cast<int32_t>(grown.size())).left);
}

// A long line with nowhere it reads the same across a break (one letter under thousands of
// marks, direction marks alone) is broken at a character all the same: a key at its end lays
// out one piece again, not the line (which held the window seconds a key).
TEST_F(EditTextPiecesTest, ALineWithNowhereToBreakIsBrokenAllTheSame) {
  std::u16string marks = u"e";
  for (int i = 0; i < 20000; ++i) marks += u'\u0301';
  std::u16string directions = u"x";
  for (int i = 0; i < 10000; ++i) directions += u"\u200f\u200e";
  for (const auto& [what, text] : {std::pair{"marks on one letter", marks},
                                   std::pair{"direction marks alone", directions}}) {
    SCOPED_TRACE(what);
    const EditTextLayout before(format(), text);
    const std::size_t bytes = before.utf8().size();
    // No piece longer than about twice a piece's length.
    EXPECT_GE(static_cast<std::size_t>(before.pieceCount()),
              bytes / (2 * EditTextLayout::kPieceBytes + 4));
    const std::vector<PangoLayout*> old = lineLayouts(before);
    std::u16string edited = text + u"z";
    const EditTextLayout after(format(), edited, &before);
    const std::set<PangoLayout*> kept(old.begin(), old.end());
    std::size_t laidOut = 0;
    for (PangoLayout* piece : lineLayouts(after)) laidOut += kept.count(piece) == 0;
    EXPECT_LE(laidOut, 1u) << "a key at the end lays out its piece alone";
    // The text is the one given, and the caret goes on to the right to the end.
    const EditTextLayout fresh(format(), edited);
    EXPECT_EQ(after.utf8(), fresh.utf8());
    const auto end = static_cast<int32_t>(edited.size());
    EXPECT_EQ(after.hitTestTextPosition(end).left, fresh.hitTestTextPosition(end).left);
    EXPECT_GT(after.hitTestTextPosition(end).left, after.hitTestTextPosition(1).left);
  }
}

// A key at the start of a long line of symbols, emoji or digits (no letter to break at) lays
// out the piece it changed, not the line: each key held the window for seconds.
TEST_F(EditTextPiecesTest, AKeyAtTheStartOfALineOfNonLettersLaysOutOnlyThePiecesNearIt) {
  const struct {
    const char* what;
    std::u16string text;
  } cases[] = {
      {"symbols", lineOf(u"=-", 40000, 2)},
      {"emoji joined into families", lineOf(u"\U0001F468\u200D\U0001F469\u200D\U0001F467 ", 40000, 19)},
      {"digits and spaces", lineOf(u"12345 67890 ", 40000, 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const EditTextLayout before(format(), c.text);
    EXPECT_GE(static_cast<std::size_t>(before.pieceCount()),
              before.utf8().size() / (4 * EditTextLayout::kPieceBytes));
    const std::vector<PangoLayout*> old = lineLayouts(before);
    const std::set<PangoLayout*> kept(old.begin(), old.end());
    const std::u16string edited = u"a" + c.text;
    const EditTextLayout after(format(), edited, &before);
    std::size_t laidOut = 0;
    for (PangoLayout* piece : lineLayouts(after)) laidOut += kept.count(piece) == 0;
    // Its piece, and the next one where the key moved the place they met.
    EXPECT_LE(laidOut, 2u) << "a key at the start lays out its piece alone";
    const EditTextLayout fresh(format(), edited);
    for (const auto index : {int32_t{1}, static_cast<int32_t>(edited.size())})
      EXPECT_EQ(after.hitTestTextPosition(index).left, fresh.hitTestTextPosition(index).left);
  }
}

TEST_F(EditTextPiecesTest, ACompositionInALongLineUnderlinesOnlyItsPieceAndDrawsOnlyVisibleOnes) {
  const std::u16string text = lineOf(u"word, other words; ", 20000, 19);
  const EditTextLayout plain(format(), text);
  const auto end = static_cast<int32_t>(text.size());
  const EditTextLayout composed(format(), text, &plain, end - 3, end);
  EXPECT_EQ(composed.underlined(), (std::pair<int32_t, int32_t>{end - 3, end}));
  const std::vector<PangoLayout*> before = lineLayouts(plain), after = lineLayouts(composed);
  ASSERT_EQ(before.size(), after.size());
  std::size_t changed = 0;
  for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
  EXPECT_EQ(changed, 1u);
  EXPECT_NE(before.back(), after.back());
  // Only the pieces over a window's width are drawn.
  int drawn = 0;
  plain.drawLines(0.0f, 10.0f, [&](PangoLayout*, double, double) { ++drawn; }, 100.0f, 300.0f);
  EXPECT_EQ(drawn, 1);
}

// A line with nowhere to break, broken all the same, still shows and answers as one layout of
// it: no run of the other direction, or of digits in a right-to-left line, is split into
// pieces that put its halves in the wrong order; the caret stands where one layout of the
// line puts it, so that a click lands where the user sees the character.
TEST_F(EditTextPiecesTest, ALineBrokenWhereItHadNowhereToBreakStandsAsOneLayoutOfIt) {
  const struct {
    const char* what;
    std::u16string text;
  } cases[] = {
      // (Thousands of marks on one letter are broken too, and the marks cut from their
      // letter drawn on their own: ALineWithNowhereToBreakIsBrokenAllTheSame.)
      {"direction marks alone", u"x" + lineOf(u"\u200f\u200e", 12000, 6)},
      {"digits and spaces in a right-to-left line", u"\u05d0 " + lineOf(u"12345 ", 9000, 6)},
      {"a word of the other direction", u"a " + lineOf(u"\u05d0\u05d1\u05d2", 9000, 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const EditTextLayout pieces(format(), c.text);
    const auto whole = Resource::TextLayout::create(format(), pieces.utf8());
    EXPECT_EQ(pieces.metrics().width, Resource::TextLayout::getMetrics(whole.get()).width);
    const std::vector<int> byteOf = bytesOf(c.text);
    int away = 0;
    float most = 0.0f;
    for (std::size_t index = 0; index < byteOf.size(); ++index) {
      PangoRectangle rect{};
      pango_layout_index_to_pos(whole.get(), byteOf[index], &rect);
      const float x = pixels(std::min(rect.x, rect.x + rect.width));
      const float off =
          std::abs(pieces.hitTestTextPosition(static_cast<int32_t>(index)).left - x);
      most = std::max(most, off);
      away += off > 1.0f;
    }
    EXPECT_EQ(away, 0) << "carets away from one layout's, by up to " << most << " px";
  }
}

}  // namespace
