/*
 * Keeps the timeline's scroll position, zoom and cursor in step with the current scene and
 * repaints what changed. The first layer, first frame, zoom and cursor are stored in the scene, so
 * each scene brings back its own view; the window holds how many rows and frames fit and the
 * ranges of the bars. Scrolling, edits and scene switches go through setDisplayLayer and
 * setDisplayFrame, which recompute those numbers and report whether a bar changed. setView and
 * refreshAfterEdit pass these reports to refresh, which picks the controls to paint.
 */
#include "main_window/timeline/edit_component.h"

#include <algorithm>
#include <memory>

#include "edit/edit_limits.h"
#include "main_window/timeline/timeline_geometry.h"
#include "main_window/timeline/timeline_paint.h"
#include "system/setting_service.h"
#include "ui/controls/control_paint.h"
#include "ui/default_layout.h"
#include "ui/window_service.h"
#include "system/setting_keys.h"

namespace Component {
namespace {

EditComponent* gInstance = nullptr;

// The virtual key of Shift, whose state extends the frame range while the cursor moves.
constexpr int32_t kShiftKey = 0x10;

// A [Layout] value of style.conf, or `fallback` without settings.
int32_t layoutValue(const char* key, int32_t fallback) {
  Setting::SettingService* settings = Setting::SettingService::instance();
  if (!settings) return fallback;
  return settings->style.getOrCreateValue(settings->layout, key).toInt(fallback);
}

int32_t currentScrollBarSize() {
  return Setting::Style::scrollBarSize > 0 ? Setting::Style::scrollBarSize : 20;
}

// The input priority of the container of every control.
constexpr int32_t kContainerPriority = 200;

// Gives -1 for a zoom that is not in the table; applyFrameZoom hands the result to the gauge as
// its lit count.
int32_t zoomStepIndex(int32_t zoom) {
  const auto& steps = Edit::FrameZoom::kSteps;
  const auto found = std::find(steps.begin(), steps.end(), zoom);
  return found == steps.end() ? -1 : static_cast<int32_t>(found - steps.begin());
}

}  // namespace

// Members are built in the order the class declares them, so the sizes exist before the controls
// that are placed by them. The layer height is kept at 1 or more because the headers divide the
// pointer's y by it to find a row.
EditComponent::EditComponent()
    : WindowClientRenderTarget(kTitle, "Window.edit",
                               Window::DefaultLayout::kTimeline),
      gaugeHeight(layoutValue(Setting::Keys::Layout::TimeGaugeHeight, 32)),
      headerWidth(layoutValue(Setting::Keys::Layout::LayerHeaderWidth, 96)),
      layerHeight(std::max(layoutValue(Setting::Keys::Layout::LayerHeight, 28), 1)),
      scrollBarSize(currentScrollBarSize()),
      container(Window::WindowControlContainer::filling(rect, kContainerPriority)),
      mainArea(container, 0, 0, -scrollBarSize, -scrollBarSize),
      rulerBand(mainArea, 0, 0, 0, gaugeHeight),
      rowBand(mainArea, 0, gaugeHeight, 0, 0),
      bottomStrip(container, 0, -scrollBarSize, -scrollBarSize, 0),
      verticalBar(container, -scrollBarSize, 0, scrollBarSize),
      cornerCell(rulerBand, 0, 0, headerWidth, 0),
      sceneButton(cornerCell),
      ruler(*this, rulerBand, headerWidth),
      layerHeaders(*this, rowBand, headerWidth),
      objectArea(*this, rowBand, headerWidth),
      zoomGauge(bottomStrip, 0, headerWidth),
      horizontalBar(bottomStrip, headerWidth, -scrollBarSize, 0, scrollBarSize),
      binding_(config_, Setting::ParameterIni::instance()) {
  binding_.load();
  if (drawing.styleBrushes) cornerCell.fillBrush = drawing.styleBrushes->Background.get();
  ruler.objectArea = &objectArea;
  layerHeaders.layerHeight = objectArea.layerHeight = layerHeight;
  const auto lineHeight = [](Resource::TextFormatResource& font) {
    return static_cast<double>(Resource::TextFormat::getLineHeight(font));
  };
  // Half of the height the text leaves free: a 28 pixel row with an 18 pixel line starts the text
  // 5 pixels down.
  layerHeaders.textOffset =
      static_cast<int32_t>((layerHeight - lineHeight(*layerHeaders.font)) * 0.5);
  // Centres the text in what lies below the row's top 6 pixels: a row of 28 and a line of 18 leave
  // 4, so 6 - (4 * -0.5) gives 8.
  objectArea.textOffset =
      6 - static_cast<int32_t>((layerHeight - 6 - lineHeight(*objectArea.font)) * -0.5);
  sceneButton.text = scene().name;
  wireControls();
  listen();
  gInstance = this;
}

// Emptying the shared token is what stops the registered listeners from reaching a destroyed
// window. The instance pointer is cleared only while it still names this window, so one built
// later keeps its entry.
EditComponent::~EditComponent() {
  *alive_ = nullptr;
  if (gInstance == this) gInstance = nullptr;
}

EditComponent* EditComponent::instance() { return gInstance; }

void EditComponent::wireControls() {
  // Each bar changes its own axis and passes the other axis and the cursor on as they are, so
  // setView finds only the scrolled direction changed.
  verticalBar.scrollCallback = [this](Control::ScrollBarControl&, int32_t position) {
    setView(Timeline::clampStart(position, layerRange - visibleLayers), firstFrame(),
            scene().cursorFrame);
  };
  horizontalBar.scrollCallback = [this](Control::ScrollBarControl&, int32_t position) {
    setView(firstLayer(), Timeline::clampStart(position, frameRange - visibleFrames),
            scene().cursorFrame);
  };
  // The gauge reports just the zoom value, so the normalizer stays the one a new FrameZoom starts
  // with.
  zoomGauge.zoomChangedCallback = [this](Control::ZoomGaugeControl&, int32_t value) {
    Edit::FrameZoom zoom;
    zoom.zoom = value;
    setFrameZoom(zoom, scene().cursorFrame);
  };
  sceneButton.clickCallback = [this](Control::ButtonControl&) { showSceneListMenu(); };
  // The row and its header are drawn in one paint, so the highlight changes on both together.
  layerHeaders.hoverCallback = [this](int32_t layer) {
    paintTogether(*this, [this, layer] {
      objectArea.drawLayerRow(layer);
      layerHeaders.drawLayerHeader(layer);
    });
  };
}

void EditComponent::listen() {
  if (!eventService) return;
  // Listeners stay registered for the service's life; they reach the window only while it
  // exists.
  const auto self = alive_;
  eventService->cursorFrameChanged().add([self](int frame) {
    if (*self) (*self)->onCursorFrameChanged(frame);
  });
  // The object reference is not used: -1 asks for all rows, since an edit may touch more than one.
  eventService->editDataChanged().add([self](const Event::ObjectReference&) {
    if (*self) (*self)->refreshAfterEdit(-1);
  });
  eventService->sceneChanged().add([self](int id) {
    if (*self) (*self)->onSceneChanged(id);
  });
  eventService->frameNotice().add([self](int kind, int frame) {
    if (*self) (*self)->onFrameNotice(kind, frame);
  });
  eventService->playbackChanged().add([self](bool playing) {
    if (*self && !playing) (*self)->objectArea.restoreSavedPixels();
  });
}

int32_t EditComponent::frameToPixel(int64_t frame) const {
  return Timeline::frameToPixel(frame, firstFrame(), zoom());
}

int32_t EditComponent::pixelToFrame(int64_t x) const {
  return Timeline::pixelToFrame(x, firstFrame(), zoom());
}

// The bar may hold a range below zero, which is why both limits are taken against 0. The expected
// end is cut to the maximum before comparing: with range 10, start 0 and 20 visible, a bar already
// ending at 10 counts as unchanged. Callers use the result to decide whether to paint.
bool EditComponent::updateBar(Control::ScrollBarControl& bar, int32_t start, int32_t visible,
                              int32_t range) {
  if (bar.minimum == std::min(range, 0) && bar.maximum == std::max(range, 0) &&
      bar.viewStart == start && bar.viewEnd == std::min(start + visible, bar.maximum))
    return false;
  bar.minimum = std::min(range, 0);
  bar.maximum = std::max(range, 0);
  bar.setViewRange(bar.viewStart, bar.viewEnd);
  bar.setViewRange(start, start + visible);
  return true;
}

// The visible count is worked out afresh on each call, so a resized window is taken into account.
// The clamped start is written to the scene even when the bar needs no update.
bool EditComponent::setDisplayLayer(int32_t layer, bool forceRange) {
  Edit::Scene& s = scene();
  visibleLayers = Timeline::visibleLayerCount(rect.height - gaugeHeight - scrollBarSize,
                                              layerHeight);
  const int32_t candidate = Timeline::scrollRange(visibleLayers, s.lastUsedLayer());
  // With a range of 40 and a scene that now needs 25, plain scrolling keeps 40 and a forced call
  // drops to 25. This keeps the bar from shrinking under the user while scrolling.
  if (layerRange < candidate || forceRange) layerRange = candidate;
  const int32_t start = Timeline::clampStart(layer, layerRange - visibleLayers);
  s.displayLayer = start;
  return updateBar(verticalBar, start, visibleLayers, layerRange);
}

bool EditComponent::setDisplayFrame(int32_t frame, bool forceRange) {
  Edit::Scene& s = scene();
  visibleFrames =
      Timeline::visibleFrameCount(rect.width - headerWidth - scrollBarSize, s.zoom.zoom);
  const int32_t candidate = Timeline::scrollRange(visibleFrames, s.lastFrame());
  if (frameRange <= candidate || forceRange) frameRange = candidate;
  const int32_t start = Timeline::clampStart(frame, frameRange - visibleFrames);
  // Compared before the scene is overwritten, and announced after it, so listeners that read the
  // scene find the new span. The event does not depend on whether the bar changed.
  const bool spanChanged = s.displayFrame != start || s.displayFrameCount != visibleFrames;
  s.displayFrame = start;
  s.displayFrameCount = visibleFrames;
  if (spanChanged && eventService) eventService->visibleFramesChanged().fire(start, visibleFrames);
  if (!updateBar(horizontalBar, start, visibleFrames, frameRange)) return false;
  horizontalBar.step = 100;
  return true;
}

// The scene keeps the caller's normalizer while the gauge gets the default one. The argument may
// be the scene's own zoom, as in procMove and onSceneChanged; the call then brings the gauge and
// the visible frame count up to date.
void EditComponent::applyFrameZoom(const Edit::FrameZoom& zoom) {
  Edit::Scene& s = scene();
  s.zoom.zoom = zoom.zoom;
  s.zoom.normalizer = zoom.normalizer;
  zoomGauge.zoom.zoom = zoom.zoom;
  zoomGauge.zoom.normalizer = Edit::FrameZoom::defaultNormalizer;
  zoomGauge.litCount = zoomStepIndex(zoom.zoom);
  setDisplayFrame(s.displayFrame, false);
}

void EditComponent::setFrameZoom(const Edit::FrameZoom& zoom, int32_t pivot) {
  // The pivot's column has to be measured before the new zoom is applied. With the pivot at frame
  // 100 and a column that spans 20 frames in the new zoom, the view starts at frame 80. Near the
  // ends of the range the start is clamped and the pivot may leave its column.
  const int32_t offset = frameToPixel(pivot);
  applyFrameZoom(zoom);
  setDisplayFrame(pivot - Timeline::pixelsToFrames(offset, scene().zoom.zoom), false);
  paintTogether(*this, [this] {
    zoomGauge.procPaint();
    horizontalBar.procPaint();
    ruler.procPaint();
    objectArea.procPaint();
  });
}

void EditComponent::shiftFrameZoom(int steps) {
  setFrameZoom(Edit::FrameZoom::shift(zoom(), steps), scene().cursorFrame);
}

// Paints only when a bar or the cursor changed, and does not fire the cursor event;
// setCursorFromPosition does that itself.
void EditComponent::setView(int32_t layer, int32_t frame, int32_t cursor) {
  Edit::Scene& s = scene();
  const bool layersChanged = setDisplayLayer(layer, false);
  const bool framesChanged = setDisplayFrame(frame, false);
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
  const int32_t clamped = std::clamp(cursor, 0, std::max(s.lastFrame(), 0));
  const bool cursorChanged = clamped != s.cursorFrame;
  if (cursorChanged) {
    s.cursorFrame = clamped;
    trackFrameRange(clamped);
  }
  if (layersChanged || framesChanged || cursorChanged)
    refresh(false, layersChanged, framesChanged, cursorChanged, -1);
}

// A position outside the area scrolls by the distance past the edge, so dragging further out
// scrolls faster. In an area 800 wide, x = 809 lies 10 pixels past the last column, and those 10
// pixels are converted to frames. On the left the value is widened before it is negated, so the
// smallest int32_t does not overflow.
void EditComponent::setCursorFromPosition(int32_t x) {
  Edit::Scene& s = scene();
  const int32_t first = s.displayFrame;
  const int32_t offset = Timeline::pixelsToFrames(x, s.zoom.zoom);
  if (first + offset == s.cursorFrame) return;
  const int32_t areaWidth = objectArea.fullRect.width;
  int32_t frame = first;
  if (x < 0)
    frame = std::max(first - Timeline::pixelsToFrames(-static_cast<int64_t>(x), s.zoom.zoom), 0);
  else if (x >= areaWidth)
    frame = std::min(frameRange - visibleFrames,
                     first + Timeline::pixelsToFrames(x - areaWidth + 1, s.zoom.zoom));
  setView(s.displayLayer, frame, first + offset);
  s.cursorFrame = std::clamp(s.cursorFrame, 0, std::max(s.lastFrame(), 0));
  // This window listens to the event too. The repaint in setView has already recorded the cursor
  // in lastPaintedCursor, so onCursorFrameChanged returns at once instead of painting again.
  if (eventService) eventService->cursorFrameChanged().fire(s.cursorFrame);
}

// With the anchor at 50, a Shift move to 30 selects 30 to 50, and going on to 70 selects 50 to 70.
// A move without Shift shifts the anchor and leaves the selected range alone. It does not paint,
// so callers run it before they repaint the ruler.
void EditComponent::trackFrameRange(int32_t frame) {
  Edit::Scene& s = scene();
  const bool shift = mouseService && mouseService->isKeyDown(kShiftKey);
  if (!editService->settings.moveFrameSelectRangeMode || !shift) {
    s.rangeAnchorFrame = frame;
    return;
  }
  const int32_t start = std::min(frame, s.rangeAnchorFrame);
  const int32_t end = std::max(frame, s.rangeAnchorFrame);
  if (start == s.selectedFrameStart && end == s.selectedFrameEnd) return;
  s.selectedFrameStart = start;
  s.selectedFrameEnd = end;
  if (eventService) eventService->frameRangeChanged().fire(start, end);
}

// An unchanged result returns before painting and before the event, so a listener that sets the
// same range again does not start a loop.
void EditComponent::setFrameRange(int32_t start, int32_t end) {
  Edit::Scene& s = scene();
  const Timeline::FrameRange current{s.selectedFrameStart, s.selectedFrameEnd};
  const Timeline::FrameRange range =
      Timeline::resolveFrameRange({start, end}, current, s.lastFrame());
  if (range == current) return;
  s.selectedFrameStart = range.start;
  s.selectedFrameEnd = range.end;
  paintTogether(*this, [this] { ruler.procPaint(); });
  if (eventService) eventService->frameRangeChanged().fire(range.start, range.end);
}

std::optional<Edit::TimelinePoint> EditComponent::pointerInRows() const {
  if (!objectArea.pointer) return std::nullopt;
  return Edit::TimelinePoint{objectArea.pointer->first, objectArea.pointer->second,
                             objectArea.layerHeight};
}

void EditComponent::refresh(bool objects, bool layersChanged, bool framesChanged,
                            bool cursorChanged, int32_t layer) {
  paintTogether(*this, [&] {
    // Scrolled layers move every row, so a request for a single row is widened to all of them.
    if (layersChanged) {
      verticalBar.procPaint();
      layerHeaders.procPaint();
      objects = true;
      layer = -1;
    }
    // The frame axis runs through all rows, so this case paints the whole object area and ignores
    // the layer argument.
    if (framesChanged || cursorChanged) {
      horizontalBar.procPaint();
      ruler.procPaint();
      objectArea.procPaint();
    } else if (objects) {
      if (layer < 0)
        objectArea.procPaint();
      else
        objectArea.drawLayerRow(layer);
    }
  });
  // onCursorFrameChanged compares against this to skip a cursor that is already on screen.
  lastPaintedCursor = scene().cursorFrame;
}

// Both ranges are forced because an edit may shorten the scene. A cursor at 120 moves to 99 when
// the last frame becomes 99. The rows are painted even if neither the view nor the cursor moved.
void EditComponent::refreshAfterEdit(int32_t layer) {
  Edit::Scene& s = scene();
  const bool layersChanged = setDisplayLayer(s.displayLayer, true);
  const bool framesChanged = setDisplayFrame(s.displayFrame, true);
  const int32_t clamped = std::clamp(s.cursorFrame, 0, std::max(s.lastFrame(), 0));
  const bool cursorMoved = clamped != s.cursorFrame;
  if (cursorMoved) {
    s.cursorFrame = clamped;
    trackFrameRange(clamped);
  }
  refresh(true, layersChanged, framesChanged, cursorMoved, layer);
}

// The range is used as an index, so the slot just past the last position is made too, up to the
// limit. The update section is opened only when slots are missing, which keeps ordinary paints
// from starting an edit.
void EditComponent::ensureLayerSlots() {
  Edit::Scene& s = scene();
  // The bar never reaches past the layer limit, so the table never has to either.
  const int32_t last = std::min(layerRange, Edit::kLayerLimit - 1);
  if (last < s.layerCount()) return;
  Edit::UpdateSection scope = editService->beginUpdate();
  scope.scene->ensureLayer(last);
  scope.close();
}

void EditComponent::procPaint() {
  paintTogether(*this, [this] {
    for (Window::WindowControl* child : container.children) child->procPaint();
  });
}

// The bar thickness comes first because both visible counts subtract it, and the layout update
// comes last so that it places the controls by the new values.
void EditComponent::procMove() {
  applyScrollBarSize();
  Edit::Scene& s = scene();
  setDisplayLayer(s.displayLayer, true);
  setDisplayFrame(s.displayFrame, true);
  applyFrameZoom(s.zoom);
  container.updateLayout();
}

void EditComponent::applyScrollBarSize() {
  const int32_t size = currentScrollBarSize();
  if (size == scrollBarSize) return;
  scrollBarSize = size;
  mainArea.layoutW = mainArea.layoutH = -size;
  bottomStrip.layoutY = bottomStrip.layoutW = -size;
  verticalBar.layoutX = -size;
  verticalBar.layoutW = size;
  horizontalBar.layoutY = -size;
  horizontalBar.layoutH = size;
}

void EditComponent::onCursorFrameChanged(int32_t frame) {
  if (frame == lastPaintedCursor) return;
  trackFrameRange(frame);
  const int32_t first = firstFrame();
  if (frame < first || frame > first + visibleFrames) {
    // Centres a cursor that left the view: with 200 frames visible, a cursor at 500 makes the view
    // start at 400.
    setDisplayFrame(frame - visibleFrames / 2, false);
    refresh(false, false, true, true, -1);
    return;
  }
  paintTogether(*this, [this] {
    horizontalBar.procPaint();
    ruler.procPaint();
    objectArea.procPaint();
  });
  lastPaintedCursor = frame;
}

void EditComponent::onSceneChanged(int32_t) {
  Edit::Scene& s = scene();
  // The zoom goes first because the visible frame count depends on it. The forced calls then drop
  // the range left over from the scene shown before.
  applyFrameZoom(s.zoom);
  setDisplayLayer(s.displayLayer, true);
  setDisplayFrame(s.displayFrame, true);
  sceneButton.text = s.name;
  // A Shift move in this scene starts from its current cursor, not from an anchor set earlier.
  s.rangeAnchorFrame = s.cursorFrame;
  paintTogether(*this, [this] {
    zoomGauge.procPaint();
    horizontalBar.procPaint();
    verticalBar.procPaint();
    ruler.procPaint();
    layerHeaders.procPaint();
    objectArea.procPaint();
    sceneButton.procPaint();
  });
  lastPaintedCursor = s.cursorFrame;
}

// A frame outside the view becomes the first one shown, so playback turns the view like a page.
// Inside the view, putting the saved pixels back avoids a full paint, which is needed only when
// that fails. The playback line is drawn last, since painting the rows afterwards would cover it.
void EditComponent::onFrameNotice(int32_t kind, int32_t frame) {
  if (kind != 2) return;
  const int32_t first = firstFrame();
  objectArea.playerCursorFrame = frame;
  if (frame < first || frame > first + visibleFrames) {
    setDisplayFrame(frame, false);
    refresh(false, false, true, true, -1);
  } else if (!objectArea.restoreSavedPixels()) {
    paintTogether(*this, [this] { objectArea.procPaint(); });
  }
  objectArea.drawPlayerCursor();
}

}  // namespace Component
