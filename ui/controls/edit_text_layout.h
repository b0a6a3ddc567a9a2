#pragma once
// The laid-out text of an edit control: its UTF-16 text laid out with a text format, and the
// hit tests the edit needs for its caret and selection, all in UTF-16 indices (the layouts
// themselves count UTF-8 bytes).
//
// Each line (lines break at LF only; nothing wraps) has a layout of its own, stacked below
// the one before, and a line whose text is unchanged keeps the layout it had: a key in a
// long text lays out the line it changed, not the whole text. The lines stand where one
// layout of the whole text would put them, right-to-left lines aligned right as there.
//
// A very long line is laid out in pieces side by side, each a layout of its own, broken only
// where the pieces read as the whole line does: after a space before a letter of the line's
// own direction (or, lacking spaces, between two Latin letters or two CJK characters of a
// left-to-right line), and never in a line with explicit direction marks. A stretch of a line
// with nowhere to break (a letter under thousands of marks, direction marks alone) is broken
// all the same where no run of the other direction or of digits is cut (marks cut from their
// letter are then drawn on their own). A key in such a line lays out again the piece it
// changed, so that its cost does not grow with the line.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gpu/text/text_format.h"

namespace Control {

class EditTextLayout {
 public:
  // A box in text coordinates (pixels from the text's top-left corner).
  struct Box {
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
  };
  // What a point falls on: the index of the character there, and whether it lies on the
  // character's trailing half (then the caret belongs after the character).
  struct PointHit {
    int32_t index = 0;
    bool trailing = false;
    int32_t trailingLength = 0;  // UTF-16 units of that character (two for a surrogate pair)
  };
  // Draws one line's layout with its top-left corner at (x, y) in text coordinates.
  using DrawLine = std::function<void(PangoLayout* line, double x, double y)>;

  // Layouts of lines kept for later layouts of the same lines in the same format: two views
  // of one text (the text window's field and the setting window's row), or a text shown
  // again, take the layouts made before instead of shaping every line anew. Bounded in lines
  // and in bytes of their text; the lines used least lately leave first. A line being
  // composed (underlined) is never kept, nor one long enough to be laid out in pieces. Safe
  // to use from several threads.
  class LineCache {
   public:
    explicit LineCache(std::size_t maxBytes = std::size_t{1} << 20, std::size_t maxLines = 4096);
    ~LineCache();
    LineCache(const LineCache&) = delete;
    LineCache& operator=(const LineCache&) = delete;
    // How many lines and bytes of their text are kept.
    std::size_t lines() const;
    std::size_t bytes() const;

   private:
    friend class EditTextLayout;
    struct Store;
    std::unique_ptr<Store> store_;
  };
  // The cache the program's edit controls share.
  static LineCache& sharedLines();

  EditTextLayout() = default;
  // Lays the text out (no wrapping, at most 65536 pixels on each side). The lines of
  // `previous` (a layout of the same edit) whose text is unchanged are kept, not laid out
  // again; so are the lines `cache` holds, and the lines laid out are left in it.
  // [underlineFrom, underlineTo) is drawn underlined, as text being composed is.
  EditTextLayout(const Media::TextFormat& format, const std::u16string& text,
                 const EditTextLayout* previous = nullptr, int32_t underlineFrom = 0,
                 int32_t underlineTo = 0, LineCache* cache = nullptr);

  // A line longer than twice this many bytes is laid out in pieces of at least this many.
  static constexpr int32_t kPieceBytes = 2048;

  bool empty() const { return lines_.empty(); }
  // The laid-out text as UTF-8.
  const std::string& utf8() const { return utf8_; }
  // The logical size of the laid-out text in pixels.
  Resource::TextLayout::Metrics metrics() const;
  int32_t lineCount() const { return static_cast<int32_t>(lines_.size()); }

  // The box of the character at the index (zero wide at a line end and at the text end).
  Box hitTestTextPosition(int32_t index) const;
  // The character at a point; points beyond the text fall on its nearest line and edge.
  PointHit hitTestPoint(float x, float y) const;
  // The boxes that cover [from, to), one per line piece.
  std::vector<Box> hitTestTextRange(int32_t from, int32_t to) const;
  // The underlined range; empty (0, 0) when nothing is.
  std::pair<int32_t, int32_t> underlined() const { return underlined_; }
  // Draws the lines that reach into [top, bottom) of text coordinates, and of a long line
  // the pieces that reach into [left, right), and no others.
  void drawLines(float top, float bottom, const DrawLine& draw, float left = -kFar,
                 float right = kFar) const;
  // How many layouts the lines are drawn with (a long line's pieces counted each).
  int32_t pieceCount() const;

 private:
  static constexpr float kFar = 1e9f;
  struct Shape;
  struct Line;
  // A line of this text: its layout (which may be shared with the layout it came from) and
  // where it stands in the text and on the page.
  struct PlacedLine {
    std::shared_ptr<const Line> line;
    int32_t firstUnit = 0;  // UTF-16 index of its first character
    int32_t firstByte = 0;  // and the byte it starts at in utf8_
    int32_t endByte = 0;    // the byte after its last character (its LF or the text's end)
    int top = 0;            // Pango units from the text's top
  };

  // Lays out [from, to) of a line in the line's direction.
  using ShapePiece = std::function<std::shared_ptr<const Shape>(int32_t from, int32_t to)>;
  // Breaks a long line into pieces and places them, keeping the pieces of `old` (the line it
  // was, laid out in the same direction, or null) whose text the edit left unchanged, unless
  // `underlined` tells that the underline reaches them now.
  static void placePieces(Line& line, std::string_view text, const Line* old,
                          std::string_view oldText, const ShapePiece& shape,
                          const std::function<bool(int32_t, int32_t)>& underlined);

  int32_t byteOf(int32_t index) const;
  int32_t indexOf(int32_t byte) const;
  const PlacedLine& lineOfIndex(int32_t index) const;
  const PlacedLine& lineAtY(int y) const;
  // Where the line's layout stands from the text's left edge, in Pango units.
  int xOffset(const PlacedLine& placed) const;

  std::string utf8_;
  // The byte each UTF-16 index starts at (one past the end included): entries in all.
  std::shared_ptr<int32_t[]> byteOfUnit_;
  int32_t entries_ = 0;
  std::vector<PlacedLine> lines_;
  std::string family_;  // the format the lines were laid out with
  float size_ = 0.0f;
  int width_ = 0;  // Pango units
  int height_ = 0;
  std::pair<int32_t, int32_t> underlined_{0, 0};
};

}  // namespace Control
