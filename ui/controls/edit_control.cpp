// The edit control's text: layout, scrolling, caret moves, keys and characters.
#include "ui/controls/edit_control.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "system/clipboard.h"
#include "system/setting_service.h"
#include "system/text.h"
#include "ui/controls/control_paint.h"
#include "ui/virtual_key.h"

namespace Control {
namespace {

// A character above U+FFFF takes two units, a high surrogate followed by a low one. Caret moves
// and deletions use these tests to keep the two together.
bool isLowSurrogate(char16_t unit) { return unit >= 0xdc00 && unit <= 0xdfff; }
bool isHighSurrogate(char16_t unit) { return unit >= 0xd800 && unit <= 0xdbff; }

// Every CR LF and every lone CR becomes one LF.
void normaliseLineBreaks(std::u16string& text) {
  if (text.find(u'\r') == std::u16string::npos) return;
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r') {
      out.push_back(text[i]);
      continue;
    }
    out.push_back(u'\n');
    // The LF of a pair is stepped over, since its CR has already given the line break: CR LF CR
    // becomes two LFs, not three.
    if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
  }
  text = std::move(out);
}

std::u16string unitsOf(char32_t character) {
  if (character < 0x10000) return std::u16string(1, static_cast<char16_t>(character));
  // U+1F600 leaves 0xF600 here: its upper bits 0x3D give the unit 0xD83D, its lower ten bits 0x200
  // give 0xDE00.
  const char32_t value = character - 0x10000;
  return {static_cast<char16_t>(0xd800 + (value >> 10)),
          static_cast<char16_t>(0xdc00 + (value & 0x3ff))};
}

int32_t caretBlinkTime() {
  const Setting::SettingService* settings = Setting::SettingService::instance();
  const int32_t time = settings ? settings->system.caretBlinkTime : 500;
  // A time of zero or less is replaced, so showCaret's cast to an unsigned number does not turn a
  // negative one into a huge period.
  return time > 0 ? time : 500;
}

}  // namespace

EditControl::EditControl(Window::WindowControlContainer& container)
    : WindowControlRenderTarget(container, 0, 0, 0, 0),
      font(&textFormat(Resource::ResourceService::kEditControl)) {
  initialise();
}

EditControl::EditControl(Window::WindowControl& parent, int32_t x, int32_t w)
    : WindowControlRenderTarget(parent, x, 0, w, 0),
      font(&textFormat(Resource::ResourceService::kEditControl)) {
  initialise();
}

EditControl::~EditControl() = default;

void EditControl::initialise() {
  updateTextLayout();
  updateScroll();
}

std::string EditControl::textUtf8() const { return System::utf16ToUtf8(text); }

// Only `text` changes here. `length`, the caret's range and the layouts are out of date until the
// caller runs updateTextLayout.
void EditControl::setTextUtf8(std::string_view utf8) { text = System::utf8ToUtf16(utf8); }

float EditControl::lineHeight() const { return Resource::TextFormat::getLineHeight(*font); }

int32_t EditControl::innerWidth() const {
  // A width of 100 leaves 92; a width of 8 or less gives 0 and not a negative number.
  return visibleRect.width < 9 ? 0 : visibleRect.width - 8;
}

int32_t EditControl::innerHeight() const {
  return visibleRect.height < 9 ? 0 : visibleRect.height - 8;
}

int32_t EditControl::marginX() const {
  // The space updateScroll keeps beside the caret: two line heights, but at most a quarter of the
  // view. With a line height of 15.2 and a width of 100 that is min(25, 32) = 25.
  return std::min(visibleRect.width / 4, 2 * static_cast<int32_t>(std::ceil(lineHeight())));
}

int32_t EditControl::marginY() const {
  return std::min(visibleRect.height / 4, static_cast<int32_t>(std::ceil(lineHeight())));
}

int32_t EditControl::linesPerPage() const {
  // The line height is taken as at least 1 to avoid a division by zero, and the result is at least
  // one line so that the page keys still move: 92 / 16 gives 5.
  return std::max(1, static_cast<int32_t>(innerHeight() / std::max(lineHeight(), 1.0f)));
}

bool EditControl::isShiftDown() const {
  return mouseService && mouseService->isKeyDown(Window::VirtualKey::kShift);
}

