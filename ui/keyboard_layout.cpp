#include "ui/keyboard_layout.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Window::KeyboardLayout {
namespace {

// The rules names the keyboard extension publishes on the root window. Read at each ask:
// the user may switch layouts while the program runs, and only one key asks.
std::string rulesNamesOfDisplay() {
  auto* application = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                              : nullptr;
  xcb_connection_t* connection = application ? application->connection() : nullptr;
  if (connection == nullptr) return {};
  constexpr std::string_view kName = "_XKB_RULES_NAMES";
  using AtomReply = std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)>;
  const AtomReply atom(
      xcb_intern_atom_reply(connection,
                            xcb_intern_atom(connection, 1, static_cast<uint16_t>(kName.size()),
                                            kName.data()),
                            nullptr),
      &std::free);
  if (!atom || atom->atom == XCB_ATOM_NONE) return {};
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen == nullptr) return {};
  // Rules names are a few dozen bytes; 1 KiB (256 units of 4 bytes) is far more than any.
  using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;
  const PropertyReply property(
      xcb_get_property_reply(connection,
                             xcb_get_property(connection, 0, screen->root, atom->atom,
                                              XCB_ATOM_STRING, 0, 256),
                             nullptr),
      &std::free);
  if (!property || property->format != 8) return {};
  const int length = xcb_get_property_value_length(property.get());
  if (length <= 0) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(property.get())),
                     static_cast<std::size_t>(length));
}

}  // namespace

std::string layoutOfGroup(std::string_view rulesNames, uint32_t group) {
  // Skip rules and model to the layouts field.
  for (int field = 0; field < 2; ++field) {
    const std::size_t end = rulesNames.find('\0');
    if (end == std::string_view::npos) return {};
    rulesNames.remove_prefix(end + 1);
  }
  std::string_view layouts = rulesNames.substr(0, rulesNames.find('\0'));
  for (uint32_t index = 0;; ++index) {
    const std::size_t comma = layouts.find(',');
    if (index == group) return std::string(layouts.substr(0, comma));
    if (comma == std::string_view::npos) return {};
    layouts.remove_prefix(comma + 1);
  }
}

uint32_t groupOfState(uint32_t nativeState) { return (nativeState >> 13) & 3u; }

bool isJapanese(uint32_t nativeState) {
  return layoutOfGroup(rulesNamesOfDisplay(), groupOfState(nativeState)) == "jp";
}

}  // namespace Window::KeyboardLayout
