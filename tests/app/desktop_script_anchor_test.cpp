// Handles a script declares for the user, in the running program: a custom object whose
// script puts a handle on each point of its two tracks shows them in the preview where the
// tracks say once the object is focused; the pointer over one paints it hovered; dragging
// it moves it, moves what the script draws and changes the tracks in the object setting
// window and the saved project; one undo brings everything back. A script that asks for the
// fixed-size focus gets the circle of an object drawn in parts instead of its image's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop_fixture.h"

namespace {

using namespace DesktopTest;

constexpr int kLayerHeight = 28;  // the installed style.conf's LayerHeight
// The object setting window's blocks, which show the tracks among the other items.
constexpr Geometry kSettingBlocks{966, 340, 299, 355};
// A place in the preview's picture far from every handle, where the pointer rests.
constexpr int kDesktopScriptAnchorRestX = 270;
constexpr int kDesktopScriptAnchorRestY = 40;

// A custom object whose handles follow its tracks X and Y: one handle per stored value, a
// line between them, and a green square of 16 scene pixels drawn at the current values.
constexpr const char* kTrackAnchorScript =
    "--track0:X,-300,300,0,1\n"
    "--track1:Y,-170,170,0,1\n"
    "obj.setanchor(\"track\", 0, \"line\")\n"
    "obj.load(\"figure\", \"四角形\", 0x00ff00, 16)\n"
    "obj.ox = obj.track0\n"
    "obj.oy = obj.track1\n";

// One object of a project: its layer (from 0), the input effect's name and item lines, and
// the standard output's item lines; each line ends in CR LF.
struct ProjectObject {
  int layer = 0;
  std::string input;
  std::string output;
};

// A project of one 640 x 360 scene with the cursor on frame 0 and the objects over frames
// 0 to 29.
std::string projectOf(const std::vector<ProjectObject>& objects) {
  std::string text =
      "[project]\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=640\r\n"
      "video.height=360\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n"
      "cursor.frame=0\r\n";
  for (std::size_t index = 0; index < objects.size(); ++index) {
    const std::string name = std::to_string(index);
    text += "[" + name + "]\r\nlayer=" + std::to_string(objects[index].layer) +
            "\r\nframe=0,29\r\n[" + name + ".0]\r\n" + objects[index].input + "[" + name +
            ".1]\r\neffect.name=標準描画\r\n" + objects[index].output;
  }
  return text;
}

struct Point {
  double x = 0;
  double y = 0;
};

const unsigned char* pixelAtDesktopScriptAnchor(const E2e::Picture& picture, int x, int y) {
  return &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 3];
}

bool inside(const E2e::Picture& picture, int x, int y) {
  return x >= 0 && y >= 0 && x < picture.width && y < picture.height;
}

// The colours a handle is painted in: at rest the installed style's Anchor (white, over red
// or the dark background where the thin stroke covers part of a pixel); under the pointer
// its AnchorHover (8cc4ff).
bool isRestColour(const unsigned char* p) { return p[0] >= 150 && p[1] >= 150 && p[2] >= 150; }
bool isHoverColour(const unsigned char* p) {
  return std::abs(p[0] - 0x8c) <= 40 && std::abs(p[1] - 0xc4) <= 40 && p[2] >= 215;
}
bool isGreen(const unsigned char* p) { return p[0] < 60 && p[1] > 200 && p[2] < 60; }

// The share of 72 rays from `centre` that meet a pixel of the colour within 1.5 pixels of
// the radius: near 1 for a ring of that radius there, about a half for a dashed one, near 0
// where there is none.
template <class Colour>
double ringShare(const E2e::Picture& picture, Point centre, double radius, Colour colour) {
  constexpr int kRays = 72;
  int met = 0;
  for (int ray = 0; ray < kRays; ++ray) {
    const double angle = 2 * M_PI * ray / kRays;
    bool found = false;
    for (double r = radius - 1.5; r <= radius + 1.5 && !found; r += 0.5) {
      const int x = static_cast<int>(std::lround(centre.x + r * std::cos(angle)));
      const int y = static_cast<int>(std::lround(centre.y + r * std::sin(angle)));
      found = inside(picture, x, y) && colour(pixelAtDesktopScriptAnchor(picture, x, y));
    }
    met += found;
  }
  return static_cast<double>(met) / kRays;
}

