/*
 * Shrinks a picture by averaging while its rows stream through. addRow adds each source pixel to
 * the sums of the target pixel that covers it; when a row lands in a later target row, flushUntil
 * turns the sums into bytes and clears them. Only one target row of sums exists, so rows must
 * arrive top to bottom, and finish must follow the last one or the bottom of the image stays
 * unwritten.
 */
#include "media/image/reduced_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gpu/image/image_buffer.h"

namespace Media {

PictureSize reducedSize(uint32_t width, uint32_t height, uint64_t mostPixels) {
  if (mostPixels == 0 || uint64_t{width} * height <= mostPixels) return {width, height};
  // Both sides shrink by the square root of the pixel ratio: 4000 x 3000 within 3,000,000 gives
  // 0.5, so 2000 x 1500.
  const double scale =
      std::sqrt(static_cast<double>(mostPixels) / (static_cast<double>(width) * height));
  PictureSize size{std::max(1u, static_cast<uint32_t>(std::floor(width * scale))),
                   std::max(1u, static_cast<uint32_t>(std::floor(height * scale)))};
  // Rounding may still leave a pixel row too many: the longer side gives way.
  while (uint64_t{size.width} * size.height > mostPixels) {
    if (size.width >= size.height && size.width > 1)
      --size.width;
    else if (size.height > 1)
      --size.height;
    else
      break;
  }
  return size;
}

RowReducer::RowReducer(uint32_t sourceWidth, uint32_t sourceHeight, ImageBuffer& target)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      target_(target),
      columnOf_(sourceWidth),
      sums_(std::size_t{target.width} * 5, 0) {
  // The 64-bit product cannot overflow. With 5 source and 2 target columns, 0 to 2 go to column 0,
  // 3 and 4 to column 1.
  for (uint32_t x = 0; x < sourceWidth; ++x)
    columnOf_[x] = static_cast<uint32_t>(uint64_t{x} * target.width / sourceWidth);
}

uint32_t RowReducer::targetRowOf(uint32_t y) const {
  return static_cast<uint32_t>(uint64_t{y} * target_.height / sourceHeight_);
}

// Writes every target row before `targetRow`: the open one from its sums, the ones no
// source row reached as copies of the row above.
void RowReducer::flushUntil(uint32_t targetRow) {
  targetRow = std::min(targetRow, target_.height);
  const std::size_t rowBytes = std::size_t{target_.width} * 4;
  while (written_ < targetRow) {
    uint8_t* out = target_.row(written_);
    if (written_ == openRow_) {
      bool any = false;
      for (uint32_t x = 0; x < target_.width; ++x) {
        uint64_t* sum = &sums_[std::size_t{x} * 5];
        any = any || sum[4] != 0;
        // Colour is divided by the alpha sum, alpha by the pixel count: an opaque red of 200
        // beside a fully transparent pixel gives red 200, alpha 128.
        const uint64_t alpha = sum[3];
        for (int c = 0; c < 3; ++c)
          out[x * 4 + c] = alpha ? static_cast<uint8_t>((sum[c] + alpha / 2) / alpha) : 0;
        out[x * 4 + 3] = sum[4] ? static_cast<uint8_t>((alpha + sum[4] / 2) / sum[4]) : 0;
      }
      if (!any && written_ > 0) std::memcpy(out, target_.row(written_ - 1), rowBytes);
      std::fill(sums_.begin(), sums_.end(), 0);
      ++openRow_;
    } else if (written_ > 0) {
      std::memcpy(out, target_.row(written_ - 1), rowBytes);
    } else {
      std::memset(out, 0, rowBytes);
    }
    ++written_;
    openRow_ = std::max(openRow_, written_);
  }
}

void RowReducer::addRow(uint32_t y, const uint8_t* pixels) {
  if (y >= sourceHeight_) return;
  const uint32_t row = targetRowOf(y);
  if (row < written_) return;  // rows out of order are not taken
  if (row != openRow_) {
    // The first call closes the open row from its sums; the second fills any skipped rows, which
    // counted no pixels, with copies of the row above.
    flushUntil(openRow_ + 1);
    flushUntil(row);
    openRow_ = row;
  }
  for (uint32_t x = 0; x < sourceWidth_; ++x) {
    const uint8_t* pixel = pixels + std::size_t{x} * 4;
    uint64_t* sum = &sums_[std::size_t{columnOf_[x]} * 5];
    const uint64_t alpha = pixel[3];
    sum[0] += alpha * pixel[0];
    sum[1] += alpha * pixel[1];
    sum[2] += alpha * pixel[2];
    sum[3] += alpha;
    sum[4] += 1;
  }
}

void RowReducer::finish() { flushUntil(target_.height); }

void markReduced(ImageBuffer& image, uint32_t width, uint32_t height) {
  if (image.width == width && image.height == height) return;
  image.shownWidth = width;
  image.shownHeight = height;
}

}  // namespace Media
