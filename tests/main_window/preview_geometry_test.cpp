// Where the preview puts the picture, its zoom choices and drags, and the wheel's step.
#include "main_window/preview/preview_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Component;

TEST(PreviewGeometryTest, APictureIsCentredOrFittedOrScrolled) {
  struct Case {
    const char* name;
    int32_t areaW, areaH;
    uint32_t w, h;
    // A zoom of 0 means fit to the area; other values are percentages.
    int32_t zoom, scrollX, scrollY;
    Anchor::PictureRect rect;
    bool bars;
  };
  // Fitting 200 x 100 into 400 x 400 uses the smaller ratio, 2, giving 400 x 200 with (400 - 200)
  // / 2 = 100 above. In the last case 400 x 100 at 200 % is 800 x 200: x starts at -50 from the
  // scroll, while y has room and is centred at (300 - 200) / 2 = 50. One side too large is enough
  // for bars.
  const Case cases[] = {
      {"no picture", 400, 300, 0, 0, 100, 0, 0, {0, 0, 0, 0}, false},
      {"100 % smaller than the area is centred", 400, 300, 200, 100, 100, 0, 0,
       {100, 100, 300, 200}, false},
      {"exact fit needs no bars", 400, 300, 200, 150, 200, 0, 0, {0, 0, 400, 300}, false},
      {"fit of a wider picture", 400, 400, 200, 100, 0, 0, 0, {0, 100, 400, 300}, false},
      {"fit of a taller picture", 400, 400, 100, 200, 0, 0, 0, {100, 0, 300, 400}, false},
      {"too large: the scroll starts place it", 400, 300, 400, 300, 200, 200, 150,
       {-200, -150, 600, 450}, true},
      {"too wide only: the top stays centred", 400, 300, 400, 100, 200, 50, 0,
       {-50, 50, 750, 250}, true},
  };
  for (const Case& c : cases) {
    const PicturePlacement placed =
        placePicture(c.areaW, c.areaH, c.w, c.h, c.zoom, c.scrollX, c.scrollY);
    EXPECT_EQ(placed.scrollBars, c.bars) << c.name;
    EXPECT_FLOAT_EQ(placed.rect.left, c.rect.left) << c.name;
    EXPECT_FLOAT_EQ(placed.rect.top, c.rect.top) << c.name;
    EXPECT_FLOAT_EQ(placed.rect.right, c.rect.right) << c.name;
    EXPECT_FLOAT_EQ(placed.rect.bottom, c.rect.bottom) << c.name;
  }
  // The content size is that of the zoomed picture, not of the part in view.
  const PicturePlacement large = placePicture(400, 300, 400, 300, 200, 0, 0);
  EXPECT_EQ(large.contentWidth, 800);
  EXPECT_EQ(large.contentHeight, 600);
}

TEST(PreviewGeometryTest, TheScrollRangeEndsAtThePicturesLastDrawnRowAtEveryZoom) {
  // The preview draws the picture from the whole pixel of its top-left corner to the whole
  // pixel of its far edge: scrolled to the end, that far edge must meet the area's edge, with
  // neither a row of background past the picture nor a row of picture out of reach.
  struct Size {
    uint32_t w, h;
  };
  // Odd sides matter here: at most zooms they give fractional sizes, where rounding the content
  // size and the rectangle differently would open a gap of one pixel.
  const Size sizes[] = {{1920, 1080}, {1280, 720}, {641, 361}, {3840, 2160}, {1001, 999}};
  const int32_t areaW = 685;
  const int32_t areaH = 424;
  for (const Size& size : sizes) {
    for (int32_t zoom = 1; zoom <= 800; ++zoom) {
      const PicturePlacement first = placePicture(areaW, areaH, size.w, size.h, zoom, 0, 0);
      // Without bars there is no scroll range to check.
      if (!first.scrollBars) continue;
      // A side that fits has no range; without the maximum its scroll start would be negative. For
      // 1920 at 100 % the end is 1920 - 685 = 1235, which puts the left edge at -1235 and the
      // right edge at 685.
      const int32_t endX = std::max(0, first.contentWidth - areaW);
      const int32_t endY = std::max(0, first.contentHeight - areaH);
      const PicturePlacement last = placePicture(areaW, areaH, size.w, size.h, zoom, endX, endY);
      const auto left = static_cast<int32_t>(last.rect.left);
      const auto top = static_cast<int32_t>(last.rect.top);
      const auto right = static_cast<int32_t>(last.rect.right);
      const auto bottom = static_cast<int32_t>(last.rect.bottom);
      // The two axes are judged apart, since bars can appear for one side alone and the other is
      // then centred, with its far edge short of the area's.
      if (left < 0 || first.contentWidth > areaW) {
        EXPECT_EQ(right, areaW) << size.w << "x" << size.h << " at " << zoom << " %";
        EXPECT_EQ(right - left, first.contentWidth) << size.w << " at " << zoom << " %";
      }
      if (top < 0 || first.contentHeight > areaH) {
        EXPECT_EQ(bottom, areaH) << size.w << "x" << size.h << " at " << zoom << " %";
        EXPECT_EQ(bottom - top, first.contentHeight) << size.h << " at " << zoom << " %";
      }
    }
  }
}

// 70000 * 70000 is 4.9 billion, above the unsigned 32-bit limit of about 4.29 billion. The height
// limits the fit, so the result is 200 x 200 with (300 - 200) / 2 = 50 at the left.
TEST(PreviewGeometryTest, FittingAHugePictureDoesNotOverflow) {
  // 70000 x 70000 overflows 32-bit products of the sides; the fit must still be square.
  const PicturePlacement placed = placePicture(300, 200, 70000, 70000, 0, 0, 0);
  EXPECT_FLOAT_EQ(placed.rect.left, 50.0f);
  EXPECT_FLOAT_EQ(placed.rect.right, 250.0f);
  EXPECT_FLOAT_EQ(placed.rect.bottom, 200.0f);
}

TEST(PreviewGeometryTest, TheZoomListKeepsOnlyNumbersOfZeroOrMore) {
  EXPECT_EQ(parseZoomList("0,50,100, 200"), (std::vector<int32_t>{0, 50, 100, 200}));
  // Text must be dropped rather than read as 0, because 0 is a valid entry that selects fitting.
  // The space before 200 above is harmless.
  EXPECT_EQ(parseZoomList("abc,-5,25"), (std::vector<int32_t>{25}));
  EXPECT_EQ(parseZoomList("0"), (std::vector<int32_t>{0}));
  EXPECT_TRUE(parseZoomList("").empty());
  EXPECT_TRUE(parseZoomList(",,").empty());
  EXPECT_EQ(zoomText(0), "WindowSize");
  EXPECT_EQ(zoomText(150), "150%");
}

TEST(PreviewGeometryTest, ZoomStepsGoToTheNextPercentageOfTheList) {
  const std::vector<int32_t> list{0, 50, 100, 200};
  struct Case {
    // fit is the percentage that fitting currently amounts to; it matters only when current is 0.
    int32_t current, fit;
    int direction;
    int32_t expected;
  };
  // The list's 0 is no step downwards: from 50 the zoom stays at 50 instead of switching to
  // fitting. From a fit of 80 the neighbours are 100 and 50.
  const Case cases[] = {
      {100, 0, 1, 200},  {100, 0, -1, 50},  {200, 0, 1, 200},  // the last step stays
      {50, 0, -1, 50},   {75, 0, 1, 100},   {75, 0, -1, 50},   // between two steps
      {0, 80, 1, 100},   {0, 80, -1, 50},                      // fitting counts as its percentage
      {0, 300, 1, 0},                                          // nothing larger: stays fitted
  };
  for (const Case& c : cases)
    EXPECT_EQ(steppedZoom(c.current, c.fit, list, c.direction), c.expected)
        << c.current << " fit " << c.fit << " direction " << c.direction;
  EXPECT_EQ(steppedZoom(100, 0, {}, 1), 100) << "an empty list keeps the zoom";
}

TEST(PreviewGeometryTest, TheZoomDragMovesAtLeastOneStepAndStaysInItsLimits) {
  // Negative distances are upwards and enlarge.
  EXPECT_EQ(draggedZoom(100, -2), 101) << "2 pixels up from 100 %";
  EXPECT_EQ(draggedZoom(100, 2), 99);
  EXPECT_EQ(draggedZoom(100, 1), 100) << "one pixel is no step";
  EXPECT_EQ(draggedZoom(10, -2), 11) << "a small zoom still moves by one";
  EXPECT_EQ(draggedZoom(10, 200), kMinDragZoom);
  // Both limits clamp the result, so a drag can pass them by any distance and still return the
  // limit itself.
  EXPECT_EQ(draggedZoom(3000, -2000), kMaxDragZoom);
  EXPECT_EQ(draggedZoom(100, -1000000), kMaxDragZoom) << "far drags stay defined";
  // Takes the picture's size first, then the area's: 960 / 1920 = 540 / 1080 = 50 %. A width of 0
  // has no ratio and gives 100.
  EXPECT_EQ(fitZoomPercent(1920, 1080, 960, 540), 50);
  EXPECT_EQ(fitZoomPercent(0, 1080, 960, 540), 100) << "without a picture";
}

TEST(PreviewGeometryTest, TheWheelStepsOneFrameInsideTheScene) {
  // A positive delta goes back one frame and a negative one forward. The last argument is itself a
  // valid frame, so the result stays within 0 to 10 at both ends.
  EXPECT_EQ(wheelFrame(5, 120, 10), 4);
  EXPECT_EQ(wheelFrame(5, -120, 10), 6);
  EXPECT_EQ(wheelFrame(0, 120, 10), 0);
  EXPECT_EQ(wheelFrame(10, -120, 10), 10);
  EXPECT_EQ(wheelFrame(5, 0, 10), 6) << "a delta below 1 steps forward";
}

}  // namespace