bool EditControl::isControlDown() const {
  return mouseService && mouseService->isKeyDown(Window::VirtualKey::kControl);
}

// Has to follow each change of `text` or `composition_`. Line breaks are normalised first, because
// dropping a CR shortens the text that `length` counts and the caret is clamped to. The selection
// and the scroll position are left alone; updateScroll relies on the sizes computed here, so it
// comes after.
void EditControl::updateTextLayout() {
  normaliseLineBreaks(text);
  length = static_cast<int32_t>(text.size());
  caret = std::clamp(caret, 0, length);
  // The lines the change left as they were keep their layouts, and lines another edit (or
  // this one before) laid out lately are taken as they are: the text window's field and the
  // setting window's row of one text shape its lines once.
  EditTextLayout::LineCache& shared = EditTextLayout::sharedLines();
  layout_ = EditTextLayout(*font->format.get(), text, &layout_, 0, 0, &shared);
  // The composition is not part of `text`. It is put in at the caret in a copy made for showing,
  // so that `length`, hit tests and deletions keep to the committed text.
  if (composition_.empty()) {
    shownLayout_ = EditTextLayout();
  } else {
    std::u16string shown = text;
    shown.insert(static_cast<std::size_t>(caret), composition_);
    shownLayout_ = EditTextLayout(*font->format.get(), shown, &layout_, caret,
                                  caret + static_cast<int32_t>(composition_.size()), &shared);
  }
  // The size of what is shown, so that scrolling reaches the end of a long composition.
  const Resource::TextLayout::Metrics metrics = shownLayout().metrics();
  textWidth = static_cast<int32_t>(std::ceil(metrics.width));
  textHeight = static_cast<int32_t>(std::ceil(metrics.height));
}

void EditControl::centre(int32_t& x, int32_t& y) const {
  const int32_t inner = innerWidth(), innerY = innerHeight();
  // A text that fits with half a margin to spare gets a negative scroll, which shifts it towards
  // the middle: 40 wide in 100 gives -30.
  if (centerHorizontally && textWidth + marginX() / 2 < inner) x = (textWidth - inner) / 2;
  if (centerVertically && textHeight + marginY() / 2 < innerY) y = (textHeight - innerY) / 2;
}

void EditControl::updateScroll() {
  const EditTextLayout::Box box = shownLayout().hitTestTextPosition(shownCaret());
  const int32_t mx = marginX(), my = marginY();
  const int32_t inner = innerWidth(), innerY = innerHeight();
  // First the caret's right edge plus the margin is brought into view, then its left edge, which
  // wins if both cannot fit. With the caret box at 200 and of no width, a margin of 25 and an
  // inner width of 92, scrollX must lie between 133 and 175, so a view at 0 moves to 133.
  scrollX = std::max(scrollX, static_cast<int32_t>(std::floor(box.left + box.width)) + mx - inner);
  scrollX = std::min(scrollX, static_cast<int32_t>(std::floor(box.left)) - mx);
  scrollY = std::max(scrollY, static_cast<int32_t>(std::floor(box.top + box.height)) + my - innerY);
  scrollY = std::min(scrollY, static_cast<int32_t>(std::floor(box.top)) - my);
  scrollX = std::max(scrollX, 0);
  scrollY = std::max(scrollY, 0);
  // Centring comes after the limit at 0, which would undo its negative offsets. The upper limits
  // that follow allow half a margin of space beyond the text's end and are never below 0, so they
  // leave a centred text in place.
  centre(scrollX, scrollY);
  scrollX = std::min(scrollX, std::max(0, mx / 2 + textWidth - inner));
  scrollY = std::min(scrollY, std::max(0, my / 2 + textHeight - innerY));
  if (Callback callback = scrollCallback) callback(*this);
}

int32_t EditControl::getTextPosition(float x, float y) const {
  const EditTextLayout::PointHit hit = layout_.hitTestPoint(x, y);
  // A hit on the trailing side means the place after the character; that is trailingLength units
  // on, not always one.
  return std::clamp(hit.index + (hit.trailing ? hit.trailingLength : 0), 0, length);
}

void EditControl::moveCaretOffLowSurrogate() {
  // A caret between the two halves of a pair moves on behind the pair.
  if (caret > 0 && caret < length && isLowSurrogate(text[caret])) ++caret;
}

void EditControl::moveCaretLeft() {
  caret = std::clamp(caret - 1, 0, length);
  // Stepping left from behind a pair lands between its halves, so one more step goes in front of
  // it.
  if (caret > 0 && caret < length && isLowSurrogate(text[caret])) --caret;
}

void EditControl::moveCaretRight() {
  caret = std::clamp(caret + 1, 0, length);
  moveCaretOffLowSurrogate();
}

void EditControl::editCursorUp(int32_t lines) {
  const EditTextLayout::Box box = layout_.hitTestTextPosition(caret);
  // Aims at the middle of the wanted line. From a line at top 40 with height 20, one line up aims
  // at 30, inside the line from 20 to 40. Three lines up aims at -10, above the first line's top,
  // so the caret stays where it is.
  const float target = box.top - box.height * 0.5f - static_cast<float>(lines - 1) * box.height;
  const EditTextLayout::PointHit hit = layout_.hitTestPoint(box.left, target);
  if (layout_.hitTestTextPosition(hit.index).top > target) return;  // no line above
  caret = std::clamp(hit.index + (hit.trailing ? hit.trailingLength : 0), 0, length);
  moveCaretOffLowSurrogate();
}

void EditControl::editCursorDown(int32_t lines) {
  const EditTextLayout::Box box = layout_.hitTestTextPosition(caret);
  // The mirror of editCursorUp: from top 40 with height 20, one line down aims at 70, the middle
  // of the line from 60 to 80.
  const float target = box.top + box.height * 1.5f + static_cast<float>(lines - 1) * box.height;
  const EditTextLayout::PointHit hit = layout_.hitTestPoint(box.left, target);
  const EditTextLayout::Box found = layout_.hitTestTextPosition(hit.index);
  if (target > found.top + found.height) return;  // no line below
  caret = std::clamp(hit.index + (hit.trailing ? hit.trailingLength : 0), 0, length);
  moveCaretOffLowSurrogate();
}

void EditControl::deleteText(int32_t from, int32_t to) {
  from = std::clamp(from, 0, length);
  to = std::clamp(to, from, length);
  const int32_t removed = to - from;
  text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(removed));
  // A caret behind the range moves back by what was removed, and one inside it goes to the start.
  // Deleting 2 to 5 takes a caret at 8 to 5 and one at 4 to 2. This has to precede
  // updateTextLayout, which only clamps the caret.
  if (caret > from) caret = std::max(from, caret - removed);
  updateTextLayout();
}

void EditControl::deleteSelection() {
  if (selectStart < selectEnd) deleteText(selectStart, selectEnd);
  // No selection is kept as 0 and 0; the code tests for one with selectStart < selectEnd.
  selectStart = selectEnd = 0;
}

void EditControl::insertText(const std::u16string& inserted) {
  // Line breaks are made single LFs before they go in, so that the caret advances by what
  // the text really grows.
  std::u16string units = inserted;
  normaliseLineBreaks(units);
  if (units.empty()) return;
  text.insert(static_cast<std::size_t>(std::clamp(caret, 0, length)), units);
  caret = std::clamp(caret, 0, length) + static_cast<int32_t>(units.size());
  updateTextLayout();
}

std::u16string EditControl::filterText(const std::u16string& inserted) const {
  if (!inputPattern) return inserted;
  const std::wstring wide(inserted.begin(), inserted.end());
  std::u16string kept;
  // Keeps the pieces that match and joins them: with the pattern "[0-9]+", "a12b3" becomes "123".
  for (auto it = std::wsregex_iterator(wide.begin(), wide.end(), *inputPattern);
       it != std::wsregex_iterator(); ++it) {
    for (wchar_t unit : it->str()) kept.push_back(static_cast<char16_t>(unit));
  }
  return kept;
}

void EditControl::showCaret() {
  // The caret is shown at once and the blink timer is set again, so that it can be followed while
  // it moves. Without the focus no timer is set.
  caretPhase = true;
  if (focused) caretTimer_.set(static_cast<uint32_t>(caretBlinkTime()), [this] { blink(); });
}

void EditControl::hideMouseCursor() {
  if (!mouseService) return;
  mouseService->setCursor(Window::MouseCursor::Hidden);
  mouseService->updateWindowCursor();
}

