/*
 * Builds, lays out and paints the title bar of one effect block. The toggles and the switch button
 * are constructed without a place and show up only once addButton gives them a slot at the right
 * end. The bar and its buttons take their colours from the same state, the highlighted effect
 * first and the hover second, so they change together. A press on the bar itself is handed to the
 * block, which can then start a drag.
 */
#include "setting_window/window/effect_setting_header.h"

#include "setting_window/window/effect_setting.h"
#include "system/setting_service.h"
#include "ui/controls/control_paint.h"
#include "ui/controls/inner_container.h"

namespace Component {
namespace {

// The fold glyph: down while the rows show, right while they are folded.
constexpr float kUnfolded[6] = {0.2f, 0.3f, 0.8f, 0.3f, 0.5f, 0.75f};
constexpr float kFolded[6] = {0.3f, 0.2f, 0.3f, 0.8f, 0.75f, 0.5f};

// Passes on the pointer, not a copy of the corners, so the array must outlive the icon; the two
// glyph arrays are constants for that reason.
Control::IconShape triangle(const float* corners) {
  Control::IconShape shape;
  shape.triangle = corners;
  return shape;
}

// A button that is never added keeps this empty rectangle at the bottom-right corner.
constexpr int32_t kUnplaced = -1;

}  // namespace

EffectSettingHeader::EffectSettingHeader(Window::WindowControl& parent,
                                         EffectSetting& owner)
    : WindowControlRenderTarget(parent, 0, 2, 0, 0),
      block(&owner),
      buttonSize(Setting::Style::settingItemHeight),
      children(Control::innerContainer(*this)),
      innerLine(children, 0, 0, 0, buttonSize),
      foldButton(innerLine, 0, buttonSize, triangle(kUnfolded), false),
      titleText(innerLine, buttonSize + 2, 0, 0, 0, "", Control::TextControl::kTrimmed),
      buttonLine(innerLine, 0, 4, 0, -2),
      lockToggle(buttonLine, kUnplaced, kUnplaced, kUnplaced, kUnplaced),
      enableToggle(buttonLine, kUnplaced, kUnplaced, kUnplaced, kUnplaced),
      cameraToggle(buttonLine, kUnplaced, kUnplaced, kUnplaced, kUnplaced),
      clippingToggle(buttonLine, kUnplaced, kUnplaced, kUnplaced, kUnplaced),
      switchButton(buttonLine, kUnplaced, kUnplaced, kUnplaced, kUnplaced) {
  // The buttons blend into the bar: their face is the bar's colour.
  const auto bodyOfBar = [this]() -> const Media::Brush* {
    // Asked again at each call, so the buttons follow a change of highlight or hover without being
    // told. Null means there are no brushes yet.
    Window::StyleBrushList* brushes = drawing.styleBrushes;
    if (!brushes) return nullptr;
    // The highlight is tested before the hover: a block being dragged keeps the selected colour
    // under the pointer.
    if (block->effect.get() == EffectSetting::highlightedEffect)
      return brushes->GroupingSelect.get();
    return hovered ? brushes->GroupingHover.get() : brushes->Grouping.get();
  };
  lockToggle.bodyBrushProvider = bodyOfBar;
  enableToggle.bodyBrushProvider = bodyOfBar;
  cameraToggle.bodyBrushProvider = bodyOfBar;
  clippingToggle.bodyBrushProvider = bodyOfBar;
  switchButton.bodyBrushProvider = bodyOfBar;
}

// Drops the callbacks while all the buttons still exist, so none can run into a half-destroyed
// bar.
EffectSettingHeader::~EffectSettingHeader() {
  foldButton.clickCallback = nullptr;
  switchButton.clickCallback = nullptr;
  lockToggle.checkCallback = nullptr;
  enableToggle.checkCallback = nullptr;
  cameraToggle.checkCallback = nullptr;
  clippingToggle.checkCallback = nullptr;
}

// Slots count from the right edge: with a buttonSize of 20 the first button gets layoutX -20, the
// second -40, each 14 wide. The title takes the same negative value as its width and so ends where
// the leftmost button begins. Each call uses up a slot, so a button must be added once.
void EffectSettingHeader::addButton(Window::WindowControl& button) {
  ++buttonCount;
  button.layoutX = -buttonCount * buttonSize;
  button.layoutY = 0;
  button.layoutW = buttonSize - 6;
  button.layoutH = 0;
  titleText.layoutW = -buttonCount * buttonSize;
}

void EffectSettingHeader::setFolded(bool folded) {
  foldButton.icon = triangle(folded ? kFolded : kUnfolded);
}

void EffectSettingHeader::procMove() { children.updateLayout(); }

// Also serves procMouseLeave: the paint reads `hovered`, so one repaint fits both directions.
void EffectSettingHeader::procMouseEnter() { Control::repaint(*this); }

void EffectSettingHeader::procLButtonDown(int32_t x, int32_t y) {
  // A block drag can start from its title bar: the block takes the press over.
  if (mouseService) mouseService->handPress(block);
  // The block expects a position from its own origin: with the bar at y 102 and the block at 100,
  // a press at 5 becomes 7.
  block->procLButtonDown(x + visibleRect.x - block->visibleRect.x,
                         y + visibleRect.y - block->visibleRect.y);
}

// The body goes first, as it would cover the buttons if painted after them.
void EffectSettingHeader::procPaint() {
  if (!Control::isPaintable(*this)) return;
  Control::ControlDrawScope scope(*this);
  block->paintBody(*this, block->effect.get(), hovered);
  for (Window::WindowControl* child : children.children) child->procPaint();
}

}  // namespace Component
