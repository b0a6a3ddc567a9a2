#pragma once
// A picture size field: width and height side by side, each an integer box that takes digits
// only and must lie between the two limits.
#include <cstdint>

#include "ui/dialogs/dialog_item.h"

namespace Dialog {

class DialogItemImageSize : public DialogItem {
 public:
  static constexpr int32_t kMinimum = 32;
  static constexpr int32_t kMaximum = 16384;

  DialogItemImageSize(std::string label, int32_t width, int32_t height)
      : DialogItem(std::move(label)), imageWidth(width), imageHeight(height) {}
  // Two edit boxes, each half of the field less a 4-pixel gap.
  void create(QWidget* parent, int x, int y, int width, int height) override;
  // Both sides must pass; a refused side keeps the dialog open and the values unchanged.
  bool submit() override;
  void update() override;

  // Named apart from the field's row `height`.
  int32_t imageWidth;
  int32_t imageHeight;
  int32_t minimum = kMinimum;
  int32_t maximum = kMaximum;
  QPointer<QWidget> heightEdit;  // `hwnd` is the width box
};

}  // namespace Dialog
