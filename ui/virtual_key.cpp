#include "ui/virtual_key.h"

#include "ui/keyboard_layout.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <Qt>
#include <algorithm>
#include <array>

namespace Window::VirtualKey {
namespace {

bool isLetter(int qtKey) { return qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z; }

// A punctuation key by where it lies: its number under a US layout, under a Japanese one,
// and the characters a Japanese layout types on it (unshifted, shifted), which tell the two
// apart.
struct PlacedKey {
  uint32_t keyboardCode;
  int32_t us;
  int32_t japanese;
  std::array<int, 3> japaneseKeys;
};

// The key right of "L": the Japanese one types the US one's character unshifted, so only
// "+" or the layout itself tells them apart.
constexpr uint32_t kSemicolonKeyCode = 47;

// The display server's key codes (the kernel's key numbers + 8) of the keys whose number
// depends on the layout, and of the punctuation keys both layouts share.
constexpr PlacedKey kPlacedKeys[] = {
    {20, kOemMinus, kOemMinus, {Qt::Key_Minus, Qt::Key_Equal, 0}},
    {21, kOemPlus, kOem7, {Qt::Key_AsciiCircum, Qt::Key_AsciiTilde, 0}},
    {132, kOem5, kOem5, {Qt::Key_yen, Qt::Key_Backslash, Qt::Key_Bar}},  // only on Japanese keyboards
    {34, kOem4, kOem3, {Qt::Key_At, Qt::Key_QuoteLeft, 0}},
    {35, kOem6, kOem4, {Qt::Key_BracketLeft, Qt::Key_BraceLeft, 0}},
    {51, kOem5, kOem6, {Qt::Key_BracketRight, Qt::Key_BraceRight, 0}},
    {kSemicolonKeyCode, kOem1, kOemPlus, {Qt::Key_Plus, 0, 0}},
    {48, kOem7, kOem1, {Qt::Key_Colon, Qt::Key_Asterisk, 0}},
    {49, kOem3, 0, {Qt::Key_Zenkaku_Hankaku, Qt::Key_Zenkaku, Qt::Key_Hankaku}},
    {59, kOemComma, kOemComma, {0, 0, 0}},
    {60, kOemPeriod, kOemPeriod, {0, 0, 0}},
    {61, kOem2, kOem2, {0, 0, 0}},
    {97, kOem102, kOem102, {Qt::Key_Backslash, Qt::Key_Underscore, 0}},  // only on Japanese keyboards
};

// The digit row: "1" to "9", then "0", whatever a layout types on it.
constexpr uint32_t kFirstDigitCode = 10;
constexpr uint32_t kLastDigitCode = 19;

}  // namespace

int32_t fromQtKey(int qtKey) {
  if (isLetter(qtKey) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
    return qtKey;  // the same numbers as the characters
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return kF1 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace: return kBack;
    case Qt::Key_Tab: case Qt::Key_Backtab: return kTab;
    case Qt::Key_Return: case Qt::Key_Enter: return kReturn;
    case Qt::Key_Shift: return kShift;
    case Qt::Key_Control: return kControl;
    case Qt::Key_Alt: return kMenu;
    case Qt::Key_Pause: return kPause;
    case Qt::Key_Escape: return kEscape;
    case Qt::Key_Space: return kSpace;
    case Qt::Key_PageUp: return kPrior;
    case Qt::Key_PageDown: return kNext;
    case Qt::Key_End: return kEnd;
    case Qt::Key_Home: return kHome;
    case Qt::Key_Left: return kLeft;
    case Qt::Key_Up: return kUp;
    case Qt::Key_Right: return kRight;
    case Qt::Key_Down: return kDown;
    case Qt::Key_Insert: return kInsert;
    case Qt::Key_Delete: return kDelete;
    case Qt::Key_Plus: return kOemPlus;  // the "=/+" key
    case Qt::Key_Equal: return kOemPlus;
    case Qt::Key_Comma: return kOemComma;
    case Qt::Key_Minus: return kOemMinus;
    case Qt::Key_Period: return kOemPeriod;
    case Qt::Key_Slash: return kOem2;
    case Qt::Key_Semicolon: return kOem1;
    case Qt::Key_BracketLeft: return kOem4;
    case Qt::Key_Backslash: return kOem5;
    case Qt::Key_yen: return kOem5;
    case Qt::Key_BracketRight: return kOem6;
    default: return 0;
  }
}

int32_t fromQtKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  if (modifiers.testFlag(Qt::KeypadModifier)) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x60 + (qtKey - Qt::Key_0);
    switch (qtKey) {
      case Qt::Key_Asterisk: return 0x6a;
      case Qt::Key_Plus: return 0x6b;
      case Qt::Key_Minus: return 0x6d;
      case Qt::Key_Period: case Qt::Key_Comma: return 0x6e;
      case Qt::Key_Slash: return 0x6f;
      default: break;
    }
  }
  if (!modifiers.testFlag(Qt::ShiftModifier)) {
    // Characters a US layout types only with Shift: unshifted they are keys of their own
    // on a Japanese keyboard.
    switch (qtKey) {
      case Qt::Key_At: return kOem3;
      case Qt::Key_AsciiCircum: return kOem7;
      case Qt::Key_Colon: return kOem1;
      default: break;
    }
  } else {
    // Characters a US layout types only without Shift: shifted they come from a Japanese one.
    switch (qtKey) {
      case Qt::Key_Apostrophe: return '7';
      case Qt::Key_Equal: return kOemMinus;
      case Qt::Key_QuoteLeft: return kOem3;
      default: break;
    }
  }
  switch (qtKey) {
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Colon: return kOem1;
    case Qt::Key_Less: return kOemComma;
    case Qt::Key_Underscore: return kOemMinus;
    case Qt::Key_Greater: return kOemPeriod;
    case Qt::Key_Question: return kOem2;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return kOem3;
    case Qt::Key_BraceLeft: return kOem4;
    case Qt::Key_Bar: return kOem5;
    case Qt::Key_BraceRight: return kOem6;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return kOem7;
    default: return fromQtKey(qtKey);
  }
}

