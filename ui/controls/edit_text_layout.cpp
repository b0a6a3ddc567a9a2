#include "ui/controls/edit_text_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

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

}  // namespace

// One line's layout, shared by the layouts of an edit while its text and the direction it
// is laid out in stay the same.
struct EditTextLayout::Line {
  Media::ComResourcePtr<PangoLayout> layout;
  PangoDirection own = PANGO_DIRECTION_NEUTRAL;  // of its first strong character
  // A line without a strong character takes its direction from the lines above it (from
  // the text's first strong character when none above has one): right-to-left, or not.
  bool takesRightToLeft = false;
  bool underlined = false;
  bool rightToLeft = false;  // as laid out: aligned right
  int width = 0;             // logical size in Pango units
  int height = 0;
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
  // are kept when the direction they are laid out in stays too.
  std::vector<std::shared_ptr<const Line>> kept(count);
  if (previous && !previous->lines_.empty() && previous->family_ == family_ &&
      previous->size_ == size_) {
    const std::vector<PlacedLine>& old = previous->lines_;
    const std::size_t common = std::min(count, old.size());
    std::size_t head = 0;
    while (head < common && textOf(*this, lines_[head]) == textOf(*previous, old[head])) {
      kept[head] = old[head].line;
      ++head;
    }
    for (std::size_t tail = 1; head + tail <= common; ++tail) {
      const PlacedLine& before = old[old.size() - tail];
      if (textOf(*this, lines_[count - tail]) != textOf(*previous, before)) break;
      kept[count - tail] = before.line;
    }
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

  bool takenRightToLeft = isRightToLeft(first);
  int top = 0;
  for (std::size_t i = 0; i < count; ++i) {
    PlacedLine& placed = lines_[i];
    const bool neutral = own[i] == PANGO_DIRECTION_NEUTRAL;
    if (!neutral) takenRightToLeft = isRightToLeft(own[i]);
    const bool takesRightToLeft = neutral && takenRightToLeft;
    const int start = std::max(underlineStart, placed.firstByte);
    const int end = std::min(underlineEnd, placed.endByte);
    const bool underlined = start < end;
    if (kept[i] && !underlined && !kept[i]->underlined &&
        kept[i]->takesRightToLeft == takesRightToLeft) {
      placed.line = std::move(kept[i]);
    } else {
      auto line = std::make_shared<Line>();
      line->own = own[i];
      line->takesRightToLeft = takesRightToLeft;
      line->underlined = underlined;
      line->layout.reset(pango_layout_new(contextFor(takesRightToLeft)));
      if (!line->layout)
        throw System::makeHresultException("Direct2DService::Get().writeFactory->CreateTextLayout",
                                           kPlace, Media::Hresult::kFail);
      pango_layout_set_font_description(line->layout.get(), format.description.get());
      pango_layout_set_width(line->layout.get(), -1);  // no wrapping
      const std::string_view lineText = textOf(*this, placed);
      pango_layout_set_text(line->layout.get(), lineText.data(), static_cast<int>(lineText.size()));
      if (underlined) {
        std::unique_ptr<PangoAttrList, decltype(&pango_attr_list_unref)> list(
            pango_attr_list_new(), pango_attr_list_unref);
        PangoAttribute* attribute = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        attribute->start_index = static_cast<guint>(start - placed.firstByte);
        attribute->end_index = static_cast<guint>(end - placed.firstByte);
        pango_attr_list_insert(list.get(), attribute);  // the list owns it
        pango_layout_set_attributes(line->layout.get(), list.get());
      }
      PangoRectangle logical{};
      pango_layout_get_extents(line->layout.get(), nullptr, &logical);
      line->width = logical.width;
      line->height = logical.height;
      line->rightToLeft =
          isRightToLeft(static_cast<PangoDirection>(
              pango_layout_get_line_readonly(line->layout.get(), 0)->resolved_dir));
      placed.line = std::move(line);
    }
    placed.top = top;
    top += placed.line->height;
    width_ = std::max(width_, placed.line->width);
  }
  height_ = top;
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
  PangoRectangle rect{};
  pango_layout_index_to_pos(placed.line->layout.get(), byteOf(index) - placed.firstByte, &rect);
  return boxOf(rect, xOffset(placed), placed.top);
}

EditTextLayout::PointHit EditTextLayout::hitTestPoint(float x, float y) const {
  PointHit hit;
  if (lines_.empty()) return hit;
  const PlacedLine& placed = lineAtY(static_cast<int>(y * PANGO_SCALE));
  int local = 0, trailing = 0;
  pango_layout_line_x_to_index(pango_layout_get_line_readonly(placed.line->layout.get(), 0),
                               static_cast<int>(x * PANGO_SCALE) - xOffset(placed), &local,
                               &trailing);
  const int byte = placed.firstByte + local;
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
    const int start = std::max(fromByte, it->firstByte);
    const int end = std::min(toByte, it->endByte);
    if (start >= end) continue;
    int* ranges = nullptr;
    int count = 0;
    pango_layout_line_get_x_ranges(pango_layout_get_line_readonly(it->line->layout.get(), 0),
                                   start - it->firstByte, end - it->firstByte, &ranges, &count);
    const int offset = xOffset(*it);
    for (int i = 0; i < count; ++i) {
      const int left = ranges[2 * i], right = ranges[2 * i + 1];
      if (right > left)
        boxes.push_back({pixels(left + offset), pixels(it->top), pixels(right - left),
                         pixels(it->line->height)});
    }
    g_free(ranges);
  }
  return boxes;
}

void EditTextLayout::drawLines(float top, float bottom, const DrawLine& draw) const {
  if (lines_.empty()) return;
  const int from = static_cast<int>(std::floor(top * PANGO_SCALE));
  const int to = static_cast<int>(std::ceil(bottom * PANGO_SCALE));
  for (auto it = lines_.begin() + (&lineAtY(from) - lines_.data());
       it != lines_.end() && it->top < to; ++it) {
    if (it->top + it->line->height <= from) continue;
    draw(it->line->layout.get(), static_cast<double>(xOffset(*it)) / PANGO_SCALE,
         static_cast<double>(it->top) / PANGO_SCALE);
  }
}

}  // namespace Control
