/*
 * Installs a generator in each brush slot, so that colours are looked up when a brush is first
 * needed and not at construction. The macro list in the header sends each entry to the installer
 * of its kind, and every installer builds through `makeOr`, which swaps in grey when the lookup
 * throws. The generators hold only a key or an index and never refer to the list itself.
 */
#include "ui/style_brush_list.h"

#include <exception>
#include <memory>
#include <string>

#include "gpu/resource/style_brush.h"
#include "system/log.h"
#include "system/setting_keys.h"

namespace Window {
namespace {

constexpr const char* kPlace = "Window::StyleBrushList";
constexpr const char* kFooterProgressKey = Setting::Keys::Color::FooterProgress;

// Makes a brush through `make`, or through `fallback` after a WARN when the style's colour
// cannot be read: the interface is then drawn in grey instead of failing to draw at all.
template <class Brush, class Make, class Fallback>
std::unique_ptr<Brush> makeOr(const char* key, Make make, Fallback fallback) {
  // Only `make` is guarded: an exception from `fallback` leaves this function, and so does one not
  // derived from `std::exception`.
  try {
    return make();
  } catch (const std::exception& e) {
    System::Log::warn(kPlace, "style colour [Color]%s unusable, drawn in grey: %s", key,
                      e.what());
    return fallback();
  }
}

using SolidSlot = Media::ComResource<Media::SolidColorBrush>;
using GradientSlot = Media::ComResource<Media::LinearGradientBrush>;

// The generator keeps the bare pointer, so `key` must outlive the slot; the string literals of the
// macro list do.
void installSolid(SolidSlot& slot, const char* key) {
  slot.setGenerator([key](Media::ComResourcePtr<Media::SolidColorBrush>* out) {
    *out = makeOr<Media::SolidColorBrush>(
        key, [key] { return Resource::ColorBrush::create(key); },
        [] { return Resource::ColorBrush::create(StyleBrushList::kFallback); });
  });
}

// The key's colour at opacity 0.5, whatever opacity the style gives it.
void installHalf(SolidSlot& slot, const char* key) {
  slot.setGenerator([key](Media::ComResourcePtr<Media::SolidColorBrush>* out) {
    auto brush = makeOr<Media::SolidColorBrush>(
        key, [key] { return Resource::ColorBrush::create(key); },
        [] { return Resource::ColorBrush::create(StyleBrushList::kFallback); });
    // Opacity is replaced, not multiplied: a style colour with alpha 0.8 ends at 0.5, not 0.4, and
    // so does the opaque grey fallback.
    Media::ColorF colour = brush->color();
    colour.a = 0.5f;
    brush->setColor(colour);
    *out = std::move(brush);
  });
}

void installGradient(GradientSlot& slot, const char* key) {
  slot.setGenerator([key](Media::ComResourcePtr<Media::LinearGradientBrush>* out) {
    *out = makeOr<Media::LinearGradientBrush>(
        key, [key] { return Resource::GradientBrush::create(key); },
        [] {
          // Equal ends make the gradient a flat grey.
          return Resource::GradientBrush::create(StyleBrushList::kFallback,
                                                 StyleBrushList::kFallback);
        });
  });
}

void installFade(GradientSlot& slot, const char* key) {
  slot.setGenerator([key](Media::ComResourcePtr<Media::LinearGradientBrush>* out) {
    *out = makeOr<Media::LinearGradientBrush>(
        key, [key] { return Resource::GradientBrush::createAt(key, 0.0f); },
        [] {
          Media::ColorF clear = StyleBrushList::kFallback;
          // Only alpha changes, so the fallback fades from clear to opaque within the same grey.
          clear.a = 0.0f;
          return Resource::GradientBrush::create(clear, StyleBrushList::kFallback);
        });
  });
}

// Captures `index` by value because the generator runs after this function has returned.
void installProgress(SolidSlot& slot, std::size_t index) {
  slot.setGenerator([index](Media::ComResourcePtr<Media::SolidColorBrush>* out) {
    *out = makeOr<Media::SolidColorBrush>(
        kFooterProgressKey, [index] { return Resource::ColorBrush::createFooterProgress(index); },
        [] { return Resource::ColorBrush::create(StyleBrushList::kFallback); });
  });
}

}  // namespace

StyleBrushList::StyleBrushList() {
#define VELUMO_INSTALL_SOLID(member, key) installSolid(member, key);
#define VELUMO_INSTALL_HALF(member, key) installHalf(member, key);
#define VELUMO_INSTALL_GRADIENT(member, key) installGradient(member, key);
#define VELUMO_INSTALL_FADE(member, key) installFade(member, key);
#define VELUMO_INSTALL_PROGRESS(member, index) installProgress(member, index);
  // The installers go by position, in the order solid, half, gradient, fade, progress:
  // `HALF(BorderHalf, "Border")` becomes `installHalf(BorderHalf, "Border");`. Swapping solid with
  // half would still compile and change the opacities.
  VELUMO_STYLE_BRUSHES(VELUMO_INSTALL_SOLID, VELUMO_INSTALL_HALF, VELUMO_INSTALL_GRADIENT,
                       VELUMO_INSTALL_FADE, VELUMO_INSTALL_PROGRESS)
#undef VELUMO_INSTALL_SOLID
#undef VELUMO_INSTALL_HALF
#undef VELUMO_INSTALL_GRADIENT
#undef VELUMO_INSTALL_FADE
#undef VELUMO_INSTALL_PROGRESS
}

}  // namespace Window
