// The colour and time-control windows in the running program, opened from the object
// setting window's rows as a user opens them: a figure's colour changed through the colour
// window's palette, a time-control curve changed by dragging its start point, and a click on
// the curve's last point after an undo shortened it. What the user would look at is checked:
// the preview's pixels at the figure, and the curve's points.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "desktop_fixture.h"

namespace {

using namespace DesktopTest;

// The colour window once shown (below the setting window): its preview square and a cell of
// the palette's second row (a red).
constexpr Geometry kColourPreview{968, 529, 66, 66};
constexpr int kCellX = 1084;
constexpr int kCellY = 623;
// The time-control window once shown (the bottom docking area): the curve's start point
// and the top of its area.
constexpr int kCurveStartX = 652;
constexpr int kCurveStartY = 686;
constexpr int kCurveTopY = 529;
// Where the bottom docking area ends and the right one (the setting windows) begins.
constexpr int kBottomAreaRight = 955;
// The figure's side in scene pixels.
constexpr double kFigureSize = 100.0;

const unsigned char* pixelAt(const E2e::Picture& picture, int x, int y) {
  return &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 3];
}

// The middle and the width of the pixels of one exact colour inside a rectangle.
struct Spot {
  int pixels = 0;
  double x = 0;
  double y = 0;
  int width = 0;
  bool operator==(const Spot&) const = default;
};
Spot spotOf(const E2e::Picture& picture, const Geometry& area, unsigned char r, unsigned char g,
            unsigned char b) {
  Spot spot;
  long sumX = 0;
  long sumY = 0;
  int left = picture.width;
  int right = -1;
  for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, picture.height); ++y)
    for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, picture.width); ++x) {
      const unsigned char* p = pixelAt(picture, x, y);
      if (p[0] != r || p[1] != g || p[2] != b) continue;
      ++spot.pixels;
      sumX += x;
      sumY += y;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  if (spot.pixels > 0) {
    spot.x = static_cast<double>(sumX) / spot.pixels;
    spot.y = static_cast<double>(sumY) / spot.pixels;
    spot.width = right - left + 1;
  }
  return spot;
}

// The progress of the movement at the progress of time `p` once the default curve's start
// point was dragged to the top: the segment (0, 1) to (1, 1) whose inner control points are
// the start point plus its handle (0.25, 0: the handle may not lift the control point above
// the area) and the end point less its handle (0.25, 0.25).
double curveAfterDrag(double p) {
  const auto bezier = [](double t, double a, double b, double c, double d) {
    const double u = 1.0 - t;
    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
  };
  double low = 0.0;
  double high = 1.0;
  for (int i = 0; i < 60; ++i) {
    const double middle = (low + high) / 2;
    (bezier(middle, 0.0, 0.25, 0.75, 1.0) < p ? low : high) = middle;
  }
  return bezier((low + high) / 2, 1.0, 1.0, 0.75, 1.0);
}

class DesktopColourTime : public DesktopWindow {
 protected:
  // Starts the program on a project of one green square figure and focuses the figure from
  // the timeline, so that the setting window shows its rows; the figure's look with the
// cursor on `cursorFrame`.
  void startOnFigure(const std::string& outputLines, const std::string& name, Spot& figure,
                     int cursorFrame = 5) {
    const fs::path project = work_ / "figure.vlp2";
    std::string text = squareFigureProject("100", "00ff00", outputLines);
    const std::string cursor = "cursor.frame=5";
    text.replace(text.find(cursor), cursor.size(), "cursor.frame=" + std::to_string(cursorFrame));
    std::ofstream(project, std::ios::binary) << text;
    ASSERT_TRUE(editor_->start({project.string()})) << editor_->process()->error();
    // A sanitized start on a machine busy with builds may take minutes.
    ASSERT_TRUE(editor_->waitForMainWindow(3 * kStartLimit))
        << "no main window of the program on the display\n" << editor_->output();
    ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
    const E2e::Picture shown = lookUntil(
        [](const E2e::Picture& picture) {
          return spotOf(picture, kPreview, 0, 255, 0).pixels > 400;
        },
        name);
    figure = spotOf(shown, kPreview, 0, 255, 0);
    ASSERT_GT(figure.pixels, 400) << "the preview shows no figure\n" << editor_->output();
  }
};

