// A frame of the preview given up by an edit that asks for nothing, in the running program:
// the main window made taller shows more layer rows than the scene has, and the timeline
// adds them to the scene in an edit of its own, which changes nothing the preview shows.
// When that edit has to give up the frame in progress (a script holds it up for a second),
// the preview asks for the frame under the cursor again and shows it.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "desktop_fixture.h"

namespace DesktopGivenUpFrameTest {

using namespace DesktopTest;

// The colours the background takes on frames 0, 1, 2 and from 3 on.
struct Colour {
  const char* name;
  const char* hex;
  unsigned char rgb[3];
};
constexpr std::array<Colour, 4> kColours{{{"red", "ff0000", {255, 0, 0}},
                                          {"green", "00ff00", {0, 255, 0}},
                                          {"blue", "0000ff", {0, 0, 255}},
                                          {"yellow", "ffff00", {255, 255, 0}}}};

// A 640 x 360 scene with the cursor on frame 0: on the first layer a background of each
// colour (one frame each, the last over frames 3 to 29); on the second, over all frames, a
// circle whose script control holds every frame for a second.
std::string slowFramesProject() {
  std::string text =
      "[project]\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=640\r\n"
      "video.height=360\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n"
      "cursor.frame=0\r\n";
  const auto object = [&text](int index, int layer, int first, int last,
                              const std::string& figure) {
    const std::string name = std::to_string(index);
    text += "[" + name + "]\r\nlayer=" + std::to_string(layer) + "\r\nframe=" +
            std::to_string(first) + "," + std::to_string(last) + "\r\n[" + name +
            ".0]\r\neffect.name=図形\r\n" + figure;
  };
  for (int frame = 0; frame < 4; ++frame) {
    object(frame, 0, frame, frame == 3 ? 29 : frame,
           "図形の種類=背景\r\n色=" + std::string(kColours[frame].hex) + "\r\n[" +
               std::to_string(frame) + ".1]\r\neffect.name=標準描画\r\n");
  }
  object(4, 1, 0, 29,
         "図形の種類=円\r\nサイズ=100\r\n[4.1]\r\neffect.name=スクリプト制御\r\n"
         "スクリプト=local t=os.clock() while os.clock()-t<1.0 do end\r\n"
         "[4.2]\r\neffect.name=標準描画\r\n");
  return text;
}

// The background's colour in a picture of the main window: the one of kColours that covers
// most of it (a large part of the preview); none when none does.
const Colour* shownColour(const E2e::Picture& picture) {
  std::array<int, kColours.size()> counts{};
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const unsigned char* p = picture.at(x, y);
      for (std::size_t c = 0; c < kColours.size(); ++c) {
        const unsigned char* want = kColours[c].rgb;
        counts[c] += p[0] == want[0] && p[1] == want[1] && p[2] == want[2];
      }
    }
  const Colour* shown = nullptr;
  int most = 20000;
  for (std::size_t c = 0; c < kColours.size(); ++c)
    if (counts[c] > most) {
      most = counts[c];
      shown = &kColours[c];
    }
  return shown;
}

class DesktopGivenUpFrame : public DesktopWindow {
 protected:
  // Waits until the preview shows `colour`; false when it still does not after the limit.
  bool shows(const Colour& colour, const std::string& name) {
    return E2e::waitUntil([&] { return shownColour(look(name)) == &colour; }, kPlacementLimit);
  }
  std::string named(const E2e::Picture& picture) {
    const Colour* colour = shownColour(picture);
    return colour ? colour->name : "no background";
  }
};

// The frame moved to is held for a second by its script; the window is made taller before
// that second is over. The new rows' edit gives the frame up, and the frame is drawn again.
TEST_F(DesktopGivenUpFrame, AFrameGivenUpByTheTimelinesNewRowsIsDrawnAgain) {
  const fs::path project = work_ / "slow.vlp2";
  std::ofstream(project, std::ios::binary) << slowFramesProject();
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  // The timeline takes the keys: the cursor to frame 1, which shows once its second is over.
  constexpr int kRulerX = 420;
  constexpr int kRulerY = 515;
  ASSERT_TRUE(editor_->clickAt(kRulerX, kRulerY));
  ASSERT_TRUE(editor_->key("Home"));
  ASSERT_TRUE(editor_->key("Right"));
  ASSERT_TRUE(shows(kColours[1], "e2e-given-up-frame-1.png"))
      << named(look("e2e-given-up-frame-1.png")) << " shown on frame 1\n" << editor_->output();

  // Frame 2 is being drawn when the taller window's rows are added.
  ASSERT_TRUE(editor_->key("Right"));
  ASSERT_TRUE(editor_->resize(1280, 990));
  EXPECT_TRUE(shows(kColours[2], "e2e-given-up-frame-2.png"))
      << named(look("e2e-given-up-frame-2.png")) << " shown on frame 2\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace DesktopGivenUpFrameTest
