#pragma once
// The curve area of the time-control window: the easing curve of one time-controlled number
// track, drawn as cubic Bezier segments through control points, each point with one handle
// used forward for the segment that leaves it and backward for the one that reaches it.
// Points and handles are dragged, inner points added and removed, the curve copied and
// pasted, and a press on the empty area scrubs the scene's cursor across the target object.
// Every change is written into the track (and the tracks linked with it) inside an edit
// scope with an undo step; the render workers evaluate the same list through
// Effect::EffectItemNumber::applyTimeControl.
//
// The track's list: fewer than 4 numbers or not a multiple of 4 means no curve (the
// straight diagonal); exactly 4 are the handles of the two end points (0, 0) and (1, 1);
// 4 per point otherwise (x, y, handle x, handle y, ascending x).
#include <cstdint>
#include <memory>
#include <vector>

#include "edit/edit_service.h"
#include "edit/undo_service.h"
#include "ui/window_control.h"

namespace Edit {
class Object;
}  // namespace Edit

namespace Effect {
class EffectBase;
class EffectItemNumber;
}  // namespace Effect

namespace Window {
class BaseMenu;
}  // namespace Window

namespace Component {

// What the curve area asks of its window.
class TimeSettingOwner {
 public:
  // Whether the object's midpoints are drawn as vertical lines.
  virtual bool displaySectionPosition() const = 0;
  // Appends the window's own menu to a context menu.
  virtual void appendWindowMenu(Window::BaseMenu& menu) = 0;

 protected:
  ~TimeSettingOwner() = default;
};

class EffectTimeSettingControl : public Window::WindowControlRenderTarget,
                                 public Edit::EditInstance,
                                 public Undo::UndoInstance {
 public:
  // One control point: position, and the handle vector.
  struct ControlAnchor {
    double x = 0.0;
    double y = 0.0;
    double hx = 0.0;
    double hy = 0.0;
    bool operator==(const ControlAnchor&) const = default;
  };
  // Hover parts.
  enum Part : int32_t { kNone = 0, kEndPoint = 1, kInnerPoint = 2, kPreviousArm = 3, kNextArm = 4 };
  // The curve area starts this far from the control's left and top edges.
  static constexpr int32_t kMargin = 10;

  EffectTimeSettingControl(Window::WindowControlContainer& container, TimeSettingOwner& owner,
                           int32_t x, int32_t y, int32_t w, int32_t h);

  // False (and nothing changed) when all three are the current target.
  bool setTarget(const std::shared_ptr<Edit::Object>& object,
                 const std::shared_ptr<Effect::EffectBase>& effect, Effect::EffectItemNumber* item);
  // False when there is no target.
  bool clearTarget();
  bool hasTarget() const { return item_ != nullptr; }
  const std::shared_ptr<Edit::Object>& targetObject() const { return object_; }
  const std::shared_ptr<Effect::EffectBase>& targetEffect() const { return effect_; }
  Effect::EffectItemNumber* targetItem() const { return item_; }

  // Decoding and encoding of the track's list. Decoding finds the hover again at the last
  // mouse position, since the points it named may have moved or gone.
  void setControlAnchors(const std::vector<double>& values);
  std::vector<double> getParams() const;
  // The list becomes the new curve as one undo step (presets and paste).
  void applyParams(const std::vector<double>& values);
  // The list goes to the track and every track linked with it.
  void writeParams(const std::vector<double>& values);
  // The cursor line follows the scene's cursor frame.
  void updateCursorPosition(int32_t frame);

  void addControlAnchor(double x, double y);
  void deleteControlAnchor(int32_t index);
  void dragControlAnchor(int32_t dx, int32_t dy);
  void seekFrame(int32_t x);
  // Recomputes the hover at the mouse position; true when it changed.
  bool hitTest(int32_t mx, int32_t my);
  void endDrag();
  // The value of the curve at a progress, as the track evaluates it.
  double evaluate(double progress) const;

  // --- window slots ---
  void procMouseMove(int32_t x, int32_t y) override;
  void procLButtonDown(int32_t x, int32_t y) override;
  void procMouseDrag(int32_t dx, int32_t dy) override;
  void procKeyRelease() override;
  void procCaptureCancel() override;
  void procContextMenu(int32_t x, int32_t y) override;
  void procPaint() override;
  void procMove() override;
  // Fills the context menu at a local position (the menu of a right click).
  void fillContextMenu(Window::BaseMenu& menu, int32_t x, int32_t y);
  // Paints now and lets the window show it.
  void repaint();

  std::vector<ControlAnchor> anchors;
  int32_t areaWidth = 0;
  int32_t areaHeight = 0;
  int32_t hoverPart = kNone;
  int32_t hoverIndex = -1;
  int32_t dragMode = kNone;
  int32_t dragIndex = 0;
  ControlAnchor dragSaved;
  float cursorPosition = -1.0f;
  std::vector<double> copiedValues;
  // Whether Shift counts as held during a drag (read from the keyboard when not set).
  bool (*shiftHeld)() = nullptr;

 private:
  void drawControlAnchor(const ControlAnchor& anchor, bool hasNext, bool hasPrevious,
                         int32_t part);
  // One edit scope that writes the points as one undo step.
  void writeAsStep(const std::vector<double>& values);
  void decodeAnchors(const std::vector<double>& values);
  bool isShiftHeld() const;

  TimeSettingOwner* owner_;
  // The last mouse position inside the control, where the hover is found again after a drag.
  int32_t mouseX_ = 0, mouseY_ = 0, pressX_ = 0, pressY_ = 0;
  std::shared_ptr<Edit::Object> object_;
  std::shared_ptr<Effect::EffectBase> effect_;
  Effect::EffectItemNumber* item_ = nullptr;
};

// The value of a point list at a progress: the curve the track's list describes.
double evaluateControlAnchors(const std::vector<EffectTimeSettingControl::ControlAnchor>& points,
                              double progress);

}  // namespace Component