TEST_F(DesktopColourTime, AColourChosenInTheColourWindowRecoloursTheFigure) {
  Spot figure;
  ASSERT_NO_FATAL_FAILURE(startOnFigure("", "e2e-colour-0.png", figure));
  // Three wheel steps down the setting window bring the figure's "色" row into view; the
  // icon at the right end of its label opens the colour window on it.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(editor_->clickAt(kSettingWheelX, kSettingWheelY, 5));
  ASSERT_TRUE(editor_->clickAt(kRowIconX, kColourRowY));
  const E2e::Picture opened = lookUntil(
      [](const E2e::Picture& picture) {
        return spotOf(picture, kColourPreview, 0, 255, 0).pixels > 1000;
      },
      "e2e-colour-1-window.png");
  ASSERT_GT(spotOf(opened, kColourPreview, 0, 255, 0).pixels, 1000)
      << "the colour window does not show the figure's green\n" << editor_->output();

  // A cell of the palette: its colour becomes the figure's.
  const unsigned char* cell = pixelAt(opened, kCellX, kCellY);
  const unsigned char chosen[3] = {cell[0], cell[1], cell[2]};
  ASSERT_FALSE(chosen[0] == 0 && chosen[1] == 255 && chosen[2] == 0) << "the cell is green";
  ASSERT_TRUE(editor_->clickAt(kCellX, kCellY));
  const int centreX = static_cast<int>(std::lround(figure.x));
  const int centreY = static_cast<int>(std::lround(figure.y));
  const E2e::Picture recoloured = lookUntil(
      [&](const E2e::Picture& picture) {
        const unsigned char* p = pixelAt(picture, centreX, centreY + 20);
        return p[0] == chosen[0] && p[1] == chosen[1] && p[2] == chosen[2];
      },
      "e2e-colour-2-recoloured.png");
  const unsigned char* shown = pixelAt(recoloured, centreX, centreY + 20);
  EXPECT_EQ(shown[0], chosen[0]) << editor_->output();
  EXPECT_EQ(shown[1], chosen[1]);
  EXPECT_EQ(shown[2], chosen[2]);
  EXPECT_EQ(spotOf(recoloured, kPreview, 0, 255, 0).pixels, 0) << "no green is left";
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

TEST_F(DesktopColourTime, ATimeControlCurveChangesTheValueInTheMiddleOfTheSection) {
  // X runs from 0 to 200 over frames 0 to 29 under a time-controlled movement; the cursor
  // stands at frame 15, in the middle of the one section.
  Spot before;
  ASSERT_NO_FATAL_FAILURE(startOnFigure("X=0.00,200.00,直線移動(時間制御),0\r\nY=0.00\r\n",
                                        "e2e-time-0.png", before, 15));
  const double scale = static_cast<double>(before.width) / kFigureSize;
  // The clock icon of the X row opens the time-control window on the track.
  ASSERT_TRUE(editor_->clickAt(kRowIconX, kNumberRowY));
  const E2e::Picture opened = lookUntil(
      [](const E2e::Picture& picture) {
        const unsigned char* p = pixelAt(picture, kCurveStartX, kCurveStartY);
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
      },
      "e2e-time-1-window.png");
  const unsigned char* point = pixelAt(opened, kCurveStartX, kCurveStartY);
  ASSERT_TRUE(point[0] > 200 && point[1] > 200 && point[2] > 200)
      << "the curve's start point is not where it should be\n" << editor_->output();

  // The start point dragged to the top: the curve starts at the end value and dips towards
  // the end point's handle: the middle of the section stands far right of the straight line.
  ASSERT_TRUE(editor_->dragFromTo(kCurveStartX, kCurveStartY, kCurveStartX, kCurveTopY - 30));
  const double progress = 15.0 / 29.0;
  const double wanted = before.x + (200.0 * curveAfterDrag(progress) - 200.0 * progress) * scale;
  const E2e::Picture moved = lookUntil(
      [&](const E2e::Picture& picture) {
        return std::abs(spotOf(picture, kPreview, 0, 255, 0).x - wanted) < 4;
      },
      "e2e-time-2-moved.png");
  const Spot after = spotOf(moved, kPreview, 0, 255, 0);
  EXPECT_NEAR(after.x, wanted, 4) << "the figure does not follow the curve\n" << editor_->output();
  EXPECT_GT(after.x, before.x + 50 * scale) << "the value in the middle did not change";
  EXPECT_NEAR(after.y, before.y, 2);
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// A point added to the curve from the window's menu, the pointer on the curve's last point,
// an undo that takes the added point away, and a click there without moving: the window
// took the point under the pointer by its index in the longer curve, past the end of the
// shorter one, and the program ended.
TEST_F(DesktopColourTime, AClickOnTheLastPointAfterAnUndoShortenedTheCurveKeepsTheProgram) {
  Spot figure;
  ASSERT_NO_FATAL_FAILURE(startOnFigure("X=0.00,200.00,直線移動(時間制御),0\r\nY=0.00\r\n",
                                        "e2e-time-undo-0.png", figure, 15));
  ASSERT_TRUE(editor_->clickAt(kRowIconX, kNumberRowY));
  const auto isPoint = [](const E2e::Picture& picture, int x, int y) {
    const unsigned char* p = pixelAt(picture, x, y);
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
  };
  const E2e::Picture opened = lookUntil(
      [&](const E2e::Picture& picture) { return isPoint(picture, kCurveStartX, kCurveStartY); },
      "e2e-time-undo-1-window.png");
  ASSERT_TRUE(isPoint(opened, kCurveStartX, kCurveStartY))
      << "the time-control window does not show the curve\n" << editor_->output();
  // The end point: the rightmost point pixels on the top of the curve's area.
  int endX = -1;
  for (int x = kCurveStartX; x < std::min(kBottomAreaRight, opened.width); ++x)
    if (isPoint(opened, x, kCurveTopY)) endX = x;
  ASSERT_GT(endX, kCurveStartX + 100) << "no end point on the top of the area";
  endX -= 3;  // inside the point, not on its rim

  // The menu's first item adds a point where the menu was opened: far from the curve, in
  // the middle of the area a fifth of its height up.
  const int addedX = (kCurveStartX + endX) / 2;
  const int addedY = kCurveStartY - (kCurveStartY - kCurveTopY) / 5;
  ASSERT_FALSE(isPoint(opened, addedX, addedY));
  ASSERT_TRUE(editor_->clickAt(addedX, addedY, 3));
  ASSERT_TRUE(editor_->sync(kStartLimit));
  // The open menu takes the keys: the first item, then its choice.
  ASSERT_TRUE(editor_->key("Down"));
  ASSERT_TRUE(editor_->key("Return"));
  const E2e::Picture added = lookUntil(
      [&](const E2e::Picture& picture) { return isPoint(picture, addedX, addedY); },
      "e2e-time-undo-2-added.png");
  ASSERT_TRUE(isPoint(added, addedX, addedY)) << "no point was added\n" << editor_->output();

  // The pointer rests on the last point; the undo takes the added point away; a click
  // without a move follows.
  ASSERT_TRUE(editor_->pointTo(endX, kCurveTopY));
  ASSERT_TRUE(editor_->sync(kStartLimit));
  ASSERT_TRUE(editor_->key("ctrl+z"));
  const E2e::Picture undone = lookUntil(
      [&](const E2e::Picture& picture) { return !isPoint(picture, addedX, addedY); },
      "e2e-time-undo-3-undone.png");
  ASSERT_FALSE(isPoint(undone, addedX, addedY)) << "the undo left the point\n"
                                                << editor_->output();
  ASSERT_TRUE(editor_->clickAt(endX, kCurveTopY));

  EXPECT_TRUE(editor_->sync(kStartLimit)) << "the program does not answer\n" << editor_->output();
  EXPECT_FALSE(editor_->waitForBox(Milliseconds(2000))) << "a box was shown\n"
                                                        << editor_->output();
  ASSERT_FALSE(editor_->process()->waitForExit(Milliseconds(500))) << "the program ended\n"
                                                                   << editor_->output();
  EXPECT_EQ(editor_->output().find("[ERROR]"), std::string::npos) << editor_->output();
  const E2e::Picture clicked = look("e2e-time-undo-4-clicked.png");
  EXPECT_TRUE(isPoint(clicked, kCurveStartX, kCurveStartY)) << "the curve is still shown";
  EXPECT_FALSE(isPoint(clicked, addedX, addedY)) << "the undone point stays away";
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace
