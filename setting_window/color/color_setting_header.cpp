/*
 * Passes presses and hover changes on the colour window's top strip on to the window, which opens
 * the menu or repaints; painting picks one brush by hover state and lends it to the bitmap buttons
 * too.
 */
#include "setting_window/color/color_setting_header.h"

#include "setting_window/color/color_setting_component.h"
#include "ui/controls/control_paint.h"

namespace Component {

EffectColorSettingHeader::EffectColorSettingHeader(Window::WindowControlContainer& container,
                                                   EffectColorSettingComponent& owner,
                                                   int32_t height)
    : RectControl(container, 0, 0, 0, height), window(owner) {}

void EffectColorSettingHeader::procLButtonDown(int32_t, int32_t) { window.showTargetMenu(); }

void EffectColorSettingHeader::procMouseEnter() { window.repaintHeader(); }

void EffectColorSettingHeader::procMouseLeave() { window.repaintHeader(); }

void EffectColorSettingHeader::procPaint() {
  // The bitmap buttons sit on the header's own background, lit or not.
  if (drawing.styleBrushes)
    fillBrush = hovered ? drawing.styleBrushes->GroupingSelect.get()
                        : drawing.styleBrushes->Grouping.get();
  // Handed over at each paint, before the strip fills itself, so the buttons change along with the
  // hover state; without style brushes they get whatever fillBrush already held.
  window.headerIcon.backgroundBrush = fillBrush;
  window.pickButton.backgroundBrush = fillBrush;
  window.paletteButton.backgroundBrush = fillBrush;
  RectControl::procPaint();
}

}  // namespace Component
