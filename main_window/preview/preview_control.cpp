/*
 * Places the rendered frame in the preview area, draws it with the handles on top and passes
 * pointer and key input to them. computePictureRect is the hub: it turns zoom, area size and bar
 * positions into the picture's rectangle and shows or hides the scroll bars on the way, so
 * painting and handle layout both go through it. Scrolling and zooming change their state first,
 * then lay the handles out and ask for a repaint. The full bitmap is kept along with one smoothly
 * shrunk part of it, which has to go whenever the bitmap's pixels change.
 */
#include "main_window/preview/preview_control.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gpu/draw2d/draw_resource.h"
#include "gpu/image/image_buffer.h"
#include "main_window/preview/anchor_drawing.h"
#include "main_window/preview/anchor_render_canvas.h"
#include "system/setting_service.h"
#include "ui/controls/control_metrics.h"
#include "ui/controls/control_paint.h"
#include "ui/menu_base.h"
#include "ui/tool_tips.h"
#include "ui/virtual_key.h"
#include "system/setting_keys.h"

namespace Component {

namespace {

// The relative centre of a bar's view inside its range.
float relativeCentre(const Control::ScrollBarControl& bar) {
  // Range and view ends are both inclusive, hence the + 1. With a range of 0 to 800 and a view of
  // 200 to 599 the span is 801, the view's middle is 400 and the result about 0.5. A hidden bar,
  // with -1 in all four fields, also gives 0.5: span 1, middle -0.5, less -1.
  const float span = static_cast<float>(bar.maximum - bar.minimum + 1);
  if (span <= 0.0f) return 0.5f;
  return ((static_cast<float>(bar.viewStart + bar.viewEnd + 1) / 2.0f) -
          static_cast<float>(bar.minimum)) / span;
}

Anchor::InputKeys heldKeys(const Window::WindowMouse& control) {
  Anchor::InputKeys keys;
  if (control.mouseService) {
    keys.shift = control.mouseService->isKeyDown(Window::VirtualKey::kShift);
    keys.control = control.mouseService->isKeyDown(Window::VirtualKey::kControl);
    keys.doubleClick = control.mouseService->isDoubleClick();
  }
  return keys;
}

// The part of the picture drawn in (left, top)-(right, bottom) that an area of `width` x
// `height` shows, in the picture's own pixels from its top-left corner; empty when none.
Media::PixelRect shownPart(int32_t left, int32_t top, int32_t right, int32_t bottom,
                           int32_t width, int32_t height) {
  Media::PixelRect part;
  // A negative left or top is the stretch cut off before the area begins. With left -100, right
  // 500 and width 400, part.left is 100 and part.width is 400 + 100 - 100 = 400; with left 50 and
  // right 350 they are 0 and 300. A picture wholly outside gives zero or less, which the outer max
  // turns into 0.
  part.left = std::max(0, -left);
  part.top = std::max(0, -top);
  part.width = std::max(0, std::min(right, width) - left - part.left);
  part.height = std::max(0, std::min(bottom, height) - top - part.top);
  return part;
}

}  // namespace

// --- the video control -------------------------------------------------------------------

PreviewVideoControl::PreviewVideoControl(Window::WindowControl& parent, PreviewControl& owner)
    : WindowControlRenderTarget(parent, 0, 0, 0, 0), owner(owner), host(*this), anchors(host) {
  acceptsRightButton = true;
}

void PreviewVideoControl::layoutAnchors() {
  anchors.setPictureRect(owner.computePictureRect(), static_cast<float>(fullRect.width));
}

void PreviewVideoControl::procPaint() {
  if (!Control::isPaintable(*this) || fullRect.width <= 0 || fullRect.height <= 0) return;
  // Must come before the draw scope and before fullRect is used below: it may show or hide the
  // scroll bars, which lays this control out anew and changes its size.
  const Anchor::PictureRect picture = owner.computePictureRect();
  {
    Control::ControlDrawScope scope(*this);
    scope.fillClip(*scope.brushes().OutsideDisplay.get());
    Media::Bitmap* bitmap = owner.picture ? owner.picture->get() : nullptr;
    if (bitmap && bitmap->width() != 0 && bitmap->height() != 0) {
      // A shrunk picture (the fit included) is smoothed; from 100 % on every pixel of the
      // frame stays a sharp square, so that single pixels can be inspected.
      const Media::BitmapInterpolation interpolation =
          owner.zoom >= 100 ? Media::BitmapInterpolation::NearestNeighbor
                            : Media::BitmapInterpolation::Smooth;
      const auto left = static_cast<int32_t>(picture.left);
      const auto top = static_cast<int32_t>(picture.top);
      const auto right = static_cast<int32_t>(picture.right);
      const auto bottom = static_cast<int32_t>(picture.bottom);
      if (interpolation == Media::BitmapInterpolation::NearestNeighbor) {
        scope.target().drawBitmap(*bitmap, left, top, right, bottom, 1.0f, interpolation);
      } else if (const Media::PixelRect shown =
                     shownPart(left, top, right, bottom, fullRect.width, fullRect.height);
                 shown.width > 0 && shown.height > 0) {
        if (const Media::Bitmap* shrunk =
                owner.shrunkPicture(*bitmap, right - left, bottom - top, shown))
          scope.target().drawBitmap(*shrunk, left + shown.left, top + shown.top,
                                    left + shown.left + shown.width,
                                    top + shown.top + shown.height, 1.0f, interpolation);
        else
          scope.target().drawBitmap(*bitmap, left, top, right, bottom, 1.0f, interpolation);
      }
    }
  }
  if (!owner.picture) return;
  // procMove resizes the area without calling layoutAnchors, so the handles may still lie in an
  // older rectangle. Comparing the two brings them back in line without laying them out at each
  // paint.
  const Anchor::PictureRect& laidOut = anchors.pictureRect();
  if (laidOut.left != picture.left || laidOut.top != picture.top ||
      laidOut.right != picture.right || laidOut.bottom != picture.bottom)
    anchors.setPictureRect(picture, static_cast<float>(fullRect.width));
  Anchor::RenderTargetAnchorCanvas canvas(*this);
  Anchor::drawAnchors(anchors, canvas, Anchor::settingSectionHighlight());
}

void PreviewVideoControl::procMouseMove(int32_t x, int32_t y) {
  lastX = x;
  lastY = y;
  if (anchors.pointerMoved(static_cast<float>(x), static_cast<float>(y))) {
    Control::repaint(*this);
    if (anchors.hovered()) trackHover();
  }
}

void PreviewVideoControl::procMouseLeave() {
  if (anchors.pointerLeft()) Control::repaint(*this);
}

void PreviewVideoControl::procLButtonDown(int32_t x, int32_t y) {
  host.setPressPoint(x, y);
  anchors.pointerMoved(static_cast<float>(x), static_cast<float>(y));
  anchors.leftButtonDown(heldKeys(*this));
  Control::repaint(*this);
}

void PreviewVideoControl::procRButtonDown(int32_t x, int32_t y) {
  host.setPressPoint(x, y);
  anchors.rightButtonDown();
}

void PreviewVideoControl::procMouseDrag(int32_t dx, int32_t dy) {
  anchors.dragStep(dx, dy, heldKeys(*this));
}

bool PreviewVideoControl::procDragKey(int32_t key) {
  namespace Key = Window::VirtualKey;
  Anchor::ArrowKey arrow;
  switch (key) {
    case Key::kLeft: arrow = Anchor::ArrowKey::Left; break;
    case Key::kUp: arrow = Anchor::ArrowKey::Up; break;
    case Key::kRight: arrow = Anchor::ArrowKey::Right; break;
    case Key::kDown: arrow = Anchor::ArrowKey::Down; break;
    default: return false;
  }
  return anchors.dragKey(arrow, heldKeys(*this));
}

void PreviewVideoControl::procCaptureCancel() {
  // The capture ends before the last move is replayed, so that the replay is handled as a plain
  // move and the hover is worked out anew.
  anchors.captureEnded();
  procMouseMove(lastX, lastY);
}

void PreviewVideoControl::procMouseHover() {
  const Anchor::PreviewAnchor* item = anchors.hovered();
  if (!item) return;
  const std::string text = anchors.toolTipText(*item);
  // The handle's name goes at the next move or press: left standing, it would name a handle
  // the pointer has left, or that a drag has carried away, and hide the picture under it.
  if (!text.empty()) Control::showToolTipAtCursor(text, -1);
}

// --- the picture control -----------------------------------------------------------------

PreviewControl::PreviewControl(Window::WindowControlContainer& container, int32_t x, int32_t y,
                               int32_t w, int32_t h, int32_t& zoom)
    : WindowControlRenderTarget(container, x, y, w, h),
      zoom(zoom),
      layout(*this, 0, 0, 0, 0),
      video(layout, *this),
      horizontalBar(*this, 0, -Control::Metrics::scrollBarSize(),
                    -Control::Metrics::scrollBarSize(), Control::Metrics::scrollBarSize()),
      verticalBar(*this, -Control::Metrics::scrollBarSize(), 0, Control::Metrics::scrollBarSize(),
                  -Control::Metrics::scrollBarSize()) {
  horizontalBar.scrollCallback = [this](Control::ScrollBarControl&, int32_t start) {
    scrollTo(start, verticalBar.viewStart);
  };
  verticalBar.scrollCallback = [this](Control::ScrollBarControl&, int32_t start) {
    scrollTo(horizontalBar.viewStart, start);
  };
  // barsShown starts as true, so this first call gets past its early return and sets the bars,
  // content size and layout to their hidden state.
  hideScrollBars();
}

PreviewControl::~PreviewControl() = default;

uint32_t PreviewControl::pictureWidth() const {
  return picture && picture->peek() ? picture->peek()->width() : 0;
}

uint32_t PreviewControl::pictureHeight() const {
  return picture && picture->peek() ? picture->peek()->height() : 0;
}

Anchor::PictureRect PreviewControl::computePictureRect() {
  const PicturePlacement placed =
      placePicture(areaWidth(), areaHeight(), pictureWidth(), pictureHeight(), zoom,
                   horizontalBar.viewStart, verticalBar.viewStart);
  if (!placed.scrollBars) {
    hideScrollBars();
    return placed.rect;
  }
  const bool wasShown = barsShown;
  showScrollBars(placed.contentWidth, placed.contentHeight);
  if (wasShown) return placed.rect;
  // The area shrank and the bars were centred: place again with the new starts.
  return placePicture(areaWidth(), areaHeight(), pictureWidth(), pictureHeight(), zoom,
                      horizontalBar.viewStart, verticalBar.viewStart)
      .rect;
}

void PreviewControl::showScrollBars(int32_t contentWidth, int32_t contentHeight) {
  // Reached at each paint with bars, so unchanged content must stop here; otherwise each paint
  // would reset the views and ask for the bars to be repainted again.
  if (barsShown && contentWidth == contentWidth_ && contentHeight == contentHeight_) return;
  float h = 0.5f;
  float v = 0.5f;
  if (barsShown) {
    // Taken from the old ranges before applyScrollBars overwrites them, so a zoom change keeps the
    // same relative spot in the middle.
    h = relativeCentre(horizontalBar);
    v = relativeCentre(verticalBar);
  } else {
    barsShown = true;
    // A negative size is counted from the parent's, which leaves a strip of that width free for
    // the bar. The layout is updated before applyScrollBars, because areaWidth and areaHeight read
    // its rectangle.
    layout.layoutW = -Control::Metrics::scrollBarSize();
    layout.layoutH = -Control::Metrics::scrollBarSize();
    layout.updateLayout();
    video.updateLayout();
    horizontalBar.setShown(true);
    verticalBar.setShown(true);
  }
  contentWidth_ = contentWidth;
  contentHeight_ = contentHeight;
  applyScrollBars(h, v);
}

void PreviewControl::applyScrollBars(float horizontalCentre, float verticalCentre) {
  // For a content width of 800 and an area of 400 the range is 0 to 800 and the view first 0 to
  // 399. That gives the view its length; setViewRatio then moves it to the wanted centre.
  horizontalBar.minimum = std::min(contentWidth_, 0);
  horizontalBar.maximum = std::max(contentWidth_, 0);
  horizontalBar.setViewRange(horizontalBar.minimum, horizontalBar.minimum + areaWidth() - 1);
  horizontalBar.setViewRatio(horizontalCentre);
  verticalBar.minimum = std::min(contentHeight_, 0);
  verticalBar.maximum = std::max(contentHeight_, 0);
  verticalBar.setViewRange(verticalBar.minimum, verticalBar.minimum + areaHeight() - 1);
  verticalBar.setViewRatio(verticalCentre);
  Control::repaint(horizontalBar);
  Control::repaint(verticalBar);
}

void PreviewControl::hideScrollBars() {
  if (!barsShown) return;
  barsShown = false;
  horizontalBar.setShown(false);
  verticalBar.setShown(false);
  horizontalBar.minimum = horizontalBar.maximum = -1;
  verticalBar.minimum = verticalBar.maximum = -1;
  horizontalBar.viewStart = horizontalBar.viewEnd = -1;
  verticalBar.viewStart = verticalBar.viewEnd = -1;
  contentWidth_ = contentHeight_ = -1;
  layout.layoutW = 0;
  layout.layoutH = 0;
  layout.updateLayout();
  video.updateLayout();
}

void PreviewControl::scrollTo(int32_t x, int32_t y) {
  const auto move = [](Control::ScrollBarControl& bar, int32_t position) {
    if (position == bar.viewStart) return;
    const int32_t length = bar.viewEnd - bar.viewStart + 1;
    // The last start is the maximum less the view's length: with a range of 0 to 800 and a view of
    // 400 pixels, 900 becomes 400 and -20 becomes 0. The minimum is applied last, so it wins when
    // the view is longer than the range.
    position = std::max(bar.minimum, std::min(position, bar.maximum - length));
    bar.setViewRange(position, position + length - 1);
    Control::repaint(bar);
  };
  move(horizontalBar, x);
  move(verticalBar, y);
  video.layoutAnchors();
  Control::repaint(video);
}

void PreviewControl::procPaint() {
  if (!Control::isPaintable(*this) || fullRect.width <= 0 || fullRect.height <= 0) return;
  video.procPaint();
  // Tested only now, since video.procPaint may have shown or hidden the bars through
  // computePictureRect.
  if (barsShown) {
    horizontalBar.procPaint();
    verticalBar.procPaint();
  }
}

void PreviewControl::procMove() {
  if (!barsShown) return;
  // The children are laid out after this control: place the area now for the new size.
  layout.updateLayout();
  video.updateLayout();
  // Both centres are worked out from the views of the old size before applyScrollBars gives them
  // the new length, which keeps the middle of the picture in place.
  applyScrollBars(relativeCentre(horizontalBar), relativeCentre(verticalBar));
}

void PreviewControl::setPicture(const Media::ImageBuffer& image) {
  // Each new frame of the same size is written over the one before: a key typed makes a
  // frame, and a new bitmap's memory each time cost more than the copy.
  Media::Bitmap* shown = picture ? picture->peek() : nullptr;
  if (shown && image.writeIntoBitmap(*shown, Media::ImageBuffer::AlphaMode::Premultiplied)) {
    // shrunkPicture compares size and part only, not pixels, so without this reset the shrunk copy
    // of the frame before would stay on show.
    resampled_.reset();
    return;
  }
  clearPicture();
  if (image.width == 0 || image.height == 0) return;
  picture = image.createRenderTargetBitmap(Media::ImageBuffer::AlphaMode::Premultiplied);
}

const Media::Bitmap* PreviewControl::shrunkPicture(const Media::Bitmap& bitmap, int32_t width,
                                                   int32_t height, Media::PixelRect shown) {
  // A new picture drops the one shrunk from the picture before (clearPicture).
  if (!resampled_ || resampledWidth_ != width || resampledHeight_ != height ||
      resampledPart_ != shown) {
    // A scroll by a few pixels changes the part and a zoom may change the size, so both can lead
    // here. A failed attempt leaves null, which makes the next call try again.
    resampled_ = Media::resampledBitmapPart(bitmap, width, height, shown,
                                            Media::BitmapInterpolation::Smooth);
    resampledWidth_ = width;
    resampledHeight_ = height;
    resampledPart_ = shown;
  }
  return resampled_.get();
}

namespace {
// The zoom choices of system.conf's PreviewZoom, read each time (a changed setting shows at
// once).
std::vector<int32_t> zoomChoices() {
  std::string list;
  if (const Setting::SettingService* settings = Setting::SettingService::instance())
    list = settings->system.config.findValue(Setting::Keys::Config::PreviewZoom).text;
  return parseZoomList(list);
}
}  // namespace

void PreviewControl::fillZoomMenu(Window::BaseMenu& menu) {
  for (const int32_t value : zoomChoices()) {
    // The value is copied into both callbacks, while zoom is read when the check is asked for, so
    // the mark follows later changes.
    menu.insertItem(zoomText(value), [this, value] { setZoom(value); })
        .setRadioCheck()
        .setCheck([this, value] { return zoom == value; });
  }
}

void PreviewControl::setZoom(int32_t newZoom) {
  // zoom refers to the window's own parameter, so that changes too. It is stored before
  // layoutAnchors, which places picture and bars by it.
  zoom = newZoom;
  video.layoutAnchors();
  Control::repaint(video);
}

void PreviewControl::stepZoom(int direction) {
  // Worked out for the present area, so the step has a real percentage to start from while zoom is
  // 0, the fit setting.
  const int32_t fit =
      fitZoomPercent(pictureWidth(), pictureHeight(), areaWidth(), areaHeight());
  const int32_t stepped = steppedZoom(zoom, fit, zoomChoices(), direction);
  if (stepped != zoom) setZoom(stepped);
}

}  // namespace Component