// A point's handle at rest is a dashed ring; a hovered one and an object's are solid.
constexpr double kDashedRing = 0.3;
constexpr double kSolidRing = 0.8;
constexpr double kNoRing = 0.1;
// How near, in screen pixels, a handle or a square is found to where it belongs: the handles
// and what the script draws land on whole pixels, a dashed ring is found to a pixel or two,
// and a dragged track keeps whole steps (1.2 screen pixels here).
constexpr double kPlace = 3;
constexpr double kDraggedPlace = 4;

// The centre near `expected` (within `reach` pixels) where a ring of the radius and colour
// shows best, with its share.
struct FoundRing {
  Point centre;
  double share = 0;
};
template <class Colour>
FoundRing findRing(const E2e::Picture& picture, Point expected, double radius, Colour colour,
                   int reach = 12) {
  FoundRing best;
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const Point at{std::round(expected.x) + dx, std::round(expected.y) + dy};
      const double share = ringShare(picture, at, radius, colour);
      if (share > best.share) best = {at, share};
    }
  }
  return best;
}

// Where the scene's picture lies in the preview, from a red square of kReferenceSize scene
// pixels at the scene's middle: how many screen pixels a scene pixel makes, and where a
// scene position shows.
constexpr int kReferenceSize = 300;
struct SceneView {
  Point middle;
  double scale = 0;  // screen pixels per scene pixel
  Point toScreen(double sceneX, double sceneY) const {
    return {middle.x + sceneX * scale, middle.y + sceneY * scale};
  }
};
std::optional<SceneView> sceneViewIn(const E2e::Picture& picture) {
  int left = picture.width, right = -1, top = picture.height, bottom = -1;
  const Geometry& area = kPreview;
  for (int y = area.y; y < std::min(picture.height, area.y + area.height); ++y)
    for (int x = area.x; x < std::min(picture.width, area.x + area.width); ++x) {
      const unsigned char* p = pixelAtDesktopScriptAnchor(picture, x, y);
      if (p[0] < 200 || p[1] > 60 || p[2] > 60) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  if (right - left < 100 || bottom - top < 100) return std::nullopt;
  return SceneView{{(left + right) / 2.0, (top + bottom) / 2.0},
                   (right - left + 1.0) / kReferenceSize};
}

// The middle and extent of the green pixels in the preview (what the scripts draw).
struct GreenLook {
  int pixels = 0;
  Point centre;
  int left = 0, right = 0, top = 0, bottom = 0;
};
GreenLook greenIn(const E2e::Picture& picture, const Geometry& area) {
  GreenLook look;
  double sumX = 0, sumY = 0;
  look.left = area.x + area.width;
  look.top = area.y + area.height;
  for (int y = area.y; y < area.y + area.height && y < picture.height; ++y)
    for (int x = area.x; x < area.x + area.width && x < picture.width; ++x) {
      if (!isGreen(pixelAtDesktopScriptAnchor(picture, x, y))) continue;
      ++look.pixels;
      sumX += x;
      sumY += y;
      look.left = std::min(look.left, x);
      look.right = std::max(look.right, x);
      look.top = std::min(look.top, y);
      look.bottom = std::max(look.bottom, y);
    }
  if (look.pixels > 0) look.centre = {sumX / look.pixels, sumY / look.pixels};
  return look;
}

// The pixels of an area of the picture, to compare two looks of it.
std::vector<unsigned char> areaPixels(const E2e::Picture& picture, const Geometry& area) {
  std::vector<unsigned char> pixels;
  for (int y = area.y; y < area.y + area.height && y < picture.height; ++y)
    for (int x = area.x; x < area.x + area.width && x < picture.width; ++x)
      pixels.insert(pixels.end(), pixelAtDesktopScriptAnchor(picture, x, y), pixelAtDesktopScriptAnchor(picture, x, y) + 3);
  return pixels;
}

// The numbers of item `key` in the effect section that names `effect` in a project file's
// text (one for a still track; the stored values then the movement for a moving one).
std::vector<double> trackValues(const std::string& project, const std::string& effect,
                                const std::string& key) {
  const std::size_t named = project.find("\r\neffect.name=" + effect + "\r\n");
  if (named == std::string::npos) return {};
  const std::size_t end = project.find("\r\n[", named);
  const std::string body = project.substr(named, end == std::string::npos ? end : end - named);
  const std::size_t at = body.find("\r\n" + key + "=");
  if (at == std::string::npos) return {};
  const std::size_t first = at + key.size() + 3;
  const std::string line = body.substr(first, body.find("\r\n", first) - first);
  std::vector<double> values;
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t comma = std::min(line.find(',', start), line.size());
    double value = 0;
    const auto [stop, error] = std::from_chars(line.data() + start, line.data() + comma, value);
    if (error != std::errc{} || stop != line.data() + comma) break;
    values.push_back(value);
    start = comma + 1;
  }
  return values;
}

