// The keyboard layout read from the display server's rules names, and the one key whose
// virtual key only the layout decides.
#include <gtest/gtest.h>

#include <string>

#include "ui/keyboard_layout.h"
#include "ui/virtual_key.h"

namespace {

using namespace std::string_literals;

TEST(KeyboardLayout, TheLayoutOfAGroupIsReadFromTheRulesNames) {
  struct Case {
    const char* label;
    std::string names;
    uint32_t group;
    const char* layout;
  };
  const Case cases[] = {
      {"one layout", "evdev\0pc105\0jp\0\0\0"s, 0, "jp"},
      {"second group", "evdev\0pc105\0us,jp\0,\0grp:alt_shift_toggle\0"s, 1, "jp"},
      {"first of two", "evdev\0pc105\0us,jp\0,\0\0"s, 0, "us"},
      {"no such group", "evdev\0pc105\0us\0\0\0"s, 2, ""},
      {"cut before the layouts", "evdev\0pc105"s, 0, ""},
      {"layouts without an end", "evdev\0pc105\0de"s, 0, "de"},
      {"empty", ""s, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Window::KeyboardLayout::layoutOfGroup(c.names, c.group), c.layout) << c.label;
}

TEST(KeyboardLayout, TheGroupComesFromTheStateBitsAboveTheButtons) {
  EXPECT_EQ(Window::KeyboardLayout::groupOfState(0), 0u);
  EXPECT_EQ(Window::KeyboardLayout::groupOfState(0x2000 | 0x4), 1u);  // group 2, Control
  EXPECT_EQ(Window::KeyboardLayout::groupOfState(0x6000), 3u);
}

TEST(KeyboardLayout, WithoutADisplayServerNoLayoutIsJapanese) {
  // The tests run on the offscreen platform: nothing to ask, so the characters decide.
  EXPECT_FALSE(Window::KeyboardLayout::isJapanese(0));
}

TEST(KeyboardLayout, TheSemicolonKeyIsTheJapanesePlusKeyOnlyUnderAJapaneseLayout) {
  using Window::VirtualKey::fromQtKey;
  constexpr uint32_t kKeyRightOfL = 47;
  EXPECT_EQ(fromQtKey(Qt::Key_Semicolon, Qt::NoModifier, kKeyRightOfL, true),
            Window::VirtualKey::kOemPlus);
  EXPECT_EQ(fromQtKey(Qt::Key_Semicolon, Qt::NoModifier, kKeyRightOfL, false),
            Window::VirtualKey::kOem1);
  // The layout changes nothing for a letter or the keypad.
  EXPECT_EQ(fromQtKey(Qt::Key_M, Qt::NoModifier, kKeyRightOfL, true), 'M');
  EXPECT_EQ(fromQtKey(Qt::Key_Plus, Qt::KeypadModifier, 86, true), 0x6B);
}

}  // namespace