int32_t fromQtKey(int qtKey, Qt::KeyboardModifiers modifiers, uint32_t keyboardCode,
                  bool japaneseLayout) {
  // The keypad, the letters (wherever a layout puts them) and the keys without a character
  // need no place.
  if (keyboardCode == 0 || modifiers.testFlag(Qt::KeypadModifier) || isLetter(qtKey))
    return fromQtKey(qtKey, modifiers);
  if (keyboardCode >= kFirstDigitCode && keyboardCode <= kLastDigitCode)
    return keyboardCode == kLastDigitCode ? '0' : static_cast<int32_t>('1' + keyboardCode - kFirstDigitCode);
  for (const PlacedKey& key : kPlacedKeys) {
    if (key.keyboardCode != keyboardCode) continue;
    const bool japanese = japaneseLayout || (qtKey != 0 && std::find(key.japaneseKeys.begin(), key.japaneseKeys.end(),
                                                  qtKey) != key.japaneseKeys.end());
    return japanese ? key.japanese : key.us;
  }
  return fromQtKey(qtKey, modifiers);
}

int32_t fromKeyEvent(const QKeyEvent& event) {
  // The display servers of this desktop number keys by the kernel's key numbers + 8; other
  // platforms (the offscreen one of the tests) report their own numbers or none.
  static const bool serverCodes = [] {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
  }();
  const uint32_t keyboardCode = serverCodes ? event.nativeScanCode() : 0;
  // Only the ";" key needs the layout (a round trip to the display server).
  const bool japaneseLayout = keyboardCode == kSemicolonKeyCode &&
                              KeyboardLayout::isJapanese(event.nativeModifiers());
  return fromQtKey(event.key(), event.modifiers(), keyboardCode, japaneseLayout);
}

}  // namespace Window::VirtualKey
