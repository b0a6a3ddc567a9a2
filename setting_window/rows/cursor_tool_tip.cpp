#include "setting_window/rows/cursor_tool_tip.h"

#include <QCursor>
#include <QPoint>

#include "ui/tool_tips.h"

namespace Component {
namespace {

// The height of the arrow cursor: the tip starts just below it.
constexpr int kCursorHeight = 32;

}  // namespace

void showCursorToolTip(const std::string& text, int timeout) {
  Window::ToolTips::show(QCursor::pos() + QPoint(0, kCursorHeight), text, timeout);
}

}  // namespace Component
