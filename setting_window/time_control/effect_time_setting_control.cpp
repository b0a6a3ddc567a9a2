/*
 * Edits and draws one number track's easing curve, held in memory as a list of control points.
 * Setting a target decodes the track's number list into points; mouse and menu actions change the
 * points, encode them again and write them to the track inside an edit scope. Hit testing records
 * the part under the pointer, and a later press, context menu or paint relies on that hover. A
 * point drag opens its undo step at the press, writes on each move and commits at the end, while
 * adding, deleting and pasting each make a step of their own. Painting samples the curve through
 * the same evaluation function that is exposed to callers.
 */
#include "setting_window/time_control/effect_time_setting_control.h"

#include <algorithm>
#include <cmath>

#include "edit/object.h"
#include "edit/update_section.h"
#include "effect/effect_base.h"
#include "effect/effect_item_number.h"
#include "gpu/resource/resource_service.h"
#include "system/interpolation.h"
#include "ui/controls/control_paint.h"
#include "ui/menu_base.h"
#include "ui/menu_popup.h"
#include "ui/virtual_key.h"
#include "ui/window_service.h"

namespace Component {
namespace {

using Anchor = EffectTimeSettingControl::ControlAnchor;

constexpr double kGap = 1e-7;       // the least distance between two points' x
constexpr double kTolerance = 1e-6;  // of the Bezier parameter's solution
constexpr int32_t kHitPixels = 12;
constexpr float kPointRadius = 4.0f;
constexpr float kArmRingRadius = 3.5f;

// The two points a track without a curve shows: the straight diagonal.
std::vector<Anchor> defaultAnchors() { return {{0.0, 0.0, 0.25, 0.25}, {1.0, 1.0, 0.25, 0.25}}; }

// Bernstein form of a cubic Bezier: t = 0 gives p0 and t = 1 gives p3. For 0, 0.25, 0.75, 1 at t =
// 0.5 the sum is 0 + 0.09375 + 0.28125 + 0.125 = 0.5.
double cubic(double p0, double p1, double p2, double p3, double t) {
  const double s = 1.0 - t;
  return s * s * s * p0 + 3.0 * t * s * s * p1 + 3.0 * t * t * s * p2 + t * t * t * p3;
}

// The cast drops the fraction, so a distance of 11.9 counts as 11 and still passes the "less than
// kHitPixels" test in hitTest.
int32_t truncatedDistance(float dx, float dy) {
  return static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
}

// The handle component of an inner point that keeps its longer side inside 0..1.
double innerHandle(double v, double h) {
  // Each side is cut where its tip would leave 0..1, and the longer remainder is used for both.
  // With v = 0.9 and h = 0.3, forward is cut to 0.1 and backward stays 0.3, so 0.3 is returned and
  // the forward tip may lie outside the range.
  const double forward = std::clamp(v + h, 0.0, 1.0) - v;
  const double backward = v - std::clamp(v - h, 0.0, 1.0);
  return std::abs(forward) > std::abs(backward) ? forward : backward;
}

}  // namespace

// The points must ascend in x, because the segment is found by walking the list. With points at 0,
// 0.5 and 1, a progress of 0.5 uses the first segment and 0.6 the second; anything beyond the last
// point stays in the last segment. Fewer than two points return the progress unchanged.
double evaluateControlAnchors(const std::vector<Anchor>& points, double progress) {
  if (points.size() < 2) return progress;
  std::size_t i = 0;
  while (i + 2 < points.size() && !(progress <= points[i + 1].x)) ++i;
  const Anchor& a = points[i];
  const Anchor& b = points[i + 1];
  // Progress is an x value, not the Bezier parameter, so t is first solved from the x coordinates
  // and then put into the y coordinates. The handle of b is subtracted because a point's single
  // handle vector is mirrored for the segment that reaches it.
  const double t =
      System::solveBezierParameter(a.x, a.x + a.hx, b.x - b.hx, b.x, progress, kTolerance);
  return cubic(a.y, a.y + a.hy, b.y - b.hy, b.y, t);
}

// The owner is kept by address and must outlive the control. The area sizes are still 0 here;
// procMove derives them from the control's rectangle.
EffectTimeSettingControl::EffectTimeSettingControl(Window::WindowControlContainer& container,
                                                   TimeSettingOwner& owner, int32_t x,
                                                   int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(container, x, y, w, h), owner_(&owner) {
  acceptsContextMenu = true;
  acceptsRightButton = true;
}

bool EffectTimeSettingControl::setTarget(const std::shared_ptr<Edit::Object>& object,
                                         const std::shared_ptr<Effect::EffectBase>& effect,
                                         Effect::EffectItemNumber* item) {
  // An unchanged target returns before the curve is read, so picking up new values of the same
  // track takes a call to setControlAnchors.
  if (object == object_ && effect == effect_ && item == item_) return false;
  object_ = object;
  effect_ = effect;
  // Must be set before setControlAnchors, whose hit test finds nothing while item_ is null.
  item_ = item;
  setControlAnchors(item ? item->timeControl() : std::vector<double>{});
  // Decoding an empty list yields the two default points, so they are removed again: without a
  // target the point list is empty and procPaint stops after the background.
  if (!item) anchors.clear();
  repaint();
  return true;
}

bool EffectTimeSettingControl::clearTarget() {
  if (!item_) return false;
  object_.reset();
  effect_.reset();
  item_ = nullptr;
  // The hover is an index into anchors, so it is dropped together with the list.
  hoverPart = kNone;
  hoverIndex = -1;
  anchors.clear();
  repaint();
  return true;
}

void EffectTimeSettingControl::setControlAnchors(const std::vector<double>& values) {
  decodeAnchors(values);
  // The hover names a point of the old list: a refresh (an undo, another window's edit) can
  // make the list shorter or move its points, and the next press must not take a point that
  // is gone or no longer under the pointer. A running drag keeps its own point.
  if (dragMode == kNone) hitTest(mouseX_, mouseY_);
}

// The length alone selects the form: 3 or 6 numbers give the diagonal, 4 the handles of fixed end
// points, 8 two complete points. Values are taken as they come, neither sorted nor clamped.
void EffectTimeSettingControl::decodeAnchors(const std::vector<double>& values) {
  const std::size_t count = values.size();
  if (count < 4 || count % 4 != 0) {
    anchors = defaultAnchors();
  } else if (count == 4) {
    anchors = {{0.0, 0.0, values[0], values[1]}, {1.0, 1.0, values[2], values[3]}};
  } else {
    anchors.clear();
    for (std::size_t i = 0; i < count; i += 4)
      anchors.push_back({values[i], values[i + 1], values[i + 2], values[i + 3]});
  }
}

// Picks the shortest form that decodeAnchors can read back. The default points give an empty list;
// changing the first handle to (0.5, 0.1) gives {0.5, 0.1, 0.25, 0.25}; raising the first point to
// y = 0.2 needs all 8 numbers. A straight line loses its handle lengths, which come back as 0.25.
std::vector<double> EffectTimeSettingControl::getParams() const {
  if (anchors.size() < 2) return {};
  if (anchors.size() == 2) {
    const Anchor& first = anchors[0];
    const Anchor& last = anchors[1];
    if (first.x == 0.0 && first.y == 0.0 && last.x == 1.0 && last.y == 1.0) {
      // Both inner control points on the diagonal: the straight line needs no curve.
      if (first.hx == first.hy && last.hx == last.hy) return {};
      return {first.hx, first.hy, last.hx, last.hy};
    }
  }
  std::vector<double> values;
  values.reserve(anchors.size() * 4);
  for (const Anchor& anchor : anchors) values.insert(values.end(), {anchor.x, anchor.y, anchor.hx, anchor.hy});
  return values;
}

void EffectTimeSettingControl::writeParams(const std::vector<double>& values) {
  if (!item_) return;
  // A filled link group replaces the direct write below, so item_ receives the values only as a
  // member of its own group.
  if (item_->linkGroup && !item_->linkGroup->empty()) {
    for (Effect::EffectItemNumber* linked : *item_->linkGroup) linked->setTimeControl(values);
    return;
  }
  item_->setTimeControl(values);
}

void EffectTimeSettingControl::writeAsStep(const std::vector<double>& values) {
  if (!item_ || !editService) return;
  Edit::UpdateSection scope = editService->beginUpdate();
  scope.notifyObject = true;
  scope.object = object_;
  scope.beginUndo();
  // The effect is handed to the undo service before writeParams, while the track still holds the
  // old curve. Without an undo service the curve is written all the same.
  if (undoService) undoService->pushEffectUpdate(effect_);
  writeParams(values);
  repaint();
  scope.close();
}

void EffectTimeSettingControl::applyParams(const std::vector<double>& values) {
  if (!item_) return;
  // The points are decoded for display only; the track gets the list itself. A preset of four
  // times 0.25 is stored as four numbers, where getParams would have returned an empty list.
  setControlAnchors(values);
  // The list as received: a preset keeps its own form.
  writeAsStep(values);
}

void EffectTimeSettingControl::updateCursorPosition(int32_t frame) {
  if (!object_) return;
  const int32_t start = object_->start;
  const int32_t end = object_->end;
  if (start <= frame && frame <= end) {
    // For an object from 100 to 200, frame 150 gives 0.5. The divisor is at least 1, so an object
    // whose start equals its end gives 0 instead of dividing by zero.
    cursorPosition = static_cast<float>(frame - start) / static_cast<float>(std::max(end - start, 1));
    repaint();
  } else if (cursorPosition >= 0.0f) {
    // A negative position hides the line in procPaint. Testing the old value first means that only
    // the first frame outside the object repaints.
    cursorPosition = -1.0f;
    repaint();
  }
}

void EffectTimeSettingControl::addControlAnchor(double x, double y) {
  if (!item_) return;
  // The new x stays strictly between 0 and 1, so sorting cannot move it outside end points that
  // sit at 0 and 1.
  const double first = std::clamp(x, kGap, 1.0 - kGap);
  y = std::clamp(y, 0.0, 1.0);
  const auto taken = [this](double c) {
    return std::any_of(anchors.begin(), anchors.end(), [c](const Anchor& a) { return a.x == c; });
  };
  // Looks for an x that no other point has, first upwards in steps of kGap and then, if that runs
  // into 1, downwards from the start. With a point at 0.5 already there, a second one lands at
  // about 0.5000001.
  double c = first;
  while (taken(c) && c + kGap > 0.0 && c + kGap < 1.0) c += kGap;
  if (taken(c)) {
    c = first;
    while (taken(c) && c - kGap > 0.0 && c - kGap < 1.0) c -= kGap;
    if (taken(c)) c = first;
  }
  const double n = static_cast<double>(anchors.size());
  // The new handle is horizontal and gets shorter as points increase: n is the count before the
  // insertion, so the first point added between two ends gets 1 / 5 = 0.2.
  anchors.push_back({c, y, 1.0 / (n + 3.0), 0.0});
  std::stable_sort(anchors.begin(), anchors.end(),
                   [](const Anchor& a, const Anchor& b) { return a.x < b.x; });
  writeAsStep(getParams());
}

void EffectTimeSettingControl::deleteControlAnchor(int32_t index) {
  const int32_t count = static_cast<int32_t>(anchors.size());
  // Refusing the first and last index keeps both end points, so at least two points remain. The -1
  // that hoverIndex holds when nothing is hovered is refused too.
  if (!item_ || index <= 0 || index >= count - 1) return;
  anchors.erase(anchors.begin() + index);
  if (hoverIndex >= static_cast<int32_t>(anchors.size())) {
    hoverPart = kNone;
    hoverIndex = -1;
  }
  writeAsStep(getParams());
}

bool EffectTimeSettingControl::isShiftHeld() const {
  // The callback, when set, decides alone. Without it and without a mouse service, Shift counts as
  // not held.
  if (shiftHeld) return shiftHeld();
  const Window::WindowMouseService* mice = Window::WindowMouseService::instance();
  return mice && mice->isKeyDown(Window::VirtualKey::kShift);
}

// dx and dy are the whole distance from the press, not the last step, so each call starts again
// from dragSaved and no rounding or clamping adds up. In an area 200 wide, dx = 20 moves a point
// by 0.1. Pixel y grows downwards and curve y upwards, hence the minus on dy.
void EffectTimeSettingControl::dragControlAnchor(int32_t dx, int32_t dy) {
  const int32_t count = static_cast<int32_t>(anchors.size());
  if (!item_ || count < 2 || dragIndex < 0 || dragIndex >= count) return;
  const double W = std::max(areaWidth, 1);
  const double H = std::max(areaHeight, 1);
  const Anchor& s = dragSaved;
  Anchor& p = anchors[static_cast<std::size_t>(dragIndex)];
  const bool shift = isShiftHeld();
  switch (dragMode) {
    case kEndPoint:
      p.y = s.y - dy / H;
      break;
    case kInnerPoint:
      if (shift) {
        // Shift locks the move to the axis with the larger distance; equal distances keep the
        // horizontal one.
        if (std::abs(dx) < std::abs(dy)) dx = 0;
        else dy = 0;
      }
      p.x = s.x + dx / W;
      p.y = s.y - dy / H;
      break;
    case kPreviousArm:
      // This arm is drawn on the opposite side of the point, so both signs are reversed: pulling
      // it 20 of 200 pixels to the left turns a saved hx of 0.2 into 0.3.
      p.hx = s.hx - dx / W;
      p.hy = s.hy + dy / H;
      break;
    case kNextArm:
      p.hx = s.hx + dx / W;
      p.hy = s.hy - dy / H;
      break;
    default:
      return;
  }
  if (shift && (dragMode == kPreviousArm || dragMode == kNextArm)) {
    // The two sides are compared in pixels rather than curve units, so in an area that is not
    // square the handle snaps to the axis that looks longer.
    if (std::abs(static_cast<float>(H * p.hy)) > std::abs(static_cast<float>(W * p.hx))) p.hx = 0.0;
    else p.hy = 0.0;
  }
  const bool first = dragIndex == 0;
  const bool last = dragIndex == count - 1;
  if (first) {
    p.x = 0.0;
  } else if (last) {
    p.x = 1.0;
  } else {
    // Keeping the point between its neighbours preserves the order of the list, so dragIndex goes
    // on naming the same point during the drag.
    double low = anchors[static_cast<std::size_t>(dragIndex - 1)].x + kGap;
    double high = anchors[static_cast<std::size_t>(dragIndex + 1)].x - kGap;
    // Neighbours closer than two gaps would give crossed limits, for which std::clamp is
    // undefined, so both limits become their middle.
    if (low > high) low = high = (low + high) / 2.0;
    p.x = std::clamp(p.x, low, high);
  }
  p.y = std::clamp(p.y, 0.0, 1.0);
  // A negative hx would put the outgoing control point to the left of its own point and the
  // incoming one to the right.
  if (p.hx < 0.0) p.hx = 0.0;
  if (first) {
    p.hx = std::min(p.hx, 1.0);
    // Limits the tip rather than the handle: with y = 0.8 and hy = 0.5 the tip stops at 1 and hy
    // becomes 0.2. The last point does the same with its backward tip.
    p.hy = std::clamp(p.y + p.hy, 0.0, 1.0) - p.y;
  } else if (last) {
    p.hx = std::min(p.hx, 1.0);
    p.hy = p.y - std::clamp(p.y - p.hy, 0.0, 1.0);
  } else {
    p.hx = innerHandle(p.x, p.hx);
    p.hy = innerHandle(p.y, p.hy);
  }
  if (!editService) return;
  // The step opened at the press collects every change of the drag.
  Edit::UpdateSection scope = editService->beginUpdate();
  scope.notifyObject = true;
  scope.object = object_;
  writeParams(getParams());
  repaint();
  scope.close();
}

void EffectTimeSettingControl::seekFrame(int32_t x) {
  if (!object_ || !editService) return;
  const int32_t start = object_->start;
  const int32_t end = object_->end;
  // Widened to 64 bits before multiplying, since pixels times frames can exceed 32. For an object
  // from 100 to 200 and an area 200 wide, x = 60 gives 50 * 100 / 200 = 25, so frame 125;
  // positions outside the area are clamped to the object's ends.
  const int64_t product = static_cast<int64_t>(x - kMargin) * (end - start);
  const long offset =
      std::lroundf(static_cast<float>(product) / static_cast<float>(std::max(areaWidth, 1)));
  const int32_t frame = static_cast<int32_t>(
      std::clamp<int64_t>(static_cast<int64_t>(start) + offset, start, end));
  editService->setCursorFrame(frame);
}

bool EffectTimeSettingControl::hitTest(int32_t mx, int32_t my) {
  const int32_t oldPart = hoverPart;
  const int32_t oldIndex = hoverIndex;
  hoverPart = kNone;
  hoverIndex = -1;
  const int32_t count = static_cast<int32_t>(anchors.size());
  if (item_ && count >= 2) {
    int32_t best = kHitPixels;
    const auto consider = [&](float x, float y, int32_t part, int32_t index) {
      const int32_t distance = truncatedDistance(x - static_cast<float>(mx), y - static_cast<float>(my));
      // Strictly less, so on equal distance the part tested first wins. Arms are tested before
      // their point, which keeps a handle of zero length reachable: on its point's centre the arm
      // is chosen, the next arm before the previous one.
      if (distance < best) {
        best = distance;
        hoverPart = part;
        hoverIndex = index;
      }
    };
    for (int32_t i = 0; i < count; ++i) {
      const Anchor& a = anchors[static_cast<std::size_t>(i)];
      // The same mapping as in drawControlAnchor, so hits match what is drawn: in an area 200
      // wide, x = 0.25 lies at pixel 60. The two must change together.
      const float px = static_cast<float>(areaWidth * a.x + kMargin);
      const float py = static_cast<float>((1.0 - a.y) * areaHeight + kMargin);
      const float hx = static_cast<float>(areaWidth * a.hx);
      const float hy = static_cast<float>(-areaHeight * a.hy);
      if (i != count - 1) consider(px + hx, py + hy, kNextArm, i);
      if (i != 0) consider(px - hx, py - hy, kPreviousArm, i);
      consider(px, py, (i == 0 || i == count - 1) ? kEndPoint : kInnerPoint, i);
    }
  }
  return hoverPart != oldPart || hoverIndex != oldIndex;
}

void EffectTimeSettingControl::endDrag() {
  if (dragMode == kNone) return;
  // Cleared before procMouseMove, which does not look for a hover while a drag runs. It also makes
  // a second call, from a cancel after a release, return early, so the step is committed once.
  dragMode = kNone;
  if (undoService) undoService->commit();
  procMouseMove(mouseX_, mouseY_);
}

double EffectTimeSettingControl::evaluate(double progress) const {
  return evaluateControlAnchors(anchors, progress);
}

void EffectTimeSettingControl::procMouseMove(int32_t x, int32_t y) {
  mouseX_ = x;
  mouseY_ = y;
  if (dragMode != kNone) return;
  if (hitTest(x, y)) repaint();
}

void EffectTimeSettingControl::procLButtonDown(int32_t x, int32_t y) {
  Window::WindowMouseService* mice = Window::WindowMouseService::instance();
  pressX_ = mouseX_ = x;
  pressY_ = mouseY_ = y;
  // The press acts on the hover already found and does not test its own position. The index is
  // checked against the list before it is used.
  const bool onPoint =
      hoverPart != kNone && hoverIndex >= 0 && hoverIndex < static_cast<int32_t>(anchors.size());
  if (onPoint && dragMode == kNone) {
    dragMode = hoverPart;
    dragIndex = hoverIndex;
    // A copy taken before any change, from which dragControlAnchor computes every later position.
    dragSaved = anchors.at(static_cast<std::size_t>(dragIndex));
    if (mice) mice->beginDrag(x, y, Window::MouseCursor::SizeAll);
    if (undoService) {
      undoService->beginStep();
      undoService->pushEffectUpdate(effect_);
    }
  } else if (!onPoint && item_) {
    // The origin at the corner: every drag step reports the position inside the control.
    if (mice) mice->beginDrag(0, 0, Window::MouseCursor::Arrow);
    seekFrame(x);
  }
}

void EffectTimeSettingControl::procMouseDrag(int32_t dx, int32_t dy) {
  if (dragMode != kNone) {
    // For a point drag dx and dy are offsets from the press, so the press position is added to get
    // the pointer. In a scrub the origin was (0, 0), so dx below is already the x inside the
    // control.
    mouseX_ = pressX_ + dx;
    mouseY_ = pressY_ + dy;
    dragControlAnchor(dx, dy);
  } else if (item_) {
    seekFrame(dx);
  }
}

void EffectTimeSettingControl::procKeyRelease() { endDrag(); }

void EffectTimeSettingControl::procCaptureCancel() { endDrag(); }

void EffectTimeSettingControl::fillContextMenu(Window::BaseMenu& menu, int32_t x, int32_t y) {
  const bool target = item_ != nullptr;
  const double W = std::max(areaWidth, 1);
  const double H = std::max(areaHeight, 1);
  // The inverse of the drawing map: in an area 200 wide, pixel 60 becomes 0.25. A click in the
  // margin falls outside 0..1 and is clamped by addControlAnchor.
  const double px = (x - kMargin) / W;
  const double py = 1.0 - (y - kMargin) / H;
  const bool canDelete = target && hoverPart == kInnerPoint;
  // Copied so that the delete item keeps the point hovered when the menu was filled, even if the
  // hover changes while the menu is open.
  const int32_t index = hoverIndex;
  menu.appendItem("制御点を追加", [this, px, py] { addControlAnchor(px, py); }, target);
  menu.appendItem("制御点を削除", [this, index] { deleteControlAnchor(index); }, canDelete);
  menu.appendSeparator();
  menu.appendItem("コピー", [this] { copiedValues = getParams(); }, target);
  // An empty list, which is what copying a straight curve stores, pastes as the diagonal.
  menu.appendItem("貼り付け", [this] { applyParams(copiedValues); }, target);
  menu.appendSeparator();
  owner_->appendWindowMenu(menu);
}

void EffectTimeSettingControl::procContextMenu(int32_t x, int32_t y) {
  Window::PopupMenu menu;
  fillContextMenu(menu, x, y);
  menu.show();
}

void EffectTimeSettingControl::procMove() {
  // A control narrower than both margins gives a negative size, which is why the divisions
  // elsewhere use at least 1 and procPaint checks for sizes above 0.
  areaWidth = fullRect.width - 2 * kMargin;
  areaHeight = fullRect.height - 2 * kMargin;
}

void EffectTimeSettingControl::repaint() {
  if (Control::isPaintable(*this)) Control::repaint(*this);
}

void EffectTimeSettingControl::drawControlAnchor(const Anchor& anchor, bool hasNext,
                                                 bool hasPrevious, int32_t part) {
  Media::RenderTarget& target = *drawing.renderTarget;
  Window::StyleBrushList& brushes = *drawing.styleBrushes;
  const float px = static_cast<float>(areaWidth * anchor.x + kMargin);
  const float py = static_cast<float>((1.0 - anchor.y) * areaHeight + kMargin);
  const float hx = static_cast<float>(areaWidth * anchor.hx);
  const float hy = static_cast<float>(-areaHeight * anchor.hy);
  target.fillCircle({px, py}, kPointRadius, *brushes.Anchor.get());
  const Media::Brush& arm = part != kNone ? *brushes.AnchorSelect.get() : *brushes.Anchor.get();
  const auto drawArm = [&](float ex, float ey, const Media::Brush& ring) {
    const float length = std::sqrt((ex - px) * (ex - px) + (ey - py) * (ey - py));
    // The line ends kPointRadius short of the tip so that it does not run through the ring: a
    // length of 20 is drawn to 0.8 of the way. The test also keeps a zero length out of the
    // division.
    if (length > kPointRadius) {
      const float k = (length - kPointRadius) / length;
      target.drawSegment({px, py}, {px + (ex - px) * k, py + (ey - py) * k}, arm, 2.0f, nullptr);
    }
    target.drawCircle({ex, ey}, kArmRingRadius, ring, 2.0f, nullptr);
  };
  if (hasPrevious) drawArm(px - hx, py - hy, *brushes.AnchorOut.get());
  if (hasNext) drawArm(px + hx, py + hy, *brushes.AnchorIn.get());
  if (part == kNextArm) target.fillCircle({px + hx, py + hy}, 4.5f, *brushes.AnchorIn.get());
  else if (part == kPreviousArm) target.fillCircle({px - hx, py - hy}, 4.5f, *brushes.AnchorOut.get());
  else if (part == kEndPoint || part == kInnerPoint)
    target.fillCircle({px, py}, 5.0f, *brushes.AnchorSelect.get());
}

void EffectTimeSettingControl::procPaint() {
  if (!Control::isPaintable(*this)) return;
  Control::ControlDrawScope scope(*this);
  Media::RenderTarget& target = scope.target();
  Window::StyleBrushList& brushes = scope.brushes();
  const int32_t W = areaWidth;
  const int32_t H = areaHeight;
  scope.fillClip(*brushes.Background.get());
  if (W > 0 && H > 0) {
    target.fillRectangle(kMargin, kMargin, W + 11, H + 11, *brushes.Grouping.get());
    target.drawRectangle(kMargin, kMargin, W + 11, H + 11, *brushes.Border.get(), 1, nullptr);
    Media::StrokeStyle* dash = nullptr;
    if (Resource::ResourceService* resources = Resource::ResourceService::instance())
      dash = resources->strokeStyles().get(Resource::StrokeStyleList::kDash);
    // (H + 20) / 2 is half the height plus kMargin, so the two dashed lines cross at the curve's
    // middle, (0.5, 0.5).
    target.drawLine(kMargin, (H + 20) / 2, W + kMargin, (H + 20) / 2, *brushes.BorderHalf.get(), 1, dash);
    target.drawLine((W + 20) / 2, kMargin, (W + 20) / 2, H + kMargin, *brushes.BorderHalf.get(), 1, dash);
  }
  const int32_t count = static_cast<int32_t>(anchors.size());
  if (count < 2) return;
  if (object_ && owner_->displaySectionPosition()) {
    const float length = static_cast<float>(std::max(object_->end - object_->start, 1));
    for (const int32_t midpoint : object_->boundaries) {
      // The object's start is not subtracted, so boundaries count as offsets from it: 25 in an
      // object 100 long and an area 200 wide is drawn at x = 60.
      const int32_t x = static_cast<int32_t>(
          std::lroundf(static_cast<float>(midpoint) / length * static_cast<float>(W) + kMargin));
      target.drawLine(x, kMargin, x, H + kMargin, *brushes.BorderHalf.get(), 1, nullptr);
    }
  }
  if (cursorPosition >= 0.0f) {
    const int32_t x = static_cast<int32_t>(std::lroundf(static_cast<float>(W) * cursorPosition)) + kMargin;
    target.drawLine(x, 0, x, fullRect.height, *brushes.FrameCursor.get(), 1, nullptr);
  }
  // The curve sampled every 3 pixels, stroked as one line.
  const int32_t samples = W / 3;
  // Below 3 pixels there are no samples, and the check keeps the division by samples valid. A
  // width of 200 gives 66 steps and 67 points, both ends included.
  if (samples > 0) {
    std::vector<Media::Point2F> curve;
    curve.reserve(static_cast<std::size_t>(samples) + 1);
    for (int32_t j = 0; j <= samples; ++j) {
      const double x = static_cast<double>(j) / samples;
      curve.push_back({static_cast<float>(W * x + kMargin),
                       static_cast<float>((1.0 - evaluate(x)) * H + kMargin)});
    }
    target.drawPolyline(curve.data(), static_cast<int32_t>(curve.size()), *brushes.Anchor.get(),
                        1.0f, nullptr);
  }
  for (int32_t i = 0; i < count; ++i)
    drawControlAnchor(anchors[static_cast<std::size_t>(i)], i != count - 1, i != 0, kNone);
  // Drawn a second time after all the others, so the highlighted point and its arms lie on top of
  // any neighbours they overlap.
  if (hoverPart != kNone && hoverIndex >= 0 && hoverIndex < count)
    drawControlAnchor(anchors[static_cast<std::size_t>(hoverIndex)], hoverIndex != count - 1,
                      hoverIndex != 0, hoverPart);
}

}  // namespace Component
