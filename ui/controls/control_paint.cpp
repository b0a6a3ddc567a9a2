/*
 * Gives the controls their shared painting. ControlDrawScope clips the render target to a
 * control's visible rectangle and moves the origin to its full rectangle's corner, so callers draw
 * in control coordinates. isPaintable has to be asked first, because the scope dereferences the
 * render target and the brushes without a test. Fonts and the icon stroke come from the resource
 * service while it exists, and otherwise from function-local statics.
 */
#include "ui/controls/control_paint.h"

#include <pango/pangocairo.h>

#include <QCursor>
#include <array>
#include <cmath>

#include "system/setting_service.h"
#include "ui/tool_tips.h"
#include "ui/window_service.h"
#include "system/setting_keys.h"

namespace Control {
namespace {

// What the pointer covers below its hot spot.
constexpr int kCursorHeight = 32;

using Resource::ResourceService;

// The keys are looked up by text format index, so a format added without its key stops the build
// here.
static_assert(Setting::Keys::Font::textStyles.size() == ResourceService::kTextFormatCount);
constexpr const auto& kFontKeys = Setting::Keys::Font::textStyles;

// The style's font of a key, or a plain one when no style is loaded or its value is
// unusable.
Media::ComResourcePtr<Media::TextFormat> styleFormat(const char* key) {
  if (Setting::SettingService::instance()) {
    try {
      const Resource::FontValue font = Resource::readFontValue(key);
      return Resource::TextFormat::create(font.family, font.size);
    } catch (const std::exception&) {
      // falls back below
    }
  }
  return Resource::TextFormat::create("sans-serif", 12.0f);
}

// The formats of a window without the resource service, each made on first use.
struct LocalFormats {
  LocalFormats() {
    for (std::size_t i = 0; i < formats.size(); ++i) {
      formats[i].format.setGenerator([i](Media::ComResourcePtr<Media::TextFormat>* slot) {
        // The small control font is the control font at 0.8 of its size: 12 gives 9.6. Calling
        // textFormat is possible because the generator runs on first use; from the constructor it
        // would re-enter the initialisation of the static LocalFormats.
        if (i == ResourceService::kControlSmall) {
          const Media::TextFormat& control = *textFormat(ResourceService::kControl).format.get();
          *slot = Resource::TextFormat::create(control.family, control.size * 0.8f);
          return;
        }
        *slot = styleFormat(kFontKeys[i]);
      });
    }
  }
  std::array<Resource::TextFormatResource, ResourceService::kTextFormatCount> formats;
};

}  // namespace

bool isPaintable(const Window::WindowControlRenderTarget& control) {
  return control.visible && control.visibleRect.width > 0 && control.visibleRect.height > 0 &&
         control.drawing.renderTarget && control.drawing.styleBrushes;
}

ControlDrawScope::ControlDrawScope(Window::WindowControlRenderTarget& control)
    : control_(control),
      target_(*control.drawing.renderTarget),
      brushes_(*control.drawing.styleBrushes),
      scope_(target_, control.visibleRect.x, control.visibleRect.y,
             control.visibleRect.x + control.visibleRect.width,
             control.visibleRect.y + control.visibleRect.height, true) {
  target_.originX = control.fullRect.x;
  target_.originY = control.fullRect.y;
}

void ControlDrawScope::fillClip(const Media::Brush& brush) {
  const Window::Rect& visible = control_.visibleRect;
  // The visible part in control coordinates: a control at x 100 whose visible part starts at 120
  // and is 50 wide is filled from 20 to 70.
  const int32_t left = visible.x - control_.fullRect.x;
  const int32_t top = visible.y - control_.fullRect.y;
  target_.fillRectangle(left, top, left + visible.width, top + visible.height, brush);
}

void ControlDrawScope::drawBorder() {
  target_.drawRectangle(0, 0, width(), height(), *brushes_.Border.get(), 2, nullptr);
}

void ControlDrawScope::drawLayout(PangoLayout* layout, int32_t x, int32_t y,
                                  const Media::Brush& brush) {
  drawLayoutAt(layout, x, y, brush);
}

void ControlDrawScope::drawLayoutAt(PangoLayout* layout, double x, double y,
                                    const Media::Brush& brush) {
  cairo_t* context = target_.target->context();
  brush.setSource(context);
  // Cairo does not know the target's origin, so it is added by hand here and in the other direct
  // cairo calls. Pango puts the layout's top-left corner at the current point.
  cairo_move_to(context, x + target_.originX, y + target_.originY);
  pango_cairo_show_layout(context, layout);
}

void ControlDrawScope::fillRectangle(float left, float top, float right, float bottom,
                                     const Media::Brush& brush) {
  // Bars with an empty part end here; cairo would fill a negative width to the left of `left`.
  if (right <= left || bottom <= top) return;
  cairo_t* context = target_.target->context();
  // Drops what earlier calls left on the path, which the fill would otherwise include.
  cairo_new_path(context);
  cairo_rectangle(context, left + target_.originX, top + target_.originY, right - left,
                  bottom - top);
  brush.setSource(context);
  cairo_fill(context);
}

void ControlDrawScope::drawLine(Media::Point2F from, Media::Point2F to, float width,
                                const Media::Brush& brush) {
  cairo_t* context = target_.target->context();
  cairo_new_path(context);
  cairo_move_to(context, from.x + target_.originX, from.y + target_.originY);
  cairo_line_to(context, to.x + target_.originX, to.y + target_.originY);
  brush.setSource(context);
  // The width reaches cairo through the style, so this has to come before the stroke.
  if (const Media::StrokeStyle* style = iconLineStyle()) style->apply(context, width);
  cairo_stroke(context);
}

Media::SolidColorBrush& bodyBrush(const Window::WindowMouse& control,
                                  Window::StyleBrushList& brushes) {
  // The order is the precedence: a disabled control looks disabled even while pressed or hovered,
  // and a press wins over the hover.
  if (!control.enabled) return *brushes.ButtonBodyDisable.get();
  if (control.dragging) return *brushes.ButtonBodyPress.get();
  if (control.hovered) return *brushes.ButtonBodyHover.get();
  return *brushes.ButtonBody.get();
}

void repaint(Window::WindowControl& control) {
  control.procPaint();
  if (Window::WindowService* service = Window::WindowService::instance()) service->present();
}

Resource::TextFormatResource& textFormat(ResourceService::TextFormatIndex index) {
  // The service is looked up on each call. A control that kept the address of a local format goes
  // on using it after the service appears; the static keeps that address valid.
  if (ResourceService* service = ResourceService::instance()) return service->textFormat(index);
  static LocalFormats local;
  return local.formats[index];
}

MeasuredText measureText(Resource::TextFormatResource& format, const std::string& text) {
  MeasuredText measured;
  measured.layout = Resource::TextLayout::create(*format.format.get(), text);
  const Resource::TextLayout::Metrics metrics =
      Resource::TextLayout::getMetrics(measured.layout.get());
  // Rounded up so that a box of this size holds the whole text: 40.2 becomes 41.
  measured.width = static_cast<int32_t>(std::ceil(metrics.width));
  measured.height = static_cast<int32_t>(std::ceil(metrics.height));
  return measured;
}

void showToolTipAtCursor(const std::string& text, int timeout) {
  Window::ToolTips::show(QCursor::pos() + QPoint(0, kCursorHeight), text, timeout);
}

const Media::StrokeStyle* iconLineStyle() {
  if (ResourceService* service = ResourceService::instance())
    return service->strokeStyles().get(Resource::StrokeStyleList::kRound);
  // Built once and kept until the program ends, so callers may hold the pointer.
  static const Media::StrokeStyle round(
      {Media::CapStyle::Round, Media::CapStyle::Round, Media::LineJoin::Round, 10.0f, 0.0f}, {});
  return &round;
}

}  // namespace Control
