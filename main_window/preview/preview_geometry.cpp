/*
 * Turns area sizes, picture sizes and user input into rectangles, zoom percentages and frame
 * numbers. A zoom of 0 means fitting the area: placePicture has its own branch for it, while
 * steppedZoom swaps in the caller's fit percentage, a value of the kind fitZoomPercent computes.
 * The steps it walks have the form parseZoomList returns.
 */
#include "main_window/preview/preview_geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Component {

PicturePlacement placePicture(int32_t areaWidth, int32_t areaHeight, uint32_t pictureWidth,
                              uint32_t pictureHeight, int32_t zoom, int32_t scrollX,
                              int32_t scrollY) {
  PicturePlacement placed;
  if (pictureWidth == 0 || pictureHeight == 0) return placed;
  if (zoom > 0) {
    const float sw = static_cast<float>(pictureWidth) * static_cast<float>(zoom) * 0.01f;
    const float sh = static_cast<float>(pictureHeight) * static_cast<float>(zoom) * 0.01f;
    // The picture is drawn from a whole pixel to the whole pixel its size reaches (the
    // fraction of a zoomed size is not drawn): the scroll range ends at its last drawn row,
    // and a picture one row taller than the area scrolls too.
    const auto drawnWidth = static_cast<int32_t>(sw);
    const auto drawnHeight = static_cast<int32_t>(sh);
    const bool wide = drawnWidth > areaWidth;
    const bool tall = drawnHeight > areaHeight;
    // Each side is settled on its own. A 1920x1080 picture at 50 percent in an 800x600 area is
    // drawn 960x540, so left follows the scroll bar and top is (600 - 540) / 2 = 30.
    const int32_t left = wide ? -scrollX : (areaWidth - drawnWidth) / 2;
    const int32_t top = tall ? -scrollY : (areaHeight - drawnHeight) / 2;
    if (wide || tall) {
      placed.scrollBars = true;
      placed.contentWidth = drawnWidth;
      placed.contentHeight = drawnHeight;
    }
    placed.rect = {static_cast<float>(left), static_cast<float>(top),
                   static_cast<float>(left) + sw, static_cast<float>(top) + sh};
    return placed;
  }
  if (areaWidth <= 0 || areaHeight <= 0) return placed;
  // Fit: the products are taken in unsigned 64 bits so that large pictures cannot wrap.
  const uint64_t W = static_cast<uint32_t>(areaWidth);
  const uint64_t H = static_cast<uint32_t>(areaHeight);
  // Compares the width-to-height ratios without dividing. For 1920x1080 in 800x600, 1152000 >
  // 864000, so the width fills the area and the height becomes 864000 / 1920 = 450, with 75 pixels
  // above and below.
  if (pictureWidth * H > pictureHeight * W) {
    const float fitted = static_cast<float>(pictureHeight * W) / static_cast<float>(pictureWidth);
    const float top = (static_cast<float>(H) - fitted) / 2.0f;
    placed.rect = {0.0f, top, static_cast<float>(W), top + fitted};
  } else {
    const float fitted = static_cast<float>(pictureWidth * H) / static_cast<float>(pictureHeight);
    const float left = (static_cast<float>(W) - fitted) / 2.0f;
    placed.rect = {left, 0.0f, left + fitted, static_cast<float>(H)};
  }
  return placed;
}

std::vector<int32_t> parseZoomList(std::string_view list) {
  std::vector<int32_t> zooms;
  while (true) {
    const std::size_t comma = list.find(',');
    std::string_view entry = list.substr(0, comma);
    while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t'))
      entry.remove_prefix(1);
    if (!entry.empty() && entry.front() == '+') entry.remove_prefix(1);
    int32_t value = -1;
    // from_chars accepts neither leading blanks nor a plus sign, hence the trimming above. It
    // stops at the first non-digit, so "50%" counts as 50.
    const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), value);
    if (error != std::errc{}) value = -1;
    if (value >= 0) zooms.push_back(value);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return zooms;
}

std::string zoomText(int32_t zoom) {
  return zoom == 0 ? std::string("WindowSize") : std::to_string(zoom) + "%";
}

int32_t steppedZoom(int32_t current, int32_t fit, const std::vector<int32_t>& steps,
                    int direction) {
  const int32_t from = current == 0 ? fit : current;
  int32_t best = current;
  for (const int32_t step : steps) {
    if (step <= 0) continue;  // fitting the area is no step of a percentage
    const bool beyond = direction > 0 ? step > from : step < from;
    // While best equals current no step has been found, as a step beyond the start cannot equal
    // current. Going up from 0 with fit 41 and steps 25, 50, 100 skips 25, takes 50 and keeps it
    // over 100.
    const bool nearer = best == current || (direction > 0 ? step < best : step > best);
    if (beyond && nearer) best = step;
  }
  return best;
}

int32_t fitZoomPercent(uint32_t pictureWidth, uint32_t pictureHeight, int32_t areaWidth,
                       int32_t areaHeight) {
  if (pictureWidth == 0 || pictureHeight == 0) return 100;
  const uint64_t W = static_cast<uint32_t>(std::max(areaWidth, 0));
  const uint64_t H = static_cast<uint32_t>(std::max(areaHeight, 0));
  // The tighter side decides, rounded down: 1920x1080 in 800x600 gives min(55, 41) = 41.
  return static_cast<int32_t>(
      std::min(H * 100 / pictureHeight, W * 100 / pictureWidth));
}

int32_t draggedZoom(int32_t startZoom, int32_t dy) {
  const int32_t steps = -(dy / 2);
  const double scaled = static_cast<double>(startZoom) * std::pow(1.01, steps);
  // Far drags leave the limits anyway; clamping first keeps the conversion defined.
  int64_t zoom = static_cast<int64_t>(std::round(std::clamp(scaled, -1e9, 1e9)));
  // Rounding can swallow a small step: 10 * 1.01 = 10.1 rounds back to 10, so the zoom is pushed
  // on to 11.
  if (zoom == startZoom && steps != 0) zoom += steps > 0 ? 1 : -1;
  return static_cast<int32_t>(std::clamp<int64_t>(zoom, kMinDragZoom, kMaxDragZoom));
}

int32_t wheelFrame(int32_t cursor, int32_t delta, int32_t lastFrame) {
  const int64_t next = static_cast<int64_t>(cursor) + (delta >= 1 ? -1 : 1);
  // std::clamp needs an upper bound no lower than 0, hence the max; 64 bits keep cursor + 1 from
  // overflowing.
  return static_cast<int32_t>(std::clamp<int64_t>(next, 0, std::max(lastFrame, 0)));
}

}  // namespace Component
