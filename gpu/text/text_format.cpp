/*
 * Reads font settings and wraps Pango to build text formats, lay out text without wrapping and
 * measure it in pixels. A format holds a font description; TextLayout::create combines it with a
 * text, and getMetrics turns the layout's extents into a width and height. getLineHeight and
 * getTextWidth go through both steps with a layout they then throw away. Creating a layout and
 * measuring it each take the font map's lock for themselves.
 */
#include "gpu/text/text_format.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <mutex>

#include "gpu/draw2d/direct2d_service.h"
#include "gpu/hresult.h"
#include "system/exception.h"
#include "system/setting_service.h"

namespace Resource {
namespace {

// Keeps widths within an int once scaled to Pango units: 65536 * 1024 is 67108864.
constexpr float kMaxLayoutSide = 65536.0f;

struct TextFormatContextDeleter {
  void operator()(PangoContext* context) const { g_object_unref(context); }
};

}  // namespace

FontValue readFontValue(std::string_view key) {
  const Setting::SettingService* settings = Setting::SettingService::instance();
  if (!settings)
    throw System::makeException("Resource::readFontValue", "SettingService not created.");
  // The value is a size, optionally followed by a comma and a family: "24,Sans" gives 24 and Sans,
  // while "24" and "24," take the default family, from the drawing service if there is one and
  // from the style settings otherwise.
  const auto& value = settings->style.findValue(settings->font.name(), key);
  const auto items = value.split(",");
  FontValue font;
  font.size = items.front().toFloat();
  if (items.size() >= 2 && !items[1].text.empty()) {
    font.family = items[1].text;
  } else if (Media::Direct2DService* service = Media::Direct2DService::instance()) {
    font.family = service->defaultFamilyName();
  } else {
    font.family = Setting::Style::defaultFamily;
  }
  return font;
}

namespace TextFormat {

Media::ComResourcePtr<Media::TextFormat> create(std::string_view family, float size) {
  // The negated comparison refuses NaN along with zero and negative sizes; infinity needs the
  // second test.
  if (!(size > 0.0f) || !std::isfinite(size))
    throw System::makeHresultException("Direct2DService::Get().writeFactory->CreateTextFormat",
                                       "Resource::TextFormat::create", Media::Hresult::kInvalidArgument);
  auto format = std::make_unique<Media::TextFormat>();
  format->family = std::string(family);
  format->size = size;
  format->description.reset(pango_font_description_new());
  pango_font_description_set_family(format->description.get(), format->family.c_str());
  pango_font_description_set_weight(format->description.get(), PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(format->description.get(), PANGO_STYLE_NORMAL);
  pango_font_description_set_stretch(format->description.get(), PANGO_STRETCH_NORMAL);
  // An absolute size is in device units rather than points, so the font map's resolution does not
  // change it. Size 16 is passed as 16384.
  pango_font_description_set_absolute_size(format->description.get(), size * PANGO_SCALE);
  return format;
}

float getLineHeight(TextFormatResource& format) {
  // Zero marks a height not measured yet. An empty layout still has the height of one line in its
  // font, so no sample text is needed, and the result is kept for later calls.
  if (format.lineHeight == 0.0f) {
    auto layout = TextLayout::create(*format.format.get(), "");
    format.lineHeight = TextLayout::getMetrics(layout.get()).height;
  }
  return format.lineHeight;
}

std::string getName(TextFormatResource& format) { return format.format.get()->family; }

Media::TrimmingSign* getTrimmingSign(TextFormatResource& format) {
  // The generator is installed on the first request, and one that is already there is kept.
  if (!format.trimmingSign.hasGenerator())
    format.trimmingSign.setGenerator([](Media::ComResourcePtr<Media::TrimmingSign>* slot) {
      *slot = std::make_unique<Media::TrimmingSign>();
    });
  return format.trimmingSign.get();
}

}  // namespace TextFormat

namespace TextLayout {

Media::ComResourcePtr<PangoLayout> create(const Media::TextFormat& format, std::string_view text,
                                          std::size_t length) {
  constexpr const char* kPlace = "Resource::TextLayout::create";
  Media::Direct2DService& service = Media::Direct2DService::Get();
  // The font map's own lock, not the drawing's: a frame drawing a long text holds that one.
  std::lock_guard lock(service.fontMapLock());
  // Declared after the lock, so this reference is dropped while the lock is still held. The layout
  // keeps a reference of its own, which lets it outlive this function.
  std::unique_ptr<PangoContext, TextFormatContextDeleter> context(
      pango_font_map_create_context(service.fontMap()));
  if (!context)
    throw System::makeHresultException("Direct2DService::Get().writeFactory->CreateTextLayout",
                                       kPlace, Media::Hresult::kFail);
  Media::ComResourcePtr<PangoLayout> layout(pango_layout_new(context.get()));
  if (!layout)
    throw System::makeHresultException("Direct2DService::Get().writeFactory->CreateTextLayout",
                                       kPlace, Media::Hresult::kFail);
  // A length of 0 means the whole text, and one past the end changes nothing. It counts bytes of
  // UTF-8, not characters, so a cut has to fall between characters.
  if (length != 0 && length < text.size()) text = text.substr(0, length);
  pango_layout_set_font_description(layout.get(), format.description.get());
  pango_layout_set_width(layout.get(), -1);  // no wrapping
  // The byte count is passed because a string_view need not end in a zero.
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  return layout;
}

void setTrimming(PangoLayout* layout, int maxWidth, const Media::TrimmingSign& sign) {
  pango_layout_set_ellipsize(layout, sign.mode);
  const float width = std::min(static_cast<float>(std::max(maxWidth, 0)), kMaxLayoutSide);
  // Pango shortens a line only when the layout has a width, and create leaves it unlimited at -1.
  // A maxWidth of 200 becomes 204800 units; a negative one counts as 0.
  pango_layout_set_width(layout, static_cast<int>(width) * PANGO_SCALE);
}

Metrics getMetrics(PangoLayout* layout) {
  std::lock_guard lock(Media::Direct2DService::Get().fontMapLock());
  PangoRectangle logical{};
  // The logical rectangle is used instead of the ink one, so spaces count towards the width and an
  // empty text still has a height.
  pango_layout_get_extents(layout, nullptr, &logical);
  Metrics metrics;
  // Converted to float before dividing to keep fractions of a pixel: 15872 units give 15.5.
  metrics.width = std::min(static_cast<float>(logical.width) / PANGO_SCALE, kMaxLayoutSide);
  metrics.height = std::min(static_cast<float>(logical.height) / PANGO_SCALE, kMaxLayoutSide);
  return metrics;
}

}  // namespace TextLayout

namespace FontResource {

uint32_t getTextWidth(TextFormatResource& format, std::string_view text) {
  auto layout = TextLayout::create(*format.format.get(), text);
  // Rounded up so that the text fits in the width returned: 15.5 becomes 16.
  return static_cast<uint32_t>(std::ceil(TextLayout::getMetrics(layout.get()).width));
}

}  // namespace FontResource

}  // namespace Resource
