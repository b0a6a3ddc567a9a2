/*
 * Lays out and paints the title strip, and routes its close button to the window's close(). The
 * children sit in an inner container that is laid out again when the strip moves.
 */
#include "setting_window/text/effect_text_setting_header.h"

#include "setting_window/text/effect_text_setting_component.h"
#include "ui/controls/control_paint.h"
#include "ui/controls/inner_container.h"
#include "ui/menu_base.h"
#include "ui/window_service.h"

namespace Component {
namespace {

// A diagonal cross: the close glyph.
constexpr float kCrossLines[] = {0.25f, 0.25f, 0.75f, 0.75f, 0.1f,
                                 0.75f, 0.25f, 0.25f, 0.75f, 0.1f};

// One stroke runs from (0.25, 0.25) to (0.75, 0.75), the other from (0.75, 0.25) to (0.25, 0.75).
Control::IconShape crossIcon() {
  Control::IconShape shape;
  shape.lines = kCrossLines;
  return shape;
}

}  // namespace

// Sizes derive from the height: with h = 20 the icon is 16 by 16 at (2, 2) and the title starts at
// 22.
EffectTextSettingHeader::EffectTextSettingHeader(Window::WindowControlContainer& container,
                                                 EffectTextSettingComponent& owner, int32_t h)
    : WindowControlRenderTarget(container, 0, 0, 0, h),
      window(&owner),
      children(Control::innerContainer(*this)),
      icon(children, 2, 2, h - 4, h - 4),
      title(children, h + 2, -h, Window::translateMenuText(EffectTextSettingComponent::kTitle)),
      buttonArea(children, -h, 2, 0, -2),
      closeButton(buttonArea, 2, h - 4, crossIcon(), false) {
  if (drawing.bitmaps) icon.bitmap = drawing.bitmaps->TextT.get();
  if (drawing.styleBrushes) {
    closeButton.iconBrush = drawing.styleBrushes->Text.get();
    closeButton.backgroundBrush = drawing.styleBrushes->Grouping.get();
  }
  closeButton.clickCallback = [this](Control::ButtonControl&) { window->close(); };
}

// Cleared before the members are destroyed, so the button cannot call into a header that is going
// away.
EffectTextSettingHeader::~EffectTextSettingHeader() { closeButton.clickCallback = nullptr; }

void EffectTextSettingHeader::procMove() { children.updateLayout(); }

void EffectTextSettingHeader::procPaint() {
  if (!Control::isPaintable(*this)) return;
  {
    // The inner block ends this scope before the children paint.
    Control::ControlDrawScope scope(*this);
    scope.fillClip(*scope.brushes().Grouping.get());
  }
  for (Window::WindowControl* child : children.children) child->procPaint();
}

}  // namespace Component