class DesktopScriptAnchor : public DesktopWindow {
 protected:
  // A script file the program reads at its start, in the data folder's script folder.
  void writeScript(const std::string& file, const std::string& text) {
    const fs::path folder = work_ / "data" / "velumo2" / "Script";
    fs::create_directories(folder);
    std::ofstream(folder / file, std::ios::binary) << text;
  }
  // Saves with Ctrl+S to the file the project came from and gives the track's values once
  // the file holds values other than `before`.
  std::vector<double> savedTrack(const fs::path& project, const std::string& key,
                                 const std::vector<double>& before) {
    EXPECT_TRUE(editor_->key("ctrl+s"));
    EXPECT_TRUE(editor_->sync(kStartLimit));
    std::vector<double> values;
    const auto deadline = std::chrono::steady_clock::now() + kPlacementLimit;
    do {
      std::this_thread::sleep_for(Milliseconds(100));
      values = trackValues(readFile(project), "anchor_probe", key);
    } while ((values.empty() || values == before) && std::chrono::steady_clock::now() < deadline);
    return values;
  }
};

TEST_F(DesktopScriptAnchor, TrackHandlesShowHoverAndDragTheTracksAndOneUndoRestoresThem) {
  writeScript("anchor_probe.obj2", kTrackAnchorScript);
  const fs::path project = work_ / "anchors.vlp2";
  // The tracks move from (-150, -60) to (150, 60); the output places the object 40 scene
  // pixels right, which the handles follow. Under it, on the first layer, the red square
  // that shows where the scene lies.
  std::ofstream(project, std::ios::binary) << projectOf(
      {{0,
        "effect.name=図形\r\n図形の種類=四角形\r\nサイズ=" + std::to_string(kReferenceSize) +
            "\r\n色=ff0000\r\n",
        ""},
       {1,
        "effect.name=anchor_probe\r\nX=-150.00,150.00,直線移動,0\r\n"
        "Y=-60.00,60.00,直線移動,0\r\n",
        "X=40.00\r\nY=0.00\r\n"}});
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));

  // The square the script draws at the start values, before the object has the focus.
  const E2e::Picture unfocused = lookUntil(
      [](const E2e::Picture& picture) {
        return greenIn(picture, kPreview).pixels > 50 && sceneViewIn(picture);
      },
      "e2e-script-anchor-0.png");
  const std::optional<SceneView> scene = sceneViewIn(unfocused);
  ASSERT_TRUE(scene) << "no scene picture in the preview\n" << editor_->output();
  const Point start = scene->toScreen(-150 + 40, -60);
  const Point end = scene->toScreen(150 + 40, 60);
  EXPECT_NEAR(greenIn(unfocused, kPreview).centre.x, start.x, kPlace) << editor_->output();
  EXPECT_NEAR(greenIn(unfocused, kPreview).centre.y, start.y, kPlace);
  // Handles show only for the object being edited.
  EXPECT_LT(ringShare(unfocused, end, 20, isRestColour), kNoRing) << "a handle without the focus";

  // Focused from the timeline: a handle (a dashed ring of 20 pixels) on each point of the
  // tracks.
  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y + kLayerHeight));
  ASSERT_TRUE(editor_->pointTo(kDesktopScriptAnchorRestX, kDesktopScriptAnchorRestY));
  const auto handlesAt = [&](Point first, Point second) {
    return [=](const E2e::Picture& picture) {
      return ringShare(picture, first, 20, isRestColour) > kDashedRing &&
             ringShare(picture, second, 20, isRestColour) > kDashedRing;
    };
  };
  const E2e::Picture focused = lookUntil(handlesAt(start, end), "e2e-script-anchor-1-focused.png");
  for (const Point& handle : {start, end}) {
    const FoundRing ring = findRing(focused, handle, 20, isRestColour);
    EXPECT_GT(ring.share, kDashedRing) << "no handle near (" << handle.x << ", " << handle.y
                                       << ")\n" << editor_->output();
    EXPECT_NEAR(ring.centre.x, handle.x, kPlace);
    EXPECT_NEAR(ring.centre.y, handle.y, kPlace);
  }
  const std::vector<unsigned char> settingBefore = areaPixels(focused, kSettingBlocks);

  // The pointer over the first handle paints that one hovered, the other stays at rest.
  ASSERT_TRUE(editor_->pointTo(static_cast<int>(std::lround(start.x)),
                               static_cast<int>(std::lround(start.y))));
  const E2e::Picture hovered = lookUntil(
      [&](const E2e::Picture& picture) {
        return ringShare(picture, start, 20, isHoverColour) > kSolidRing;
      },
      "e2e-script-anchor-2-hovered.png");
  EXPECT_GT(ringShare(hovered, start, 20, isHoverColour), kSolidRing) << "the handle is not hovered";
  EXPECT_LT(ringShare(hovered, end, 20, isHoverColour), kNoRing) << "the other handle is hovered";
  EXPECT_GT(ringShare(hovered, end, 20, isRestColour), kDashedRing);

  // Dragged slowly right and down, a pixel a motion (less than a step of the tracks each):
  // the handle and the square go with the pointer, the other handle stays, the handle's
  // tooltip is gone, and the setting window shows other values.
  constexpr int kDragX = 60;
  constexpr int kDragY = 40;
  const Point moved{start.x + kDragX, start.y + kDragY};
  ASSERT_TRUE(editor_->dragFromTo(static_cast<int>(std::lround(start.x)),
                                  static_cast<int>(std::lround(start.y)),
                                  static_cast<int>(std::lround(moved.x)),
                                  static_cast<int>(std::lround(moved.y)), kDragX));
  ASSERT_TRUE(editor_->pointTo(kDesktopScriptAnchorRestX, kDesktopScriptAnchorRestY));
  // The dragged handle stands on whole track steps: near the pointer, not always on it. The
  // focused square shows around the handle's cross drawn over it.
  const E2e::Picture dragged = lookUntil(
      [&](const E2e::Picture& picture) {
        return findRing(picture, moved, 20, isRestColour).share > kDashedRing &&
               ringShare(picture, end, 20, isRestColour) > kDashedRing &&
               greenIn(picture, kPreview).pixels > 30;
      },
      "e2e-script-anchor-3-dragged.png");
  EXPECT_EQ(editor_->shownWindows(), std::vector<std::string>{editor_->window()})
      << "a window besides the main window (the handle's tooltip) is left on the screen";
  const FoundRing movedRing = findRing(dragged, moved, 20, isRestColour);
  EXPECT_GT(movedRing.share, kDashedRing) << "the dragged handle is not where the pointer left it\n"
                                          << editor_->output();
  EXPECT_NEAR(movedRing.centre.x, moved.x, kDraggedPlace);
  EXPECT_NEAR(movedRing.centre.y, moved.y, kDraggedPlace);
  EXPECT_GT(ringShare(dragged, end, 20, isRestColour), kDashedRing) << "the other handle moved";
  EXPECT_NEAR(greenIn(dragged, kPreview).centre.x, moved.x, kDraggedPlace)
      << "the square was not redrawn";
  EXPECT_NEAR(greenIn(dragged, kPreview).centre.y, moved.y, kDraggedPlace);
  EXPECT_NE(areaPixels(dragged, kSettingBlocks), settingBefore)
      << "the setting window shows the old track values";

  // The saved project holds the moved start point; the end point is as it was.
  const std::vector<double> x = savedTrack(project, "X", {-150, 150});
  const std::vector<double> y = trackValues(readFile(project), "anchor_probe", "Y");
  const double tolerance = 2 / scene->scale + 1;
  ASSERT_GE(x.size(), 2u) << readFile(project);
  ASSERT_GE(y.size(), 2u) << readFile(project);
  EXPECT_NEAR(x[0], -150 + kDragX / scene->scale, tolerance) << readFile(project);
  EXPECT_NEAR(y[0], -60 + kDragY / scene->scale, tolerance) << readFile(project);
  EXPECT_EQ(x[1], 150);
  EXPECT_EQ(y[1], 60);

  // One undo: the handle, the square, the setting window and the saved tracks come back.
  ASSERT_TRUE(editor_->key("ctrl+z"));
  const E2e::Picture undone = lookUntil(
      [&](const E2e::Picture& picture) {
        return handlesAt(start, end)(picture) && areaPixels(picture, kSettingBlocks) == settingBefore;
      },
      "e2e-script-anchor-4-undone.png");
  EXPECT_GT(ringShare(undone, start, 20, isRestColour), kDashedRing) << "the handle did not come back";
  EXPECT_NEAR(greenIn(undone, kPreview).centre.x, start.x, kPlace);
  EXPECT_NEAR(greenIn(undone, kPreview).centre.y, start.y, kPlace);
  EXPECT_EQ(areaPixels(undone, kSettingBlocks), settingBefore)
      << "the setting window does not show the tracks as they were";
  EXPECT_EQ(savedTrack(project, "X", x), (std::vector<double>{-150, 150}));
  EXPECT_EQ(trackValues(readFile(project), "anchor_probe", "Y"), (std::vector<double>{-60, 60}));
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

