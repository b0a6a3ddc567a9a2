/*
 * Draws the strip above the effect blocks and turns mouse input on it into cursor moves and menus.
 * The header's refresh copies the shown object's pointer, start and length into the gauge, and
 * painting and hit testing work from that copy. Pixels and frames are converted by pixelOf and
 * frameAt, while pointFrame gives the frame of a start, middle or end point. Presses, drags and
 * wheel steps don't move the drawn cursor themselves: they call the edit service's setCursorFrame.
 * The section markers come from the owning window's section state, read at each paint.
 */
#include "setting_window/window/setting_header.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "edit/edit_command_section.h"
#include "edit/edit_service.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "popup_menu/popup_menu_builders.h"
#include "setting_window/window/setting_component.h"
#include "system/text.h"
#include "ui/controls/control_metrics.h"
#include "ui/controls/control_paint.h"
#include "ui/controls/inner_container.h"
#include "ui/menu_base.h"
#include "ui/menu_popup.h"

namespace Control {
namespace {

// How far, in pixels to either side, the mouse may be from a point and still pick it.
constexpr int32_t kHitPixels = 8;

// Null when there is no edit service or no scene, so callers must test the result.
Edit::Scene* currentScene() {
  Edit::EditService* edit = Edit::EditService::instance();
  return edit && edit->currentScene() ? edit->currentScene().get() : nullptr;
}

// Seconds of a frame count in the current scene's rate.
double framesToSeconds(int64_t frames) {
  const Edit::Scene* scene = currentScene();
  // A missing scene or a rate or scale that isn't positive falls back to 30 frames per second,
  // which also keeps the division valid. With rate 30000 and scale 1001, 300 frames give 10.01
  // seconds.
  const double rate = scene && scene->rate > 0 ? scene->rate : 30.0;
  const double scale = scene && scene->scale > 0 ? scene->scale : 1.0;
  return static_cast<double>(frames) * scale / rate;
}

// The midpoints plus the object's start and end. Two midpoints give 4 points, numbered 0 to 3.
int32_t pointCount(const Edit::Object& object) {
  return static_cast<int32_t>(object.boundaries.size()) + 2;
}

}  // namespace

SettingHeaderGaugeControl::SettingHeaderGaugeControl(Window::WindowControlContainer& container,
                                                     Component::SettingComponent& owner,
                                                     int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(container, x, y, w, h), window(&owner) {}

// The measures scale with the control's height: at 40 pixels the marker strip is 5 + 2 = 7 high,
// the side margin 10 and the top margin 9.
void SettingHeaderGaugeControl::procMove() {
  const float h = static_cast<float>(fullRect.height);
  markerHeight = static_cast<int32_t>(std::lroundf(h * 0.125f)) + 2;
  sideMargin = static_cast<int32_t>(std::lroundf(h * 0.25f));
  topMargin = static_cast<int32_t>(std::lroundf(h / 4.5f));
  updateMetrics();
}

// trackBottom is counted from topMargin, not from the control's top, and leaves one text line free
// below the track. Painting calls this again, so the track follows the current font.
void SettingHeaderGaugeControl::updateMetrics() {
  trackWidth = std::max(0, fullRect.width - 2 * sideMargin);
  int32_t lineHeight = 0;
  if (Resource::ResourceService::instance())
    lineHeight = measureText(textFormat(Resource::ResourceService::kControl), "0").height;
  trackBottom = std::max(0, fullRect.height - topMargin - lineHeight);
}

// Takes an offset from the object's start and gives a pixel inside the track, or -1 outside the
// object. The first frame lands on pixel 0 and the last on trackWidth - 1: with a width of 101 and
// 51 frames, offset 25 gives 25 * 100 / 50 = 50.
int32_t SettingHeaderGaugeControl::pixelOf(int64_t offset) const {
  if (offset < 0 || offset >= length) return -1;
  if (trackWidth < 2 || length < 2) return 0;
  return static_cast<int32_t>(offset * (trackWidth - 1) / (length - 1));
}

// The inverse of pixelOf, but x is in control coordinates and the result is an offset from the
// start. It isn't limited to the object, so callers that set the cursor must clamp it.
int32_t SettingHeaderGaugeControl::frameAt(int32_t x) const {
  if (trackWidth < 2 || length < 2) return 0;
  // Adding half the track width rounds to the nearest frame. With a width of 101 and 51 frames,
  // track pixel 51 gives (2550 + 50) / 100 = 26.
  const int64_t numerator =
      static_cast<int64_t>(x - sideMargin) * (length - 1) + trackWidth / 2;
  return static_cast<int32_t>(numerator / (trackWidth - 1));
}

// Boundaries are stored relative to the start, while the result is a scene frame. The end point is
// one past the last frame: an object from 100 to 199 with midpoints 30 and 60 has points at 100,
// 130, 160 and 200.
int32_t SettingHeaderGaugeControl::pointFrame(int32_t index) const {
  if (!object) return 0;
  const int32_t midpoints = static_cast<int32_t>(object->boundaries.size());
  if (index <= 0) return object->start;
  if (index <= midpoints) return object->start + object->boundaries[index - 1];
  return object->end + 1;
}

// Finds the section under the mouse, takes the nearer of its two ends, then accepts it only within
// the hit distance. The binary search needs the boundaries in ascending order.
int32_t SettingHeaderGaugeControl::hitPoint(int32_t x) const {
  if (!object) return -1;
  const int32_t frame = start + frameAt(x);
  const auto& midpoints = object->boundaries;
  const int32_t section = static_cast<int32_t>(
      std::upper_bound(midpoints.begin(), midpoints.end(), frame - start) - midpoints.begin());
  const int32_t before = pointFrame(section);
  const int32_t after = pointFrame(section + 1);
  // A tie goes to the earlier point. With points at 130 and 160, frame 140 picks 130, and so does
  // 145.
  const int32_t chosen = std::abs(after - frame) < std::abs(frame - before) ? section + 1 : section;
  const int32_t chosenFrame = pointFrame(chosen);
  // The tolerance is converted to frames here, so the reach stays the same in pixels however long
  // the object is.
  const int32_t low = start + frameAt(x - kHitPixels);
  const int32_t high = start + frameAt(x + kHitPixels);
  return low <= chosenFrame && chosenFrame <= high ? chosen : -1;
}

void SettingHeaderGaugeControl::procMouseMove(int32_t x, int32_t) {
  if (!object) return;
  const int32_t hit = hitPoint(x);
  if (hit != hoveredPoint) {
    hoveredPoint = hit;
    repaint(*this);
    // Asked for only when a new point is entered; procMouseHover then shows that point's times.
    if (hit != -1 && mouseService) mouseService->trackHover(this);
  }
  if (hoveredPoint != -1 && mouseService) mouseService->setCursor(Window::MouseCursor::Hand);
}

void SettingHeaderGaugeControl::procMouseLeave() {
  if (hoveredPoint == -1) return;
  hoveredPoint = -1;
  repaint(*this);
}

// A press on a point puts the cursor exactly on that point; a press elsewhere uses the frame under
// the mouse.
void SettingHeaderGaugeControl::procLButtonDown(int32_t x, int32_t y) {
  if (!object) return;
  hoveredPoint = hitPoint(x);
  dragStartX = x;
  if (mouseService)
    mouseService->beginDrag(x, y, hoveredPoint != -1 ? Window::MouseCursor::Hand
                                                     : Window::MouseCursor::Arrow);
  Edit::EditService* edit = Edit::EditService::instance();
  if (hoveredPoint == -1) {
    setCursorFromX(x);
  } else if (edit) {
    // The clamp matters for the end point, whose frame is end + 1: 200 becomes 199 for an object
    // ending at 199.
    edit->setCursorFrame(std::clamp(pointFrame(hoveredPoint), object->start, object->end));
  }
}

// dx is added to the x of the press, which stays unchanged during the drag, so it has to be the
// total distance and not a step.
void SettingHeaderGaugeControl::procMouseDrag(int32_t dx, int32_t) {
  if (mouseService) mouseService->setCursor(Window::MouseCursor::Arrow);
  setCursorFromX(dragStartX + dx);
}

void SettingHeaderGaugeControl::setCursorFromX(int32_t x) {
  if (!object || trackWidth < 2 || length < 2) {
    // A one-frame object: every press sets the cursor to its start.
    if (object && Edit::EditService::instance())
      Edit::EditService::instance()->setCursorFrame(object->start);
    return;
  }
  // frameAt can go past either end, so a press in the side margin or a drag beyond the track stops
  // at the first or last frame.
  if (Edit::EditService* edit = Edit::EditService::instance())
    edit->setCursorFrame(std::clamp(start + frameAt(x), object->start, object->end));
}

// Shows the point's time in the scene, then its time from the object's start in brackets. For the
// end point the second value is the object's full length.
void SettingHeaderGaugeControl::procMouseHover() {
  if (!object || hoveredPoint < 0) return;
  const int32_t frame = pointFrame(hoveredPoint);
  const std::string text = System::formatTime(framesToSeconds(frame)) + " ( " +
                           formatShortTime(frame - object->start) + " )";
  showToolTipAtCursor(text);
}

// Minutes, seconds and hundredths, cut off and not rounded; the sign is written separately so the
// parts stay positive. At 30 frames per second, -95 frames give -00:03.16. Minutes run on past 59,
// as there is no hour field.
std::string SettingHeaderGaugeControl::formatShortTime(int64_t frames) {
  const double seconds = framesToSeconds(frames);
  const double magnitude = std::fabs(seconds);
  const int64_t whole = static_cast<int64_t>(magnitude);
  const int64_t hundredths = static_cast<int64_t>(magnitude * 100.0) % 100;
  char text[48];
  std::snprintf(text, sizeof text, "%s%02lld:%02lld.%02lld", seconds < 0 ? "-" : "",
                static_cast<long long>(whole / 60), static_cast<long long>(whole % 60),
                static_cast<long long>(hundredths));
  return text;
}

void SettingHeaderGaugeControl::drawEdgeLine(Media::RenderTarget& target, int32_t x,
                                             const Media::Brush& brush) {
  target.fillRectangle(sideMargin + x, topMargin, sideMargin + x + 1, topMargin + trackBottom,
                       brush);
}

// The line starts below the marker strip and the dot sits inside the strip, which sets midpoints
// apart from the full-height edge lines.
void SettingHeaderGaugeControl::drawMidpointMarker(Media::RenderTarget& target, int32_t x,
                                                   const Media::Brush& brush) {
  target.fillRectangle(sideMargin + x, topMargin + markerHeight, sideMargin + x + 1,
                       topMargin + trackBottom, brush);
  target.fillCircle({static_cast<float>(sideMargin + x) + 0.5f,
                     static_cast<float>(topMargin) + markerHeight / 2.0f - 1.0f + 0.5f},
                    2.0f, brush);
}

void SettingHeaderGaugeControl::drawPointMarker(Media::RenderTarget& target, int32_t point,
                                                const Media::Brush& brush) {
  const int32_t count = window->sectionCount();
  // The end point's frame lies one past the object, where pixelOf gives -1, so points from the
  // section count on are put on the last pixel.
  const int32_t x =
      point < count ? pixelOf(pointFrame(point) - start) : trackWidth - 1;
  if (x < 0) return;
  const float left = static_cast<float>(sideMargin + x);
  const float top = static_cast<float>(topMargin);
  const Media::Point2F corners[3] = {{left - markerHeight + 2, top + 1},
                                     {left + markerHeight - 1, top + 1},
                                     {left + 0.5f, top + markerHeight}};
  target.fillPath(corners, brush);
}

// Later layers cover earlier ones: track, selected section, edges and midpoints, hovered point,
// section markers, times, and the frame cursor on top.
void SettingHeaderGaugeControl::procPaint() {
  if (!isPaintable(*this)) return;
  updateMetrics();
  ControlDrawScope scope(*this);
  Media::RenderTarget& target = scope.target();
  Window::StyleBrushList& brushes = scope.brushes();
  scope.fillClip(*brushes.Grouping.get());
  const int32_t w = trackWidth;
  const int32_t h = trackBottom;
  if (w > 0) {
    target.fillRectangle(sideMargin, topMargin, sideMargin + w, topMargin + markerHeight,
                         *brushes.Background.get());
    target.fillGradientRectangle(sideMargin, topMargin + markerHeight, sideMargin + w,
                                 topMargin + h, *brushes.ObjectVideo.get());
  }
  Resource::TextFormatResource& font = textFormat(Resource::ResourceService::kControl);
  // Right-aligns the text below the track and returns its width, so the next text can be placed to
  // its left.
  const auto drawRight = [&](const std::string& text, int32_t right, const Media::Brush& brush) {
    MeasuredText measured = measureText(font, text);
    scope.drawLayout(measured.layout.get(), sideMargin + right - measured.width,
                     topMargin + h - 1, brush);
    return measured.width;
  };
  if (!object) {
    drawEdgeLine(target, 0, *brushes.Border.get());
    drawEdgeLine(target, w - 1, *brushes.Border.get());
    drawRight("--:--.-- / --:--.--", w - 1, *brushes.TextDisable.get());
    return;
  }
  const int32_t shown = window->displaySection();
  const int32_t count = window->sectionCount();
  const int32_t mode = window->options().sectionViewMode;
  if (count >= 2 && mode == 2) {
    // The band runs from the shown point to the next one, or to the track's end for the last
    // section. With 100 frames on a 199 pixel track and midpoints 30 and 60, section 1 covers
    // pixels 60 to 120.
    const int32_t x1 = std::max(0, pixelOf(pointFrame(shown) - start));
    const int32_t x2 = shown + 1 >= count ? w - 1 : pixelOf(pointFrame(shown + 1) - start);
    target.fillRectangle(sideMargin + x1, topMargin + markerHeight, sideMargin + x2,
                         topMargin + h, *brushes.ObjectVideoSelect.get());
  }
  drawEdgeLine(target, 0, *brushes.Border.get());
  drawEdgeLine(target, w - 1, *brushes.Border.get());
  // Neighbouring midpoints that fall on the same pixel are drawn once.
  int32_t previousX = -1;
  for (int32_t k = 1; k < count && k <= static_cast<int32_t>(object->boundaries.size()); ++k) {
    const int32_t x = pixelOf(object->boundaries[k - 1]);
    if (x != previousX) drawMidpointMarker(target, x, *brushes.Border.get());
    previousX = x;
  }
  const int32_t last = pointCount(*object) - 1;
  // The hovered point is drawn again in the selection colour over its normal line.
  if (hoveredPoint == 0) drawEdgeLine(target, 0, *brushes.BorderSelect.get());
  else if (hoveredPoint == last) drawEdgeLine(target, w - 1, *brushes.BorderSelect.get());
  else if (hoveredPoint > 0)
    drawMidpointMarker(target, pixelOf(object->boundaries[hoveredPoint - 1]),
                       *brushes.BorderSelect.get());
  const auto markerBrush = [&](int32_t point) -> const Media::Brush& {
    return point == hoveredPoint ? *brushes.BorderSelect.get() : *brushes.ObjectSection.get();
  };
  drawPointMarker(target, shown, markerBrush(shown));
  // Mode 2 shows a whole section, so the point that closes it gets a marker too.
  if (mode == 2) drawPointMarker(target, shown + 1, markerBrush(shown + 1));
  const bool inside = object->start <= cursorFrame && cursorFrame <= object->end;
  // The total is drawn first because its width decides where the elapsed time ends. A cursor
  // outside the object dims the elapsed time, which is negative before the start.
  const int32_t totalWidth = drawRight(" " + formatShortTime(length), w - 1, *brushes.Text.get());
  drawRight(formatShortTime(static_cast<int64_t>(cursorFrame) - start) + " /",
            w - 1 - totalWidth, inside ? *brushes.Text.get() : *brushes.TextDisable.get());
  const int64_t offset = static_cast<int64_t>(cursorFrame) - start;
  if (offset >= 0 && offset < length) {
    const int32_t x = pixelOf(offset);
    target.fillRectangle(sideMargin + x, topMargin, sideMargin + x + 1, topMargin + h,
                         *brushes.FrameCursor.get());
  }
}

void SettingHeaderGaugeControl::showMenu() {
  Window::PopupMenu menu;
  fillMenu(menu);
  menu.show();
}

// Without an object the window fills the menu instead. The item callbacks hold the object by
// shared pointer, but read the cursor frame and the shown point when they run, not when the menu
// is built.
void SettingHeaderGaugeControl::fillMenu(Window::BaseMenu& menu) {
  const std::shared_ptr<Edit::Object> shown = window->currentObject();
  if (!shown) {
    window->createPopupMenu(menu);
    return;
  }
  Component::SettingComponent* owner = window;
  menu.insertItem("カーソル位置に中間点を追加",
                  [this, shown] { Edit::EditCommand::createSection(shown, cursorFrame); })
      .setEnable([this, shown] { return shown->canAddSectionAt(cursorFrame); });
  menu.insertItem("中間点を削除",
                  [owner, shown] {
                    Edit::EditCommand::deleteSection(shown, owner->displaySection());
                  })
      .setEnable([owner, shown] {
        // Only midpoints can be deleted: point 0 is the start, and numbers above the midpoint
        // count belong to the end.
        const int32_t point = owner->displaySection();
        return point >= 1 && point <= static_cast<int32_t>(shown->boundaries.size());
      });
}

}  // namespace Control

namespace Component {
namespace {

// A plus sign: the add-filter glyph.
constexpr float kPlusLines[] = {0.5f, 0.2f, 0.5f, 0.8f, 0.12f, 0.2f, 0.5f, 0.8f, 0.5f, 0.12f};

Control::IconShape plusIcon() {
  Control::IconShape shape;
  shape.lines = kPlusLines;
  return shape;
}

}  // namespace

// Members are built in the order the class declares them, and the later ones read quarterHeight
// and children, so those must be declared first. The gauge's width and the button area's x use the
// same expression and must change together: a height of 40 gives 15 - 40 = -25 for both.
SettingHeader::SettingHeader(Window::WindowControlContainer& container, SettingComponent& owner,
                             int32_t height)
    : WindowControlRenderTarget(container, 0, 0, -Control::Metrics::scrollBarSize(), height),
      window(&owner),
      quarterHeight(height / 4),
      children(Control::innerContainer(*this)),
      gauge(children, owner, 0, 0, quarterHeight * 3 / 2 - height, 0),
      buttonArea(children, quarterHeight * 3 / 2 - height, quarterHeight, 0, -quarterHeight),
      addFilterButton(buttonArea, 0, height - 2 * quarterHeight, plusIcon(), false) {
  acceptsContextMenu = true;
  acceptsWheel = true;
  addFilterButton.toolTipText = "フィルタ効果を追加";
  addFilterButton.enabled = false;
  addFilterButton.clickCallback = [this](Control::ButtonControl&) { showAddFilterMenu(); };
}

// The callback captures this, so it is dropped before the members are destroyed.
SettingHeader::~SettingHeader() {
  addFilterButton.clickCallback = nullptr;
  addFilterButton.toolTipText.clear();
}

void SettingHeader::procMove() { children.updateLayout(); }

// Must run whenever the shown object, its range or its midpoints change, because the gauge works
// from the pointer, start and length stored here. The hovered point is reset since its number may
// not fit the new object.
void SettingHeader::refresh() {
  const std::shared_ptr<Edit::Object> shown = window->currentObject();
  gauge.object = shown.get();
  gauge.hoveredPoint = -1;
  if (shown) {
    gauge.start = shown->start;
    // The end frame belongs to the object, hence the + 1: 100 to 199 is 100 frames.
    gauge.length = shown->end - shown->start + 1;
  }
  Control::repaint(gauge);
  const bool enable = shown != nullptr;
  if (addFilterButton.enabled != enable) {
    addFilterButton.enabled = enable;
    Control::repaint(addFilterButton);
  }
}

void SettingHeader::showAddFilterMenu() {
  const std::shared_ptr<Edit::Object> shown = window->currentObject();
  if (!shown) return;
  // The first effect's target type selects the menu's contents; an object without effects passes
  // 0.
  const uint8_t target = shown->effects.empty() ? 0 : shown->effects.front()->targetType;
  Window::PopupMenu menu;
  Menu::buildEffectMenu(menu, shown, 201, target, nullptr);  // the filter list
  menu.show();
}

void SettingHeader::procContextMenu(int32_t, int32_t) { gauge.showMenu(); }

void SettingHeader::procMouseWheel(int32_t, int32_t, int32_t delta) {
  const std::shared_ptr<Edit::Object> shown = window->currentObject();
  Edit::EditService* edit = Edit::EditService::instance();
  if (!shown || !edit || !edit->currentScene()) return;
  const int32_t cursor = edit->currentScene()->cursorFrame;
  // One frame per wheel event, whatever the size of delta; a positive delta goes back.
  int32_t next = cursor + (delta > 0 ? -1 : 1);
  // A cursor outside the object jumps to its nearer end: from 250 it goes to 199 for an object
  // ending there.
  if (next > shown->end) next = shown->end;
  else if (next < shown->start) next = shown->start;
  // At either end of the object the wheel then changes nothing and no cursor event is sent.
  if (next == cursor) return;
  // The edit service keeps the frame inside the scene and tells list 0.
  edit->setCursorFrame(next);
}

void SettingHeader::procPaint() {
  if (!Control::isPaintable(*this)) return;
  Control::ControlDrawScope scope(*this);
  scope.fillClip(*scope.brushes().Grouping.get());
  // The gauge and the add-filter button lie on the strip: painted over it, in order.
  for (Window::WindowControl* part : children.children) part->procPaint();
}

}  // namespace Component
