#pragma once
// A picture file larger than a decode may hold is decoded smaller: its rows are averaged
// into a picture of at most a given number of pixels as they come out of the decoder, so
// the full-size picture is never held. The result keeps the size it stands for
// (ImageBuffer::shownWidth, shownHeight), at which it is drawn.
#include <cstdint>
#include <memory>
#include <vector>

namespace Media {

class ImageBuffer;

struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// The size a picture of width x height is decoded at within `mostPixels` (0: no bound): the
// same where it fits, else the largest of the same shape that fits, at least 1 a side.
PictureSize reducedSize(uint32_t width, uint32_t height, uint64_t mostPixels);

// Averages the rows of a width x height R8G8B8A8 picture (straight alpha) into a smaller
// image, each source pixel into the one pixel of the image that covers it; colour weighed
// by alpha, so transparent pixels lend no colour to an edge. Rows are given top to bottom;
// rows may be left out (an interlaced file gives only every other one whole): a row of the
// image that none reached repeats the one above it.
class RowReducer {
 public:
  // `target` is allocated already, no larger than the source either way.
  RowReducer(uint32_t sourceWidth, uint32_t sourceHeight, ImageBuffer& target);
  RowReducer(const RowReducer&) = delete;
  RowReducer& operator=(const RowReducer&) = delete;

  // Source row `y` (rows given in increasing order), sourceWidth x 4 bytes.
  void addRow(uint32_t y, const uint8_t* pixels);
  // Writes the rows still open; the image is whole afterwards.
  void finish();

 private:
  uint32_t targetRowOf(uint32_t y) const;
  void flushUntil(uint32_t targetRow);

  uint32_t sourceWidth_;
  uint32_t sourceHeight_;
  ImageBuffer& target_;
  std::vector<uint32_t> columnOf_;  // the target column of each source column
  // Per target pixel: sum of alpha x R, G, B; sum of alpha; pixels counted.
  std::vector<uint64_t> sums_;
  uint32_t openRow_ = 0;    // the target row being summed
  uint32_t written_ = 0;    // target rows written so far
};

// Marks `image` as standing for a picture of width x height.
void markReduced(ImageBuffer& image, uint32_t width, uint32_t height);

}  // namespace Media
