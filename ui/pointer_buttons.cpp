/*
 * Asks the X server for the pointer's state and translates its button mask into Qt's flags.
 * Without an X11 connection, a screen or a reply it falls back to the buttons Qt has recorded.
 */
#include "ui/pointer_buttons.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace Window {

Qt::MouseButtons pointerButtonsNow() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  const xcb_screen_t* screen =
      connection ? xcb_setup_roots_iterator(xcb_get_setup(connection)).data : nullptr;
  if (screen == nullptr) return QGuiApplication::mouseButtons();
  using PointerReply = std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)>;
  // A round trip: the call blocks until the server replies. xcb allocates the reply with malloc,
  // hence the release with free.
  const PointerReply pointer(
      xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr),
      &std::free);
  if (!pointer) return QGuiApplication::mouseButtons();
  Qt::MouseButtons held;
  // X counts the middle button as 2 and the right one as 3: buttons 1 and 3 held give LeftButton |
  // RightButton.
  if (pointer->mask & XCB_BUTTON_MASK_1) held |= Qt::LeftButton;
  if (pointer->mask & XCB_BUTTON_MASK_2) held |= Qt::MiddleButton;
  if (pointer->mask & XCB_BUTTON_MASK_3) held |= Qt::RightButton;
  return held;
}

}  // namespace Window
