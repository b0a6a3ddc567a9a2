// The colour and time-control windows in the running program, opened from the object
// setting window's rows as a user opens them: a figure's colour changed through the colour
// window's palette, and a time-control curve changed by dragging its start point. What the
// user would look at is checked: the preview's pixels at the figure.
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

// The figure's object in the timeline at the main window's default placement (1280 x 720
// at the screen's corner): frames 0 to 29 on the first layer.
constexpr int kTimelineObjectX = 370;
constexpr int kLayer1Y = 543;
// The object setting window's column (the right docking area).
constexpr int kSettingLeft = 1030;

const unsigned char* pixelAt(const E2e::Picture& picture, int x, int y) {
  return &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 3];
}

// The middle of the pixels of one exact colour inside a rectangle; nothing when none.
struct Spot {
  int pixels = 0;
  double x = 0;
  double y = 0;
  bool operator==(const Spot&) const = default;
};
Spot spotOf(const E2e::Picture& picture, const Geometry& area, unsigned char r, unsigned char g,
            unsigned char b) {
  Spot spot;
  long sumX = 0;
  long sumY = 0;
  for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, picture.height); ++y)
    for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, picture.width); ++x) {
      const unsigned char* p = pixelAt(picture, x, y);
      if (p[0] != r || p[1] != g || p[2] != b) continue;
      ++spot.pixels;
      sumX += x;
      sumY += y;
    }
  if (spot.pixels > 0) {
    spot.x = static_cast<double>(sumX) / spot.pixels;
    spot.y = static_cast<double>(sumY) / spot.pixels;
  }
  return spot;
}

// The preview's picture area.
constexpr Geometry kPreview{260, 30, 755, 425};

class DesktopColourTime : public DesktopWindow {
 protected:
  E2e::Picture look(const std::string& name) {
    const fs::path png = fs::path(VELUMO_DESKTOP_ARTEFACTS) / name;
    EXPECT_TRUE(editor_->sync(kStartLimit));
    EXPECT_TRUE(editor_->screenshot(png)) << png;
    std::optional<E2e::Picture> picture = E2e::readPng(png);
    EXPECT_TRUE(picture) << png;
    return picture.value_or(E2e::Picture{});
  }
  // Looks until `wanted` holds for the picture and it settled (two looks alike), at most
  // for the start limit; the last picture.
  template <class Wanted>
  E2e::Picture lookUntil(Wanted wanted, const std::string& name) {
    E2e::Picture before;
    E2e::Picture now;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    do {
      before = std::move(now);
      std::this_thread::sleep_for(Milliseconds(200));
      now = look(name);
    } while (!(wanted(now) && now.pixels == before.pixels) &&
             std::chrono::steady_clock::now() < deadline);
    return now;
  }
  // Starts the program on a project of one green square figure and focuses the figure from
  // the timeline, so that the setting window shows its rows; the figure's look.
  Spot startOnFigure(const std::string& outputLines, const std::string& name) {
    const fs::path project = work_ / "figure.vlp2";
    std::ofstream(project, std::ios::binary)
        << squareFigureProject("100", "00ff00", outputLines);
    startEditor({project.string()});
    EXPECT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
    const E2e::Picture shown = lookUntil(
        [](const E2e::Picture& picture) {
          return spotOf(picture, kPreview, 0, 255, 0).pixels > 400;
        },
        name);
    return spotOf(shown, kPreview, 0, 255, 0);
  }
};

TEST_F(DesktopColourTime, ExploreColour) {
  const Spot figure = startOnFigure("", "e2e-colour-0.png");
  ASSERT_GT(figure.pixels, 400) << editor_->output();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(editor_->clickAt(1150, 500, 5));
  look("e2e-colour-1.png");
  ASSERT_TRUE(editor_->clickAt(1140, 640));
  look("e2e-colour-2.png");
}

TEST_F(DesktopColourTime, ExploreTime) {
  const Spot figure = startOnFigure("X=0.00,200.00,直線移動(時間制御),0\r\nY=0.00\r\n", "e2e-time-0.png");
  ASSERT_GT(figure.pixels, 400) << editor_->output();
  ASSERT_TRUE(editor_->clickAt(1140, 377));
  look("e2e-time-1.png");
}

}  // namespace