void EditControl::selectFromAnchor() {
  // The anchor is the fixed end and the caret the moving one, so the selection may grow either
  // way: anchor 7 and caret 3 select 3 to 7. The anchor is clamped because the text may have
  // become shorter since it was set.
  anchor = std::clamp(anchor, 0, length);
  selectStart = std::min(anchor, caret);
  selectEnd = std::max(anchor, caret);
  if (selectStart == selectEnd) selectStart = selectEnd = 0;
}

void EditControl::showChangedCaret() {
  showCaret();
  // The view is scrolled to the caret before the input method's position and the picture are
  // renewed.
  updateScroll();
  updateImePosition();
  repaint(*this);
  hideMouseCursor();
}

void EditControl::finishCaretMove() {
  // With Shift the anchor stays and the selection reaches from it to the caret; without Shift the
  // selection is dropped and the anchor follows, ready for the next Shift move.
  if (isShiftDown()) {
    selectFromAnchor();
  } else {
    anchor = caret;
    selectStart = selectEnd = 0;
  }
  showChangedCaret();
}

void EditControl::finishEdit() {
  anchor = caret;
  selectStart = selectEnd = 0;
  showChangedCaret();
  // The callback comes last, when text, caret and scroll are settled. It also runs when a key
  // changed nothing, such as Backspace at the start of the text.
  if (Callback callback = changeCallback) callback(*this);
}

bool EditControl::procKeyDown(int32_t key) {
  // A key the input method let through ends its composition first, as the user saw it.
  commitComposition();
  if (keyHook && keyHook(key)) {
    // The key is taken: the characters it typed go nowhere.
    if (mouseService) mouseService->discardCharacters();
    return true;
  }
  namespace Key = Window::VirtualKey;
  // The keys that break have moved the caret and share finishCaretMove; the others return on their
  // own. False tells the caller that the key was not used here.
  switch (key) {
    case Key::kPrior: editCursorUp(linesPerPage()); break;
    case Key::kNext: editCursorDown(linesPerPage()); break;
    case Key::kEnd:
      if (isControlDown()) {
        caret = length;
      } else {
        // Stops in front of the LF, so End on a caret already at the line's end does not move it.
        const std::size_t found = text.find(u'\n', static_cast<std::size_t>(caret));
        caret = found == std::u16string::npos ? length : static_cast<int32_t>(found);
      }
      break;
    case Key::kHome:
      if (isControlDown() || caret == 0) {
        caret = 0;
      } else {
        // Searches from caret - 1, because a caret at a line's end stands on that line's own LF.
        // In "ab", LF, "cd", Home from 4 finds the LF at 2 and goes to 3. The test for caret 0
        // above keeps the subtraction from wrapping around.
        const std::size_t found = text.rfind(u'\n', static_cast<std::size_t>(caret - 1));
        caret = found == std::u16string::npos ? 0 : static_cast<int32_t>(found) + 1;
      }
      break;
    case Key::kLeft: moveCaretLeft(); break;
    case Key::kRight: moveCaretRight(); break;
    case Key::kUp: editCursorUp(1); break;
    case Key::kDown: editCursorDown(1); break;
    case Key::kInsert:
      // The clipboard and delete keys are passed on as characters, so that procChar holds the one
      // implementation of each.
      if (isControlDown()) return procChar(kCopy);
      if (isShiftDown()) return procChar(kPaste);
      return false;
    case Key::kDelete:
      if (isShiftDown() && !isControlDown())
        return procChar(selectStart < selectEnd ? kCut : kBackspace);
      return procChar(kDelete);
    default: return false;
  }
  finishCaretMove();
  return true;
}

