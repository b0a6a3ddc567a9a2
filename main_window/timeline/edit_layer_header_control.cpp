/*
 * Draws the column of layer headers and turns pointer input on it into view changes of the owning
 * window. Hovering is tracked here, but the redraw goes out through hoverCallback so that the
 * object row changes with its header. The wheel scrolls through the owner's setView, and a right
 * press is handed to the object area. Which rows are shown comes from the owner each time, not
 * from a copy kept here.
 */
#include "main_window/timeline/edit_layer_header_control.h"

#include <algorithm>

#include "edit/layer.h"
#include "main_window/layer_display_name.h"
#include "main_window/timeline/edit_component.h"
#include "main_window/timeline/timeline_geometry.h"
#include "main_window/timeline/timeline_paint.h"
#include "ui/controls/control_paint.h"

namespace Component {

EditLayerHeaderControl::EditLayerHeaderControl(EditComponent& component,
                                               Window::WindowControl& parent, int32_t width)
    : WindowControlRenderTarget(parent, 0, 0, width, 0),
      owner(component),
      font(&Control::textFormat(Resource::ResourceService::kControl)) {
  acceptsRightButton = acceptsWheel = acceptsContextMenu = true;
  if (eventService) {
    // The column lives as long as the window, whose listeners hold the way back to it.
    eventService->layersChanged().add([this, alive = owner.aliveToken()] {
      if (*alive) Control::repaint(*this);
    });
  }
}

// The old row is redrawn while no layer is hovered, so it loses its highlight before the new one
// gets it. Going from 3 to 4 calls back for 3 with -1 stored, then for 4 with 4 stored.
void EditLayerHeaderControl::setHoveredLayer(int32_t layer) {
  if (layer == hoveredLayer) return;
  if (const int32_t old = hoveredLayer; old >= 0) {
    hoveredLayer = -1;
    if (hoverCallback) hoverCallback(old);
  }
  hoveredLayer = layer;
  if (layer >= 0 && hoverCallback) hoverCallback(layer);
}

void EditLayerHeaderControl::procMouseMove(int32_t, int32_t y) {
  // With rows of 28 pixels and layer 5 on top, y = 60 gives 2 + 5 = layer 7.
  setHoveredLayer(y / layerHeight + owner.firstLayer());
}

void EditLayerHeaderControl::procMouseLeave() { setHoveredLayer(-1); }

void EditLayerHeaderControl::procRButtonDown(int32_t x, int32_t y) {
  // A right drag on the headers pans the rows, as it does on the rows themselves.
  if (!mouseService || mouseService->pressedTarget() != this) return;
  EditLayerObjectControl& area = owner.objectArea;
  mouseService->handPress(&area);
  // Converts the point from this column's origin to the area's: with the column at 0 and the area
  // at 96, x = 10 becomes -86.
  area.procRButtonDown(x + visibleRect.x - area.visibleRect.x, y + visibleRect.y - area.visibleRect.y);
}

void EditLayerHeaderControl::procMouseWheel(int32_t, int32_t, int32_t delta) {
  // Only the sign of delta counts, so one event moves the view by one layer.
  const int32_t layer = owner.firstLayer() + (delta > 0 ? -1 : 1);
  owner.setView(Timeline::clampStart(layer, owner.layerRange - owner.visibleLayers),
                owner.firstFrame(), owner.scene().cursorFrame);
}

void EditLayerHeaderControl::procPaint() {
  if (!Control::isPaintable(*this)) return;
  // Drawing a header reads its layer's record, so the slots have to exist before the loop starts.
  owner.ensureLayerSlots();
  Control::ControlDrawScope scope(*this);
  const int32_t first = owner.firstLayer();
  for (int32_t layer = first; layer < first + owner.visibleLayers; ++layer) drawLayerHeader(layer);
}

void EditLayerHeaderControl::drawLayerHeader(int32_t layer) {
  // The hover callback can name a layer that has been scrolled out or lies below the last row; it
  // is skipped here.
  if (!owner.isLayerInView(layer) || !Control::isPaintable(*this)) return;
  const int32_t width = fullRect.width, height = layerHeight;
  // Layer 7 under a first layer of 5 starts at 2 * 28 = 56; the drawing below counts from the
  // row's own corner.
  RowDrawScope scope(*this, (layer - owner.firstLayer()) * height, height);
  Media::RenderTarget& target = scope.paint.target();
  Window::StyleBrushList& brushes = scope.paint.brushes();
  const Edit::Scene& scene = owner.scene();
  const std::shared_ptr<Edit::Layer>& record = scene.getLayerObjects(layer).layer;
  const bool hidden = owner.isLayerHidden(layer);
  target.fillRectangle(0, 0, width, height,
                       rowBackground(brushes, layer == hoveredLayer, hidden,
                                     *brushes.LayerHeader.get()));
  Control::MeasuredText name = Control::measureText(*font, layerDisplayName(scene, layer));
  // The 4 taken off matches the left indent, so trimmed text ends at the column's right edge.
  Resource::TextLayout::setTrimming(name.layout.get(), width - 4,
                                    *Resource::TextFormat::getTrimmingSign(*font));
  scope.paint.drawLayout(name.layout.get(), 4, textOffset,
                   hidden ? *brushes.TextDisable.get() : *brushes.Text.get());
  // The icon is a square of half the row height, centred vertically: a 96 by 28 header puts it at
  // 81 to 95 across and 7 to 21 down.
  if (record && record->locked && drawing.bitmaps)
    target.drawBitmap(*drawing.bitmaps->Lock.get(), width - height / 2 - 1,
                      height / 2 - height / 4, width - 1, height / 2 + height / 4, 1.0f);
  target.drawRectangle(0, 0, width, height + 1, *brushes.Border.get(), 2, nullptr);
}

}  // namespace Component
