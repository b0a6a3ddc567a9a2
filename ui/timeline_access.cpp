/*
 * Keeps the installed timeline pointer; `instance` falls back to a do-nothing default while it is
 * null.
 */
#include "ui/timeline_access.h"

namespace Window {
namespace {
TimelineAccess headless;
TimelineAccess* installed = nullptr;
}  // namespace

TimelineAccess& TimelineAccess::instance() { return installed ? *installed : headless; }

void TimelineAccess::install(TimelineAccess* access) { installed = access; }

}  // namespace Window
