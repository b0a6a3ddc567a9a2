// A figure dragged by its handle in the preview of the running program, as a user does it:
// the project named on the command line, the figure found in the preview's picture, pressed
// at its centre and dragged, first without the focus, then focused from the timeline; the
// project saved with Ctrl+S. The saved file holds the new X and Y.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "desktop_fixture.h"

namespace {

using namespace DesktopTest;

// The figure: a green square of 100 scene pixels at the centre of the 640 x 360 scene.
constexpr double kDesktopPreviewDragFigureSize = 100.0;
// The two drags, in screen pixels.
struct Travel {
  int dx = 0;
  int dy = 0;
};
constexpr Travel kFirstDrag{120, 0};
constexpr Travel kSecondDrag{-60, 40};
// The figure's object in the timeline at its default placement (1280 x 720 at the screen's
// corner): frames 0 to 29 on the first layer.
constexpr int kTimelineObjectX = 370;
constexpr int kLayer1Y = 543;
// A corner of the preview's picture, far from the figure.
constexpr int kRestX = 270;
constexpr int kRestY = 40;

// Where the figure stands in a picture of the main window: its pure green pixels, their
// middle and their horizontal extent.
struct FigureLook {
  int pixels = 0;
  double centreX = 0;
  double centreY = 0;
  int width = 0;
  bool operator==(const FigureLook&) const = default;
};
FigureLook figureIn(const E2e::Picture& picture) {
  FigureLook look;
  long sumX = 0;
  long sumY = 0;
  int left = picture.width;
  int right = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const unsigned char* p = &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 3];
      if (p[0] != 0 || p[1] != 255 || p[2] != 0) continue;
      ++look.pixels;
      sumX += x;
      sumY += y;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  if (look.pixels == 0) return look;
  look.centreX = static_cast<double>(sumX) / look.pixels;
  look.centreY = static_cast<double>(sumY) / look.pixels;
  look.width = right - left + 1;
  return look;
}

// The number `key` of the effect section that names `effect` in a project file's text;
// nothing when the section or the key is missing or the value is no number.
std::optional<double> effectValue(const std::string& project, const std::string& effect,
                                  const std::string& key) {
  const std::size_t named = project.find("\r\neffect.name=" + effect + "\r\n");
  if (named == std::string::npos) return std::nullopt;
  const std::size_t end = project.find("\r\n[", named);
  const std::string body = project.substr(named, end == std::string::npos ? end : end - named);
  const std::size_t at = body.find("\r\n" + key + "=");
  if (at == std::string::npos) return std::nullopt;
  const char* first = body.data() + at + key.size() + 3;
  const char* last = body.data() + body.find("\r\n", at + 2);
  double value = 0;
  const auto [stop, error] = std::from_chars(first, last, value);
  if (error != std::errc{} || stop == first) return std::nullopt;
  return value;
}

class DesktopPreviewDrag : public DesktopWindow {
 protected:
  // The figure as the program shows it once it has handled everything sent to it.
  FigureLook figure(const std::string& name) {
    const fs::path png = fs::path(VELUMO_DESKTOP_ARTEFACTS) / name;
    EXPECT_TRUE(editor_->sync(kStartLimit));
    EXPECT_TRUE(editor_->screenshot(png)) << png;
    const std::optional<E2e::Picture> picture = E2e::readPng(png);
    EXPECT_TRUE(picture) << png << " is no valid PNG";
    return picture ? figureIn(*picture) : FigureLook{};
  }
  // The figure once `wanted` holds for it and it has settled (the frames of a drag render
  // on the workers after the edits): two looks in a row alike. The last look when that
  // never happens within the limit.
  template <class Wanted>
  FigureLook figureUntil(Wanted wanted, const std::string& name) {
    FigureLook before;
    FigureLook now;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    do {
      before = now;
      std::this_thread::sleep_for(Milliseconds(200));
      now = figure(name);
    } while (!(wanted(now) && now == before) && std::chrono::steady_clock::now() < deadline);
    return now;
  }
  // Drags from the figure's centre by `travel` and gives the figure once the preview shows it
  // moved at least half the way and settled.
  FigureLook dragFigure(const FigureLook& from, Travel travel, const std::string& name) {
    const int x = static_cast<int>(std::lround(from.centreX));
    const int y = static_cast<int>(std::lround(from.centreY));
    EXPECT_TRUE(editor_->dragFromTo(x, y, x + travel.dx, y + travel.dy));
    // The pointer rests where no handle is, so that no handle's tooltip covers the figure.
    EXPECT_TRUE(editor_->pointTo(kRestX, kRestY));
    return figureUntil(
        [&](const FigureLook& look) {
          return std::abs(look.centreX - from.centreX) >= std::abs(travel.dx) / 2 &&
                 std::abs(look.centreY - from.centreY) >= std::abs(travel.dy) / 2;
        },
        name);
  }
};

TEST_F(DesktopPreviewDrag, DraggingAFigureInThePreviewMovesItAndTheSavedProjectHoldsIt) {
  const fs::path project = work_ / "drag.vlp2";
  std::ofstream(project, std::ios::binary)
      << squareFigureProject("100", "00ff00", "X=0.00\r\nY=0.00\r\n");
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));

  // The figure as the preview shows it: where its centre is, and how many scene pixels a
  // screen pixel makes.
  const FigureLook start = figureUntil(
      [](const FigureLook& look) { return look.width > 20; }, "e2e-preview-drag-0.png");
  ASSERT_GT(start.width, 20) << "the preview shows no figure\n" << editor_->output();
  const double scenePerScreen = kDesktopPreviewDragFigureSize / start.width;

  // The session's first press activates the window as well. The figure has no focus and
  // shows no handle, but its frame lies under the pointer all the same.
  const FigureLook first = dragFigure(start, kFirstDrag, "e2e-preview-drag-1.png");
  EXPECT_NEAR(first.centreX, start.centreX + kFirstDrag.dx, 4)
      << "the first drag did not move the figure with the pointer\n" << editor_->output();
  EXPECT_NEAR(first.centreY, start.centreY, 2);

  // Focused from the timeline, the figure shows its handle; the second drag goes left and
  // down.
  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
  figure("e2e-preview-drag-2-focused.png");
  const FigureLook second = dragFigure(first, kSecondDrag, "e2e-preview-drag-3.png");
  EXPECT_NEAR(second.centreX, first.centreX + kSecondDrag.dx, 4)
      << "the second drag did not move the figure with the pointer\n" << editor_->output();
  EXPECT_NEAR(second.centreY, first.centreY + kSecondDrag.dy, 4);

  // Ctrl+S saves to the file the project came from, without a dialog.
  ASSERT_TRUE(editor_->key("ctrl+s"));
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  std::optional<double> x;
  const auto deadline = std::chrono::steady_clock::now() + kPlacementLimit;
  do {
    x = effectValue(readFile(project), "標準描画", "X");
  } while ((!x || *x == 0.0) && std::chrono::steady_clock::now() < deadline);
  const std::string saved = readFile(project);
  ASSERT_TRUE(x) << "the saved project holds no X of the output\n" << saved;
  const std::optional<double> y = effectValue(saved, "標準描画", "Y");
  ASSERT_TRUE(y) << saved;
  // The scene's Y grows downwards, as the screen's does.
  const double tolerance = 3 * scenePerScreen + 1;
  EXPECT_NEAR(*x, (kFirstDrag.dx + kSecondDrag.dx) * scenePerScreen, tolerance) << saved;
  EXPECT_NEAR(*y, (kFirstDrag.dy + kSecondDrag.dy) * scenePerScreen, tolerance) << saved;
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace
