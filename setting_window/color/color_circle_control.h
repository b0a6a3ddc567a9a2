#pragma once
// The colour window's hue ring around a saturation/value square. A drag on the ring turns
// the hue, a drag in the square sets saturation and value; one drag is one edit of the
// window (one undo step). Markers show the window's hue, saturation and value.
#include <cstdint>
#include <memory>

#include "setting_window/color/color_circle_image.h"
#include "ui/window_control.h"

namespace Media {
class Bitmap;
template <class T>
class ComResource;
}  // namespace Media

namespace Component {

class EffectColorSettingComponent;

class EffectColorCircleControl : public Window::WindowControlRenderTarget {
 public:
  EffectColorCircleControl(Window::WindowControlContainer& container,
                           EffectColorSettingComponent& window);
  ~EffectColorCircleControl() override;

  void procMouseMove(int32_t x, int32_t y) override;
  void procMouseLeave() override;
  void procLButtonDown(int32_t x, int32_t y) override;
  void procMouseDrag(int32_t x, int32_t y) override;
  void procLButtonUp(int32_t x, int32_t y) override;
  void procKeyRelease() override { endDrag(); }
  void procCaptureCancel() override { endDrag(); }
  void procDragCancel() override { endDrag(); }
  void procPaint() override;
  void procMove() override;

  // Renders the picture again when the window's hue or the size changed.
  void updateBitmap();
  // The hue, or saturation and value, of a point of the control for the dragged part.
  void applyPosition(int32_t x, int32_t y);
  void endDrag();

  EffectColorSettingComponent& window;
  ColorCircleGeometry geometry;
  ColorCircleImage image;
  // The picture as the render target draws it, made again only when the picture changed
  // (a drag in the square repaints the markers over the same picture).
  std::unique_ptr<Media::ComResource<Media::Bitmap>> deviceBitmap;
  int32_t hoverPart = ColorCircleGeometry::kNone;
  int32_t dragPart = ColorCircleGeometry::kNone;
};

}  // namespace Component
