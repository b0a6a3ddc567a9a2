#pragma once
// A small uncompressed movie for the desktop tests, which open it as a project's source.
#include <cstdint>
#include <string>

#include "media/avi_test_writer.h"

namespace DesktopTest {

// A 64 x 32 movie of 60 frames at 30 per second with a sound track, uncompressed: the
// pictures change from frame to frame so that every frame is drawn anew. With an OpenDML
// index, the second half is in a second RIFF part ("AVIX").
inline std::string smallMovie(AviTest::Index index = AviTest::Index::Idx1Relative) {
  AviTest::File file;
  AviTest::VideoStream video;
  video.width = 64;
  video.height = 32;
  AviTest::AudioStream audio;
  for (int frame = 0; frame < 60; ++frame) {
    std::string pixels(static_cast<std::size_t>(64 * 32 * 3), '\0');
    for (std::size_t at = 0; at < pixels.size(); ++at)
      pixels[at] = static_cast<char>((at / 3 + static_cast<std::size_t>(frame) * 7) & 0xff);
    video.frames.push_back(std::move(pixels));
    // 1600 stereo samples of 16 bits: a saw tone.
    std::string samples;
    for (int sample = 0; sample < 1600; ++sample) {
      const auto value = static_cast<std::uint16_t>((sample * 97) & 0x3fff);
      for (int channel = 0; channel < 2; ++channel) {
        samples.push_back(static_cast<char>(value & 0xff));
        samples.push_back(static_cast<char>(value >> 8));
      }
    }
    audio.chunks.push_back(std::move(samples));
  }
  file.video = std::move(video);
  file.audio = std::move(audio);
  file.index = index;
  file.secondPartFrom = 30;
  return AviTest::writeAvi(file);
}

}  // namespace DesktopTest
