/*
 * Swaps a button face and an edit field that fill the same area. A press on the face, or a focus
 * given to the edit, runs enterEditMode; Enter, Escape or a lost focus leads to leaveEditMode, and
 * both modes start by closing an editing run still open. Typed text arrives through the edit's
 * change callback, is tested against the pattern and becomes the value through setText, without
 * being written back into the edit. The face and the edit hold a reference to the field and read
 * its state directly.
 */
#include "ui/controls/button_input_control.h"

#include "system/text.h"
#include "ui/controls/control_paint.h"
#include "ui/virtual_key.h"

namespace Control {
namespace {

// The UTF-16 units of a text, one wide character each, so that the pattern counts the units
// the way the field's texts are stored elsewhere.
std::wstring toUnits(std::string_view text) {
  const std::u16string units = System::utf8ToUtf16(text);
  return std::wstring(units.begin(), units.end());
}

std::string fromUnits(const std::wstring& units) {
  std::u16string text;
  text.reserve(units.size());
  for (wchar_t unit : units) text.push_back(static_cast<char16_t>(unit));
  return System::utf16ToUtf8(text);
}

// The container of the face and the edit: both fill the control and are clipped to it.
Window::WindowControlContainer innerContainer(Window::WindowControl& control) {
  // The container points at the control's own rectangles instead of copying them, so the control
  // must stay at its address while the container is in use.
  Window::WindowControlContainer inner;
  inner.priority = control.priority;
  inner.clipRect = &control.visibleRect;
  inner.parentRect = &control.fullRect;
  return inner;
}

}  // namespace

ButtonInputControl::Button::Button(ButtonInputControl& owner,
                                   Window::WindowControlContainer& container)
    : ButtonControl(container, 0, 0, 0, 0), owner_(owner) {}

void ButtonInputControl::Button::procLButtonDown(int32_t, int32_t) {
  // A disabled field shows an empty face and does not edit.
  if (owner_.enabled) owner_.enterEditMode();
}

ButtonInputControl::Edit::Edit(ButtonInputControl& owner,
                               Window::WindowControlContainer& container)
    : EditControl(container), owner_(owner) {
  visible = false;
  centerHorizontally = centerVertically = true;
}

bool ButtonInputControl::Edit::procKeyDown(int32_t key) {
  // Both keys end the editing alike: a matching text became the value as it was typed, so Escape
  // brings no earlier value back.
  if (key != Window::VirtualKey::kReturn && key != Window::VirtualKey::kEscape)
    return EditControl::procKeyDown(key);
  // Clearing the focus leaves edit mode (procKillFocus).
  if (focused && mouseService) mouseService->setFocus(nullptr);
  return true;
}

void ButtonInputControl::Edit::procKillFocus(Window::WindowMouse* newTarget) {
  // The base goes first: while `focused` is still set, leaveEditMode only asks for the focus to be
  // dropped and does not restore the face.
  EditControl::procKillFocus(newTarget);
  owner_.leaveEditMode();
}

// EditControl::navigateFocus calls this with false on the field it leaves and true on the one it
// reaches, so Tab switches the modes too.
void ButtonInputControl::Edit::setFocus(bool on) {
  if (on)
    owner_.enterEditMode();
  else
    owner_.leaveEditMode();
}

void ButtonInputControl::Button::procPaint() {
  if (!isPaintable(*this)) return;
  ControlDrawScope scope(*this);
  Window::StyleBrushList& brushes = scope.brushes();
  if (!owner_.enabled) {
    scope.fillClip(*brushes.Grouping.get());
    return;
  }
  scope.fillClip(dragging  ? *brushes.BorderFocus.get()
                 : hovered ? *brushes.ButtonBodyHover.get()
                           : *brushes.ButtonBody.get());
  MeasuredText measured =
      measureText(*owner_.font, owner_.value.empty() ? owner_.placeholder : owner_.value);
  // A text 40 wide on a face 100 wide starts at 30; one 140 wide starts at -20 and is clipped at
  // both ends.
  scope.drawLayout(measured.layout.get(), (scope.width() - measured.width) / 2,
                   (scope.height() - measured.height) / 2, *brushes.Text.get());
}

ButtonInputControl::ButtonInputControl(Window::WindowControl& parent, int32_t x, int32_t w)
    : WindowControlRenderTarget(parent, x, 0, w, 0),
      font(&textFormat(Resource::ResourceService::kEditControl)),
      container(innerContainer(*this)),
      face(*this, container),
      edit(*this, container) {
  edit.font = font;
  edit.changeCallback = [this](EditControl& changed) { editTextChanged(changed.textUtf8()); };
  edit.updateTextLayout();
  container.updateLayout();
}

void ButtonInputControl::closeEditingRun() {
  if (!editing) return;
  // The flag falls before the callback runs, so a callback that leaves edit mode itself finds no
  // run to close.
  editing = false;
  if (Callback callback = editEndCallback) callback(*this);
}

void ButtonInputControl::enterEditMode() {
  closeEditingRun();
  face.visible = false;
  edit.visible = true;
  // The input method comes on with the focus.
  edit.openSelected(value);
  repaint(face);
}

void ButtonInputControl::leaveEditMode() {
  if (edit.focused && mouseService) {
    // The edit's procKillFocus comes back here without the focus.
    mouseService->setFocus(nullptr);
    return;
  }
  closeEditingRun();
  face.visible = true;
  edit.visible = false;
  if (mouseService) {
    // Editing hides the pointer's cursor (EditControl::hideMouseCursor), so the default one is put
    // back.
    mouseService->setCursor(mouseService->defaultCursor());
    mouseService->updateWindowCursor();
  }
  repaint(edit);
  repaint(face);
}

void ButtonInputControl::setPattern(std::string_view expression) {
  // An invalid expression throws std::regex_error before the assignment, so the former pattern
  // stays.
  pattern = std::wregex(toUnits(expression), std::regex::ECMAScript);
}

bool ButtonInputControl::matches(const std::string& text, std::wsmatch* match,
                                 std::wstring& wide) const {
  // The match keeps iterators into `wide`, so the caller owns the string and must leave it
  // unchanged while reading the groups.
  wide = toUnits(text);
  return match ? std::regex_match(wide, *match, pattern) : std::regex_match(wide, pattern);
}

bool ButtonInputControl::setText(const std::string& text, bool copyIntoEdit, bool notify) {
  std::wstring wide;
  std::wsmatch match;
  // With the pattern "([0-9]+)px", "12px" gives "12" and "px" gives the fallback value. A pattern
  // without a group, or whose group took no part, gives an empty value.
  if (matches(text, &match, wide))
    value = match.size() > 1 && match[1].matched ? fromUnits(match[1].str()) : std::string();
  else
    value = fallbackValue;
  if (copyIntoEdit) {
    // None of these three calls runs the edit's change callback, so this does not lead back into
    // editTextChanged.
    edit.setTextUtf8(value);
    edit.updateTextLayout();
    edit.updateScroll();
  }
  if (notify) {
    if (Callback callback = valueChangedCallback) callback(*this);
  }
  return true;
}

void ButtonInputControl::editTextChanged(const std::string& editText) {
  if (!editing) {
    editing = true;
    if (Callback callback = editBeginCallback) callback(*this);
  }
  if (editText.empty() && !fallbackValue.empty()) setText(fallbackValue, false, true);
  std::wstring wide;
  // A text that does not match, perhaps one half typed, leaves the value alone; setText would
  // replace it with the fallback value.
  if (!matches(editText, nullptr, wide)) return;
  setText(editText, false, true);
}

void ButtonInputControl::procPaint() {
  if (!isPaintable(*this)) return;
  ControlDrawScope scope(*this);
  // The copy keeps the loop valid if painting a child changes the list.
  const std::vector<Window::WindowControl*> children = container.children;
  for (Window::WindowControl* child : children) child->procPaint();
}

void ButtonInputControl::procMove() { container.updateLayout(); }

}  // namespace Control
