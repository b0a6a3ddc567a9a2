#pragma once
// The colour the colour window shows and writes, with the hue, saturation and value kept
// beside it: a grey colour has no hue of its own and black no saturation either, so the
// window keeps the last ones instead of jumping to red when the colour passes through grey.
#include <array>

#include "edit/color_setting_undo.h"

namespace Effect {
class EffectItemColor;
}  // namespace Effect

namespace Component {

// Two colours are the same colour when their bytes are.
bool sameColor(const ColorValue& a, const ColorValue& b);
// The item's bytes as an opaque colour.
ColorValue colorOfItem(const Effect::EffectItemColor& item);
// Writes the colour's bytes into the item and marks it as holding a colour.
void storeColor(const ColorValue& color, Effect::EffectItemColor& item);

struct ColorHsvState {
  float hue = 0.0f;
  float saturation = 0.0f;
  float value = 0.0f;

  // The HSV of the colour: the value always, the saturation only when the colour is not
  // black, the hue only when it is neither black nor grey.
  void follow(const ColorValue& color);
  // The opaque colour of the three values.
  ColorValue toColor() const;
};

}  // namespace Component