TEST_F(DesktopScriptAnchor, AFixedSizeFocusMakesTheObjectHandleACircleAtItsOrigin) {
  // Two objects that differ only in the focus mode their scripts ask for: a green square of
  // 120 scene pixels, on the left on the first layer, on the right on the second.
  const std::string square = "obj.load(\"figure\", \"四角形\", 0x00ff00, 120)\n";
  writeScript("fixed_probe.obj2", "obj.setoption(\"focus_mode\", \"fixed_size\")\n" + square);
  writeScript("frame_probe.obj2", square);
  const fs::path project = work_ / "focus.vlp2";
  std::ofstream(project, std::ios::binary)
      << projectOf({{0, "effect.name=fixed_probe\r\n", "X=-150.00\r\n"},
                    {1, "effect.name=frame_probe\r\n", "X=150.00\r\n"}});
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  const Geometry left{kPreview.x, kPreview.y, kPreview.width / 2, kPreview.height};
  const Geometry right{kPreview.x + kPreview.width / 2, kPreview.y, kPreview.width / 2,
                       kPreview.height};
  const E2e::Picture shown = lookUntil(
      [&](const E2e::Picture& picture) {
        return greenIn(picture, left).pixels > 1000 && greenIn(picture, right).pixels > 1000;
      },
      "e2e-script-focus-0.png");
  ASSERT_GT(greenIn(shown, left).pixels, 1000) << editor_->output();

  // The share of the square's outline, just where its edge is, painted in the handle colour.
  const auto frameShare = [](const E2e::Picture& picture, const GreenLook& square) {
    int met = 0;
    int count = 0;
    const auto near = [&](int x, int y) {
      for (int d = -2; d <= 2; ++d)
        for (const auto& [px, py] : {std::pair{x + d, y}, std::pair{x, y + d}})
          if (inside(picture, px, py) && isRestColour(pixelAtDesktopScriptAnchor(picture, px, py))) return true;
      return false;
    };
    for (int x = square.left + 10; x <= square.right - 10; x += 4, count += 2)
      met += near(x, square.top) + near(x, square.bottom);
    for (int y = square.top + 10; y <= square.bottom - 10; y += 4, count += 2)
      met += near(square.left, y) + near(square.right, y);
    return count ? static_cast<double>(met) / count : 0.0;
  };

  struct Case {
    const char* name;
    int layer;
    Geometry half;
    bool circle;  // the object's handle is a large circle at its origin, not its frame
  };
  const Case cases[] = {{"fixed_size", 0, left, true}, {"default", 1, right, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GreenLook square = greenIn(shown, c.half);
    ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y + c.layer * kLayerHeight));
    ASSERT_TRUE(editor_->pointTo(kDesktopScriptAnchorRestX, kDesktopScriptAnchorRestY));
    const auto focused = [&](const E2e::Picture& picture) {
      return ringShare(picture, square.centre, 36, isRestColour) > kSolidRing ||
             frameShare(picture, square) > kSolidRing;
    };
    const E2e::Picture picture =
        lookUntil(focused, std::string("e2e-script-focus-") + c.name + ".png");
    const double circle = ringShare(picture, square.centre, 36, isRestColour);
    const double frame = frameShare(picture, square);
    if (c.circle) {
      EXPECT_GT(circle, kSolidRing) << "no circle at the object's origin\n" << editor_->output();
      EXPECT_LT(frame, kNoRing) << "the object's image is framed";
    } else {
      EXPECT_GT(frame, kSolidRing) << "the object's image is not framed\n" << editor_->output();
      EXPECT_LT(circle, kNoRing) << "a circle at the object's origin";
    }
  }
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace
