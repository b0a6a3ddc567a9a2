#pragma once
// A project of many figures, for the whole-program tests whose saves must take a while: ten
// frames each on 50 layers, one after another.
#include <string>

namespace AppTest {

inline std::string manyFigures(int objects) {
  std::string text =
      "[project]\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=640\r\nvideo.height=360\r\n"
      "video.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n";
  for (int n = 0; n < objects; ++n) {
    const int start = (n / 50) * 10;
    const std::string section = std::to_string(n);
    text += "[" + section + "]\r\nlayer=" + std::to_string(n % 50) + "\r\nframe=" +
            std::to_string(start) + "," + std::to_string(start + 9) + "\r\n[" + section +
            ".0]\r\neffect.name=図形\r\n[" + section + ".1]\r\neffect.name=標準描画\r\n";
  }
  return text;
}

// The figures a project's text holds.
inline std::size_t figuresIn(const std::string& project) {
  std::size_t count = 0;
  for (std::size_t at = project.find("effect.name=図形"); at != std::string::npos;
       at = project.find("effect.name=図形", at + 1))
    ++count;
  return count;
}

}  // namespace AppTest
