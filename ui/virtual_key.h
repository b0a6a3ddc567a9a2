#pragma once
// Key codes as the input targets and the shortcut table know them: the desktop-neutral
// virtual-key numbers (letters and digits are their upper-case characters, VK_LEFT 0x25 and
// so on), made from the toolkit's key codes.
#include <Qt>
#include <cstdint>

class QKeyEvent;

namespace Window::VirtualKey {

constexpr int32_t kBack = 0x08, kTab = 0x09, kReturn = 0x0d, kShift = 0x10, kControl = 0x11,
                  kMenu = 0x12, kPause = 0x13, kEscape = 0x1b, kSpace = 0x20, kPrior = 0x21,
                  kNext = 0x22, kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26,
                  kRight = 0x27, kDown = 0x28, kInsert = 0x2d, kDelete = 0x2e, kF1 = 0x70;

// The punctuation keys. Their numbers follow the key, not the character: which key holds
// which character depends on the keyboard's layout (US and Japanese differ).
constexpr int32_t kOem1 = 0xba,       // US ";:", Japanese ":*"
    kOemPlus = 0xbb,                  // US "=+", Japanese ";+"
    kOemComma = 0xbc, kOemMinus = 0xbd, kOemPeriod = 0xbe,
    kOem2 = 0xbf,                     // "/?"
    kOem3 = 0xc0,                     // US "`~", Japanese "@`"
    kOem4 = 0xdb,                     // "[{"
    kOem5 = 0xdc,                     // US "\|", Japanese "¥|"
    kOem6 = 0xdd,                     // "]}"
    kOem7 = 0xde,                     // US "'\"", Japanese "^~"
    kOem102 = 0xe2;                   // Japanese "\_" (beside the right Shift)

// The virtual key of a toolkit key code (Qt::Key), or 0 for a key without one.
int32_t fromQtKey(int qtKey);
// The same for a key event: a keypad key (its modifiers have the keypad bit) is the keypad's
// own key, and a symbol typed with Shift is the key it lies on (in a US layout unless only a
// Japanese one has it there). A symbol without Shift that only a Japanese layout types
// unshifted ("@", "^", ":", "¥") is that layout's key.
int32_t fromQtKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The same with the keyboard's own number of the key (the display server's key code, the
// kernel's key number + 8; 0 when unknown): a digit or punctuation key is told by where it
// lies, the character (or japaneseLayout, when the desktop says so) telling a Japanese layout
// from a US one.
int32_t fromQtKey(int qtKey, Qt::KeyboardModifiers modifiers, uint32_t keyboardCode,
                  bool japaneseLayout = false);
// The key of a press or release: with the key's own number where the desktop reports the
// display server's key codes.
int32_t fromKeyEvent(const QKeyEvent& event);

}  // namespace Window::VirtualKey
