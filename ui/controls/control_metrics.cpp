/*
 * Reads two style sizes for the controls, with 20 and 22 as the values to fall back on.
 */
#include "ui/controls/control_metrics.h"

#include "system/setting_service.h"
#include "ui/frame_metrics.h"

namespace Control::Metrics {

using Window::Metrics::styleSizeOr;

int32_t scrollBarSize() { return styleSizeOr(Setting::Style::scrollBarSize, 20); }
int32_t titleHeaderHeight() { return styleSizeOr(Setting::Style::titleHeaderHeight, 22); }

}  // namespace Control::Metrics
