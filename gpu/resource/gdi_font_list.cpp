/*
 * Reads the control font setting once, at construction, and builds from it a Pango description
 * with the same family and whole-pixel size that the accessors report.
 */
#include "gpu/resource/gdi_font_list.h"

#include <algorithm>
#include <cmath>

#include "gpu/text/text_format.h"
#include "system/setting_keys.h"

namespace Resource {

GdiFontList::GdiFontList() {
  const FontValue value = readFontValue(Setting::Keys::Font::Control);
  family_ = value.family;
  // Whole pixels, as control fonts are sized; never below one pixel.
  pixelSize_ = std::max(1, static_cast<int32_t>(std::clamp(value.size, -16384.0f, 16384.0f)));
  description_.reset(pango_font_description_new());
  pango_font_description_set_family(description_.get(), family_.c_str());
  pango_font_description_set_weight(description_.get(), PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description_.get(), PANGO_STYLE_NORMAL);
  // Pango counts an absolute size in units of 1 / PANGO_SCALE, so a setting of 13.7 is cut to 13
  // pixels above and passed as 13 * PANGO_SCALE.
  pango_font_description_set_absolute_size(description_.get(),
                                           static_cast<double>(pixelSize_) * PANGO_SCALE);
}

}  // namespace Resource