bool EditControl::procChar(char32_t character) {
  commitComposition();
  const bool selected = selectStart < selectEnd;
  // Copy and cut both fill the clipboard here, before the switch deletes the selection for a cut.
  // Without a selection the clipboard keeps its content.
  if ((character == kCopy || character == kCut) && selected) {
    const int32_t from = std::clamp(selectStart, 0, length);
    const int32_t to = std::clamp(selectEnd, from, length);
    System::Clipboard::setText(System::utf16ToUtf8(
        std::u16string_view(text).substr(static_cast<std::size_t>(from),
                                         static_cast<std::size_t>(to - from))));
  }
  char32_t typed = character;
  if (character < 32) {
    switch (character) {
      case kSelectAll:
        if (length > 0) {
          // The caret and the anchor stay where they are, so the view keeps to the caret and does
          // not jump to an end of the text.
          selectStart = 0;
          selectEnd = length;
        } else {
          selectStart = selectEnd = 0;
        }
        updateScroll();
        repaint(*this);
        hideMouseCursor();
        return true;
      case kBackspace:
        if (selected) {
          deleteSelection();
        } else if (caret > 0) {
          int32_t from = caret - 1;
          // Both halves are tested, so a pair goes as one character while a stray surrogate goes
          // alone.
          if (from > 0 && isLowSurrogate(text[from]) && isHighSurrogate(text[from - 1])) --from;
          deleteText(from, caret);
        }
        finishEdit();
        return true;
      case kTab:
        if (focusGroup) return navigateFocus();
        break;  // typed as a tab character
      case kEnter: typed = u'\n'; break;
      case kPaste: {
        std::string pasted;
        // Returns before the selection is deleted, so a clipboard without text costs the user
        // nothing.
        if (!System::Clipboard::getText(pasted)) return true;
        deleteSelection();
        insertText(filterText(System::utf8ToUtf16(pasted)));
        finishEdit();
        return true;
      }
      case kCut:
        deleteSelection();
        finishEdit();
        return true;
      default: return true;  // copy, and control characters that do nothing
    }
  } else if (character == kDelete) {
    if (selected) {
      deleteSelection();
    } else if (isControlDown()) {
      // Control and Delete remove the rest of the line but leave its LF, so lines are not joined.
      const std::size_t found = text.find(u'\n', static_cast<std::size_t>(caret));
      deleteText(caret, found == std::u16string::npos ? length : static_cast<int32_t>(found));
    } else {
      int32_t to = caret + 1;
      // `to` is tested first, which keeps both reads inside the text. At the text's end deleteText
      // clamps the range to nothing.
      if (to < length && isHighSurrogate(text[caret]) && isLowSurrogate(text[to])) ++to;
      deleteText(caret, to);
    }
    finishEdit();
    return true;
  }
  deleteSelection();
  const std::u16string units = unitsOf(typed);
  const std::wstring wide(units.begin(), units.end());
  // The pattern sees the typed character alone, not the text it would join, so it has to accept
  // single characters.
  if (!inputPattern || std::regex_search(wide, *inputPattern)) insertText(units);
  finishEdit();
  return true;
}

void EditControl::procImeString(const std::u32string& composed) {
  std::u16string units;
  for (char32_t character : composed) units += unitsOf(character);
  insertComposed(units);
}

void EditControl::insertComposed(const std::u16string& composed) {
  // The committed text takes the composition's place; the composition the input method may
  // open next comes after it.
  composition_.clear();
  compositionCursor_ = 0;
  deleteSelection();
  insertText(filterText(composed));
  // insertText returns without a new layout when the filter kept nothing; this call then takes the
  // cleared composition off the shown layout.
  updateTextLayout();
  finishEdit();
}

bool EditControl::navigateFocus() {
  // A copy, so the loop does not depend on the group staying unchanged during the setFocus calls.
  // The caller has checked that focusGroup is set.
  const Members members = *focusGroup;
  const int32_t count = static_cast<int32_t>(members.size());
  if (count < 2) return false;
  const auto self = std::find(members.begin(), members.end(), static_cast<EditFocusGroup*>(this));
  if (self == members.end()) return false;
  const int32_t position = static_cast<int32_t>(self - members.begin());
  const int32_t step = isShiftDown() ? -1 : 1;
  for (int32_t i = 1; i < count; ++i) {
    // Walks around the group in either direction. The remainder of a negative number is negative
    // in C++, hence the added count: from 0 one step back among 3 gives -1, then 2.
    EditFocusGroup* member = members[static_cast<std::size_t>(((position + step * i) % count + count) % count)];
    if (!member->canFocus()) continue;
    // The old field is left before the new one is entered, so an editing run in it is closed
    // first. When no other member can take the focus, nothing has changed and the result is false.
    setFocus(false);
    member->setFocus(true);
    return true;
  }
  return false;
}

}  // namespace Control
