#pragma once
// A project file cut short at a line end, for the whole-program tests of a damaged project:
// three square figures recorded, the first two written, and nothing after them.
#include <string>

namespace AppTest {

inline std::string cutProject() {
  std::string text =
      "[project]\r\nobjects=3\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=640\r\n"
      "video.height=360\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n";
  for (int n = 0; n < 2; ++n) {
    const std::string id = std::to_string(n);
    text += "[" + id + "]\r\nlayer=" + id + "\r\nframe=0,29\r\n[" + id +
            ".0]\r\neffect.name=図形\r\n[" + id + ".1]\r\neffect.name=標準描画\r\n";
  }
  return text;
}

}  // namespace AppTest
