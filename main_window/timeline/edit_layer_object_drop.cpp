// Files dropped on the timeline rows (media become new objects, saved objects are loaded,
// one layer after another at the snapped frame), and the time tooltip of a gripped edge or
// midpoint.
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "edit/object.h"
#include "main_window/drop/object_file_drop.h"
#include "main_window/timeline/edit_component.h"
#include "main_window/timeline/edit_layer_object_control.h"
#include "main_window/timeline/timeline_paint.h"
#include "system/text.h"
#include "ui/controls/control_paint.h"
#include "ui/tool_tips.h"
#include "ui/window_service.h"

namespace Component {
namespace {

// "[-]mm:ss.cc" of a time relative to an object's start.
std::string relativeTime(double seconds) {
  // The sign is printed apart from the digits, so the splitting into minutes, seconds and
  // hundredths works on a non-negative number.
  const double magnitude = std::fabs(seconds);
  // Rounding comes before the split so that a carry reaches the minutes: 59.996 s becomes 6000
  // hundredths and prints 01:00.00, not 00:60.00.
  const long long hundredths = std::llround(magnitude * 100.0);
  char text[48];
  std::snprintf(text, sizeof text, "%s%02lld:%02lld.%02lld", seconds < 0 ? "-" : "",
                hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
  return text;
}

}  // namespace

// Shared by the drag marker and the drop, so files land on the frame the marker showed. The snap
// correction is signed and is 0 when no target is in reach.
int32_t EditLayerObjectControl::snappedDropFrame(int32_t x) const {
  const int32_t frame = owner.pixelToFrame(x);
  // Zoom counts pixels per 10000 frames, so this is a reach of about 8 pixels in frames: 9 at zoom
  // 10000. Targets must lie strictly nearer than it.
  const int32_t threshold = 80000 / std::max(owner.zoom(), 1) + 1;
  int32_t distance = threshold;
  const int32_t correction = findSnapTarget(frame, distance);
  return std::abs(correction) < threshold ? frame + correction : frame;
}

// Only the first file decides whether the drag is accepted; a refusal leaves before any marker or
// tip appears.
bool EditLayerObjectControl::procDragOver(int32_t x, int32_t, Window::DropData& data) {
  if (data.files.empty() || !ObjectFileDrop::canBecomeObject(data.files.front())) return false;
  drawMarker(snappedDropFrame(x));
  Control::showToolTipAtCursor(ObjectFileDrop::kAddToLayerTip);
  return true;
}

// A y above the rows counts as the first visible row.
bool EditLayerObjectControl::procDrop(int32_t x, int32_t y, Window::DropData& data) {
  const int32_t layer = (y >= 0 ? y / layerHeight : 0) + owner.firstLayer();
  return ObjectFileDrop::placeFiles(data.files, layer, snappedDropFrame(x));
}

void EditLayerObjectControl::procDragLeave() {
  Window::ToolTips::hide();
  restoreSavedPixels();
}

// Frame of the boundary being gripped. An object's end is its last frame, inclusive, so its
// closing edge is end + 1; midpoints are offsets from the start and hover.index counts them from
// 1. With start 100, end 199 and a midpoint offset of 30, the end edge gives 200 and midpoint 1
// gives 130.
int64_t EditLayerObjectControl::grippedFrame() const {
  const Edit::Object* object = hover.object.get();
  if (!object) return 0;
  int64_t frame = object->start;
  if (hover.part == HitPart::EndEdge)
    frame = static_cast<int64_t>(object->end) + 1;
  else if (hover.part == HitPart::Midpoint && hover.index >= 1 &&
           hover.index <= static_cast<int32_t>(object->boundaries.size()))
    frame += object->boundaries[static_cast<std::size_t>(hover.index - 1)];
  return frame;
}

std::string EditLayerObjectControl::timeTipText() const {
  const Edit::Object* object = hover.object.get();
  if (!object) return {};
  const int64_t frame = grippedFrame();
  const Edit::Scene& scene = owner.scene();
  // Rate over scale is frames per second; a rate of 0 yields zero times instead of a division by
  // zero.
  const double secondsPerFrame =
      scene.rate > 0 ? static_cast<double>(scene.scale) / scene.rate : 0.0;
  return System::formatTime(frame * secondsPerFrame) + " ( " +
         relativeTime((frame - object->start) * secondsPerFrame) + " )";
}

void EditLayerObjectControl::showTimeTip(int32_t timeout) {
  const Edit::Object* object = hover.object.get();
  if (!object || object->layer < 0 || hover.part == HitPart::Body) return;
  // Only a timeout of 0 obeys the setting; the mouse hover passes -1 and shows the tip regardless.
  if (timeout == 0 && !owner.settings.showMoveObjectTime) return;
  const int32_t x = fullRect.x + owner.frameToPixel(grippedFrame());
  // Three pixels below the object's row, hence the + 1: layer 5 with first layer 3 gives three row
  // heights.
  const int32_t y = fullRect.y + (object->layer - owner.firstLayer() + 1) * layerHeight + 3;
  Window::WindowService* service = Window::WindowService::instance();
  const QPoint point = service ? service->clientArea()->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
  Window::ToolTips::show(point, timeTipText(), timeout);
}

void EditLayerObjectControl::procMouseHover() { showTimeTip(-1); }

}  // namespace Component
