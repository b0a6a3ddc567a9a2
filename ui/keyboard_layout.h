#pragma once
// The keyboard layout the desktop types with. A key event tells the key's place and the
// character it typed, which is enough to tell a US layout from a Japanese one on every key
// but one: the key right of "L" types ";" unshifted on both. For that key the layout itself
// decides which virtual key it is.
#include <cstdint>
#include <string>
#include <string_view>

namespace Window::KeyboardLayout {

// The layout of keyboard group `group` (0 to 3) in the display server's rules names: the
// fields rules, model, layouts, variants and options, each ended by a NUL, the layouts
// separated by commas ("evdev\0pc105\0us,jp\0\0\0"). Empty when there is no such group.
std::string layoutOfGroup(std::string_view rulesNames, uint32_t group);

// The keyboard group of a key event's native state (the display server's modifier bits).
uint32_t groupOfState(uint32_t nativeState);

// Whether the display server's keyboard types with a Japanese layout in the group of the
// key event's native state. False where the desktop does not say (no display server, other
// platforms).
bool isJapanese(uint32_t nativeState);

}  // namespace Window::KeyboardLayout
