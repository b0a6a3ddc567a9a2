/*
 * Answers the frame's size and timing queries, asking for the settings service on each call, so
 * the fallbacks give way to the settings once the service exists.
 */
#include "ui/frame_metrics.h"

#include <algorithm>

#include "system/setting_service.h"

namespace Window::Metrics {
namespace {

const Setting::SettingService::SystemPart* desktop() {
  const auto* settings = Setting::SettingService::instance();
  return settings ? &settings->system : nullptr;
}

}  // namespace

// The service fills the style values while it is constructed, defaults included.
int32_t styleSizeOr(int32_t value, int32_t fallback) {
  // A negative style size counts as 0; the fallback is returned as given.
  return Setting::SettingService::instance() ? std::max(0, value) : fallback;
}

int32_t separatorSize() { return styleSizeOr(Setting::Style::windowSeparatorSize, 5); }
int32_t footerHeight() { return styleSizeOr(Setting::Style::footerHeight, 24); }
int32_t doubleClickTime() { return desktop() ? desktop()->doubleClickTime : 500; }
// A desktop value of 0 is raised to 1, so the drag threshold is at least one pixel.
int32_t dragWidth() { return std::max(1, desktop() ? desktop()->dragWidth : 6); }
int32_t dragHeight() { return std::max(1, desktop() ? desktop()->dragHeight : 6); }

}  // namespace Window::Metrics
