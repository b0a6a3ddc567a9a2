/*
 * Turns style.conf colours into brushes. Functions that take a key read its whole colour list
 * through styleColours() and pick entries from it, then pass plain colours to the overloads that
 * build the brush. Nothing is cached, so every call reads the settings again and gives the caller
 * a new brush to own.
 */
#include "gpu/resource/style_brush.h"

#include <algorithm>
#include <vector>

#include "system/exception.h"
#include "system/setting_keys.h"
#include "system/setting_service.h"

namespace Resource {
namespace {

// The colours of a [Color] value, in their order.
std::vector<Media::ColorF> styleColours(std::string_view key) {
  // Without the service this throws rather than falling back to a default colour. Callers use
  // front(), back() or size() - 1 directly, so a key has to list at least one colour.
  const Setting::SettingService* settings = Setting::SettingService::instance();
  if (!settings)
    throw System::makeException("Resource::ColorBrush::create", "SettingService not created.");
  std::vector<Media::ColorF> colours;
  for (const auto& item : settings->style.findValue(settings->color.name(), key).split(",")) {
    const auto rgba = item.toRGBA();
    colours.push_back({rgba[0], rgba[1], rgba[2], rgba[3]});
  }
  return colours;
}

}  // namespace

namespace ColorBrush {

std::unique_ptr<Media::SolidColorBrush> create(const Media::ColorF& colour) {
  return std::make_unique<Media::SolidColorBrush>(colour);
}

std::unique_ptr<Media::SolidColorBrush> create(std::string_view key) {
  return create(styleColours(key).front());
}

std::unique_ptr<Media::SolidColorBrush> createFooterProgress(std::size_t index) {
  const std::vector<Media::ColorF> colours = styleColours(Setting::Keys::Color::FooterProgress);
  // With three colours, index 1 takes the second and index 5 is held at 2, the last.
  return create(colours[std::min(index, colours.size() - 1)]);
}

}  // namespace ColorBrush

namespace GradientBrush {

std::unique_ptr<Media::LinearGradientBrush> create(const Media::ColorF& start,
                                                   const Media::ColorF& end) {
  // Both end points start at the origin, so the gradient has no direction until the caller sets
  // them.
  return std::make_unique<Media::LinearGradientBrush>(
      std::vector<Media::GradientStop>{{0.0f, start}, {1.0f, end}}, Media::Point2F{},
      Media::Point2F{});
}

std::unique_ptr<Media::LinearGradientBrush> create(std::string_view key) {
  const std::vector<Media::ColorF> colours = styleColours(key);
  // Colours between the first and last are ignored: a list of three runs from the first straight
  // to the third.
  return create(colours.front(), colours.back());
}

std::unique_ptr<Media::LinearGradientBrush> createAt(std::string_view key, float alpha) {
  const Media::ColorF last = styleColours(key).back();
  Media::ColorF start = last;
  // Only alpha differs between the two stops, so the hue stays constant along the fade.
  start.a = alpha;
  return create(start, last);
}

}  // namespace GradientBrush

}  // namespace Resource
