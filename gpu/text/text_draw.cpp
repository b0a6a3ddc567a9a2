/*
 * Walks a UTF-16 text one character at a time and turns it into positions, extents and, when a
 * target is set, drawn glyphs. measure() and draw() both run runPass, which loops over layoutLine
 * and endLine: the first pass records lines, extents and margins, and a later one takes them as
 * given to align and place the same text. So measuring comes first. In individual mode each drawn
 * character also leaves a cell, which splitCharacters cuts from the atlas afterwards. Pen, time
 * and indices are members because the tag parsers change them between characters.
 */
#include "gpu/text/text_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gpu/draw2d/direct2d_service.h"
#include "gpu/draw2d/resource_surface.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"
#include "gpu/text/glyph_painter.h"
#include "system/text.h"

namespace Media {
namespace {

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Rounded edge joins use the shared rounded stroke; without the shared resources (tests of
// the engine alone) an equal style of its own.
const StrokeStyle* roundedStrokeStyle() {
  if (Resource::ResourceService* resources = Resource::ResourceService::instance())
    return resources->strokeStyles().get(Resource::StrokeStyleList::kRound);
  // Static, so the returned pointer stays valid after the call; TextDraw keeps it in
  // edgeStrokeStyle.
  static const StrokeStyle rounded(
      {CapStyle::Round, CapStyle::Round, LineJoin::Round, 1.0f, 0.0f}, {});
  return &rounded;
}

// Pixels for an extent: position tags can move the pen past any image (or to infinity), so
// an extent past what a size holds counts as the largest size.
int32_t pixelsOf(float extent) {
  // Compared as a double because a float cannot hold INT32_MAX exactly. An extent of 12.2 gives 13
  // pixels.
  const double pixels = std::ceil(static_cast<double>(extent));
  // Written as a negation so that NaN gives 0 too, instead of reaching the cast.
  if (!(pixels > 0.0)) return 0;
  return pixels >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(pixels);
}

}  // namespace

TextDraw::~TextDraw() = default;

int32_t TextDraw::imageWidth() const { return pixelsOf(maxWidth + marginLeft + marginRight); }
int32_t TextDraw::imageHeight() const { return pixelsOf(maxHeight + marginTop + marginBottom); }
int32_t TextDraw::atlasImageWidth() const { return pixelsOf(atlasWidth); }
int32_t TextDraw::atlasImageHeight() const { return pixelsOf(atlasHeight); }

void TextDraw::setFont(const std::u16string& family, float size, float edgeWidth, bool fontBold,
                       bool fontItalic) {
  size = std::clamp(size, 1.0f, 1000.0f);
  std::string name = System::utf16ToUtf8(family);
  if (name.empty()) name = Direct2DService::Get().defaultFamilyName();
  fontFace.setFont(name, size, fontBold, fontItalic, vertical);
  currentSize = size;
  currentEdgeWidth = std::max(edgeWidth, 0.0f);
  edgeStrokeStyle = roundedEdge ? roundedStrokeStyle() : nullptr;
  // The shadow lies 5% of the font size to the right and down: size 40 gives 2 pixels.
  shadowOffset = shadowAlpha > 0.0f ? size * 0.05f : 0.0f;
  // Half of the edge stroke falls outside the outline, and one pixel is added to it. An edge of 4
  // with a shadow offset of 2 gives an inner margin of 3 and an outer one of 5; the outer one
  // serves the right and bottom, where the shadow falls.
  innerMargin = currentEdgeWidth * 0.5f + 1.0f;
  outerMargin = innerMargin + shadowOffset;
}

void TextDraw::setColor(const ColorF& color, const ColorF& edgeColor) {
  // Measuring makes no brushes.
  if (!target) return;
  currentColor = color;
  currentEdgeColor = edgeColor;
  fillBrush = std::make_unique<SolidColorBrush>(color);
  ColorF edge = edgeColor;
  // With a shadow on, drawGlyph uses this brush for the shadow, so the shadow's opacity goes into
  // it and not into currentEdgeColor.
  if (shadowAlpha > 0.0f) edge.a *= shadowAlpha;
  edgeBrush = std::make_unique<SolidColorBrush>(edge);
}

void TextDraw::beginLayout() {
  const std::u16string family = baseFamily ? std::u16string(baseFamily) : std::u16string();
  setFont(family, baseSize, baseSize * edgeRatio, bold, italic);
  setColor(baseColor, baseEdgeColor);
  // A speed of 10 makes characters due 0.1 apart; a speed of 0 or less makes them due together,
  // apart from waits.
  characterInterval = displaySpeed > 0.0 ? 1.0 / displaySpeed : 0.0;
  cursor = text ? text : u"";
  textEnd_ = cursor + std::char_traits<char16_t>::length(cursor);
  currentFamily = family;
  penX = penY = penZ = 0.0f;
  // A pass after the measuring one keeps these values. firstVisibleCharacter must survive as well:
  // clear tags met while measuring have set it, and the drawing pass uses it to leave out
  // characters already cleared away.
  if (!measured) {
    maxWidth = maxHeight = 0.0f;
    marginLeft = marginRight = marginTop = marginBottom = 0.0f;
    firstVisibleCharacter = 0;
  }
  // Vertical columns run from right to left. The right edge is known once the text is measured, so
  // the measuring pass starts at 0 and goes into negative x.
  if (vertical) penX = measured ? maxWidth : 0.0f;
  charactersSinceWait = 0;
  characterIndex = 0;
  lineIndex = 0;
  time = 0.0;
  stopped = false;
  unitsSinceStopLook_ = 0;
  atlasY = 0.0f;
  atlasWidth = atlasHeight = 0.0f;
}

void TextDraw::beginLine() {
  // A line recorded by an earlier pass is reused, so its full height and ascent are known before
  // its first character, even if a tag makes the font taller halfway.
  if (lineIndex >= 0 && static_cast<std::size_t>(lineIndex) < lines.size()) {
    const Line& line = lines[static_cast<std::size_t>(lineIndex)];
    lineHeight = line.height;
    lineAscent = line.ascent;
    lineStart = line.start;
    lineExtent = line.extent;
  } else {
    lineHeight = fontFace.lineHeight();
    lineAscent = fontFace.ascent();
    lineStart = 0.0f;
    lineExtent = 0.0f;
  }
  rowX = 0.0f;
  rowHeight = 0.0f;
  const float extent = vertical ? maxHeight : maxWidth;
  float& pen = vertical ? penY : penX;
  pen = lineStart;
  // A recorded extent leaves room to share out: with an extent of 200, a line of 120 and an
  // alignment of 0.5 the pen starts at 40 plus lineStart. While a line is first measured its
  // extent is 0 and the pen stays at lineStart.
  if (lineExtent > 0.0f) pen = (extent - lineExtent) * lineAlignment + lineStart;
}

void TextDraw::growLine() {
  if (fontFace.lineHeight() > lineHeight) {
    // Height and ascent change together, since the ascent is where prepareGlyph puts the baseline
    // that the line's glyphs share.
    lineHeight = fontFace.lineHeight();
    lineAscent = fontFace.ascent();
  }
}

bool TextDraw::stopNow() {
  // While measuring, the count lets every 16th call through to `stop`; with a target set, each
  // call asks.
  if (stopped) return true;
  // A glyph drawn costs far more than a look: the drawing pass looks before every unit.
  if (!stop || (++unitsSinceStopLook_ < kStopLookEvery && !target)) return false;
  unitsSinceStopLook_ = 0;
  stopped = stop();
  return stopped;
}

// Returns true after a line break, with the cursor past it, and false at the text's end or when
// stopped, which ends the pass in runPass.
bool TextDraw::layoutLine() {
  beginLine();
  for (;;) {
    const char16_t unit = *cursor;
    if (unit == 0) return false;
    // Every unit counts, tags too: a text of nothing but tags that change the font costs
    // more a unit than one of characters.
    if (stopNow()) return false;
    ++cursor;
    if (unit == u'\n') return true;
    uint32_t codePoint = unit;
    if (unit == u'<') {
      // A tag that is refused leaves the cursor just past the '<', so control falls through and
      // the '<' is laid out as an ordinary character.
      if (parseTag()) continue;
    } else if (unit < 32) {
      continue;  // carriage returns, tabs and other controls take no space and no time
    } else if (isHighSurrogate(unit) && isLowSurrogate(*cursor)) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. Looking at the next unit is
      // within bounds, since at worst it is the terminating zero.
      codePoint = 0x10000u + ((static_cast<uint32_t>(unit) - 0xD800u) << 10) +
                  (static_cast<uint32_t>(*cursor) - 0xDC00u);
      ++cursor;
    }

    glyph.codePoint = codePoint;
    // Runs for characters that are not drawn too: they still advance the atlas row, so a
    // character's cell does not move when others are hidden or not yet due.
    prepareGlyph();

    if (target && characterIndex >= firstVisibleCharacter && currentTime >= time) {
      if (!individual) {
        drawGlyph(marginLeft + penX, marginTop + penY);
      } else {
        float dx = glyph.leftOverhang + innerMargin;
        float dy = glyph.topOverhang + outerMargin;
        // The glyph's offset holds the line's ascent, but a cell is sized for the glyph's own
        // face. With a face ascent of 20 in a line of ascent 30, d is -10 and moves a horizontal
        // baseline back to 20.
        const float d = fontFace.ascent() - lineAscent;
        if (vertical)
          dx += d + lineHeight;
        else
          dy += d;
        // The centre is the cell's middle moved from cell to layout coordinates: a cell 40 wide
        // with dx 8 and the pen at 100 has its centre at 20 + 100 - 8 = 112. Margins are added in
        // splitCharacters.
        cells.push_back({characterIndex, static_cast<int32_t>(cellX), static_cast<int32_t>(cellY),
                         static_cast<int32_t>(cellWidth), static_cast<int32_t>(cellHeight),
                         cellWidth * 0.5f + penX - dx, cellHeight * 0.5f + penY - dy, penZ});
        drawGlyph(cellX + dx, cellY + dy);
      }
    }

    const float spacing = characterSpacing;
    // Negative spacing pulls the next glyph closer but must not cut this one off: an advance of 20
    // with spacing -5 still claims 20, while the pen moves 15.
    const float positiveSpacing = std::max(spacing, 0.0f);
    if (!vertical) {
      const float x2 = penX + glyph.advanceX;
      maxWidth = std::max(maxWidth, x2 + positiveSpacing);
      penX = x2 + spacing;
      maxHeight = std::max(maxHeight, penY + lineHeight);
    } else {
      const float y2 = penY + glyph.advanceY;
      maxHeight = std::max(maxHeight, y2 + positiveSpacing);
      penY = y2 + spacing;
      maxWidth = std::max(maxWidth, lineHeight - penX);
    }
    // Added after the character is handled, so the first one is due at time 0 unless a wait
    // precedes it.
    time += characterInterval;
    ++characterIndex;
    ++charactersSinceWait;
  }
}

void TextDraw::prepareGlyph() {
  if (!vertical) {
    glyph.setGlyph(fontFace, glyph.codePoint);
    glyph.offsetY = lineAscent;
  } else {
    glyph.setGlyphVertical(fontFace, glyph.codePoint);
    glyph.offsetX -= lineAscent;
  }

  // Margins and line starts are settled by the measuring pass alone; changing them while drawing
  // would shift glyphs against an image already sized.
  if (!measured) {
    if (!vertical) {
      // The line moves so that its first ink starts at 0.
      if (penX + glyph.leftBearing < 0.0f) {
        // A left bearing of -3 at pen 0 moves both the pen and the line's start to 3. The start is
        // stored with the line, so the drawing pass repeats the shift.
        lineStart -= glyph.leftBearing;
        penX -= glyph.leftBearing;
      }
      marginLeft = std::max(marginLeft, innerMargin - glyph.leftBearing - penX);
      marginRight = std::max(marginRight, outerMargin - glyph.rightBearing);
      // The pen's y is subtracted because ink on a lower line is further from the top edge and
      // needs less margin there, or none.
      marginTop = std::max(marginTop, innerMargin - glyph.topBearing - penY);
      marginBottom = std::max(marginBottom, outerMargin - glyph.bottomBearing);
    } else {
      if (penY + glyph.topBearing < 0.0f) {
        lineStart -= glyph.topBearing;
        penY -= glyph.topBearing;
      }
      marginTop = std::max(marginTop, innerMargin - glyph.topBearing - penY);
      marginBottom = std::max(marginBottom, outerMargin - glyph.bottomBearing);
      marginRight = std::max(marginRight, outerMargin + penX - glyph.rightBearing);
      marginLeft = std::max(marginLeft, innerMargin - glyph.leftBearing);
    }
  }

  const float margins = innerMargin + outerMargin;
  if (!vertical) {
    cellWidth = std::ceil(glyph.leftOverhang + glyph.rightOverhang + margins + glyph.advanceX);
    cellHeight =
        std::ceil(glyph.topOverhang + glyph.bottomOverhang + margins + fontFace.lineHeight());
  } else {
    cellWidth =
        std::ceil(glyph.leftOverhang + glyph.rightOverhang + margins + fontFace.lineHeight());
    cellHeight = std::ceil(glyph.topOverhang + glyph.bottomOverhang + margins + glyph.advanceY);
  }
  // Cells start on whole pixels and have whole sizes, so splitCharacters can cut them out by
  // integer copies.
  cellX = std::ceil(rowX);
  cellY = std::ceil(atlasY);
  rowX += cellWidth;
  rowHeight = std::max(rowHeight, cellHeight);
}

void TextDraw::endLine() {
  // Lines are appended the first time they are reached; a drawing pass finds its index taken and
  // leaves the record alone. Clear tags end a line through here as well, so indices agree between
  // passes.
  if (lineIndex < 0 || static_cast<std::size_t>(lineIndex) >= lines.size())
    lines.push_back({lineHeight, lineAscent, lineStart, vertical ? penY : penX});
  ++lineIndex;
  atlasWidth = std::max(atlasWidth, rowX);
  atlasY += rowHeight;
  // Kept as a maximum because a clear tag sets atlasY back to 0, and the atlas must hold the
  // tallest stretch between clears.
  atlasHeight = std::max(atlasHeight, atlasY);
}

void TextDraw::runPass() {
  beginLayout();
  for (;;) {
    const bool more = layoutLine();
    endLine();
    if (vertical) {
      // With columns 30 wide and spacing 5, measuring gives d = -30, then -65, so maxWidth becomes
      // 65. Drawing then starts at 65 and the second column ends exactly at 0.
      const float d = penX - lineHeight;
      maxWidth = std::max(maxWidth, -d);
      penX = d - lineSpacing;
    } else {
      const float b = penY + lineHeight;
      maxHeight = std::max(maxHeight, b);
      penY = b + lineSpacing;
    }
    if (!more || stopped) {
      // Set on a stopped pass too, so later passes work with the lines and extents found up to
      // that point.
      measured = true;
      return;
    }
    // The rest of the text is not due yet.
    if (measured && time > currentTime) return;
  }
}

void TextDraw::measure() { runPass(); }

void TextDraw::draw(ResourceBuffer& buffer) {
  if (characterIndex == 0) return;
  // Every drawing pass records the cells afresh.
  cells.clear();
  ResourceBuffer::Surface surface(buffer, 0, UINT32_MAX, bleed);
  target = &surface.target();
  // Individual mode ignores drawScale, since its cells are cut out at the sizes recorded in atlas
  // pixels.
  const double scale =
      !individual && drawScale > 0.0f && drawScale < 1.0f ? static_cast<double>(drawScale) : 1.0;
  if (scale < 1.0) target->setDrawingScale(scale);
  if (originX != 0.0 || originY != 0.0) target->setDrawingOrigin(originX, originY);
  // The window is in text units, so the image size is divided by the scale: 960 pixels at scale
  // 0.5 from origin 100 cover 100 to 2020.
  windowLeft = originX;
  windowTop = originY;
  windowRight = originX + buffer.width() / scale;
  windowBottom = originY + buffer.height() / scale;
  // Resets the target even if the pass throws; a pointer left behind would make a later measure
  // draw. Being declared after the surface, it is destroyed first, so the target does not outlive
  // what it points to.
  struct ClearTarget {
    TextDraw& text;
    ~ClearTarget() {
      text.target = nullptr;
      text.fillBrush.reset();
      text.edgeBrush.reset();
    }
  } clearTarget{*this};
  runPass();
  surface.endDraw();
}

void TextDraw::splitCharacters(ResourceBuffer& atlas, CharacterCallback callback,
                               std::size_t first, std::size_t last) {
  // The atlas's first pixel in the whole atlas; its origin is whole pixels.
  const auto left = static_cast<int64_t>(originX);
  const auto top = static_cast<int64_t>(originY);
  // The default `last` of SIZE_MAX becomes the number of recorded cells.
  last = std::min(last, cells.size());
  for (std::size_t i = first; i < last; ++i) {
    const Cell& cell = cells[i];
    // Each cell goes through the rest of the object's chain: looked at before every one.
    if (stop && (stopped || (stopped = stop()))) break;
    const int64_t x = cell.x - left;
    const int64_t y = cell.y - top;
    if (cell.width <= 0 || cell.height <= 0 || x < 0 || y < 0) continue;
    // Summed in 64 bits so that large positions cannot wrap round. A cell that is only partly
    // inside the atlas is left out whole.
    if (static_cast<uint64_t>(x) + static_cast<uint64_t>(cell.width) > atlas.width() ||
        static_cast<uint64_t>(y) + static_cast<uint64_t>(cell.height) > atlas.height())
      continue;
    auto image = std::make_unique<ResourceBuffer>(cell.width, cell.height);
    image->copyRect(atlas, static_cast<int32_t>(x), static_cast<int32_t>(y),
                    static_cast<uint32_t>(cell.width), static_cast<uint32_t>(cell.height));
    callback(image, cell.characterIndex, cell.centerX + marginLeft, cell.centerY + marginTop,
             cell.z);
  }
  callback = nullptr;
}

void TextDraw::drawGlyph(float x, float y) {
  // Everything the glyph can ink lies within this much of its pen position: its extents,
  // its outline and its shadow, with a line's height to spare.
  const double reach = std::abs(glyph.advanceX) + std::abs(glyph.advanceY) +
                       std::abs(glyph.offsetX) + std::abs(glyph.offsetY) +
                       std::abs(glyph.leftOverhang) + std::abs(glyph.rightOverhang) +
                       std::abs(glyph.topOverhang) + std::abs(glyph.bottomOverhang) +
                       2.0 * std::abs(currentSize) + innerMargin + outerMargin +
                       std::abs(shadowOffset) + std::abs(currentEdgeWidth);
  // Written as a negation so that a NaN position, for which every comparison is false, is skipped
  // as well.
  if (!(x + reach >= windowLeft && x - reach <= windowRight && y + reach >= windowTop &&
        y - reach <= windowBottom))
    return;
  const GlyphPainter painter(fontFace, currentSize);
  const float baselineX = x + glyph.offsetX;
  const float baselineY = y + glyph.offsetY;
  // A colour glyph is finished here, without the edge or shadow below.
  if (painter.drawColorGlyph(*target, glyph.glyphIndex, baselineX, baselineY, currentColor))
    return;
  const std::unique_ptr<PathGeometry> outline = painter.outline(glyph.glyphIndex);
  // The shadow goes first so that the glyph covers it. In this case the edge brush paints the
  // whole shadow and the glyph's own stroke takes the fill colour; without a shadow the edge brush
  // strokes the glyph itself.
  if (shadowOffset > 0.0f) {
    target->drawGeometry(*outline, edgeBrush.get(), baselineX + shadowOffset,
                         baselineY + shadowOffset, edgeBrush.get(), currentEdgeWidth,
                         edgeStrokeStyle);
    target->drawGeometry(*outline, fillBrush.get(), baselineX, baselineY, fillBrush.get(),
                         currentEdgeWidth, edgeStrokeStyle);
  } else {
    target->drawGeometry(*outline, fillBrush.get(), baselineX, baselineY, edgeBrush.get(),
                         currentEdgeWidth, edgeStrokeStyle);
  }
}

}  // namespace Media
