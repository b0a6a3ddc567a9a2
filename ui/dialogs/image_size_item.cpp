/*
 * Shows a picture size as two edit boxes filled from the stored numbers, and stores what was typed
 * only once both boxes have parsed.
 */
#include "ui/dialogs/image_size_item.h"

#include <algorithm>
#include <string>

namespace Dialog {
namespace {
constexpr int kGap = 4;
constexpr uint32_t kSideStyle = kStyleBorder | kStyleTabStop | kEditNumber;
}  // namespace

void DialogItemImageSize::create(QWidget* parent, int x, int y, int fieldWidth, int fieldHeight) {
  // A 305-pixel field gives two boxes of 150 and leaves one pixel over; a field narrower than the
  // gap gives 0, not a negative width.
  const int side = std::max(0, (fieldWidth - kGap) / 2);
  hwnd = createControl(parent, "Edit", kSideStyle, {}, 0, x, y, side, fieldHeight);
  heightEdit = createControl(parent, "Edit", kSideStyle, {}, 0, x + side + kGap, y, side,
                             fieldHeight);
  hwnd->setAttribute(Qt::WA_InputMethodEnabled, false);
  heightEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
  hookControl();
  // Comes after both boxes are made, since it writes to each.
  update();
}

bool DialogItemImageSize::submit() {
  // Parsed into copies: a refused side must not leave half a size behind.
  int32_t w = imageWidth;
  int32_t h = imageHeight;
  if (!getWindowTextInt(hwnd, w, minimum, maximum)) return false;
  // Reached only when the width passed.
  if (!getWindowTextInt(heightEdit, h, minimum, maximum)) return false;
  imageWidth = w;
  imageHeight = h;
  return true;
}

void DialogItemImageSize::update() {
  setControlText(hwnd, std::to_string(imageWidth));
  setControlText(heightEdit, std::to_string(imageHeight));
}

}  // namespace Dialog
