/*
 * Moves values between dialog fields and their controls: create builds a control, hooks it and
 * fills it from the member, and submit reads the control back, answering false when the input is
 * refused. The text and combo fields share submitText; the move and name fields run their base's
 * submit first and then judge the text it stored. After a refusal by that second check the member
 * therefore already holds the refused text, whereas an empty required field leaves it as it was.
 */
#include "ui/dialogs/dialog_items.h"

#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <regex>

#include "system/text.h"
#include "ui/tool_tips.h"

namespace Dialog {
namespace {

constexpr int kRequiredTipMilliseconds = 3000;
constexpr uint32_t kEditStyle = kStyleBorder | kStyleTabStop | kEditAutoHScroll;

QString qtDialogItems(const std::string& text) { return QString::fromStdString(text); }

// The text rule of the text and combo fields: an empty control is an empty text unless
// the field is required.
bool submitText(QWidget* control, std::string& text, bool required) {
  const std::string shown = controlText(control);
  if (!shown.empty() || !required) {
    text = shown;
    return true;
  }
  // Without a control there is nowhere to place the tip, but the refusal stands.
  if (control) {
    // Screen position of a point in the control: at a height of 20 pixels, local (0, 21) puts the
    // tip just under its left edge.
    const QPoint below = control->mapToGlobal(QPoint(0, control->height() + 1));
    Window::ToolTips::show(below, "必須項目です", kRequiredTipMilliseconds);
  }
  return false;
}

}  // namespace

void DialogItemText::create(QWidget* parent, int x, int y, int width, int height) {
  hwnd = createControl(parent, "Edit", kEditStyle, {}, 0, x, y, width, height);
  hookControl();
  setControlText(hwnd, text);
}

bool DialogItemText::submit() { return submitText(hwnd, text, required); }

void DialogItemText::update() { setControlText(hwnd, text); }

bool DialogItemMoveFrameText::isMoveFrameText(const std::string& text) {
  // Built once, on the first call. "12", "1.5" and "5f" match; "1.", ".5" and "1.5f" do not, since
  // a fraction needs digits on both sides of the point and excludes the "f".
  static const std::regex pattern("^[0-9]+([.]?[0-9]+|f)?$");
  return std::regex_match(text, pattern);
}

bool DialogItemMoveFrameText::submit() {
  // The base refuses an empty box with its own tip, as the constructor makes the field required,
  // so only a text with something in it reaches the pattern.
  if (!DialogItemText::submit()) return false;
  if (isMoveFrameText(text)) return true;
  if (hwnd) {
    const QPoint below = hwnd->mapToGlobal(QPoint(0, hwnd->height() + 1));
    Window::ToolTips::show(below, "値が不正です", kRequiredTipMilliseconds);
  }
  return false;
}

bool DialogItemNameText::submit() { return DialogItemText::submit() && checkName(text); }

void DialogItemComboBox::create(QWidget* parent, int x, int y, int width, int height) {
  hwnd = createControl(parent, "ComboBox",
                       kStyleBorder | kStyleTabStop | kComboDropDown | kComboAutoHScroll, {}, 0,
                       x, y, width, height);
  hookControl();
  update();
}

bool DialogItemComboBox::submit() { return submitText(hwnd, text, required); }

// Shows the member, not the typed text, so input that was not submitted yet is replaced.
void DialogItemComboBox::update() {
  auto* combo = qobject_cast<QComboBox*>(hwnd.data());
  if (!combo) return;
  // The provider receives the list with its earlier entries still in it; one that only appends
  // would repeat them on each update.
  if (choiceProvider) choiceProvider(choices);
  combo->clear();
  for (const std::string& choice : choices) combo->addItem(qtDialogItems(choice));
  // Adding the first choice would have put it into the edit part.
  combo->setEditText(qtDialogItems(text));
}

bool DialogItemNameComboBox::submit() { return DialogItemComboBox::submit() && checkName(text); }

void DialogItemInteger::create(QWidget* parent, int x, int y, int width, int height) {
  hwnd = createControl(parent, "Edit", kStyleBorder | kStyleTabStop | kEditNumber, {}, 0, x, y,
                       width, height);
  hookControl();
  hwnd->setAttribute(Qt::WA_InputMethodEnabled, false);
  update();
}

bool DialogItemInteger::submit() { return getWindowTextInt(hwnd, value, min, max); }

void DialogItemInteger::update() { setControlText(hwnd, std::to_string(value)); }

void DialogItemNumber::create(QWidget* parent, int x, int y, int width, int height) {
  hwnd = createControl(parent, "Edit", kStyleBorder | kStyleTabStop, {}, 0, x, y, width, height);
  hookControl();
  // Written here directly, as this class has no update of its own.
  setControlText(hwnd, System::formatNumber(value));
}

bool DialogItemNumber::submit() { return getWindowTextNumber(hwnd, value, min, max); }

void DialogItemListBox::create(QWidget* parent, int x, int y, int width, int height) {
  hwnd = createControl(parent, "ComboBox", kStyleBorder | kStyleTabStop | kComboDropDownList, {},
                       0, x, y, width, height);
  hookControl();
  auto* combo = static_cast<QComboBox*>(hwnd.data());
  for (const std::string& text : texts) combo->addItem(qtDialogItems(translateDialogText(text)));
  // An index outside the list shows no choice: with three texts, 3 becomes -1. `selected` itself
  // stays 3, and submit keeps it until the user chooses.
  combo->setCurrentIndex(selected >= 0 && selected < combo->count() ? selected : -1);
}

bool DialogItemListBox::submit() {
  if (auto* combo = qobject_cast<QComboBox*>(hwnd.data())) {
    const int chosen = combo->currentIndex();
    if (chosen != -1) selected = chosen;
  }
  return true;
}

// Changes the index only. create carries it to the combo box, so the call belongs before create.
void DialogItemListBox::selectItem(const std::string& text) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i] == text) {
      selected = static_cast<int32_t>(i);
      return;
    }
  }
}

void DialogItemStatic::create(QWidget* parent, int x, int y, int width, int height) {
  hwnd = createControl(parent, "Static", 0, text, 0, x, y, width, height);
  hookControl();
}

}  // namespace Dialog
