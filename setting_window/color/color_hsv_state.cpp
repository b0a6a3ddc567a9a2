/*
 * Converts between item bytes, float colours and the window's HSV state, comparing and storing
 * colours by their bytes so that float differences too small to change a byte do not count.
 */
#include "setting_window/color/color_hsv_state.h"

#include "effect/effect_item_color.h"
#include "gpu/image/color.h"

namespace Component {

bool sameColor(const ColorValue& a, const ColorValue& b) {
  const auto left = Media::Color::toRgb8(a[0], a[1], a[2]);
  const auto right = Media::Color::toRgb8(b[0], b[1], b[2]);
  return left.red == right.red && left.green == right.green && left.blue == right.blue;
}

ColorValue colorOfItem(const Effect::EffectItemColor& item) {
  return {item.red / 255.0f, item.green / 255.0f, item.blue / 255.0f, 1.0f};
}

void storeColor(const ColorValue& color, Effect::EffectItemColor& item) {
  const auto bytes = Media::Color::toRgb8(color[0], color[1], color[2]);
  item.red = bytes.red;
  item.green = bytes.green;
  item.blue = bytes.blue;
  item.none = false;
}

void ColorHsvState::follow(const ColorValue& color) {
  const auto hsv = Media::Color::rgbToHsv(color[0], color[1], color[2]);
  value = hsv.value;
  // Returning here keeps the old hue and saturation for black. Going from red to black changes the
  // value alone, so raising the value again brings the red back.
  if (hsv.value <= 0.0f) return;
  saturation = hsv.saturation;
  if (hsv.saturation > 0.0f) hue = hsv.hue;
}

ColorValue ColorHsvState::toColor() const {
  const auto rgb = Media::Color::hsvToRgb(hue, saturation, value);
  return {rgb.red, rgb.green, rgb.blue, 1.0f};
}

}  // namespace Component
